#pragma once
// Port 9999 is the program's fixed port, and test suites of several
// checkouts may run on one machine at once. CTest's RESOURCE_LOCK keeps
// the tests of one suite apart; this lock, a file lock in /tmp, keeps test
// programs of every suite apart. Hold it for as long as a test program may
// listen on the port.
namespace brightmote::testsupport {

class PortLock {
public:
  // Blocks until no other process holds the lock for `port`.
  explicit PortLock(int port);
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
