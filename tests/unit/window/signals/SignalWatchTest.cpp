// The end signals of a run, each sent by a child process to itself, set up
// as main sets them up: the first one is handed over, and once one has been
// taken or the exit steps have begun, the next one ends the process at
// once, by that signal.
#include "tests/support/ForkedChild.h"
#include "tests/support/WaitUntil.h"
#include "window/SignalWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace brightmote {

namespace {

using namespace std::chrono_literals;

std::string endedBy(int signal) { return " (the child was ended by signal " + std::to_string(signal) + ")"; }

void send(int signal) { ::kill(::getpid(), signal); }

// Until the watch has read `signal`: it is no longer pending then.
bool read(int signal) {
  return testsupport::waitUntil([signal] {
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, signal) == 0;
  }, 5s);
}

// What a child that should have ended by now says.
std::string stillHere() {
  std::this_thread::sleep_for(5s);
  return "still running";
}

// The watch of a child that holds the end signals back, and the window it
// tells.
struct Watched {
  bool handedOnce() {
    return testsupport::waitUntil([this] { return handed.load() == 1; }, 5s);
  }
  std::function<void()> tell() {
    return [this] { ++handed; };
  }

  std::atomic<int> handed{0};
  SignalWatch watch;
};

TEST(SignalWatch, OnlyTheFirstSignalIsHandedOverBeforeTheExitSteps) {
  const struct {
    const char* what;
    std::function<std::string()> child;
    std::string result;
  } cases[] = {
      {"one signal, then the ordinary end",
       [] {
         Watched w;
         int taken = 0;
         {
           const SignalWatch::Handover handover = w.watch.handOver(w.tell());
           send(SIGINT);
           if (!w.handedOnce()) return std::string("not handed over");
           taken = w.watch.beginExit();
         }
         return "taken " + std::to_string(taken);
       },
       "taken " + std::to_string(SIGINT)},
      {"one signal before the window is told: it waits for it",
       [] {
         Watched w;
         send(SIGHUP);
         if (!read(SIGHUP)) return std::string("not read");
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         if (!w.handedOnce()) return std::string("not handed over");
         return "taken " + std::to_string(w.watch.beginExit());
       },
       "taken " + std::to_string(SIGHUP)},
      {"a second signal while the first one's end runs",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         send(SIGTERM);
         if (!w.handedOnce()) return std::string("not handed over");
         send(SIGINT);
         return stillHere();
       },
       endedBy(SIGINT)},
      {"a second signal before the window was told",
       [] {
         Watched w;
         send(SIGTERM);
         if (!read(SIGTERM)) return std::string("not read");
         send(SIGTERM);
         return stillHere();
       },
       endedBy(SIGTERM)},
      {"the first signal once the exit steps have begun (the window was closed)",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         w.watch.beginExit();
         send(SIGHUP);
         return stillHere();
       },
       endedBy(SIGHUP)},
      {"the first signal once the hand-over has ended (an error left main)",
       [] {
         Watched w;
         { const SignalWatch::Handover handover = w.watch.handOver(w.tell()); }
         send(SIGTERM);
         return stillHere();
       },
       endedBy(SIGTERM)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testsupport::runForked(c.child, holdEndSignals), c.result) << c.what;
  }
}

}  // namespace
}  // namespace brightmote
