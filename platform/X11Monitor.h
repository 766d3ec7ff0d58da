#pragma once
// Where the primary display lies on the X screen. The controller's pixels
// count from the primary display's top-left corner; X counts from the top
// left of the whole screen (the root window), which spans every monitor.
#include "platform/Desktop.h"

#include <X11/Xlib.h>

#include <chrono>

namespace brightmote::platform::x11 {

struct Area {
  Point origin;  // the top-left corner, in root-window pixels
  Size size;
  bool operator==(const Area&) const = default;
};

struct Layout {
  Size root;     // the whole screen, every monitor
  Area primary;  // the primary display, or the whole screen
};

// Follows the monitor layout of a display while the program runs: a
// presenter plugs in the projector, or makes another display primary,
// after the program has started.
//
// The primary display is the monitor RandR marks primary (with RandR 1.5,
// which also lists the monitors that `xrandr --setmonitor` defines), or
// the primary output's CRTC (RandR 1.3 and 1.4); the whole screen where
// none is marked primary or the server has no RandR.
//
// RandR announces changes of outputs, CRTCs and the screen's size, but
// not monitors set or deleted; so the layout is also read again once it is
// a second old, when it is next asked for. Asking costs a clock read and a
// look at the events Xlib has already queued, never a round trip; reading
// costs a few round trips, at most once a second unless RandR announces
// more.
//
// It takes every event queued on the display, so nothing else may read
// events from it. Not thread-safe: the caller holds the display's lock
// around construction and every call, as around any request on it.
class MonitorLayout {
public:
  // Asks the server for RandR's notifications on the root window and reads
  // the layout.
  explicit MonitorLayout(Display* display);

  // The layout, at most about a second older than the server's.
  const Layout& current();

private:
  void read();
  // Whether the server's RandR is version 1.`minor` or later.
  bool randrAtLeast(int minor) const { return randr_ && (major_ > 1 || minor_ >= minor); }

  Display* display_;
  bool randr_ = false;
  int eventBase_ = 0;  // RandR's first event number
  int major_ = 0;
  int minor_ = 0;
  Layout layout_;
  std::chrono::steady_clock::time_point readAt_;
};

}  // namespace brightmote::platform::x11
