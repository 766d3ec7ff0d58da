#pragma once
// The controller wired as the main module wires it, for tests and
// benchmarks: a desktop, a window and the controller, linked both ways,
// with no firewall step (CMD false). The window is a recording one until
// the caller links its own or opens the real one.
#include "link/SetupClass.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/fakes/RecordingWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brightmote {
class GUI;
namespace platform {
class X11Desktop;
}
}  // namespace brightmote

namespace brightmote::testsupport {

// Every field has an initializer, so a caller names only what it changes:
// ControllerRig rig{{.sleep = [](double) {}}}.
struct RigOptions {
  enum class Desktop { recording, x11 };
  // The kind of desktop the rig makes for the controller; x11 needs DISPLAY.
  Desktop desktop = Desktop::recording;
  // A desktop of the caller's to drive instead; the rig then makes none.
  platform::Desktop* drive = nullptr;
  std::string cursorPath = "red_dot.cur";
  std::function<double()> now = {};         // empty: the system clock
  std::function<void(double)> sleep = {};   // empty: really sleep
};

class ControllerRig {
public:
  explicit ControllerRig(RigOptions options = {});
  ~ControllerRig();
  ControllerRig(const ControllerRig&) = delete;
  ControllerRig& operator=(const ControllerRig&) = delete;

  platform::Desktop& desktop() const { return *desktop_; }
  // The desktop as the kind it is; std::bad_cast when it is another kind.
  fakes::FakeDesktop& fakeDesktop() const;
  platform::X11Desktop& x11Desktop() const;

  // Links `other` to the controller in place of the recording window.
  void link(AppWindow& other) { setup->app = &other; }
  // Makes the real window and links it both ways, as the main module does.
  // Needs DISPLAY and the pictures in the working directory.
  GUI& openGui();
  // The real window with its main layout at once, without the 2.5 s start
  // picture; the layout's server start runs with it.
  GUI& openMainLayout();

  // A listening socket on 127.0.0.1 (a free port) and the host name
  // "testhost" in the linked window, as the server start makes them.
  // Returns the port.
  std::uint16_t listenOnLoopback();
  // Starts the connection thread on the linked window, as the server
  // start does.
  void startConnectionThread();
  // Ends the connection thread as closing the window does, if it still
  // runs, and waits for it.
  void stopConnectionThread();

private:
  AppWindow& linked() const { return *setup->app; }

  // Declared first, so that it outlives the controller that drives it.
  std::unique_ptr<platform::Desktop> ownDesktop_;
  platform::Desktop* desktop_ = nullptr;

public:
  fakes::RecordingWindow window;
  std::unique_ptr<brightmote::Setup> setup;
  std::unique_ptr<GUI> gui;  // made by openGui(); goes before the controller
};

}  // namespace brightmote::testsupport
