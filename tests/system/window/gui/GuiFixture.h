#pragma once
// A real window on the private Xvfb, with a controller on a recording
// desktop, made in a working folder that holds the program's pictures.
#include <gtest/gtest.h>

#include "tests/support/ControllerRig.h"
#include "tests/support/TkPump.h"
#include "window/GUI.h"

#include <filesystem>
#include <memory>
#include <string>

namespace brightmote::testsupport {

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the window and links it to the controller, as the main module does.
  void openWindow() { rig.openGui(); }
  // The window's main layout at once, without the 2.5 s start picture.
  void openMainLayout() { rig.openMainLayout(); }
  // The same with its console and error lines kept out of the test's
  // output; returns the console lines.
  std::string openMainLayoutQuietly();
  std::string tcl(std::initializer_list<TclWord> words) { return app->tk->eval(words); }

  ControllerRig rig{{.cursorPath = (std::filesystem::current_path() / "red_dot.cur").string()}};
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  std::unique_ptr<brightmote::Setup>& setup = rig.setup;
  std::unique_ptr<GUI>& app = rig.gui;
};

}  // namespace brightmote::testsupport
