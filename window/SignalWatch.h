#pragma once
// Ctrl-C, a hang-up or a kill request. The default would end the process
// at once, leaving the red-dot arrow installed and the connection thread
// cut off mid-frame. Instead the signals are held back in every thread and
// taken by a thread of their own: the first one ends the event loop, and
// the main module then ends the threads and restores the cursors. That end
// can stall (an X server that stopped answering, a thread that won't end),
// so any later one ends the process at once, by that signal, leaving the
// desktop as it is: the user asked for it. The watch thread needs no other
// thread to do that, the UI thread included, which may be the one stuck.
#include "platform/File.h"
#include "platform/Thread.h"

#include <functional>
#include <mutex>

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
  // Starts taking the held signals. Make it after holdEndSignals, so that
  // its thread holds them back too, and before anything whose end may
  // stall, so that it outlives all of it. Throws SystemError, or
  // std::system_error when the thread can't be made.
  SignalWatch();
  // Stops and joins the watch thread; waits for nothing else.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // While it lives, the first end signal is handed to `onFirst`, on the
  // watch thread: it must be safe from any thread and must not wait. A
  // signal taken before it was made is handed over at once, on the calling
  // thread. Its end begins the exit steps, as beginExit() does.
  class Handover {
  public:
    ~Handover();
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

  private:
    friend class SignalWatch;
    explicit Handover(SignalWatch& watch) : watch_(watch) {}
    SignalWatch& watch_;
  };
  [[nodiscard]] Handover handOver(std::function<void()> onFirst);

  // The exit steps begin: from now on every end signal ends the process at
  // once, and `onFirst` is no longer called. Returns the end signal taken
  // before, 0 if none. May be called more than once.
  int beginExit();

private:
  void watch();
  // The number of one end signal that came.
  void take(int signal);

  platform::FileDescriptor signals_;  // a signalfd for the end signals
  platform::FileDescriptor stop_;     // an eventfd: readable once the watch is to stop
  std::mutex mutex_;
  int taken_ = 0;              // the first end signal, 0 before one came
  bool exitBegun_ = false;
  std::function<void()> onFirst_;
  platform::Thread thread_;    // last: starts once the rest is in place
};

}  // namespace brightmote
