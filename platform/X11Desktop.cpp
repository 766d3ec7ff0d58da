#include "platform/X11Desktop.h"

#include "platform/X11Cursor.h"

#include <stdexcept>

// Not built yet: pointer, keys and clipboard come with the input work.
namespace platform {

struct X11Desktop::Impl {};

X11Desktop::X11Desktop() : impl_(std::make_unique<Impl>()) {}
X11Desktop::~X11Desktop() = default;

void X11Desktop::declareDpiAware() {}
Point X11Desktop::cursorPos() { return {}; }
void X11Desktop::setCursorPos(int, int) {}
void X11Desktop::mouseButton(MouseButton, bool) {}
void X11Desktop::keyEvent(std::uint8_t, bool) {}
std::uint16_t X11Desktop::vkKeyScan(char) const { return 0xFFFF; }
Size X11Desktop::screenSize() const { return {}; }
void X11Desktop::setClipboardText(const std::string&) {
  throw std::runtime_error("Error calling OpenClipboard (not available)");
}

CursorHandle X11Desktop::loadCursorFromFile(const std::string& path) {
  return x11cursor::loadCursorFile(path);
}
void X11Desktop::setSystemCursor(const CursorHandle& cursor, int) {
  x11cursor::installArrow(cursor);
}
void X11Desktop::reloadSystemCursors() { x11cursor::restoreArrows(); }

}  // namespace platform
