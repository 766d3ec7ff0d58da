#pragma once
// Polls `done` until it holds or `timeout` has passed: tests wait for
// what another thread or process does without betting on its timing.
#include <chrono>
#include <functional>

namespace brightmote::testsupport {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace brightmote::testsupport
