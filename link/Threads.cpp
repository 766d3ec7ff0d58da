#include "link/Threads.h"

#include <sstream>
#include <utility>

ManagedThread::ManagedThread(std::string operation, std::function<void()> body)
    : operation_(std::move(operation)), body_(std::move(body)) {}

ManagedThread::~ManagedThread() {
  // Never std::terminate on a thread that is still joinable: by the time a
  // record is released its thread has ended, or the process is ending.
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void ManagedThread::start() {
  thread_ = std::thread([this] {
    id_.store(std::this_thread::get_id());
    body_();
    finished_.store(true);
  });
  id_.store(thread_.get_id());
  started_.store(true);
}

bool ManagedThread::running() const noexcept { return started_.load() && !finished_.load(); }

void ManagedThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::thread::id ManagedThread::id() const noexcept { return id_.load(); }

std::string ManagedThread::description() const {
  std::ostringstream text;
  text << "<Thread(" << operation_ << ", ";
  if (!started_.load()) {
    text << "initial";
  } else {
    text << (running() ? "started " : "stopped ") << id();
  }
  text << ")>";
  return text.str();
}
