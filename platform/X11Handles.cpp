/*
 * Opens X connections and keeps errors on chosen displays from ending the process. Xlib has one
 * error handler per process, so every trap shares a locked registry, where the handler files an
 * error's code under its display. takeError then reads that code and clears it.
 */
#include "platform/X11Handles.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace brightmote::platform::x11 {
namespace {

struct TrapRegistry {
  std::mutex mutex;
  std::map<Display*, int> lastError;  // registered displays
  XErrorHandler previous = nullptr;
  int traps = 0;
};

TrapRegistry& registry() {
  // Built on first use, so even a trap made during static initialisation finds it ready.
  static TrapRegistry instance;
  return instance;
}

int onXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.lastError.find(display);
    if (it != r.lastError.end()) {
      // Only the latest code is kept: BadWindow (3) followed by BadAccess (10) leaves 10.
      it->second = event->error_code;
      return 0;
    }
    previous = r.previous;
  }
  // Called with the lock released: the mutex isn't recursive, and that handler may lead back here.
  if (previous) return previous(display, event);
  return 0;
}

}  // namespace

DisplayPtr openDisplay(const std::string& purpose) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw std::runtime_error("cannot connect to the X server " + std::string(name ? name : "(DISPLAY not set)") +
                             " for " + purpose);
  }
  return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.traps++ == 0) r.previous = XSetErrorHandler(onXError);
  r.lastError[display_] = Success;
}

ErrorTrap::~ErrorTrap() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.lastError.erase(display_);
  if (--r.traps == 0) {
    // Put the earlier handler back unless someone installed theirs since;
    // theirs then chains to ours, which passes everything on.
    const XErrorHandler current = XSetErrorHandler(r.previous);
    // Xlib reveals the current handler only by replacing it, so a foreign one is swapped out, then
    // in again.
    if (current != onXError) XSetErrorHandler(current);
  }
}

int ErrorTrap::takeError() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto& code = r.lastError[display_];
  const int last = code;
  code = Success;
  return last;
}

}  // namespace brightmote::platform::x11
