#pragma once
// A test body run in a child process of its own, for what must not touch
// the test process: another user, a limit on the size of files.
#include <cstddef>
#include <functional>
#include <string>

namespace brightmote::testsupport {

// Forks, runs `prepare` and then `body` in the child and returns what
// `body` returns, or "error: " and the message of what either throws. A
// child that a signal ends adds "(the child was ended by signal N)".
std::string runForked(const std::function<std::string()>& body, const std::function<void()>& prepare = {});

// runForked in a process whose files may grow to `maxBytes` only, as on a
// full disk: RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the
// limit fails with EFBIG instead of ending the process. Needs no root.
std::string withFileSizeLimit(std::size_t maxBytes, const std::function<std::string()>& body);

}  // namespace brightmote::testsupport
