#include "tests/unit/link/connection/ConnectionFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brightmote::testsupport {

RigOptions ConnectionTest::rigOptions() {
  RigOptions options;
  options.now = [this] {
    const double now = clock_.load();
    std::lock_guard lock(hookMutex_);
    if (hook_) hook_(now);
    return now;
  };
  // The end wait looks once a second at a worker that still runs; a
  // shorter look keeps the tests quick without changing what they see.
  options.sleep = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 0.02)));
  };
  return options;
}

ConnectionTest::ConnectionTest() {
  setup->threadStarted = [this](const std::string& operation) {
    if (operation == "setApp") ++refreshes;
  };
  newListeningSocket();
}

ConnectionTest::~ConnectionTest() { stopThread(); }

bool ConnectionTest::threadEnded(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!(window.t && window.t->finished())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  window.t->join();
  console.settle();
  return true;
}

std::string ConnectionTest::checkingLine(const devsim::Device& device) {
  const platform::Peer self = device.localAddress();
  return "Checking connection with : ('" + self.address + "', " + std::to_string(self.port) + ")";
}

bool ConnectionTest::passes(int n, std::chrono::milliseconds timeout) const {
  const int target = refreshes.load() + n;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (refreshes.load() < target) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  console.settle();
  return true;
}

void ConnectionTest::onClockRead(std::function<void(double)> hook) {
  std::lock_guard lock(hookMutex_);
  hook_ = std::move(hook);
}

bool ConnectionTest::consoleInOrder(const std::vector<std::string>& expected) const {
  const std::vector<std::string> lines = console.lines();
  auto at = lines.begin();
  for (const std::string& line : expected) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

int ConnectionTest::logCount(const std::string& line) const {
  const std::vector<std::string> log = window.log();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

bool ConnectionTest::waitForLog(const std::string& line, int times) const {
  return window.waitFor([&](const fakes::RecordingWindow::View& view) {
    return std::count(view.log.begin(), view.log.end(), line) >= times;
  }, std::chrono::seconds(20));
}

}  // namespace brightmote::testsupport
