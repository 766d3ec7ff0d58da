#pragma once
// The real desktop: an X server reached through Xlib, XTest (pointer,
// buttons, keys), a clipboard owner on its own connection, XFixes and
// Xcursor (the system arrow cursor) and RandR (where the primary display
// is now: the pointer's coordinates count from its top-left corner).
#include "platform/Desktop.h"

#include <memory>

namespace brightmote::platform {

class X11Desktop final : public Desktop {
public:
  // Connects to the display named by DISPLAY and reads the keymap once.
  // The primary display's place and size and the screen's size are read
  // here and followed afterwards: RandR's notifications of outputs, CRTCs
  // and the screen's size are taken as they come, and the monitors are
  // read again once a second while the pointer is in use, since setting
  // or deleting a monitor sends no notification. So the pointer's
  // coordinates, the placement's confinement and screenSize() lag behind
  // a change by about a second at most. Throws std::runtime_error when
  // there is no X server.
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
