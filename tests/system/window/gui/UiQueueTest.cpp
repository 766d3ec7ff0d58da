#include "window/UiQueue.h"

#include "tests/support/TkPump.h"
#include "tests/support/Xvfb.h"
#include "window/TkInterp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace brightmote {

namespace {

using testsupport::pumpUntil;

class UiQueueTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::sharedDisplay(); }
  TkInterp interp;  // the notifier the queue registers with
};

TEST_F(UiQueueTest, RunsEveryPostOnTheUiThreadInOrderPerThread) {
  UiQueue queue;
  constexpr int threads = 4, perThread = 2000;
  std::map<int, std::vector<int>> seen;
  bool offThread = false;
  const auto ui = std::this_thread::get_id();
  std::vector<std::thread> posters;
  for (int p = 0; p < threads; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < perThread; ++i) {
        queue.post([&, p, i] {
          if (std::this_thread::get_id() != ui) offThread = true;
          seen[p].push_back(i);
        });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(pumpUntil([&] {
    std::size_t total = 0;
    for (const auto& [p, list] : seen) total += list.size();
    return total == threads * perThread;
  }));
  EXPECT_FALSE(offThread);
  for (const auto& [p, list] : seen) {
    for (int i = 0; i < perThread; ++i) ASSERT_EQ(list[static_cast<std::size_t>(i)], i) << "thread " << p;
  }
}

TEST_F(UiQueueTest, PostingNeverWaitsForTheUiThread) {
  UiQueue queue;
  int ran = 0;
  // The UI thread runs nothing meanwhile: posting must still complete.
  std::thread poster([&] {
    for (int i = 0; i < 100000; ++i) queue.post([&] { ++ran; });
  });
  poster.join();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(pumpUntil([&] { return ran == 100000; }));
}

TEST_F(UiQueueTest, WhatIsPostedWhileTheUiThreadRestsRunsAfterTheRest) {
  UiQueue queue;
  std::vector<int> ran;
  const auto postFromWorker = [&](int item) {
    std::thread poster([&] { queue.post([&ran, item] { ran.push_back(item); }); });
    poster.join();
  };
  postFromWorker(1);
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == 1; }));
  // Right after a batch: no wake-up is sent, the end of the rest takes it.
  postFromWorker(2);
  postFromWorker(3);
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == 3; }));
  // After a quiet spell the next post wakes the UI thread again.
  testsupport::pumpFor(std::chrono::milliseconds(3 * UiQueue::kRestMs));
  postFromWorker(4);
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(UiQueueTest, AFailingItemIsReportedAndTheRestRuns) {
  UiQueue queue;
  std::vector<int> ran;
  testing::internal::CaptureStderr();
  std::thread poster([&] {
    queue.post([&] { ran.push_back(1); });
    queue.post([] { throw std::runtime_error("broken change"); });
    queue.post([&] { ran.push_back(3); });
  });
  poster.join();
  pumpUntil([&] { return ran.size() == 2; });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_NE(err.find("runtime_error: broken change"), std::string::npos) << err;
}

}  // namespace

}  // namespace brightmote
