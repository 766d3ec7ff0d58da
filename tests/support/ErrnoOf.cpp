#include "tests/support/ErrnoOf.h"

#include "platform/SystemError.h"

namespace brightmote::testsupport {

int errnoOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const platform::SystemError& error) {
    return error.code();
  }
  return 0;
}

}  // namespace brightmote::testsupport
