#include "platform/X11Keymap.h"

#include "platform/X11Handles.h"

#include <X11/keysym.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace brightmote::platform::x11 {
namespace {

// The keys of the main block by their XKB names, with the virtual-key code
// Windows gives each position (letters follow the layout, below). The
// extra key of 105-key keyboards (LSGT) comes last: a plain keysym lookup
// would take "<" from it, and "(" ")" from the dedicated paren keys some
// keymaps carry, where a real keyboard types them with Shift.
struct MainKey {
  std::string_view name;
  std::uint8_t vk;
  bool extra = false;
};
constexpr MainKey kMainBlock[] = {
    {"TLDE", 0xC0}, {"AE01", '1'},  {"AE02", '2'},  {"AE03", '3'},  {"AE04", '4'},  {"AE05", '5'},
    {"AE06", '6'},  {"AE07", '7'},  {"AE08", '8'},  {"AE09", '9'},  {"AE10", '0'},  {"AE11", 0xBD},
    {"AE12", 0xBB}, {"AD01", 'Q'},  {"AD02", 'W'},  {"AD03", 'E'},  {"AD04", 'R'},  {"AD05", 'T'},
    {"AD06", 'Y'},  {"AD07", 'U'},  {"AD08", 'I'},  {"AD09", 'O'},  {"AD10", 'P'},  {"AD11", 0xDB},
    {"AD12", 0xDD}, {"BKSL", 0xDC}, {"AC12", 0xDC}, {"AC01", 'A'},  {"AC02", 'S'},  {"AC03", 'D'},
    {"AC04", 'F'},  {"AC05", 'G'},  {"AC06", 'H'},  {"AC07", 'J'},  {"AC08", 'K'},  {"AC09", 'L'},
    {"AC10", 0xBA}, {"AC11", 0xDE}, {"AB01", 'Z'},  {"AB02", 'X'},  {"AB03", 'C'},  {"AB04", 'V'},
    {"AB05", 'B'},  {"AB06", 'N'},  {"AB07", 'M'},  {"AB08", 0xBC}, {"AB09", 0xBE}, {"AB10", 0xBF},
    {"SPCE", 0x20}, {"LSGT", 0xE2, true},
};

// Virtual-key codes that name a key rather than a character.
KeySym namedKeysym(std::uint8_t vk) {
  if (vk >= 0x70 && vk <= 0x7B) return XK_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0D: return XK_Return;
    case 0x10: case 0xA0: return XK_Shift_L;
    case 0xA1: return XK_Shift_R;
    case 0x11: case 0xA2: return XK_Control_L;
    case 0xA3: return XK_Control_R;
    case 0x12: case 0xA4: return XK_Alt_L;
    case 0xA5: return XK_Alt_R;
    case 0x13: return XK_Pause;
    case 0x14: return XK_Caps_Lock;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2C: return XK_Print;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0x5B: return XK_Super_L;
    case 0x5C: return XK_Super_R;
    case 0x5D: return XK_Menu;
    case 0x90: return XK_Num_Lock;
    case 0x91: return XK_Scroll_Lock;
    default: break;
  }
  // Character keys the layout lacks: what they carry on a US keyboard.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  switch (vk) {
    case 0xBA: return XK_semicolon;
    case 0xBB: return XK_equal;
    case 0xBC: return XK_comma;
    case 0xBD: return XK_minus;
    case 0xBE: return XK_period;
    case 0xBF: return XK_slash;
    case 0xC0: return XK_grave;
    case 0xDB: return XK_bracketleft;
    case 0xDC: return XK_backslash;
    case 0xDD: return XK_bracketright;
    case 0xDE: return XK_apostrophe;
    case 0xE2: return XK_less;
    default: return NoSymbol;
  }
}

std::string_view keyName(const XkbDescRec& xkb, unsigned keycode) {
  const char* name = xkb.names->keys[keycode].name;
  return {name, strnlen(name, XkbKeyNameLength)};
}

}  // namespace

