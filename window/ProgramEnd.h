#pragma once
// The program's last steps once the window and the controller exist,
// whichever way main is left. The connection thread and every worker end
// before anything is put back on the desktop: a status refresh still
// running could install the red dot again after the cursors were restored,
// and a frame still being handled could press a key after the desktop let
// go of what the device held (the desktop does that when it is destroyed,
// after this object).
namespace brightmote {

namespace platform {
class Desktop;
}
class GUI;

class ProgramEnd {
public:
  // Made once the window and the controller are linked, after the desktop,
  // so that it goes first on the way out.
  ProgramEnd(GUI& app, platform::Desktop& desktop);
  // Stops and joins the threads unless an end below already has: an error
  // that escapes main's later steps must not leave them injecting while
  // the desktop is released. The cursors are not reloaded on that path.
  ~ProgramEnd();
  ProgramEnd(const ProgramEnd&) = delete;
  ProgramEnd& operator=(const ProgramEnd&) = delete;

  // The event loop has ended the ordinary way: prints "destroyed", stops
  // and joins every thread, then reloads the standard cursors. Returns the
  // exit status, 0.
  int ordinary();
  // The event loop was ended by the end signal `signal`: "Interrupted:
  // <signal's name>" on standard error, then the same steps without
  // "destroyed". Returns the exit status, 1.
  int interrupted(int signal);

private:
  void stopThreads();

  GUI& app_;
  platform::Desktop& desktop_;
  bool stopped_ = false;
};

}  // namespace brightmote
