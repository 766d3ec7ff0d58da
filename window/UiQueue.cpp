#include "window/UiQueue.h"

#include "platform/SystemError.h"
#include "window/ErrorReport.h"

#include <tcl.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brightmote {

UiQueue::UiQueue() : uiThread_(std::this_thread::get_id()) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw platform::SystemError::fromErrno();
  readFd_ = fds[0];
  writeFd_ = fds[1];
  Tcl_CreateFileHandler(readFd_, TCL_READABLE, &UiQueue::onReadable, this);
}

UiQueue::~UiQueue() {
  if (restTimer_) Tcl_DeleteTimerHandler(restTimer_);
  Tcl_DeleteFileHandler(readFd_);
  ::close(readFd_);
  ::close(writeFd_);
}

void UiQueue::post(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
    // One byte per batch: the pipe can never fill up, so write never blocks.
    // While the UI thread rests, the end of the rest takes the batch.
    if (!woken_ && !resting_) {
      woken_ = true;
      wake = true;
    }
  }
  if (wake) {
    const char byte = 1;
    ssize_t written;
    do {
      written = ::write(writeFd_, &byte, 1);
    } while (written < 0 && errno == EINTR);
  }
}

void UiQueue::onReadable(void* self, int) {
  auto& queue = *static_cast<UiQueue*>(self);
  {
    // Also a byte written after an earlier batch had been taken: left in
    // the pipe, it would keep the handler firing.
    std::lock_guard lock(queue.mutex_);
    queue.woken_ = true;
  }
  queue.runPending();
}

void UiQueue::drainWakeUps() {
  if (!woken_) return;
  char drain[64];
  while (::read(readFd_, drain, sizeof drain) > 0) {
  }
  woken_ = false;
}

void UiQueue::onRested(void* self) {
  auto& queue = *static_cast<UiQueue*>(self);
  queue.restTimer_ = nullptr;
  {
    std::lock_guard lock(queue.mutex_);
    queue.resting_ = false;
    if (queue.pending_.empty()) return;
  }
  queue.runPending();
}

void UiQueue::runPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    drainWakeUps();
    batch.swap(pending_);
    if (!batch.empty() && !resting_) {
      resting_ = true;
      restTimer_ = Tcl_CreateTimerHandler(kRestMs, &UiQueue::onRested, this);
    }
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (const std::exception& error) {
      reportError(error);
    }
  }
}

std::size_t UiQueue::pendingCount() const {
  // A batch already swapped out is not counted, even while it runs.
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace brightmote
