// The end signals of a run, each sent by a child process to itself, set up
// as main sets them up: the first one is handed over; once one has been
// taken or the end has begun otherwise, later ones change nothing until
// that end has been under way long enough to count as stalled, and then
// end the process at once, by that signal.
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

// Longer than an end that doesn't stall may be under way.
void untilStalled() { std::this_thread::sleep_for(SignalWatch::kStalledAfter + 300ms); }

TEST(SignalWatch, OnlyTheFirstSignalIsHandedOverAndOnlyAStalledEndIsCutShort) {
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
           taken = w.watch.beginEnd();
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
         return "taken " + std::to_string(w.watch.beginEnd());
       },
       "taken " + std::to_string(SIGHUP)},
      {"a second signal right after the first: the same end goes on",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         send(SIGHUP);
         if (!w.handedOnce()) return std::string("not handed over");
         send(SIGTERM);
         if (!read(SIGTERM)) return std::string("not read");
         std::this_thread::sleep_for(100ms);
         return "handed " + std::to_string(w.handed.load()) + ", taken " + std::to_string(w.watch.beginEnd());
       },
       "handed 1, taken " + std::to_string(SIGHUP)},
      {"a second signal once the first one's end has stalled",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         send(SIGTERM);
         if (!w.handedOnce()) return std::string("not handed over");
         untilStalled();
         send(SIGINT);
         return stillHere();
       },
       endedBy(SIGINT)},
      {"a second signal long after one that came before the window was told",
       [] {
         Watched w;
         send(SIGTERM);
         if (!read(SIGTERM)) return std::string("not read");
         untilStalled();
         send(SIGTERM);
         return stillHere();
       },
       endedBy(SIGTERM)},
      {"a signal right after the window was closed: no interruption",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         w.watch.beginEnd();
         send(SIGHUP);
         if (!read(SIGHUP)) return std::string("not read");
         std::this_thread::sleep_for(100ms);
         return "handed " + std::to_string(w.handed.load()) + ", taken " + std::to_string(w.watch.beginEnd());
       },
       "handed 0, taken 0"},
      {"the first signal once the end after a window close has stalled",
       [] {
         Watched w;
         const SignalWatch::Handover handover = w.watch.handOver(w.tell());
         w.watch.beginEnd();
         untilStalled();
         // The exit steps starting late don't make the end any younger.
         w.watch.beginEnd();
         send(SIGHUP);
         return stillHere();
       },
       endedBy(SIGHUP)},
      {"the first signal once the hand-over ended (an error left main) and stalled",
       [] {
         Watched w;
         { const SignalWatch::Handover handover = w.watch.handOver(w.tell()); }
         untilStalled();
         send(SIGTERM);
         return stillHere();
       },
       endedBy(SIGTERM)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testsupport::runForked(c.child, holdEndSignals), c.result) << c.what;
  }
}

// As `nohup` starts a program, or a shell without job control its
// background job (SIGINT): an ignored end signal stays ignored, the others
// are taken as ever.
TEST(SignalWatch, ASignalIgnoredAtStartIsNeitherHeldNorTaken) {
  const auto child = [] {
    Watched w;
    const SignalWatch::Handover handover = w.watch.handOver(w.tell());
    send(SIGHUP);
    send(SIGINT);
    std::this_thread::sleep_for(200ms);
    sigset_t pending;
    ::sigpending(&pending);
    if (sigismember(&pending, SIGHUP) == 1 || sigismember(&pending, SIGINT) == 1) return std::string("held back");
    if (w.handed.load() != 0) return std::string("taken");
    send(SIGTERM);
    if (!w.handedOnce()) return std::string("SIGTERM not handed over");
    return "taken " + std::to_string(w.watch.beginEnd());
  };
  const auto startedIgnoring = [] {
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    holdEndSignals();
  };
  EXPECT_EQ(testsupport::runForked(child, startedIgnoring), "taken " + std::to_string(SIGTERM));
}

}  // namespace
}  // namespace brightmote
