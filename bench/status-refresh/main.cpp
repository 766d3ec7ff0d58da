// Benchmarks of the status refresh and of the X11 cursor swap.
#include "link/AppWindow.h"
#include "link/MousePointer.h"
#include "platform/X11Cursor.h"
#include "tests/support/ControllerRig.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace brightmote;

namespace {

// A window that only counts what it is handed, as cheap as a hand-over
// can be: what is left is the refresh's own work.
class CountingWindow final : public AppWindow {
public:
  void addText(const std::string&, bool) override { ++calls; }
  void setRefBt(bool) override { ++calls; }
  void quit() override {}
  void setLabel(StatusLabel, const LabelChange&) override { ++calls; }
  std::atomic<long> calls{0};
};

void BM_Refresh(benchmark::State& state) {
  const std::string folder = std::filesystem::temp_directory_path() / "bench-status-refresh";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);  // the controller's calibration file lands here
  CountingWindow window;
  testsupport::ControllerRig rig({.cursorPath = folder + "/red_dot.cur"});
  rig.link(window);
  brightmote::Setup& setup = *rig.setup;
  setup.keyboard.set("");  // after the first text: nothing printed per pass
  setup.Connection = true;
  setup.Gyro.En = 1;
  setup.cursorDot = true;  // steady state: the cursor is not touched
  setup.mouseX.set(512.0);
  setup.mouseY.set(-25.0);
  setup.genralA.set("Presentation");
  for (auto _ : state) setup.setApp(true);
  state.counters["hand-overs/refresh"] =
      benchmark::Counter(static_cast<double>(window.calls.load()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Refresh)->Threads(1)->Threads(8);

void BM_CursorSwapX11(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  const std::string file = std::filesystem::temp_directory_path() / "bench-red_dot.cur";
  {
    // The program's own red-dot cursor file.
    std::ofstream out(file, std::ios::binary);
    const auto& bytes = curssor::RED_DOT_CUR_BINARY();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto dot = platform::x11::loadCursorFile(file);
  if (!dot) {
    state.SkipWithError("cursor file not loaded");
    return;
  }
  for (auto _ : state) {
    platform::x11::installArrow(dot);
    platform::x11::restoreArrows();
  }
}
BENCHMARK(BM_CursorSwapX11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
