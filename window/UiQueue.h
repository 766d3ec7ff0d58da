#pragma once
// The hand-over of work to the UI thread.
//
// Other threads post functions; the UI thread swaps the whole batch out
// under the lock and runs it outside the lock, in the order posted. A
// posting thread never waits for the UI thread: the refresh handler may be
// waiting on the UI thread for the connection thread while that thread
// still posts log lines and label changes. The UI thread is woken through
// a pipe whose read end is a Tcl file handler, so the queue is drained from
// the ordinary event loop; the posting threads make no Tcl call at all.
//
// The UI thread is woken once per batch, when the queue goes from empty to
// not empty, and after a batch it rests for kRestMs before it takes the
// next one. A device that moves the pointer changes the position labels
// with every frame, and Tk measures, redraws and syncs with the X server
// for each change: what comes during the rest waits, label changes
// coalesce to their newest value, and a label is redrawn at most ten times
// a second rather than once per frame. A change after a quiet spell is
// carried out at once.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct Tcl_TimerToken_;

namespace brightmote {

class UiQueue {
public:
  // Registers the wake-up handler with the calling thread's Tcl notifier;
  // the calling thread is the UI thread from then on. Throws SystemError.
  UiQueue();
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Shortest time from one batch to the next.
  static constexpr int kRestMs = 100;

  // Queues `work` for the UI thread. Safe to call from any thread; never
  // waits. An exception from `work` is reported on standard error and the
  // rest of the batch still runs.
  void post(std::function<void()> work);

  bool onUiThread() const noexcept { return std::this_thread::get_id() == uiThread_; }
  // Functions queued and not yet run (for the flood test).
  std::size_t pendingCount() const;

private:
  static void onReadable(void* self, int mask);
  static void onRested(void* self);
  // Runs what is queued now and starts a rest after a batch. UI thread.
  void runPending();
  // Empties the pipe when a wake-up byte may be in it. Under mutex_.
  void drainWakeUps();

  std::thread::id uiThread_;
  int readFd_ = -1;
  int writeFd_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  bool woken_ = false;         // a wake-up byte is in the pipe and not yet handled
  bool resting_ = false;       // a batch ran less than kRestMs ago; posts don't wake
  Tcl_TimerToken_* restTimer_ = nullptr;  // the rest's timer (UI thread only)
};

}  // namespace brightmote
