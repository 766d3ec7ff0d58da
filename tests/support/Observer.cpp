// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/support/Observer.h"

#include "platform/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdexcept>
#include <thread>

namespace brightmote::testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using platform::x11::DisplayPtr;

DisplayPtr open() { return platform::x11::openDisplay("the observer"); }

bool waitReadable(Display* dpy, std::chrono::milliseconds wait) {
  // Events may already sit in Xlib's queue, where poll on the socket cannot see them, so the queue
  // is asked first. XPending also flushes pending requests.
  if (XPending(dpy) > 0) return true;
  pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
  return ::poll(&fd, 1, static_cast<int>(wait.count())) > 0;
}

std::string modifiers(unsigned state) {
  std::string out;
  if (state & ShiftMask) out += " +shift";
  if (state & ControlMask) out += " +ctrl";
  if (state & Mod1Mask) out += " +alt";
  if (state & Mod4Mask) out += " +super";
  return out;
}

}  // namespace

Observer::Observer() : display_(open()) {
  Display* dpy = display_.get();
  const int screen = DefaultScreen(dpy);
  XSetWindowAttributes attributes{};
  // Keeps a window manager from placing or framing the window, so it really covers the screen.
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          StructureNotifyMask | FocusChangeMask;
  window_ = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(DisplayWidth(dpy, screen)),
                          static_cast<unsigned>(DisplayHeight(dpy, screen)), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(dpy, window_);
  XEvent event;
  // The server refuses focus to a window that is not viewable, so the map must be confirmed before
  // XSetInputFocus.
  XWindowEvent(dpy, window_, StructureNotifyMask, &event);
  while (event.type != MapNotify) XWindowEvent(dpy, window_, StructureNotifyMask, &event);
  XSetInputFocus(dpy, window_, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  // Up to 200 looks 10 ms apart, about 2 seconds in all.
  for (int i = 0; i < 200; ++i) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == window_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XSync(dpy, True);  // nothing before now counts
}

Observer::~Observer() {
  // The window goes while display_ is still open; the member closes the connection only after this
  // body ends.
  XDestroyWindow(display_.get(), window_);
  XSync(display_.get(), False);
}

// Waits at most once, then drains all that is queued. A wake-up need not bring an input event, so
// callers loop against their own deadline.
void Observer::pump(std::chrono::milliseconds wait) {
  Display* dpy = display_.get();
  if (!waitReadable(dpy, wait)) return;
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    switch (event.type) {
      case KeyPress:
      case KeyRelease: {
        int perCode = 0;
        // Asks the server at each event, so a keycode that was just remapped gets its present
        // name. Index 0 is the unshifted level: Shift with w reads "down w +shift".
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(event.xkey.keycode), 1, &perCode);
        const KeySym keysym = syms && perCode > 0 ? syms[0] : NoSymbol;
        if (syms) XFree(syms);
        const char* name = XKeysymToString(keysym);
        // X reports the modifiers as they were just before the event, so pressing Alt gives "down
        // Alt_L" and releasing it "up Alt_L +alt".
        events_.push_back(std::string(event.type == KeyPress ? "down " : "up ") + (name ? name : "?") +
                          modifiers(event.xkey.state));
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        events_.push_back(std::string(event.type == ButtonPress ? "press " : "release ") +
                          std::to_string(event.xbutton.button));
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      default:
        break;
    }
  }
}

// Counts the events still remembered, so those removed by clear or takeUntil no longer add to it.
bool Observer::waitForCount(std::size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (events_.size() < count && Clock::now() < deadline) pump(std::chrono::milliseconds(50));
  return events_.size() >= count;
}

std::optional<std::vector<std::string>> Observer::takeUntil(const std::string& marker) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    for (std::size_t i = 0; i < events_.size(); ++i) {
      // The " +" after the marker stops partial matches: "press 1" fits "press 1" but not "press
      // 10".
      if (events_[i] == marker || events_[i].rfind(marker + " +", 0) == 0) {
        std::vector<std::string> before(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(i));
        // With events a, b, c and marker b, the caller gets a, and only c stays. On a time-out
        // nothing is removed.
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return before;
      }
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> Observer::eventsUntilMarker(platform::Desktop& desktop) {
  desktop.keyEvent(0x7A, false);  // F11
  desktop.keyEvent(0x7A, true);
  auto before = takeUntil("down F11");
  EXPECT_TRUE(before.has_value()) << "the marker never arrived";
  takeUntil("up F11");
  return before.value_or(std::vector<std::string>{"<timeout>"});
}

std::pair<int, int> Observer::pointer() {
  Window root = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  int wx = 0;
  int wy = 0;
  unsigned mask = 0;
  XQueryPointer(display_.get(), DefaultRootWindow(display_.get()), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

bool Observer::anyKeyDown() {
  // One bit for each of the 256 possible keycodes.
  char keys[32];
  XQueryKeymap(display_.get(), keys);
  for (const char byte : keys) {
    if (byte != 0) return true;
  }
  return false;
}

std::optional<std::string> convertClipboard(const std::string& target) {
  DisplayPtr d = open();
  Display* dpy = d.get();
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom targetAtom = XInternAtom(dpy, target.c_str(), False);
  const Atom property = XInternAtom(dpy, "TEST_CLIPBOARD", False);
  // The owner answers by storing the data in this property of our window and sending
  // SelectionNotify; a property of None in that event means there is no result.
  XConvertSelection(dpy, clipboard, targetAtom, property, window, CurrentTime);
  XFlush(dpy);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    XEvent event;
    if (XCheckTypedWindowEvent(dpy, window, SelectionNotify, &event)) {
      if (event.xselection.property == None) return std::nullopt;
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // The length is in 32-bit units, so up to 4 MiB is read. True deletes the property once it
      // has been read to its end.
      XGetWindowProperty(dpy, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                         &after, &data);
      std::string out;
      // Xlib returns format 32 items as longs whatever their size, which is why the data can be
      // read as an array of Atom.
      if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
          char* name = XGetAtomName(dpy, atoms[i]);
          if (!out.empty()) out += ' ';
          out += name ? name : "?";
          if (name) XFree(name);
        }
      } else if (data) {
        out.assign(reinterpret_cast<const char*>(data), count);
      }
      if (data) XFree(data);
      return out;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    waitReadable(dpy, std::chrono::milliseconds(50));
  }
}

}  // namespace brightmote::testsupport
