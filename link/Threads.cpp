#include "link/Threads.h"

#include "platform/Console.h"

#include <exception>
#include <sstream>
#include <utility>

namespace brightmote {

ManagedThread::ManagedThread(std::string operation, std::function<void()> body, std::size_t stackBytes)
    : state_(std::make_shared<State>(std::move(operation), std::move(body))), stackBytes_(stackBytes) {}

ManagedThread::~ManagedThread() {
  // Never std::terminate on a joinable thread. A thread that releases its
  // own object detaches; it touches nothing of the object any more. Nor
  // does one whose body has ended: only the system's thread exit is left,
  // which the caller (runT, on the connection thread) need not wait out.
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) {
    if (thread_.isCurrent() || state_->finished.load()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void ManagedThread::start() {
  std::lock_guard lock(joinMutex_);
  if (state_->started.load()) return;
  // Marked started first: the new thread may reach its own end wait before
  // this call returns, and must see itself running there.
  state_->started.store(true);
  try {
    thread_ = platform::Thread(stackBytes_, [state = state_] { runBody(*state); });
  } catch (...) {
    state_->started.store(false);
    throw;
  }
  state_->number.store(thread_.number());
}

void ManagedThread::runBody(State& state) noexcept {
  state.id.store(std::this_thread::get_id());
  state.number.store(platform::Thread::currentNumber());  // start() may not have stored it yet
  try {
    state.body();
  } catch (const ThreadEnd&) {
    // The operation asked to end its thread; nothing to report.
  } catch (const std::exception& error) {
    platform::println("Error in thread " + state.operation + ": " + error.what());
  } catch (...) {
    platform::println("Error in thread " + state.operation + ": unknown error");
  }
  // What the body captured is released before the thread counts as ended,
  // so a joiner never races with it.
  state.body = nullptr;
  state.finished.store(true);
}

bool ManagedThread::running() const noexcept {
  return state_->started.load() && !state_->finished.load();
}

bool ManagedThread::finished() const noexcept { return state_->finished.load(); }

void ManagedThread::join() {
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable() && !thread_.isCurrent()) thread_.join();
}

std::thread::id ManagedThread::id() const noexcept { return state_->id.load(); }

std::string ManagedThread::description() const {
  std::ostringstream text;
  text << "<Thread(" << state_->operation << ", ";
  if (!state_->started.load()) {
    text << "initial";
  } else {
    text << (running() ? "started " : "stopped ") << state_->number.load();
  }
  text << ")>";
  return text.str();
}

}  // namespace brightmote
