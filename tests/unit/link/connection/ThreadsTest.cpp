// runT's three forms, the end wait's walk over the records, and the
// release of ended threads' records.
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

// A gate that a test opens to let workers finish.
class Gate {
public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class Threads : public ::testing::Test {
protected:
  ~Threads() override {
    setup->joinThreads();
    if (window.t) window.t->join();
  }

  // Runs `body` on a thread of its own started as the connection thread
  // is, and waits for it to end.
  void runAsConnectionThread(std::function<void()> body) {
    setup->runT([body](const std::vector<std::string>&, bool) { body(); }, TArgs::update(), "update");
    ASSERT_TRUE(waitUntil([&] { return window.t->finished(); }));
    window.t->join();
    console.settle();
  }

  std::vector<std::string> endWaitLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : console.lines()) {
      if (line.rfind("Running:", 0) == 0 || line.rfind("Joined:", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ConsoleCapture console;
  std::vector<double> sleeps;        // written only by the end wait's thread
  std::function<void()> onSleep;     // set before that thread starts
  ControllerRig rig{{.sleep = [this](double seconds) {
    sleeps.push_back(seconds);
    if (onSleep) onSleep();
  }}};
  fakes::RecordingWindow& window = rig.window;
  std::unique_ptr<brightmote::Setup>& setup = rig.setup;
};

struct FormCase {
  const char* label;
  TArgs tArgs;
  std::vector<std::string> args;
  bool isThread;
};

class RunTForms : public Threads, public ::testing::WithParamInterface<FormCase> {};

TEST_P(RunTForms, PassTheirArgumentsAndIsThread) {
  const FormCase& c = GetParam();
  std::mutex mutex;
  std::vector<std::string> gotArgs;
  bool gotIsThread = !c.isThread;
  setup->runT(
      [&](const std::vector<std::string>& args, bool isThread) {
        std::lock_guard lock(mutex);
        gotArgs = args;
        gotIsThread = isThread;
      },
      c.tArgs);
  // The record is the last of the list, and its thread has been started.
  ASSERT_FALSE(setup->thList.empty());
  const std::shared_ptr<ManagedThread> t = setup->thList.back().t;
  EXPECT_TRUE(t->running() || t->finished());
  EXPECT_EQ(setup->thList.back().tArgs.items, c.tArgs.items);
  t->join();
  std::lock_guard lock(mutex);
  EXPECT_EQ(gotArgs, c.args);
  EXPECT_EQ(gotIsThread, c.isThread);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RunTForms,
    ::testing::Values(FormCase{"None", TArgs::none(), {}, true},
                      FormCase{"Tuple", TArgs::tuple({"Connection Closed By Client"}),
                               {"Connection Closed By Client"}, true},
                      FormCase{"Update", TArgs::update(), {}, false}),
    [](const ::testing::TestParamInfo<FormCase>& p) { return std::string(p.param.label); });

TEST_F(Threads, UpdateFormHoldsTheThreadInTheWindowBeforeItRuns) {
  std::atomic<bool> heldBeforeRun{false};
  setup->runT(
      [&](const std::vector<std::string>&, bool) {
        heldBeforeRun = window.t && window.t->id() == std::this_thread::get_id();
      },
      TArgs::update());
  ASSERT_TRUE(window.t);
  EXPECT_EQ(window.t, setup->thList.back().t);
  window.t->join();
  EXPECT_TRUE(heldBeforeRun);
}

TEST_F(Threads, EndWaitLooksOnceASecondAtAWorkerStillRunning) {
  // The worker runs 2.5 s of the end wait's sleep: looks at 0, 1 and 2 s,
  // then it has ended and is joined.
  Gate gate;
  setup->runT([&](const std::vector<std::string>&, bool) { gate.pass(); }, TArgs::none(), "slow");
  const std::shared_ptr<ManagedThread> slow = setup->thList.back().t;
  double slept = 0;
  onSleep = [&] {
    slept += 1;
    if (slept > 2.5) {
      gate.open();
      slow->join();
    }
  };
  runAsConnectionThread([&] { setup->checkThreads(); });

  EXPECT_EQ(sleeps, (std::vector<double>{1.0, 1.0, 1.0}));
  const std::vector<std::string> lines = endWaitLines();
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].rfind("Running:  <Thread(slow, started ", 0), 0u);
    EXPECT_TRUE(lines[static_cast<std::size_t>(i)].ends_with(")> args: "));
  }
  EXPECT_EQ(lines[3].rfind("Joined: <Thread(slow, stopped ", 0), 0u);
  // The caller's own record: one look, no wait.
  EXPECT_EQ(lines[4].rfind("Running:  <Thread(update, started ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("Joined: <Thread(update, started ", 0), 0u);
  EXPECT_EQ(window.quitCount(), 0);
}

TEST_F(Threads, EndWaitWithoutCloseReturnsToTheCaller) {
  std::atomic<bool> wentOn{false};
  runAsConnectionThread([&] {
    setup->checkThreads();
    wentOn = true;
  });
  EXPECT_TRUE(wentOn);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(console.count("System Closed"), 0);
  EXPECT_EQ(window.quitCount(), 0);
}

TEST_F(Threads, EndWaitAfterCloseEndsTheEventLoopAndTheCallerQuietly) {
  setup->endTask = true;
  std::atomic<bool> wentOn{false};
  runAsConnectionThread([&] {
    setup->checkThreads();
    wentOn = true;
  });
  EXPECT_FALSE(wentOn);
  EXPECT_EQ(window.quitCount(), 1);
  EXPECT_EQ(console.count("System Closed"), 1);
  for (const std::string& line : console.lines()) {
    EXPECT_EQ(line.rfind("Error in thread", 0), std::string::npos) << line;
  }
}

struct ThrowCase {
  const char* label;
  std::function<void()> body;
  std::string line;
};

class WorkerFailure : public Threads, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(WorkerFailure, IsPrintedAndEndsOnlyThatWorker) {
  const std::function<void()> body = GetParam().body;
  setup->runT([body](const std::vector<std::string>&, bool) { body(); }, TArgs::none(), "setApp");
  const std::shared_ptr<ManagedThread> t = setup->thList.back().t;
  ASSERT_TRUE(waitUntil([&] { return t->finished(); }));
  EXPECT_TRUE(console.waitForLine(GetParam().line));
  EXPECT_EQ(t->description().rfind("<Thread(setApp, stopped ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Throws, WorkerFailure,
    ::testing::Values(ThrowCase{"StdException", [] { throw std::logic_error("setApp: not ready"); },
                                "Error in thread setApp: setApp: not ready"},
                      ThrowCase{"AnythingElse", [] { throw 42; }, "Error in thread setApp: unknown error"}),
    [](const ::testing::TestParamInfo<ThrowCase>& p) { return std::string(p.param.label); });

TEST_F(Threads, JoinThreadsReturnsOnceEveryWorkerHasEnded) {
  // Workers still held when the join begins, let go from elsewhere.
  Gate gate;
  for (int i = 0; i < 3; ++i) {
    setup->runT([&](const std::vector<std::string>&, bool) { gate.pass(); }, TArgs::none(), "held");
  }
  std::vector<std::shared_ptr<ManagedThread>> workers;
  for (const ThreadRecord& record : setup->thList) workers.push_back(record.t);
  std::thread opener([&] {
    std::this_thread::sleep_for(100ms);
    gate.open();
  });
  setup->joinThreads();
  for (const auto& worker : workers) EXPECT_TRUE(worker->finished());
  opener.join();

  // Its own record is passed over: a thread of runT may call it too.
  std::atomic<bool> returned{false};
  runAsConnectionThread([&] {
    setup->joinThreads();
    returned = true;
  });
  EXPECT_TRUE(returned);
}

TEST_F(Threads, EndedRecordsAreReleasedRunningOnesKept) {
  Gate gate;
  setup->runT([&](const std::vector<std::string>&, bool) { gate.pass(); }, TArgs::none(), "held");
  const std::shared_ptr<ManagedThread> held = setup->thList.back().t;

  std::size_t longest = 0;
  for (int i = 0; i < 500; ++i) {
    setup->runT([](const std::vector<std::string>&, bool) {}, TArgs::none(), "setApp");
    longest = std::max(longest, setup->thList.size());
    const std::shared_ptr<ManagedThread> last = setup->thList.back().t;
    ASSERT_TRUE(waitUntil([&] { return last->finished(); }));
  }
  EXPECT_LE(longest, 3u);  // the held worker, the one that just ended, the new one
  EXPECT_EQ(setup->thList.front().t, held);

  // The end wait still waits for the worker that runs.
  onSleep = [&] { gate.open(); held->join(); };
  runAsConnectionThread([&] { setup->checkThreads(); });
  EXPECT_EQ(sleeps.size(), 1u);
  EXPECT_EQ(endWaitLines().front().rfind("Running:  <Thread(held, started ", 0), 0u);
}

}  // namespace
}  // namespace brightmote::testsupport
