#include "tests/unit/link/connection/ConnectionFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brightmote::testsupport {

ConnectionTest::ConnectionTest() {
  SetupDeps deps;
  deps.desktop = &desktop;
  deps.cursorPath = "red_dot.cur";
  deps.now = [this] {
    const double now = clock_.load();
    std::lock_guard lock(hookMutex_);
    if (hook_) hook_(now);
    return now;
  };
  // The end wait looks once a second at a worker that still runs; a
  // shorter look keeps the tests quick without changing what they see.
  deps.sleep = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 0.02)));
  };
  setup = std::make_unique<brightmote::Setup>(std::move(deps), false);
  setup->app = &window;
  setup->threadStarted = [this](const std::string& operation) {
    if (operation == "setApp") ++refreshes;
  };
  window.hn = "testhost";
  newListeningSocket();
}

ConnectionTest::~ConnectionTest() { stopThread(); }

void ConnectionTest::newListeningSocket() {
  auto socket = std::make_shared<platform::Socket>(platform::Socket::tcp4());
  socket->bind("127.0.0.1", 0);
  socket->listen(5);
  port = socket->localAddress().port;
  window.soc = std::move(socket);
}

void ConnectionTest::startThread() {
  setup->runT([this](const std::vector<std::string>&, bool) { setup->update(); }, TArgs::update(),
              "update");
}

void ConnectionTest::stopThread() {
  if (!window.t) return;
  if (!window.t->finished()) {
    setup->endTask = true;
    window.soc->close();
  }
  window.t->join();
}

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
