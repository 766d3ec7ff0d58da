#pragma once
// Owners for the Xlib handles of the X11 backend.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace brightmote::platform::x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XkbFreer {
  void operator()(XkbDescPtr xkb) const { XkbFreeKeyboard(xkb, XkbAllComponentsMask, True); }
};
using XkbPtr = std::unique_ptr<XkbDescRec, XkbFreer>;

struct XFreer {
  void operator()(void* data) const { XFree(data); }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreer>;

// Opens the display that DISPLAY names; throws std::runtime_error when no
// X server answers. `purpose` goes into the error text.
DisplayPtr openDisplay(const std::string& purpose);

// While an ErrorTrap lives, X errors on a display registered with it are
// recorded instead of ending the process (Xlib's default). Errors on other
// displays go to the handler that was installed before, so the toolkit's
// own handling is untouched. The handler is process-wide; it is installed
// with the first trap and put back with the last one.
class ErrorTrap {
public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // The error code of the last error seen on the display since the last
  // call (Success if none). Call after XSync to see a request's outcome.
  int takeError();

private:
  Display* display_;
};

}  // namespace brightmote::platform::x11
