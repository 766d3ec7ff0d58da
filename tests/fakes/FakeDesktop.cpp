/*
 * Stands in for a desktop: input, clipboard and cursor calls become lines of text in calls_, while
 * the pointer, held keys and buttons, and clipboard text are kept as simulated state. Code under
 * test drives the platform methods; a test sets the screen, failures or key table beforehand and
 * reads the result with calls() or takeCalls(). One mutex_ guards all of that state, and
 * recordButton and recordKey expect it to be held already.
 */
#include "tests/fakes/FakeDesktop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace brightmote::fakes {
namespace {

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// VkKeyScanA on a US layout.
std::array<std::uint16_t, 128> usLayout() {
  std::array<std::uint16_t, 128> table{};
  // 0xFFFF marks a character that no key types; control characters such as newline keep it.
  table.fill(0xFFFF);
  const auto set = [&](char c, unsigned value) {
    table[static_cast<unsigned char>(c)] = static_cast<std::uint16_t>(value);
  };
  // The low byte is the key code and 0x100 means Shift: 'c' gives 0x43, 'C' gives 0x143.
  for (char c = 'a'; c <= 'z'; ++c) set(c, 0x41u + static_cast<unsigned>(c - 'a'));
  for (char c = 'A'; c <= 'Z'; ++c) set(c, 0x141u + static_cast<unsigned>(c - 'A'));
  for (char c = '0'; c <= '9'; ++c) set(c, 0x30u + static_cast<unsigned>(c - '0'));
  set(' ', 0x20);
  const char* shiftedDigits = ")!@#$%^&*(";
  // The string is ordered by digit, so '!' at index 1 gives 0x131, Shift with the key of '1'.
  for (unsigned i = 0; i < 10; ++i) set(shiftedDigits[i], 0x130 + i);
  const std::pair<char, char> oem[] = {{';', ':'}, {'=', '+'}, {',', '<'}, {'-', '_'},
                                       {'.', '>'}, {'/', '?'}, {'`', '~'}};
  // The pairs take consecutive codes, so their order matters: ';' is 0xBA, '=' is 0xBB, up to '`'
  // at 0xC0.
  unsigned code = 0xBA;
  for (const auto& [plain, shifted] : oem) {
    set(plain, code);
    set(shifted, 0x100 | code);
    ++code;
  }
  const std::pair<char, char> brackets[] = {{'[', '{'}, {'\\', '|'}, {']', '}'}, {'\'', '"'}};
  code = 0xDB;
  for (const auto& [plain, shifted] : brackets) {
    set(plain, code);
    set(shifted, 0x100 | code);
    ++code;
  }
  return table;
}

}  // namespace

FakeDesktop::FakeDesktop() : vk_(usLayout()) {}

// Takes mutex_ itself, so methods that already hold it push to calls_ directly; calling this there
// would deadlock.
void FakeDesktop::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void FakeDesktop::declareDpiAware() { record("dpi"); }

platform::Point FakeDesktop::cursorPos() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

void FakeDesktop::setCursorPos(int x, int y) {
  std::lock_guard lock(mutex_);
  calls_.push_back("move " + std::to_string(x) + " " + std::to_string(y));
  // The call is recorded as asked, but the pointer stays on the screen: at a width of 1360, x =
  // 2000 records 2000 and leaves the pointer at 1359. The clamp needs a screen of at least 1 by 1.
  pointer_.x = std::clamp(x, 0, screen_.width - 1);
  pointer_.y = std::clamp(y, 0, screen_.height - 1);
}

void FakeDesktop::mouseButton(platform::MouseButton button, bool down) {
  std::lock_guard lock(mutex_);
  recordButton(button, down);
}

void FakeDesktop::keyEvent(std::uint8_t virtualKey, bool up) {
  std::lock_guard lock(mutex_);
  recordKey(virtualKey, up);
}

void FakeDesktop::releaseHeld() {
  std::lock_guard lock(mutex_);
  calls_.push_back("release held");
  for (std::size_t code = 0; code < keysDown_.size(); ++code) {
    // recordKey clears the bit as well, so a second release finds nothing left to let go.
    if (keysDown_[code]) recordKey(static_cast<std::uint8_t>(code), true);
  }
  if (leftDown_) recordButton(platform::MouseButton::Left, false);
  if (rightDown_) recordButton(platform::MouseButton::Right, false);
}

// With mutex_ held.
void FakeDesktop::recordButton(platform::MouseButton button, bool down) {
  const bool left = button == platform::MouseButton::Left;
  (left ? leftDown_ : rightDown_) = down;
  calls_.push_back(std::string("button ") + (left ? "left" : "right") + (down ? " down" : " up"));
}

// With mutex_ held.
void FakeDesktop::recordKey(std::uint8_t virtualKey, bool up) {
  keysDown_[virtualKey] = !up;
  calls_.push_back("key " + hex(virtualKey) + (up ? " up" : " down"));
}

std::uint16_t FakeDesktop::vkKeyScan(char c) const {
  const auto index = static_cast<unsigned char>(c);
  if (index >= vk_.size()) return 0xFFFF;
  std::lock_guard lock(mutex_);
  return vk_[index];
}

platform::Size FakeDesktop::screenSize() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

void FakeDesktop::setClipboardText(const std::string& utf8) {
  std::lock_guard lock(mutex_);
  // Each failing call uses up one failure and leaves the old clipboard text in place.
  if (clipboardFailures_ > 0) {
    --clipboardFailures_;
    calls_.push_back("clipboard failed");
    throw std::runtime_error("Error calling OpenClipboard (the clipboard is held by another program)");
  }
  calls_.push_back("clipboard " + utf8);
  clipboard_ = utf8;
}

platform::CursorHandle FakeDesktop::loadCursorFromFile(const std::string& path) {
  bool loadable = false;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("cursor load " + path);
    // A negative value leaves the answer to the file system; a value set by the test wins whether
    // or not the file exists.
    loadable = cursorLoadable_ < 0 ? std::filesystem::is_regular_file(path) : cursorLoadable_ == 1;
  }
  if (!loadable) return nullptr;
  return std::make_shared<std::string>(path);
}

void FakeDesktop::setSystemCursor(const platform::CursorHandle& cursor, int id) {
  record(std::string("cursor set ") + std::to_string(id) + (cursor ? "" : " null"));
}

void FakeDesktop::reloadSystemCursors() { record("cursor reload"); }

FakeDesktop::Calls FakeDesktop::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

FakeDesktop::Calls FakeDesktop::takeCalls() {
  std::lock_guard lock(mutex_);
  // Copy and clear happen under one lock, so a call from another thread lands either in this
  // result or in a later one.
  return std::exchange(calls_, {});
}

void FakeDesktop::setScreen(platform::Size size) {
  std::lock_guard lock(mutex_);
  screen_ = size;
}

void FakeDesktop::setPointer(platform::Point p) {
  std::lock_guard lock(mutex_);
  pointer_ = p;
}

platform::Point FakeDesktop::pointer() const {
  std::lock_guard lock(mutex_);
  return pointer_;
}

std::string FakeDesktop::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void FakeDesktop::failClipboard(int count) {
  std::lock_guard lock(mutex_);
  clipboardFailures_ = count;
}

void FakeDesktop::setCursorLoadable(bool loadable) {
  std::lock_guard lock(mutex_);
  cursorLoadable_ = loadable ? 1 : 0;
}

void FakeDesktop::setVkKeyScan(char c, std::uint16_t value) {
  std::lock_guard lock(mutex_);
  vk_[static_cast<unsigned char>(c) & 0x7F] = value;
}

}  // namespace brightmote::fakes
