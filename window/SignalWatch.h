#pragma once
// Ctrl-C, a hang-up or a kill request while the window runs. The default
// would end the process at once, leaving the red-dot arrow installed and
// the connection thread cut off mid-frame. Instead the signals are held
// back in every thread and read by the UI thread through a signalfd
// registered with Tcl's notifier, which ends the event loop; the main
// module then ends the threads and restores the cursors.
#include <functional>

namespace brightmote {

// Holds SIGINT, SIGTERM and SIGHUP back in the calling thread and every
// thread it starts later. Call first thing in main, before any thread.
void holdEndSignals();

// A console on a pipe that closes (`brightmote | head -3`) must cost only
// the lines that can't be written, not the process: SIGPIPE is ignored, so
// the write fails and the line is dropped. Throws SystemError.
void ignoreBrokenPipes();

class SignalWatch {
public:
  // Calls `onSignal` with the signal's number on the UI thread (the
  // calling thread) when one of the held signals arrives. Throws SystemError.
  explicit SignalWatch(std::function<void(int)> onSignal);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

private:
  static void onReadable(void* self, int mask);
  int fd_ = -1;
  std::function<void(int)> onSignal_;
};

}  // namespace brightmote
