#include "platform/X11Monitor.h"

#include <X11/extensions/Xrandr.h>

#include <memory>

namespace brightmote::platform::x11 {
namespace {

// Monitors set or deleted send no event: how stale the layout may get.
constexpr std::chrono::seconds kReadEvery{1};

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

MonitorLayout::MonitorLayout(Display* display) : display_(display) {
  int errorBase = 0;
  randr_ = XRRQueryExtension(display_, &eventBase_, &errorBase) && XRRQueryVersion(display_, &major_, &minor_);
  if (randr_) {
    // Output and CRTC notifications came with RandR 1.2.
    int mask = RRScreenChangeNotifyMask;
    if (randrAtLeast(2)) mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
    XRRSelectInput(display_, DefaultRootWindow(display_), mask);
  }
  read();
}

const Layout& MonitorLayout::current() {
  // The events arrive with the replies of the requests made meanwhile
  // (every frame reads the pointer): looking at what is queued already
  // asks the server nothing.
  bool announced = false;
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (randr_ && (event.type == eventBase_ + RRScreenChangeNotify || event.type == eventBase_ + RRNotify)) {
      // Keeps Xlib's own idea of the screen's size current.
      XRRUpdateConfiguration(&event);
      announced = true;
    }
    // Anything else (the MappingNotify that every keymap change sends to
    // every client) means nothing here; dropping it keeps the queue short.
  }
  if (announced || std::chrono::steady_clock::now() - readAt_ >= kReadEvery) read();
  return layout_;
}

void MonitorLayout::read() {
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  layout_.root = {DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  const Area whole{{0, 0}, layout_.root};
  if (randrAtLeast(5)) {
    layout_.primary = primaryMonitor(display_, root, whole);
  } else if (randrAtLeast(3)) {
    layout_.primary = primaryCrtc(display_, root, whole);
  } else {
    layout_.primary = whole;
  }
  // Events that this reading's replies brought along are read again for
  // at the next call: the layout may have changed while it was read.
  readAt_ = std::chrono::steady_clock::now();
}

}  // namespace brightmote::platform::x11
