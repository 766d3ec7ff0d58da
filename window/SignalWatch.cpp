#include "window/SignalWatch.h"

#include "platform/SystemError.h"

#include <tcl.h>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace brightmote {

namespace {

sigset_t endSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void holdEndSignals() {
  const sigset_t set = endSignals();
  const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (error != 0) throw platform::SystemError::fromErrno(error);
}

void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) throw platform::SystemError::fromErrno();
}

SignalWatch::SignalWatch(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  const sigset_t set = endSignals();
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) throw platform::SystemError::fromErrno();
  Tcl_CreateFileHandler(fd_, TCL_READABLE, &SignalWatch::onReadable, this);
}

SignalWatch::~SignalWatch() {
  Tcl_DeleteFileHandler(fd_);
  ::close(fd_);
}

void SignalWatch::onReadable(void* self, int) {
  auto* watch = static_cast<SignalWatch*>(self);
  signalfd_siginfo info{};
  while (::read(watch->fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    watch->onSignal_(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace brightmote
