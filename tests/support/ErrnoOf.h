#pragma once
// What a failing system call reports, for tests that expect one errno.
#include <functional>

namespace brightmote::testsupport {

// The errno of the platform::SystemError that `step` throws; 0 when it
// throws none. Any other exception passes through.
int errnoOf(const std::function<void()>& step);

}  // namespace brightmote::testsupport
