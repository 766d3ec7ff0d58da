#pragma once
// A private X server for a test program: Xvfb on a free display number,
// with -noreset so that cursors, keymap and clipboard survive the last
// client's disconnect. Tests that talk to X get their own server, so test
// programs can run side by side without moving each other's pointer.
#include <string>
#include <sys/types.h>

namespace brightmote::testsupport {

class XvfbServer {
public:
  explicit XvfbServer(int width = 1360, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", the value for DISPLAY.
  const std::string& display() const { return display_; }
  // The server's process, for a test that stops it (SIGSTOP) to play an X
  // server that no longer answers; the destructor resumes it before the end.
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// One server for the whole test program, started on first use; DISPLAY is
// set to it for the process (and so for the programs the tests start).
const std::string& sharedDisplay();

}  // namespace brightmote::testsupport
