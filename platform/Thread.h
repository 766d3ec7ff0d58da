#pragma once
// A joinable thread whose stack size the caller chooses. std::thread always
// takes the system's default (8 MiB on Linux), which a short-lived worker
// that a device link starts a couple of hundred times a second never needs.
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace brightmote::platform {

class Thread {
public:
  Thread() noexcept = default;
  // Runs `body` on a new thread with a stack of at least `stackBytes`
  // (0: the system's default). `body` must not throw; an exception that
  // leaves it ends the process, as with std::thread. Throws
  // std::system_error when the thread can't be made.
  Thread(std::size_t stackBytes, std::function<void()> body);
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Like std::thread: a thread still joinable here ends the process.
  ~Thread();

  bool joinable() const noexcept { return joinable_; }
  void join();
  void detach();
  // Whether the calling thread is this one.
  bool isCurrent() const noexcept;
  // The thread's number as the system shows it in thread ids (pthread_t).
  unsigned long number() const noexcept;
  // The calling thread's number.
  static unsigned long currentNumber() noexcept;

private:
  pthread_t handle_{};
  bool joinable_ = false;
};

}  // namespace brightmote::platform
