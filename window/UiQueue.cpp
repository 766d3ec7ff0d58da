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
    if (!woken_) {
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

void UiQueue::onReadable(void* self, int) { static_cast<UiQueue*>(self)->runPending(); }

void UiQueue::runPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    char drain[64];
    while (::read(readFd_, drain, sizeof drain) > 0) {
    }
    woken_ = false;
    batch.swap(pending_);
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
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace brightmote
