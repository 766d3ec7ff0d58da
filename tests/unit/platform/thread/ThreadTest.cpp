// A thread with the stack its owner asks for; joined, it has run its body.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <pthread.h>
#include <thread>

namespace brightmote::platform {
namespace {

// The stack the calling thread runs on, as the system made it.
std::size_t ownStackBytes() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  ::pthread_attr_getstacksize(&attr, &size);
  ::pthread_attr_destroy(&attr);
  return size;
}

std::size_t stackOfAThread(std::size_t asked) {
  std::size_t seen = 0;
  Thread thread(asked, [&seen] { seen = ownStackBytes(); });
  thread.join();
  return seen;
}

TEST(Thread, RunsOnTheStackItWasGiven) {
  // None asked for: the system's default, far larger than a worker needs.
  const std::size_t systemDefault = stackOfAThread(0);
  EXPECT_GT(systemDefault, std::size_t{1024} * 1024);
  // ThreadSanitizer gives small stacks some room of its own on top.
  for (const std::size_t asked : {std::size_t{64} * 1024, std::size_t{256} * 1024}) {
    const std::size_t seen = stackOfAThread(asked);
    EXPECT_GE(seen, asked);
    EXPECT_LT(seen, systemDefault) << asked;
  }
}

TEST(Thread, JoinWaitsForTheBodyAndAMovedThreadIsJoinedOnce) {
  std::atomic<bool> ran{false};
  Thread first(64 * 1024, [&ran] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ran = true;
  });
  EXPECT_FALSE(first.isCurrent());
  Thread second = std::move(first);
  EXPECT_FALSE(first.joinable());
  ASSERT_TRUE(second.joinable());
  second.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(second.joinable());
}

}  // namespace
}  // namespace brightmote::platform
