/*
 * Checks a condition and sleeps in turn on the calling thread; the check comes first, so even a
 * zero timeout tries it once.
 */
#include "tests/support/WaitUntil.h"

#include <thread>

namespace brightmote::testsupport {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace brightmote::testsupport
