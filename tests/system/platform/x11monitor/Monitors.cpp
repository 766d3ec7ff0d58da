#include "tests/system/platform/x11monitor/Monitors.h"

#include "tests/support/Xvfb.h"

#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <memory>

namespace brightmote::testsupport {

void startMonitorServer() {
  static const auto server = [] {
    auto s = std::make_unique<XvfbServer>(kScreenWidth, kScreenHeight);
    ::setenv("DISPLAY", s->display().c_str(), 1);
    return s;
  }();
}

void setMonitor(Display* dpy, const char* name, bool primary, int x) {
  std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitor(XRRAllocateMonitor(dpy, 0), XRRFreeMonitors);
  monitor->name = XInternAtom(dpy, name, False);
  monitor->primary = primary ? True : False;
  monitor->x = x;
  monitor->y = 0;
  monitor->width = 683;
  monitor->height = kScreenHeight;
  monitor->mwidth = 180;
  monitor->mheight = 200;
  XRRSetMonitor(dpy, DefaultRootWindow(dpy), monitor.get());
  XSync(dpy, False);
}

void deleteMonitor(Display* dpy, const char* name) {
  XRRDeleteMonitor(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, name, False));
  XSync(dpy, False);
}

}  // namespace brightmote::testsupport
