#pragma once
// The Tcl/Tk event loop for tests whose own thread is the window's UI
// thread: it runs between the test's steps, as the program's loop would.
#include <chrono>
#include <functional>

namespace brightmote::testsupport {

// Handles every pending event, then looks at `done` again, every 5 ms,
// until it holds or `timeout` has passed; returns whether it held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Runs the loop for `time`.
void pumpFor(std::chrono::milliseconds time);

}  // namespace brightmote::testsupport
