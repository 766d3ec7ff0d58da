#pragma once
// Where the primary display lies on the X screen. The controller's pixels
// count from the primary display's top-left corner; X counts from the top
// left of the whole screen (the root window), which spans every monitor.
#include "platform/Desktop.h"

#include <X11/Xlib.h>

namespace brightmote::platform::x11 {

struct Area {
  Point origin;  // the top-left corner, in root-window pixels
  Size size;
  bool operator==(const Area&) const = default;
};

// The monitor RandR marks primary (with RandR 1.5, which also lists the
// monitors that `xrandr --setmonitor` defines), or the primary output's
// CRTC (RandR 1.3 and 1.4); the whole screen where none is marked primary
// or the server has no RandR.
Area primaryArea(Display* display);

}  // namespace brightmote::platform::x11
