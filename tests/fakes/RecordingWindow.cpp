/*
 * Appends each text, flag or label call to its own list, or counts a quit, under mutex_ and then
 * wakes the waiters on changed_. The getters return copies, so a test can examine them while other
 * threads go on recording; waitFor instead tests its condition against the live lists.
 */
#include "tests/fakes/RecordingWindow.h"

namespace brightmote::fakes {

void RecordingWindow::addText(const std::string& text, bool) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back(text);
  }
  // The lock is released before the notify, so a woken waiter does not have to wait for this
  // thread.
  changed_.notify_all();
}

void RecordingWindow::setRefBt(bool connection) {
  {
    std::lock_guard lock(mutex_);
    refBt_.push_back(connection);
  }
  changed_.notify_all();
}

void RecordingWindow::quit() {
  {
    std::lock_guard lock(mutex_);
    ++quits_;
  }
  changed_.notify_all();
}

void RecordingWindow::setLabel(StatusLabel label, const LabelChange& change) {
  {
    std::lock_guard lock(mutex_);
    labels_.push_back({label, change});
  }
  changed_.notify_all();
}

std::vector<std::string> RecordingWindow::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<bool> RecordingWindow::refBtCalls() const {
  std::lock_guard lock(mutex_);
  return refBt_;
}

std::vector<RecordingWindow::LabelCall> RecordingWindow::labelCalls() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

int RecordingWindow::quitCount() const {
  std::lock_guard lock(mutex_);
  return quits_;
}

bool RecordingWindow::waitFor(const std::function<bool(const View&)>& done,
                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // The View refers to the recorder's own lists and must not be kept after done returns.
    return done(View{log_, refBt_, labels_, quits_});
  });
}

}  // namespace brightmote::fakes
