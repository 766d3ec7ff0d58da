#include <gtest/gtest.h>

#include "tests/system/window/gui/GuiFixture.h"

#include "tests/support/PortLock.h"
#include "tests/support/Xvfb.h"

#include <tcl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace brightmote::windowtest {

namespace fs = std::filesystem;


fs::path sourceDir() {
  const char* dir = std::getenv("BRIGHTMOTE_SOURCE_DIR");
  if (!dir) throw std::runtime_error("BRIGHTMOTE_SOURCE_DIR is not set");
  return dir;
}

void prepareResources(const fs::path& folder, const std::vector<std::string>& leaveOut) {
  fs::create_directories(folder);
  for (const char* sub : {"Images", "icon"}) {
    const fs::path target = folder / sub;
    fs::remove_all(target);
    if (leaveOut.empty()) {
      fs::create_directory_symlink(sourceDir() / sub, target);
      continue;
    }
    fs::create_directory(target);
    for (const auto& entry : fs::directory_iterator(sourceDir() / sub)) {
      const std::string name = entry.path().filename().string();
      if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) {
        fs::copy_file(entry.path(), target / name);
      }
    }
  }
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void pumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, time + std::chrono::seconds(1));
}

void WindowTest::SetUp() {
  testsupport::holdProgramPort();
  testsupport::sharedDisplay();
  prepareResources(fs::current_path());
  SetupDeps deps;
  deps.desktop = &desktop;
  deps.cursorPath = (fs::current_path() / "red_dot.cur").string();
  setup = std::make_unique<brightmote::Setup>(std::move(deps), false);
}

void WindowTest::TearDown() {
  if (app) {
    app->waitForThreads();
    app.reset();
  }
  setup.reset();
}

void WindowTest::openWindow() {
  app = std::make_unique<GUI>();
  setup->app = app.get();
  app->setup = setup.get();
}

void WindowTest::openMainLayout() {
  openWindow();
  app->tk->eval({"after", "cancel", "bm_mainWin"});
  // Through the timer's own command, so an error is reported as the
  // program would report it, not thrown into the test.
  app->tk->eval({"bm_mainWin"});
}

}  // namespace brightmote::windowtest
