#include "tests/support/DesktopProbe.h"

#include "platform/X11Handles.h"

#include <X11/extensions/XTest.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

namespace brightmote::testsupport {

namespace {

using platform::x11::DisplayPtr;
using platform::x11::XPtr;

DisplayPtr open() { return platform::x11::openDisplay("the desktop probe"); }

void walk(Display* dpy, Window window, std::vector<WindowBox>& into) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, children[i], &attributes)) continue;
    WindowBox box;
    box.window = children[i];
    Window ignored = 0;
    // The attributes give a position relative to the parent; translating the child's own origin to
    // the root gives its place on the screen.
    XTranslateCoordinates(dpy, children[i], root, 0, 0, &box.x, &box.y, &ignored);
    box.width = attributes.width;
    box.height = attributes.height;
    // IsViewable also requires every ancestor to be mapped, so a mapped child of a hidden window
    // does not count.
    box.viewable = attributes.map_state == IsViewable;
    into.push_back(box);
    walk(dpy, children[i], into);
  }
  if (children) XFree(children);
}

}  // namespace

CursorShot cursorShot(Display* d) {
  const XPtr<XFixesCursorImage> image(XFixesGetCursorImage(d));
  if (!image) return {};
  CursorShot shot{image->width, image->height, image->xhot, image->yhot, {}};
  for (int i = 0; i < image->width * image->height; ++i)
    shot.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i] & 0xFFFFFFFFu));
  return shot;
}

bool cursorIsRedDot() {
  DisplayPtr d = open();
  const XPtr<XFixesCursorImage> image(XFixesGetCursorImage(d.get()));
  if (!image) return false;
  int red = 0, shown = 0;
  const std::size_t pixels = static_cast<std::size_t>(image->width) * image->height;
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned long argb = image->pixels[i];
    if (((argb >> 24) & 0xFF) < 128) continue;
    ++shown;
    const auto r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (r > 150 && g < 100 && b < 100) ++red;
  }
  return shown > 0 && red * 2 > shown;
}

std::vector<WindowBox> descendants(unsigned long top) {
  DisplayPtr d = open();
  std::vector<WindowBox> boxes;
  walk(d.get(), top, boxes);
  return boxes;
}

std::optional<WindowBox> waitForRefreshButton(unsigned long top, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto boxes = descendants(top);
    // Starts above any real coordinate, so the minimum is the highest window's y. With that at 40,
    // only boxes with y below 140 pass as first row. An empty list just leads to another pass.
    int topY = 1 << 30;
    for (const auto& box : boxes) topY = std::min(topY, box.y);
    for (const auto& box : boxes) {
      if (box.viewable && box.width == box.height && box.width >= 26 && box.width <= 44 && box.y < topY + 100) {
        return box;
      }
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

HeldInput heldInput() {
  const DisplayPtr d = open();
  Display* dpy = d.get();
  HeldInput held;
  char keys[32] = {};
  XQueryKeymap(dpy, keys);
  for (int keycode = 0; keycode < 256; ++keycode) {
    if (!(static_cast<unsigned char>(keys[keycode / 8]) & (1u << (keycode % 8)))) continue;
    const KeySym keysym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(keycode), 0, 0);
    const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
    held.keys.push_back(name ? name : "keycode " + std::to_string(keycode));
  }
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
  held.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
  return held;
}

std::ostream& operator<<(std::ostream& out, const HeldInput& held) {
  out << "keys";
  for (const std::string& key : held.keys) out << ' ' << key;
  return out << ", buttons 0x" << std::hex << held.buttons << std::dec;
}

void clickAt(int x, int y) {
  DisplayPtr d = open();
  // Screen -1 means the one the pointer is on. XTest's last argument is a delay in milliseconds,
  // and CurrentTime is 0, so the events happen at once.
  XTestFakeMotionEvent(d.get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d.get(), 1, True, CurrentTime);
  XTestFakeButtonEvent(d.get(), 1, False, CurrentTime);
  // Waits until the server has handled the click before the connection closes.
  XSync(d.get(), False);
}

ArrowWindow openArrowWindow(Display* d, int x, int y) {
  Cursor arrow = XcursorLibraryLoadCursor(d, "left_ptr");
  if (arrow == None) arrow = XCreateFontCursor(d, 68 /* XC_left_ptr */);
  // Sets the name explicitly so that the fallback font cursor carries it as well as the themed
  // one.
  XFixesSetCursorName(d, arrow, "left_ptr");
  XSetWindowAttributes attributes{};
  attributes.cursor = arrow;
  const Window window = XCreateWindow(d, DefaultRootWindow(d), x, y, 200, 200, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWCursor, &attributes);
  XMapRaised(d, window);
  return {window, arrow};
}

}  // namespace brightmote::testsupport
