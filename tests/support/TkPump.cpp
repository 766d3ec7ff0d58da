/*
 * Drains Tcl's event queue on the calling thread between checks of a condition; pumpFor passes one
 * that never holds.
 */
#include "tests/support/TkPump.h"

#include <tcl.h>

#include <thread>

namespace brightmote::testsupport {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // With TCL_DONT_WAIT the call returns 0 once nothing is pending, instead of blocking.
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void pumpFor(std::chrono::milliseconds time) {
  pumpUntil([] { return false; }, time);
}

}  // namespace brightmote::testsupport
