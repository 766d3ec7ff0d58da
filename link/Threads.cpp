#include "link/Threads.h"

#include "platform/Console.h"

#include <exception>
#include <sstream>
#include <utility>

namespace brightmote {

ManagedThread::ManagedThread(std::string operation, std::function<void()> body)
    : operation_(std::move(operation)), body_(std::move(body)) {}

ManagedThread::~ManagedThread() {
  // Never std::terminate on a joinable thread. A thread that releases its
  // own object detaches; it touches nothing of the object any more.
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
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
    thread_ = std::thread(runBody, state_, std::move(body_), operation_);
  } catch (...) {
    state_->started.store(false);
    throw;
  }
  state_->id.store(thread_.get_id());
}

void ManagedThread::runBody(std::shared_ptr<State> state, std::function<void()> body,
                            std::string operation) noexcept {
  state->id.store(std::this_thread::get_id());
  try {
    body();
  } catch (const ThreadEnd&) {
    // The operation asked to end its thread; nothing to report.
  } catch (const std::exception& error) {
    platform::println("Error in thread " + operation + ": " + error.what());
  } catch (...) {
    platform::println("Error in thread " + operation + ": unknown error");
  }
  // What the body captured is released before the thread counts as ended,
  // so a joiner never races with it.
  body = nullptr;
  state->finished.store(true);
}

bool ManagedThread::running() const noexcept {
  return state_->started.load() && !state_->finished.load();
}

bool ManagedThread::finished() const noexcept { return state_->finished.load(); }

void ManagedThread::join() {
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::thread::id ManagedThread::id() const noexcept { return state_->id.load(); }

std::string ManagedThread::description() const {
  std::ostringstream text;
  text << "<Thread(" << operation_ << ", ";
  if (!state_->started.load()) {
    text << "initial";
  } else {
    text << (running() ? "started " : "stopped ") << id();
  }
  text << ")>";
  return text.str();
}

}  // namespace brightmote