Keymap::Keymap(Display* display) : display_(display) {
  scan_.fill(0xFFFF);
  XkbPtr xkb(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd));
  if (!xkb || XkbGetNames(display, XkbKeyNamesMask, xkb.get()) != Success || !xkb->names ||
      !xkb->names->keys) {
    throw std::runtime_error("cannot read the X server's keymap");
  }
  const unsigned first = xkb->min_key_code;
  const unsigned last = xkb->max_key_code;

  // The main-block keys present, in the order above.
  struct Found {
    KeyCode keycode;
    std::uint8_t vk;
    bool extra;
  };
  std::vector<Found> main;
  for (const auto& key : kMainBlock) {
    for (unsigned kc = first; kc <= last; ++kc) {
      if (keyName(*xkb, kc) == key.name && XkbKeyNumSyms(xkb.get(), kc) > 0) {
        std::uint8_t vk = key.vk;
        // Windows names letter keys by the letter the layout puts there.
        const KeySym base = XkbKeySymEntry(xkb.get(), kc, 0, 0);
        if (base >= XK_a && base <= XK_z) vk = static_cast<std::uint8_t>('A' + (base - XK_a));
        main.push_back({static_cast<KeyCode>(kc), vk, key.extra});
        layoutKeys_.emplace(vk, static_cast<KeyCode>(kc));
        break;
      }
    }
  }

  // The main block first, unshifted then with Shift, at the level the
  // key's own type gives each modifier state; the extra key only for what
  // the main block can't type.
  for (const bool extraPass : {false, true}) {
    for (const unsigned mods : {0u, static_cast<unsigned>(ShiftMask)}) {
      for (const auto& [keycode, vk, extra] : main) {
        if (extra != extraPass) continue;
        unsigned consumed = 0;
        KeySym keysym = NoSymbol;
        if (!XkbTranslateKeyCode(xkb.get(), keycode, mods, &consumed, &keysym)) continue;
        if (keysym < 0x20 || keysym > 0x7F) continue;
        auto& entry = scan_[keysym];
        if (entry == 0xFFFF) entry = static_cast<std::uint16_t>(vk | (mods ? 0x100 : 0));
      }
    }
  }

  for (unsigned kc = first; kc <= last; ++kc) {
    const auto keycode = static_cast<KeyCode>(kc);
    if (XkbKeyNumSyms(xkb.get(), kc) == 0) {
      spare_.push_back(keycode);
      continue;
    }
    const KeySym base = XkbKeySymEntry(xkb.get(), kc, 0, 0);
    if (base != NoSymbol) plainKeys_.emplace(base, keycode);
  }
}

std::uint16_t Keymap::vkKeyScan(char c) const {
  const auto index = static_cast<unsigned char>(c);
  if (index >= scan_.size()) return 0xFFFF;
  return scan_[index];
}

std::optional<KeyCode> Keymap::keycodeFor(std::uint8_t virtualKey) {
  // Named keys go by keysym: the letter map must not catch Shift (0x10)
  // and the like.
  const KeySym named = namedKeysym(virtualKey);
  const bool characterKey = (virtualKey >= '0' && virtualKey <= '9') ||
                            (virtualKey >= 'A' && virtualKey <= 'Z') || virtualKey >= 0xBA ||
                            virtualKey == 0x20;
  if (characterKey) {
    if (const auto it = layoutKeys_.find(virtualKey); it != layoutKeys_.end()) return it->second;
  }
  if (named == NoSymbol) return std::nullopt;
  if (const auto it = plainKeys_.find(named); it != plainKeys_.end()) return it->second;

  // No key carries it: lend it a spare keycode. The loan stays while the
  // key may be down and until the keycode is wanted for another keysym, so
  // that clients still read the keysym when they look the event up.
  ++uses_;
  for (auto& [keycode, loan] : loans_) {
    if (loan.keysym == named) {
      loan.lastUse = uses_;
      return keycode;
    }
  }
  std::optional<KeyCode> chosen;
  for (const KeyCode keycode : spare_) {
    if (!loans_.count(keycode)) {
      chosen = keycode;
      break;
    }
  }
  if (!chosen) {
    unsigned long oldest = ~0ul;
    for (const auto& [keycode, loan] : loans_) {
      if (!held_[keycode] && loan.lastUse < oldest) {
        oldest = loan.lastUse;
        chosen = keycode;
      }
    }
  }
  if (!chosen) return std::nullopt;
  KeySym keysym = named;
  XChangeKeyboardMapping(display_, *chosen, 1, &keysym, 1);
  XSync(display_, False);
  loans_[*chosen] = Loan{named, uses_};
  return chosen;
}

void Keymap::noteKeyState(KeyCode keycode, bool down) { held_[keycode] = down; }

std::vector<KeyCode> Keymap::heldKeys() const {
  std::vector<KeyCode> keys;
  for (std::size_t keycode = 0; keycode < held_.size(); ++keycode) {
    if (held_[keycode]) keys.push_back(static_cast<KeyCode>(keycode));
  }
  return keys;
}

void Keymap::returnBorrowed() {
  for (const auto& [keycode, loan] : loans_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display_, keycode, 1, &none, 1);
  }
  if (!loans_.empty()) XSync(display_, False);
  loans_.clear();
}

}  // namespace brightmote::platform::x11
