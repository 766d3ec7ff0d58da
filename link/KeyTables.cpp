#include "link/KeyTables.h"

#include "platform/Desktop.h"

#include <utility>

namespace brightmote {

// Spelled as the device's key groups name them: mixed case
// ("Win" and "win") is looked up alike, the shown names are the device's.
const std::array<KeyList, 8> przKeys = {{
    {"PageUp"}, {"Left"}, {"Right"}, {"PageDown"}, {"F5"}, {"Enter"}, {"Alt", "w"}, {"Esc"},
}};

const std::array<std::string, 36> funKeys = {
    "Shift", "Ctrl", "Win",      "nn", "Alt",   "nn",   //
    "Esc",   "Tab",  "NumLock",  "F1", "F2",    "F3",   //
    "Ins",   "Home", "PageUp",   "F4", "F5",    "F6",   //
    "Del",   "End",  "PageDown", "F7", "F8",    "F9",   //
    "nn",    "Up",   "nn",       "F10", "F11",  "F12",  //
    "Left",  "Down", "Right",    "0",  "Enter", ".",
};

const std::array<KeyList, 12> ctrlKeys = {{
    {"Alt", "F4"}, {"Alt", "Tab"}, {"Win", "Down"}, {"win", "up"},
    {"ctrl", "c"}, {"ctrl", "v"},  {"ctrl", "x"},   {"ctrl", "p"},
    {"ctrl", "z"}, {"ctrl", "a"},  {"prtscr"},      {"ctrl", "shift", "esc"},
}};

const std::array<std::string, 12> ctrlKeyName = {
    "Close", "Switch Tab", "Minimize", "Maximize", "Copy",         "Paste",
    "Cut",   "Print",      "Undue",    "Select All", "Print Screen", "Task Manager",
};

namespace {

constexpr std::pair<std::string_view, std::uint8_t> kNamedKeys[] = {
    {"shift", 0x10},    {"ctrl", 0x11},     {"alt", 0x12},   {"win", 0x5B},   {"esc", 0x1B},
    {"tab", 0x09},      {"numlock", 0x90},  {"f1", 0x70},    {"f2", 0x71},    {"f3", 0x72},
    {"f4", 0x73},       {"f5", 0x74},       {"f6", 0x75},    {"f7", 0x76},    {"f8", 0x77},
    {"f9", 0x78},       {"f10", 0x79},      {"f11", 0x7A},   {"f12", 0x7B},   {"home", 0x24},
    {"end", 0x23},      {"pageup", 0x21},   {"pagedown", 0x22}, {"del", 0x2E}, {"up", 0x26},
    {"down", 0x28},     {"left", 0x25},     {"right", 0x27}, {"enter", 0x0D}, {"prtscr", 0x2C},
    {"backspace", 0x08}, {"insert", 0x2D},
    // The grid's "Ins" cell: users who press it expect the Insert key.
    {"ins", 0x2D},
};

}  // namespace

std::optional<std::uint16_t> keyCode(std::string_view name, const platform::Desktop& desktop) {
  if (name.size() == 1) {
    const std::uint16_t code = desktop.vkKeyScan(name[0]);
    if (code == 0xFFFF) return std::nullopt;
    return code;
  }
  std::string lower(name);
  // ASCII only, whatever locale the toolkit has set.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, code] : kNamedKeys) {
    if (known == lower) return code;
  }
  return std::nullopt;
}

}  // namespace brightmote
