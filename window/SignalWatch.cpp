#include "window/SignalWatch.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace brightmote {

namespace {

// The watch thread only reads a descriptor and hands a signal over.
constexpr std::size_t kWatchStackBytes = 128 * 1024;

// The end signals the program takes. One whose action is to be ignored
// is left out: held back, it would be queued and read all the same. Only
// endBy changes their actions, so every call agrees.
sigset_t endSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    const bool ignored = ::sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
                         action.sa_handler == SIG_IGN;
    if (!ignored) sigaddset(&set, signal);
  }
  return set;
}

// Ends the process by `signal` itself, so that a shell sees it killed by
// that signal (status 128 + n), not an exit of its own. Nothing is printed
// on the way: the console may be a pipe nobody reads any more.
[[noreturn]] void endBy(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // Delivered to this thread, which no longer holds it, before raise returns.
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

void holdEndSignals() {
  const sigset_t set = endSignals();
  const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // pthread_sigmask returns its error number and doesn't set errno.
  if (error != 0) throw platform::SystemError::fromErrno(error);
}

void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) throw platform::SystemError::fromErrno();
}

SignalWatch::SignalWatch() {
  const sigset_t set = endSignals();
  signals_ = platform::FileDescriptor(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!signals_) throw platform::SystemError::fromErrno();
  stop_ = platform::FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop_) throw platform::SystemError::fromErrno();
  thread_ = platform::Thread(kWatchStackBytes, [this] { watch(); });
}

SignalWatch::~SignalWatch() {
  const std::uint64_t one = 1;
  // Adding 1 to a fresh counter can't fail.
  [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
  thread_.join();
}

SignalWatch::Handover SignalWatch::handOver(std::function<void()> onFirst) {
  const std::lock_guard lock(mutex_);
  onFirst_ = std::move(onFirst);
  if (taken_ != 0 && onFirst_) onFirst_();
  return Handover(*this);
}

SignalWatch::Handover::~Handover() { watch_.beginEnd(); }

int SignalWatch::beginEnd() {
  const std::lock_guard lock(mutex_);
  if (!endBegan_) endBegan_ = std::chrono::steady_clock::now();
  onFirst_ = nullptr;
  return taken_;
}

void SignalWatch::watch() {
  pollfd ready[2] = {{signals_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // no way left to wait: the signals stay held, as before the watch
    }
    if (ready[1].revents != 0) return;
    signalfd_siginfo info{};
    while (::read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      take(static_cast<int>(info.ssi_signo));
    }
  }
}

void SignalWatch::take(int signal) {
  {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!endBegan_) {
      taken_ = signal;
      endBegan_ = now;
      if (onFirst_) onFirst_();
      return;
    }
    // Part of the end already under way, which goes on as it is.
    if (now - *endBegan_ < kStalledAfter) return;
  }
  endBy(signal);
}

}  // namespace brightmote
