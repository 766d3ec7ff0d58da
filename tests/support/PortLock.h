#pragma once
// Port 9999 is the program's fixed port, and test suites of several
// checkouts, run by several users, may run on one machine at once. CTest's
// RESOURCE_LOCK keeps the tests of one suite apart; this lock, a file lock
// in /tmp, keeps test programs of every suite apart. Hold it for as long as
// a test program may listen on the port.
#include <string>

namespace brightmote::testsupport {

class PortLock {
public:
  // Blocks until no other process holds the lock for `port`.
  explicit PortLock(int port);
  // The same on the lock file `path`. Whoever made the file, any user can
  // take the lock: the file is made readable and writable for everyone,
  // and one that we may only read is locked through a read-only
  // descriptor. Throws std::runtime_error when the file can't be opened
  // at all.
  explicit PortLock(const std::string& path);
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

private:
  int fd_ = -1;
};

// Takes the lock for port 9999 on first use and keeps it until the test
// program exits.
void holdProgramPort();

}  // namespace brightmote::testsupport
