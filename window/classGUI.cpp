// The program's entry point: makes the controller and then the window,
// links them, runs the event loop on the main thread (the UI thread), and
// once the loop has ended takes the exit steps (ProgramEnd).
#include "link/SetupClass.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/X11Cursor.h"
#include "platform/X11Desktop.h"
#include "window/ErrorReport.h"
#include "window/GUI.h"
#include "window/ProgramEnd.h"
#include "window/SignalWatch.h"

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
    ignoreBrokenPipes();
    pointTkAtItsLibraries();
    // Outlives every exit step below, the desktop's release included, so
    // that a later signal can end one that stalls.
    SignalWatch signals;
    // The cursors' X connection is closed here, while the watch can still
    // end a close that stalls, rather than in the static destruction.
    const platform::x11::CursorConnectionScope cursorConnection;
    // Destroyed last but these two: it releases whatever the device still
    // holds down.
    platform::X11Desktop desktop;
    desktop.declareDpiAware();

    SetupDeps deps;
    deps.desktop = &desktop;
    Setup setup(std::move(deps), true);
    GUI app;
    setup.app = &app;
    app.setup = &setup;
    ProgramEnd end(app, desktop);
    // After `end`: when an error leaves main, the exit steps have begun
    // (and the window is no longer told) before `end` stops the threads.
    const SignalWatch::Handover quitOnSignal = signals.handOver([&app] { app.quit(); });
    // A window close begins the end just as the first signal does.
    app.endBegins = [&signals] { signals.beginEnd(); };

    app.mainloop();
    const int signal = signals.beginEnd();
    return signal != 0 ? end.interrupted(signal) : end.ordinary();
  } catch (const std::exception& error) {
    reportError(error);
    return 1;
  }
}
