#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace brightmote::platform {

SystemError::SystemError(int error, const std::string& text)
    : std::runtime_error("[Errno " + std::to_string(error) + "] " + text), code_(error) {}

SystemError SystemError::fromErrno() { return fromErrno(errno); }

SystemError SystemError::fromErrno(int error) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return SystemError(error, text);
}

}  // namespace brightmote::platform
