#pragma once
// Ctrl-C, a hang-up or a kill request. The default would end the process
// at once, leaving the red-dot arrow installed and the connection thread
// cut off mid-frame. Instead the signals are held back in every thread and
// taken by a thread of their own: the first one ends the event loop, and
// the main module then ends the threads and restores the cursors.
//
// Once the end is under way (that first signal, or a window close), more
// signals are usual and change nothing: closing a terminal sends SIGHUP
// twice, from the shell and from the kernel, and a session manager may
// follow SIGTERM with SIGHUP. But the end can stall (an X server that
// stopped answering, a thread that won't end), so a signal that comes when
// it has been under way for longer than an end takes ends the process at
// once, by that signal, leaving the desktop as it is: the user asked for
// it. The watch thread needs no other thread to do that, the UI thread
// included, which may be the one stuck.
//
// A signal that was ignored when the program started (`nohup`, or SIGINT
// for a background job of a shell without job control) stays ignored: it
// is neither held back nor taken.
#include "platform/File.h"
#include "platform/Thread.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace brightmote {

// Holds SIGINT, SIGTERM and SIGHUP back in the calling thread and every
// thread it starts later, each unless it is ignored. Call first thing in
// main, before any thread.
void holdEndSignals();

// A console on a pipe that closes (`brightmote | head -3`) must cost only
// the lines that can't be written, not the process: SIGPIPE is ignored, so
// the write fails and the line is dropped. Throws SystemError.
void ignoreBrokenPipes();

class SignalWatch {
public:
  // How long an end may be under way before it counts as stalled. An
  // orderly end with a device streaming takes 20 to 120 ms.
  static constexpr std::chrono::milliseconds kStalledAfter{1000};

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
  // thread. Once it is gone, the end has begun, as after beginEnd().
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

  // The end is under way without a signal (the window was closed, the exit
  // steps begin): `onFirst` is no longer called, and an end signal ends the
  // process at once when it comes kStalledAfter or later after the end
  // began. Returns the end signal taken before, 0 if none. Safe from any
  // thread; later calls keep the time of the first one.
  int beginEnd();

private:
  void watch();
  // The number of one end signal that came.
  void take(int signal);

  platform::FileDescriptor signals_;  // a signalfd for the end signals
  platform::FileDescriptor stop_;     // an eventfd: readable once the watch is to stop
  std::mutex mutex_;
  int taken_ = 0;  // the first end signal, 0 before one came
  // When the first end signal came or the end began otherwise.
  std::optional<std::chrono::steady_clock::time_point> endBegan_;
  std::function<void()> onFirst_;
  platform::Thread thread_;    // last: starts once the rest is in place
};

}  // namespace brightmote
