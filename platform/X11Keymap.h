#pragma once
// Windows virtual-key codes on an X server's keymap. Read once at start:
// the VkKeyScanA table for ASCII 32..127 and the key that sends each
// virtual-key code. Keys whose keysym the keymap lacks are sent through a
// borrowed spare keycode.
#include <X11/Xlib.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace brightmote::platform::x11 {

class Keymap {
public:
  // Reads the keymap of `display`. The display stays the caller's.
  explicit Keymap(Display* display);

  // VkKeyScanA: low byte the virtual-key code, high byte 1 when the
  // character needs Shift; 0xFFFF when no key of the main block types it.
  std::uint16_t vkKeyScan(char c) const;

  // The keycode that sends `virtualKey`, borrowing a spare keycode for a
  // keysym the keymap lacks (its mapping is changed and the server synced
  // before this returns). Empty for a code we have no key for. Must be
  // called with the display locked by the caller, like every use of it.
  std::optional<KeyCode> keycodeFor(std::uint8_t virtualKey);
  // Tells the keymap a key went down or up. A borrowed keycode is not lent
  // to another keysym while it is held.
  void noteKeyState(KeyCode keycode, bool down);
  // The keycodes noted down and not yet up, borrowed ones included.
  std::vector<KeyCode> heldKeys() const;

  // Gives borrowed keycodes back their empty mapping.
  void returnBorrowed();

private:
  Display* display_;
  std::array<std::uint16_t, 128> scan_{};
  std::map<std::uint8_t, KeyCode> layoutKeys_;  // virtual-key code -> main-block key
  std::map<KeySym, KeyCode> plainKeys_;          // keysym at level 1 of a key -> that key
  std::vector<KeyCode> spare_;                   // keycodes without any keysym
  std::bitset<256> held_;
  struct Loan {
    KeySym keysym = NoSymbol;
    unsigned long lastUse = 0;
  };
  std::map<KeyCode, Loan> loans_;
  unsigned long uses_ = 0;
};

}  // namespace brightmote::platform::x11
