// A device that closed its side, or reset the connection, without a
// goodbye is only dropped by the silence timer, 5 seconds on. Until then
// it should cost what a device that stays connected and silent costs. For
// each of the three the benchmark connects one device to the controller on
// a loopback port, lets it go quiet, and measures the process's CPU time
// and the status refreshes started over the next 4 seconds.
#include "tests/fakes/NullWindow.h"
#include "tests/support/ControllerRig.h"
#include "tools/devsim/DeviceSim.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace brightmote;

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Result {
  double cores;      // CPU seconds per second of wall time
  double refreshes;  // status refreshes started per second
};

Result measure(void (*quieten)(devsim::Device&), double seconds) {
  fakes::NullWindow window;
  testsupport::ControllerRig rig({.cursorPath = "bench-red_dot.cur"});
  rig.link(window);
  Setup& setup = *rig.setup;
  std::atomic<long> refreshes{0};
  setup.threadStarted = [&](const std::string& operation) {
    if (operation == "setApp") ++refreshes;
  };

  const std::uint16_t port = rig.listenOnLoopback();
  rig.startConnectionThread();

  devsim::Device device = devsim::Device::connect("127.0.0.1", port);
  while (refreshes.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  quieten(device);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const auto wallStart = Clock::now();
  const double cpuStart = cpuSeconds();
  const long refreshStart = refreshes.load();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  const Result result{(cpuSeconds() - cpuStart) / wall, static_cast<double>(refreshes.load() - refreshStart) / wall};

  rig.stopConnectionThread();
  return result;
}

}  // namespace

int main() {
  // The controller's console lines would drown the report: they go to
  // /dev/null, the report to standard error.
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, STDOUT_FILENO);
  ::close(devNull);

  const struct {
    const char* name;
    void (*quieten)(devsim::Device&);
  } cases[] = {
      {"silent", [](devsim::Device&) {}},
      {"half-closed", [](devsim::Device& d) { d.halfClose(); }},
      {"reset", [](devsim::Device& d) { d.reset(); }},
  };
  std::fprintf(stderr, "%-12s %10s %14s\n", "device", "cores", "refreshes/s");
  for (const auto& c : cases) {
    const Result r = measure(c.quieten, 4.0);  // within the 5 s before the silence drop
    std::fprintf(stderr, "%-12s %10.3f %14.0f\n", c.name, r.cores, r.refreshes);
  }
  return 0;
}
