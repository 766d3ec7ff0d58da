// A device connects and stays silent for a long time, sending one data
// frame every 4 seconds so that the silence timer (5 seconds) keeps it.
// Every receive pass then waits its 5 ms and starts one status-refresh
// worker: about 200 worker threads a second. The benchmark samples the
// process's resident memory, thread count and open descriptors, and the
// longest the thread list has been, and reports whether they stay flat.
#include "platform/Console.h"
#include "tests/fakes/NullWindow.h"
#include "tests/support/ControllerRig.h"
#include "tools/devsim/DeviceSim.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using namespace brightmote;

namespace {

long statusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count - 1;  // the one opendir holds
}

struct Sample {
  double seconds;
  long refreshes;
  long rssKb;
  long threads;
  int fds;
  long longestList;
};

}  // namespace

int main(int argc, char** argv) {
  double runSeconds = 60;
  double sampleSeconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds") runSeconds = std::atof(argv[i + 1]);
    if (arg == "--sample") sampleSeconds = std::atof(argv[i + 1]);
  }
  if (argc == 2) {
    std::fprintf(stderr, "usage: bench-silent-connection [--seconds N] [--sample N]\n");
    return 2;
  }

  // The workers' console lines would drown the report: they go to
  // /dev/null, the report to standard error.
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, STDOUT_FILENO);
  ::close(devNull);

  fakes::NullWindow window;
  testsupport::ControllerRig rig({.cursorPath = "bench-red_dot.cur"});
  rig.link(window);
  Setup& setup = *rig.setup;

  std::atomic<long> refreshes{0};
  std::atomic<long> longestList{0};
  setup.threadStarted = [&](const std::string& operation) {
    // Runs on the thread that calls runT, right after the append: the one
    // place where thList may be read without a race.
    if (operation == "setApp") ++refreshes;
    const long size = static_cast<long>(setup.thList.size());
    if (size > longestList.load()) longestList = size;
  };

  const std::uint16_t port = rig.listenOnLoopback();
  rig.startConnectionThread();

  devsim::Device device = devsim::Device::connect("127.0.0.1", port);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  std::vector<Sample> samples;
  double nextSample = 0;
  double nextFrame = 0;
  double frameCounter = 1;
  std::fprintf(stderr, "%8s %10s %8s %10s %8s %5s %8s\n", "seconds", "refreshes", "per s", "rss kB",
               "threads", "fds", "longest");
  while (elapsed() < runSeconds) {
    const double now = elapsed();
    if (now >= nextFrame) {
      devsim::DataFrame keepAlive;
      keepAlive.frameCounter = frameCounter++;
      device.send(keepAlive.frame());
      nextFrame += 4;
    }
    if (now >= nextSample) {
      const Sample s{now, refreshes.load(), statusField("VmRSS"), statusField("Threads"), openDescriptors(),
                     longestList.load()};
      const double rate = samples.empty() ? 0
                                          : static_cast<double>(s.refreshes - samples.back().refreshes) /
                                                (s.seconds - samples.back().seconds);
      samples.push_back(s);
      std::fprintf(stderr, "%8.1f %10ld %8.0f %10ld %8ld %5d %8ld\n", s.seconds, s.refreshes, rate, s.rssKb,
                   s.threads, s.fds, s.longestList);
      nextSample += sampleSeconds;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  rig.stopConnectionThread();

  if (samples.size() >= 3) {
    // The first sample is taken before the workers' steady state.
    const Sample& warm = samples[1];
    const Sample& last = samples.back();
    long maxThreads = 0;
    for (const Sample& s : samples) maxThreads = std::max(maxThreads, s.threads);
    std::fprintf(stderr,
                 "\n%ld status refreshes in %.0f s (%.0f per s); rss %ld kB -> %ld kB (%+ld kB) from %.0f s to "
                 "%.0f s; at most %ld threads; descriptors %d -> %d; thread list at most %ld records\n",
                 last.refreshes, last.seconds, static_cast<double>(last.refreshes) / last.seconds, warm.rssKb,
                 last.rssKb, last.rssKb - warm.rssKb, warm.seconds, last.seconds, maxThreads, warm.fds, last.fds,
                 last.longestList);
  }
  return 0;
}
