// Start-up time: from the exec of the program to its listening socket on
// the device port, less the 2.5 s for which the start picture shows.
//
//   bench-startup <program> <working folder> [runs] [port]
//
// Each run starts the program in the folder (its console goes to
// "startup.log" there), watches the kernel's table of TCP sockets for a
// listener on the port, and then stops the program. Prints one line:
//   startup runs=<n> median_ms=<m> best_ms=<b>
// (milliseconds beyond the 2.5 s timer). Exits 2 when the program does not
// listen within 15 s, or when something else already listens on the port.
#include "bench/common/BenchCommon.h"
#include "link/DeviceFrame.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace brightmote;

namespace {

constexpr double kStartPictureSeconds = 2.5;
constexpr auto kGiveUp = std::chrono::seconds(15);

// Whether /proc/net/tcp lists a socket in LISTEN state on `port`.
bool someoneListens(unsigned port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (std::stoul(local.substr(colon + 1), nullptr, 16) == port && state == "0A") return true;
  }
  return false;
}

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <program> <working folder> [runs] [port]\n", argv[0]);
    return 64;
  }
  const std::string program = argv[1];
  const std::string folder = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const unsigned port = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : kDevicePort;

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    if (someoneListens(port)) {
      std::fprintf(stderr, "bench-startup: something already listens on port %u\n", port);
      return 2;
    }
    const auto start = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      const int log = ::open("startup.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
      }
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool listening = false;
    bool ended = false;
    while (!listening && !ended && bench::Clock::now() - start < kGiveUp) {
      listening = someoneListens(port);
      ended = !listening && ::waitpid(pid, nullptr, WNOHANG) == pid;
      if (!listening && !ended) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double elapsed = bench::seconds(bench::Clock::now() - start);
    if (!ended) stop(pid);
    if (!listening) {
      std::fprintf(stderr, "bench-startup: %s did not listen on port %u (see %s/startup.log)\n",
                   program.c_str(), port, folder.c_str());
      return 2;
    }
    times.push_back((elapsed - kStartPictureSeconds) * 1e3);
  }
  std::printf("startup runs=%zu median_ms=%.0f best_ms=%.0f\n", times.size(), bench::percentile(times, 0.5),
              *std::min_element(times.begin(), times.end()));
  return 0;
}
