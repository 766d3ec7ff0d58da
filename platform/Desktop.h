#pragma once
// The desktop operations the controller needs, already decoded: the
// controller speaks Windows virtual-key codes and VkKeyScanA-style results,
// and a backend turns them into what its desktop understands.
//
// Backends: X11Desktop (the real one) and the tests' FakeDesktop (in
// tests/fakes, records every call). The controller owns no backend; the
// main module makes one X11Desktop and hands it to the controller.
#include <cstdint>
#include <memory>
#include <string>

namespace brightmote::platform {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

enum class MouseButton { Left, Right };

// A loaded cursor. Null when the file was not a cursor we can load.
using CursorHandle = std::shared_ptr<void>;

class Desktop {
public:
  virtual ~Desktop() = default;

  // Declares the process DPI-aware, before any window exists. Nothing to
  // do where pixels are always physical (X11).
  virtual void declareDpiAware() = 0;

  // Pointer positions are in desktop pixels with the origin at the
  // primary display's top-left corner: a display left of it or above it
  // has negative coordinates. Displays come and go while the program runs
  // (a projector plugged in, another display made primary): what these
  // calls answer may be up to about a second behind such a change.
  //
  // The pointer position; (0, 0) when it can't be read. Called from the
  // connection thread.
  virtual Point cursorPos() = 0;
  // Places the pointer at once; the desktop confines it to the screen (all
  // of its displays). Failures are ignored. Called from the connection
  // thread.
  virtual void setCursorPos(int x, int y) = 0;
  // One button event where the pointer is now. Connection thread.
  virtual void mouseButton(MouseButton button, bool down) = 0;
  // One key event for a Windows virtual-key code (scan code 0, extended
  // flag never set). Connection thread.
  virtual void keyEvent(std::uint8_t virtualKey, bool up) = 0;
  // Releases every key and button pressed through this desktop and not
  // released yet, once each. For the end of a device's connection, when no
  // release code can come any more. Connection thread.
  virtual void releaseHeld() = 0;

  // VkKeyScanA for a character: low byte the virtual-key code, high byte
  // the modifiers the layout needs (1 Shift, 2 Ctrl, 4 Alt); 0xFFFF when
  // the layout has no key for it. Taken once at start for 32..127 and
  // constant afterwards; safe from any thread.
  virtual std::uint16_t vkKeyScan(char c) const = 0;
  // The primary display's size in pixels, as the desktop's layout is now
  // (see the pointer positions above). Safe from any thread.
  virtual Size screenSize() const = 0;

  // Puts a UTF-8 text on the clipboard as the desktop's Unicode text and
  // keeps it there until another program takes the clipboard. Tries to
  // become the clipboard's owner every 10 ms for up to 0.5 s; then throws
  // std::runtime_error("Error calling OpenClipboard (reason)"). Returns
  // only once the text is really available to other programs.
  // Connection thread.
  virtual void setClipboardText(const std::string& utf8) = 0;

  // Loads a cursor file; a null handle when it isn't a cursor file we can
  // read. Any thread.
  virtual CursorHandle loadCursorFromFile(const std::string& path) = 0;
  // Installs `cursor` system-wide in place of the standard arrow (Windows
  // id OCR_NORMAL). A refusal is not reported. Any thread.
  virtual void setSystemCursor(const CursorHandle& cursor, int id) = 0;
  // Reloads every standard system cursor. Never fails. Any thread.
  virtual void reloadSystemCursors() = 0;
};

}  // namespace brightmote::platform
