#pragma once
// A real window on the private Xvfb, with a controller on a recording
// desktop, made in a working folder that holds the program's pictures.
#include <gtest/gtest.h>

#include "link/SetupClass.h"
#include "tests/fakes/FakeDesktop.h"
#include "window/GUI.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brightmote::windowtest {

// The checkout's Images/ and icon/ folders.
std::filesystem::path sourceDir();

// Makes `folder` hold links to Images/ and icon/ (or copies without the
// files named in `leaveOut`).
void prepareResources(const std::filesystem::path& folder, const std::vector<std::string>& leaveOut = {});

// Runs the Tk event loop of this thread until `done` holds or `timeout`
// passes; returns whether it held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
void pumpFor(std::chrono::milliseconds time);

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the window and links it to the controller, as the main module does.
  void openWindow();
  // The window's main layout at once, without the 2.5 s start picture.
  void openMainLayout();
  std::string tcl(std::initializer_list<TclWord> words) { return app->tk->eval(words); }

  fakes::FakeDesktop desktop;
  std::unique_ptr<brightmote::Setup> setup;
  std::unique_ptr<GUI> app;
};

}  // namespace brightmote::windowtest
