// Workers hand status changes and log lines to the window far faster than
// any device would: each worker thread sets all eight status labels and
// the refresh button, every hundredth also logs a line, and then ends. The
// UI thread runs the real event loop with the real main layout. Reported:
// worker threads and changes per second, the most changes ever waiting in
// the hand-over queue, the resident memory at start and end, and how long
// the UI thread took to show the last change once the flood stopped.
#include "platform/Console.h"
#include "tests/support/ControllerRig.h"
#include "window/GUI.h"

#include <tcl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace brightmote;

namespace {

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void pump() {
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench-window-flood: needs an X display (DISPLAY)\n");
    return 2;
  }
  testsupport::ControllerRig rig({.cursorPath = "/tmp/bench-window-flood-red_dot.cur"});
  GUI& app = rig.openMainLayout();
  pump();

  const long startKb = residentKb();
  std::atomic<bool> flooding{true};
  std::atomic<long> workers{0};
  std::thread spawner([&] {
    while (flooding.load()) {
      const long n = workers.fetch_add(1);
      std::thread worker([&app, n] {
        const std::string text = std::to_string(n);
        for (StatusLabel label : {StatusLabel::connLable, StatusLabel::gyroLable, StatusLabel::mouseBtClick,
                                  StatusLabel::mouseLocX, StatusLabel::mouseLocY, StatusLabel::keyboard2,
                                  StatusLabel::genral2, StatusLabel::genral3}) {
          app.setLabel(label, LabelChange{text, n % 2 ? app.Green : app.Red, std::nullopt});
        }
        app.setRefBt(n % 2 == 0);
        if (n % 100 == 0) app.addText("worker " + text, true);
      });
      worker.join();
    }
  });

  std::size_t mostPending = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    mostPending = std::max(mostPending, app.ui->pendingCount());
    Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT);
  }
  flooding.store(false);
  spawner.join();
  const long lastWorker = workers.load() - 1;
  const auto stopped = std::chrono::steady_clock::now();
  const std::string last = std::to_string(lastWorker);
  while (app.tk->eval({app.genral3, "cget", "-text"}) != last) pump();
  const double drainMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
  const long endKb = residentKb();

  const auto started = static_cast<double>(workers.load());
  std::printf("workers/s %.0f, changes/s %.0f, most waiting %zu, log lines %zu\n", started / seconds,
              started * 9 / seconds, mostPending, app.txList.size());
  std::printf("resident memory %ld kB at start, %ld kB at end; last change shown %.1f ms after the flood\n",
              startKb, endKb, drainMs);

  app.onCloss();
  app.waitForThreads();
  return 0;
}
