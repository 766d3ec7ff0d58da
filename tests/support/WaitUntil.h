#pragma once
// Polls `done` every `interval` until it holds or `timeout` has passed:
// tests wait for what another thread or process does without betting on
// its timing. A `done` that asks the X server wants a longer interval.
#include <chrono>
#include <functional>

namespace brightmote::testsupport {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::chrono::milliseconds interval = std::chrono::milliseconds(1));

}  // namespace brightmote::testsupport
