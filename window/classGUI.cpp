// The program's entry point: makes the controller and then the window,
// links them, runs the event loop on the main thread (the UI thread), and
// once the loop has ended restores the system cursors and exits.
#include "link/MousePointer.h"
#include "link/SetupClass.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/X11Desktop.h"
#include "window/ErrorReport.h"
#include "window/GUI.h"
#include "window/SignalWatch.h"

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

using namespace brightmote;

namespace {

std::string executableDir() {
  try {
    return platform::executableFolder();
  } catch (const platform::SystemError&) {
    throw std::runtime_error("cannot find the program's own folder");
  }
}

// The build deploys Tcl's and Tk's script libraries beside the program, so
// it runs the libraries it was built and tested with.
void pointTkAtItsLibraries() {
  const std::string dir = executableDir();
  ::setenv("TCL_LIBRARY", (dir + "/tcl").c_str(), 1);
  ::setenv("TK_LIBRARY", (dir + "/tk").c_str(), 1);
}

}  // namespace

int main() {
  try {
    // Before any thread exists, so that every thread holds them back too.
    holdEndSignals();
    pointTkAtItsLibraries();
    platform::X11Desktop desktop;
    desktop.declareDpiAware();

    SetupDeps deps;
    deps.desktop = &desktop;
    Setup setup(std::move(deps), true);
    GUI app;
    setup.app = &app;
    app.setup = &setup;

    int interrupted = 0;
    const SignalWatch signals([&](int signal) {
      interrupted = signal;
      app.quit();
    });

    app.mainloop();

    if (interrupted != 0) {
      // Not the ordinary end: the connection thread is stopped as a close
      // would stop it, and the user's cursors come back all the same.
      platform::eprintln(std::string("Interrupted: ") + ::strsignal(interrupted));
      app.waitForThreads();
      curssor::restore_default_cursor(desktop);
      return 1;
    }
    platform::println("destroyed");
    curssor::restore_default_cursor(desktop);
    // The connection thread may still be printing "System Closed"; the
    // window and the controller must outlive it and every worker.
    app.waitForThreads();
    return 0;
  } catch (const std::exception& error) {
    reportError(error);
    return 1;
  }
}
