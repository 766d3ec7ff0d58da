#include "tests/support/ProgramRun.h"

#include "tests/support/Checkout.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/WindowShot.h"
#include "tools/devsim/DeviceSim.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brightmote::testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


namespace {

long statusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The colon keeps a name from matching a longer one. strtol skips the padding after it and
    // stops before a unit such as "kB". A process that is gone gives -1.
    if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace

fs::path scratchFolder(const std::string& name, const std::vector<std::string>& leaveOut) {
  const fs::path folder = fs::current_path() / name;
  fs::remove_all(folder);
  provideResources(folder, leaveOut);
  return folder;
}

std::optional<unsigned long> waitForWindow(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (auto window = findWindowByTitle("Brightmote")) return window;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::string shownAddress(const std::string& out) {
  const std::string lead = "PC IP Address is ";
  const auto at = out.find(lead);
  if (at == std::string::npos) return {};
  // With the lead (17 characters) at 5 and the newline at 33, the length is 33 - 5 - 17 = 11.
  // Without a newline the length wraps to a huge value and substr takes the rest.
  return out.substr(at + lead.size(), out.find('\n', at) - at - lead.size());
}

std::string hostName() {
  // The zeroed array and the spare last byte keep the name terminated even if it is cut short.
  char name[HOST_NAME_MAX + 1] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

void waitUntilPortFree(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9999);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    // Binding without listening is enough to learn whether the port is taken, and closing the
    // socket gives it back. On a time-out the function simply returns, and startServing finds out
    // from the program's own error.
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(probe);
    if (free) return;
    std::this_thread::sleep_for(200ms);
  }
}

// Returns null after five attempts, or at once when the cause is not a busy port. `failure` then
// holds the last attempt's output; on success it may still hold text from an earlier attempt.
std::unique_ptr<ChildProgram> startServing(const fs::path& folder, std::string& failure, const std::string& launcher) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    waitUntilPortFree();
    auto program = std::make_unique<ChildProgram>(folder, launcher);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      if (program->out().find("Wait for Auto Scan or Type above IP Address in App\n") != std::string::npos) {
        return program;
      }
      // Leaves the wait early; the old child is destroyed at the end of this pass, before the next
      // one starts.
      if (program->err().find("Address already in use") != std::string::npos) break;
      std::this_thread::sleep_for(20ms);
    }
    failure = program->out() + program->err();
    if (failure.find("Address already in use") == std::string::npos) return nullptr;
  }
  return nullptr;
}

long residentKiB(pid_t pid) { return statusField(pid, "VmRSS"); }
long threadCount(pid_t pid) { return statusField(pid, "Threads"); }

std::optional<std::string> probeName(const std::string& address, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // A full backlog drops the handshake; connect again until the time is up.
  for (;;) {
    try {
      auto device = devsim::Device::connect(address, 9999);
      device.send(devsim::probeFrame());
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      // Connecting may have used up the time, so at least 1 ms is passed instead of zero or a
      // negative wait.
      return device.readHostNameReply(std::max(left, 1ms));
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
  }
}

bool sayGoodbye(devsim::Device& device, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    try {
      device.send(devsim::goodbyeFrame());
    } catch (const std::exception&) {
      return true;  // the PC has already closed its end
    }
    // The 100 ms wait also paces the loop, so the goodbye is repeated until the other end closes
    // or time runs out.
    if (device.receiveUntilClosed(100ms).closed) return true;
  }
  return false;
}

}  // namespace brightmote::testsupport
