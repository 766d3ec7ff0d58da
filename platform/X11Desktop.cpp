#include "platform/X11Desktop.h"

#include "platform/X11Clipboard.h"
#include "platform/X11Cursor.h"
#include "platform/X11Handles.h"
#include "platform/X11Keymap.h"
#include "platform/X11Monitor.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace brightmote::platform {
namespace {

x11::DisplayPtr openInputDisplay() {
  // Several threads reach the server (the connection thread here, status
  // workers through the cursor code, the toolkit): Xlib must lock.
  XInitThreads();
  auto display = x11::openDisplay("pointer and keyboard input");
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
    throw std::runtime_error("the X server has no XTEST extension for pointer and keyboard input");
  }
  return display;
}

}  // namespace

struct X11Desktop::Impl {
  Impl()
      : display(openInputDisplay()),
        trap(display.get()),
        root(DefaultRootWindow(display.get())),
        layout(display.get()),
        keymap(display.get()) {}

  // The server keeps a fake press after its client has gone: a Shift or a
  // button the device still held would stay down for the user. Released
  // before the borrowed keycodes lose their keysyms, so clients still read
  // the key that goes up.
  ~Impl() {
    std::lock_guard lock(mutex);
    releaseHeld();
    keymap.returnBorrowed();
    XSync(display.get(), False);
  }

  // With `mutex` held.
  void releaseHeld() {
    for (const KeyCode keycode : keymap.heldKeys()) {
      XTestFakeKeyEvent(display.get(), keycode, False, CurrentTime);
      keymap.noteKeyState(keycode, false);
    }
    for (unsigned button = 0; button < buttonsHeld.size(); ++button) {
      if (buttonsHeld[button]) XTestFakeButtonEvent(display.get(), button, False, CurrentTime);
    }
    buttonsHeld.reset();
  }

  // Every request on `display` is made under this lock: the connection
  // thread injects, but any thread may read the pointer.
  std::mutex mutex;
  x11::DisplayPtr display;
  x11::ErrorTrap trap;
  Window root;
  // Device coordinates count from the primary display's top-left corner.
  // The presenter may plug in a projector, or make another display
  // primary, at any time.
  x11::MonitorLayout layout;
  x11::Keymap keymap;
  std::bitset<8> buttonsHeld;  // by X button number: pressed here, not yet released
  x11::Clipboard clipboard;
};

X11Desktop::X11Desktop() : impl_(std::make_unique<Impl>()) {}
X11Desktop::~X11Desktop() = default;

// X pixels are always physical.
void X11Desktop::declareDpiAware() {}

Point X11Desktop::cursorPos() {
  std::lock_guard lock(impl_->mutex);
  const x11::Area primary = impl_->layout.current().primary;
  Window root = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  int winX = 0;
  int winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(impl_->display.get(), impl_->root, &root, &child, &x, &y, &winX, &winY, &mask)) {
    return {};  // the pointer is on another screen
  }
  return {x - primary.origin.x, y - primary.origin.y};
}

void X11Desktop::setCursorPos(int x, int y) {
  std::lock_guard lock(impl_->mutex);
  const x11::Layout& layout = impl_->layout.current();
  // The server keeps the pointer on the screen anyway, but the protocol
  // carries 16-bit coordinates: confine first, so that a far target stops
  // at the edge instead of wrapping around. The screen is the whole root
  // window, every monitor, not only the primary one.
  const auto onRoot = [](int at, int origin, int extent) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{at} + origin, 0, extent - 1));
  };
  const int cx = onRoot(x, layout.primary.origin.x, layout.root.width);
  const int cy = onRoot(y, layout.primary.origin.y, layout.root.height);
  XWarpPointer(impl_->display.get(), None, impl_->root, 0, 0, 0, 0, cx, cy);
  XFlush(impl_->display.get());
}

void X11Desktop::mouseButton(MouseButton button, bool down) {
  std::lock_guard lock(impl_->mutex);
  const unsigned number = button == MouseButton::Left ? 1 : 3;
  XTestFakeButtonEvent(impl_->display.get(), number, down ? True : False, CurrentTime);
  impl_->buttonsHeld[number] = down;
  XFlush(impl_->display.get());
}

void X11Desktop::keyEvent(std::uint8_t virtualKey, bool up) {
  std::lock_guard lock(impl_->mutex);
  const auto keycode = impl_->keymap.keycodeFor(virtualKey);
  if (!keycode) return;  // no key sends this code here
  XTestFakeKeyEvent(impl_->display.get(), *keycode, up ? False : True, CurrentTime);
  impl_->keymap.noteKeyState(*keycode, !up);
  XFlush(impl_->display.get());
}

void X11Desktop::releaseHeld() {
  std::lock_guard lock(impl_->mutex);
  impl_->releaseHeld();
  XFlush(impl_->display.get());
}

std::uint16_t X11Desktop::vkKeyScan(char c) const { return impl_->keymap.vkKeyScan(c); }

Size X11Desktop::screenSize() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->layout.current().primary.size;
}

void X11Desktop::setClipboardText(const std::string& utf8) { impl_->clipboard.setText(utf8); }

CursorHandle X11Desktop::loadCursorFromFile(const std::string& path) {
  return x11::loadCursorFile(path);
}
void X11Desktop::setSystemCursor(const CursorHandle& cursor, int) {
  x11::installArrow(cursor);
}
void X11Desktop::reloadSystemCursors() { x11::restoreArrows(); }

}  // namespace brightmote::platform
