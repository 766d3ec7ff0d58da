#pragma once
// The X server of the monitor tests and the monitors they set on it. The
// server has no xrandr program; the requests are the ones xrandr makes.
#include <X11/Xlib.h>

namespace brightmote::testsupport {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

// One server for the test program, twice 683 pixels wide, so that two
// monitors fill it side by side. Sets DISPLAY to it.
void startMonitorServer();

// A monitor of RandR 1.5 that no output backs, 683 pixels wide and as high
// as the screen, as `xrandr --setmonitor NAME 683/180x768/200+X+0 none`
// makes it. The server sends no RandR event for it.
void setMonitor(Display* dpy, const char* name, bool primary, int x);
// As `xrandr --delmonitor NAME`; no event either.
void deleteMonitor(Display* dpy, const char* name);

}  // namespace brightmote::testsupport
