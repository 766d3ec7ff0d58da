#include "tests/support/PortLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brightmote::testsupport {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

// A descriptor on the lock file, made if it is missing. flock needs no
// write access, so a file we may only read serves as well; and a file is
// opened without O_CREAT when it exists, because with protected_regular a
// sticky /tmp refuses O_CREAT on another user's file even where its mode
// allows the access.
int openLockFile(const std::string& path) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EACCES) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) return fd;
      fail("open", path);
    }
    if (errno != ENOENT) fail("open", path);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Opened up past the umask, so that the next user may write it too;
      // should that fail, they can still lock it read-only.
      ::fchmod(fd, 0666);
      return fd;
    }
    if (errno != EEXIST) fail("create", path);
    // Another process made it in between: open that one.
  }
}

}  // namespace

PortLock::PortLock(int port) : PortLock("/tmp/brightmote-test-port-" + std::to_string(port) + ".lock") {}

PortLock::PortLock(const std::string& path) : fd_(openLockFile(path)) {
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int error = errno;
      ::close(fd_);
      errno = error;
      fail("lock", path);
    }
  }
}

PortLock::~PortLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void holdProgramPort() { static const PortLock lock(9999); }

}  // namespace brightmote::testsupport
