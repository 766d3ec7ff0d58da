#pragma once
// A controller serving a real loopback socket: the recording window holds
// a listening socket on 127.0.0.1 (ephemeral port) and the host name
// "testhost"; the clock is a fake the test moves; status refreshes are
// counted as they are started.
#include "tests/support/ConsoleCapture.h"

#include "tests/support/ControllerRig.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brightmote::testsupport {

class ConnectionTest : public ::testing::Test {
protected:
  static constexpr double T0 = 1.7e9;  // the fake clock's start, seconds since the epoch

  ConnectionTest();
  ~ConnectionTest() override;

  // Starts the connection thread the way the window's server start does.
  void startThread() { rig.startConnectionThread(); }
  // Ends it the way closing the window does, if it still runs, and waits.
  void stopThread() { rig.stopConnectionThread(); }
  // Waits until the connection thread has ended.
  bool threadEnded(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // A new listening socket in the window, as the server start after a
  // refresh makes.
  void newListeningSocket() { port = rig.listenOnLoopback(); }

  devsim::Device connect() const { return devsim::Device::connect("127.0.0.1", port); }
  // The text the connection thread prints for a device's end.
  static std::string checkingLine(const devsim::Device& device);

  // Waits until `n` status refreshes more than now have been started.
  bool passes(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Runs `hook` on the connection thread every time it reads the clock,
  // with the time it reads.
  void onClockRead(std::function<void(double)> hook);
  void setClock(double seconds) { clock_.store(seconds); }

  // True when `expected` appear in the console in this order (other lines
  // may come between).
  bool consoleInOrder(const std::vector<std::string>& expected) const;
  // How many log lines equal `line`.
  int logCount(const std::string& line) const;
  // Waits until the window's log holds `line` at least `times` times.
  bool waitForLog(const std::string& line, int times = 1) const;

  ConsoleCapture console;  // first in, last out: it outlives every printer

private:
  // The clock, ahead of the controller that reads it.
  RigOptions rigOptions();
  std::atomic<double> clock_{T0};
  std::mutex hookMutex_;
  std::function<void(double)> hook_;

protected:
  ControllerRig rig{rigOptions()};
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  fakes::RecordingWindow& window = rig.window;
  std::unique_ptr<brightmote::Setup>& setup = rig.setup;
  std::uint16_t port = 0;
  std::atomic<int> refreshes{0};  // setApp workers started
};

}  // namespace brightmote::testsupport
