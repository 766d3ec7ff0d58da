#pragma once
#include <stdexcept>
#include <string>

namespace brightmote::platform {

// A failed system call. The message is "[Errno N] text", the form in which
// the console lines of the program show operating-system errors.
class SystemError : public std::runtime_error {
public:
  SystemError(int error, const std::string& text);
  int code() const noexcept { return code_; }

  // The error for the current errno.
  static SystemError fromErrno();
  static SystemError fromErrno(int error);

private:
  int code_;
};

}  // namespace brightmote::platform
