#pragma once
// What another X client can learn about the program's effects on the
// desktop: the cursor image the server shows, the program's widgets as
// X windows, and a user's click.
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace brightmote::testsupport {

// A mapped 200 x 200 window of another program at (x, y) that shows the
// themed arrow, named "left_ptr" as desktop programs name it: what the
// standard arrow looks like here, and a place where the red dot must show.
struct ArrowWindow {
  unsigned long window = 0;
  unsigned long arrow = 0;  // the cursor
};
ArrowWindow openArrowWindow(_XDisplay* display, int x, int y);

// The cursor image the server shows now, as XFixes reports it (pixels
// ARGB, masked to 32 bits: Xlib hands them over as sign-extended longs).
struct CursorShot {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const CursorShot&) const = default;
};
CursorShot cursorShot(_XDisplay* display);

// Whether the cursor the server shows now is mostly red (the red dot)
// rather than the black and white arrow.
bool cursorIsRedDot();

struct WindowBox {
  unsigned long window = 0;
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  bool viewable = false;
};

// Every window below `top`, depth first, with its place on the screen.
std::vector<WindowBox> descendants(unsigned long top);

// The window's refresh button: the one small square widget of the first
// row (a 26 x 26 picture in its frame), once it is shown and laid out.
std::optional<WindowBox> waitForRefreshButton(unsigned long top,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

// What the X server holds down now, whoever pressed it: the keys that
// XQueryKeymap shows, each by the keysym of its first level (or "keycode
// N" when it has none), and the pointer's button mask (Button1Mask ...).
struct HeldInput {
  static constexpr unsigned kLeftButton = 1u << 8;  // Button1Mask, for tests without Xlib
  std::vector<std::string> keys;
  unsigned buttons = 0;
  bool operator==(const HeldInput&) const = default;
};
HeldInput heldInput();
// "keys Shift_L a, buttons 0x100", for failure messages.
std::ostream& operator<<(std::ostream& out, const HeldInput& held);

// Presses and releases the left button at a point of the screen, as the
// user's hand would (XTest).
void clickAt(int x, int y);

}  // namespace brightmote::testsupport
