#include "tests/support/PortLock.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace brightmote::testsupport {

PortLock::PortLock(int port) {
  const std::string path = "/tmp/brightmote-test-port-" + std::to_string(port) + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) throw std::runtime_error("cannot lock " + path);
  }
}

PortLock::~PortLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void holdProgramPort() { static const PortLock lock(9999); }

}  // namespace brightmote::testsupport
