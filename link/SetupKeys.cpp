// Key groups and text typing: a frame's key event and text become key
// presses, releases, chords and a paste.
//
// Failures inside one frame (a code naming no item, a key operation refused
// with the pointer on a screen corner, a clipboard that can't be had) throw
// std::runtime_error; the connection thread reports them and drops the
// rest of that frame. The state the steps before the failure changed is
// kept as it is: the pairing flag and the shown name follow the device's
// codes, and a text is never typed twice or late.
#include "link/SetupClass.h"

#include "link/KeyTables.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace brightmote {

namespace {

constexpr std::uint8_t kShift = 0x10;
constexpr std::uint8_t kCtrl = 0x11;
constexpr std::uint8_t kAlt = 0x12;
constexpr double kPause = 0.1;  // seconds after every key operation

// A key's down or up event, framed by the modifiers its layout needs:
// modifiers down Alt, Ctrl, Shift; the key; modifiers up Shift, Ctrl, Alt.
void sendFramed(platform::Desktop& desktop, std::uint16_t code, bool up) {
  const unsigned mods = code >> 8;
  const auto key = static_cast<std::uint8_t>(code & 0xFF);
  if (mods & 4) desktop.keyEvent(kAlt, false);
  if (mods & 2) desktop.keyEvent(kCtrl, false);
  if (mods & 1) desktop.keyEvent(kShift, false);
  desktop.keyEvent(key, up);
  if (mods & 1) desktop.keyEvent(kShift, true);
  if (mods & 2) desktop.keyEvent(kCtrl, true);
  if (mods & 4) desktop.keyEvent(kAlt, true);
}

// The corner pixels of the primary display are the presenter's way to stop
// injected keys: every key operation is refused while the pointer is there.
void refuseAtCorner(platform::Desktop& desktop) {
  const platform::Point p = desktop.cursorPos();
  const platform::Size s = desktop.screenSize();
  const bool atX = p.x == 0 || p.x == s.width - 1;
  const bool atY = p.y == 0 || p.y == s.height - 1;
  if (atX && atY) {
    throw std::runtime_error("Key operation refused: the pointer is on the screen corner (" +
                             std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
  }
}

enum class Operation { Press, Release, Chord };

// One key operation: the corner check, its events, then the pause.
void keyOperation(Setup& setup, Operation operation, const KeyList& names) {
  refuseAtCorner(setup.desktop);
  std::vector<std::uint16_t> codes;
  for (const auto& name : names) {
    if (const auto code = keyCode(name, setup.desktop)) codes.push_back(*code);
  }
  switch (operation) {
    case Operation::Press:
      for (const auto code : codes) sendFramed(setup.desktop, code, false);
      break;
    case Operation::Release:
      for (const auto code : codes) sendFramed(setup.desktop, code, true);
      break;
    case Operation::Chord:
      for (const auto code : codes) sendFramed(setup.desktop, code, false);
      for (auto it = codes.rbegin(); it != codes.rend(); ++it) sendFramed(setup.desktop, *it, true);
      break;
  }
  setup.sleep(kPause);
}

void press(Setup& setup, const std::string& name) { keyOperation(setup, Operation::Press, {name}); }
// A release refused at a corner leaves its key down on the desktop. The
// pairing stays open for it, so the device's next release code lifts the
// key once the pointer has left the corner, instead of a stuck Shift.
void release(Setup& setup, const std::string& name) {
  try {
    keyOperation(setup, Operation::Release, {name});
  } catch (...) {
    setup.Done = true;
    throw;
  }
}
void chord(Setup& setup, const KeyList& names) { keyOperation(setup, Operation::Chord, names); }

template <class Table>
const typename Table::value_type& item(const Table& table, std::int64_t index, const char* group,
                                       std::int64_t code) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= table.size()) {
    throw std::runtime_error("Key code " + std::to_string(code) + " names no item of the " + group +
                             " keys");
  }
  return table[static_cast<std::size_t>(index)];
}

}  // namespace

void Setup::typeKey() {
  const double group = genA.load();
  const std::int64_t code = genB;
  const std::string text = keyboaard1;
  const bool isPress = code > 99 && code < 200;
  const bool isRelease = code > 199;

  if (group == 0) {
    genralA.set(std::string("Presentation"));
    if (isPress && !Done) {
      Done = true;
      const KeyList& keys = item(przKeys, code - 100, "Presentation", code);
      if (keys.size() == 1) {
        press(*this, keys[0]);
        genralB.set(keys[0]);
      } else {
        chord(*this, keys);
        genralB.set(std::string("View"));
      }
    } else if (isRelease && Done) {
      Done = false;
      const KeyList& keys = item(przKeys, code - 200, "Presentation", code);
      genralB.set(std::string());
      // A chord is complete at its press; its release only ends the pairing.
      if (keys.size() == 1) release(*this, keys[0]);
    }
  } else if (group == 1) {
    genralA.set(std::string("Function"));
    if (isPress && !Done) {
      Done = true;
      const std::string& key = item(funKeys, code - 100, "Function", code);
      press(*this, key);
      genralB.set(key);
    } else if (isRelease && Done) {
      Done = false;
      genralB.set(std::string());
      release(*this, item(funKeys, code - 200, "Function", code));
    }
  } else if (group == 2) {
    genralA.set(std::string("Control"));
    if (isPress && !Done) {
      Done = true;
      const auto index = code - 100;
      const KeyList& keys = item(ctrlKeys, index, "Control", code);
      genralB.set(ctrlKeyName[static_cast<std::size_t>(index)]);
      if (keys.size() == 1) {
        press(*this, keys[0]);
      } else {
        chord(*this, keys);
      }
    } else if (isRelease && Done) {
      Done = false;
      genralB.set(std::string());
      const KeyList& keys = item(ctrlKeys, code - 200, "Control", code);
      if (keys.size() == 1) release(*this, keys[0]);
    }
  }

  if (!text.empty()) {
    keyboaard1.clear();
    if (text == "/b") {
      chord(*this, {"backspace"});
    } else {
      // The paste goes out only once the text is really on the clipboard.
      desktop.setClipboardText(text);
      chord(*this, {"ctrl", "v"});
    }
  }
}

}  // namespace brightmote
