#include "platform/X11Monitor.h"

#include <X11/extensions/Xrandr.h>

#include <memory>

namespace brightmote::platform::x11 {
namespace {

// The primary output's CRTC, for servers that know primary outputs but
// not monitors.
Area primaryCrtc(Display* dpy, Window root, const Area& whole) {
  const RROutput primary = XRRGetOutputPrimary(dpy, root);
  if (primary == None) return whole;
  std::unique_ptr<XRRScreenResources, decltype(&XRRFreeScreenResources)> resources(
      XRRGetScreenResourcesCurrent(dpy, root), XRRFreeScreenResources);
  if (!resources) return whole;
  std::unique_ptr<XRROutputInfo, decltype(&XRRFreeOutputInfo)> output(
      XRRGetOutputInfo(dpy, resources.get(), primary), XRRFreeOutputInfo);
  if (!output || output->crtc == None) return whole;
  std::unique_ptr<XRRCrtcInfo, decltype(&XRRFreeCrtcInfo)> crtc(
      XRRGetCrtcInfo(dpy, resources.get(), output->crtc), XRRFreeCrtcInfo);
  if (!crtc || crtc->width == 0 || crtc->height == 0) return whole;
  return {{crtc->x, crtc->y}, {static_cast<int>(crtc->width), static_cast<int>(crtc->height)}};
}

Area primaryMonitor(Display* dpy, Window root, const Area& whole) {
  int count = 0;
  std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitors(XRRGetMonitors(dpy, root, True, &count),
                                                                       XRRFreeMonitors);
  for (int i = 0; monitors && i < count; ++i) {
    const XRRMonitorInfo& m = monitors.get()[i];
    if (m.primary && m.width > 0 && m.height > 0) return {{m.x, m.y}, {m.width, m.height}};
  }
  return whole;
}

}  // namespace

Area primaryArea(Display* dpy) {
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const Area whole{{0, 0}, {DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)}};
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor)) return whole;
  if (major > 1 || minor >= 5) return primaryMonitor(dpy, root, whole);
  if (minor >= 3) return primaryCrtc(dpy, root, whole);
  return whole;
}

}  // namespace brightmote::platform::x11
