#pragma once
// The real desktop: an X server reached through Xlib, XTest (pointer,
// buttons, keys), a clipboard owner on its own connection, XFixes and
// Xcursor (the system arrow cursor) and RandR (where the primary display
// is: the pointer's coordinates count from its top-left corner).
#include "platform/Desktop.h"

#include <memory>

namespace brightmote::platform {

class X11Desktop final : public Desktop {
public:
  // Connects to the display named by DISPLAY and reads the keymap and the
  // primary display's place and size once. Throws std::runtime_error
  // when there is no X server.
  X11Desktop();
  // Releases every key and button pressed through it and not released yet,
  // then gives the borrowed keycodes back. Whatever injects through it
  // must have stopped by then.
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  void declareDpiAware() override;
  Point cursorPos() override;
  void setCursorPos(int x, int y) override;
  void mouseButton(MouseButton button, bool down) override;
  void keyEvent(std::uint8_t virtualKey, bool up) override;
  void releaseHeld() override;
  std::uint16_t vkKeyScan(char c) const override;
  Size screenSize() const override;
  void setClipboardText(const std::string& utf8) override;
  CursorHandle loadCursorFromFile(const std::string& path) override;
  void setSystemCursor(const CursorHandle& cursor, int id) override;
  void reloadSystemCursors() override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brightmote::platform
