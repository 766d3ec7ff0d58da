#include "platform/Socket.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace brightmote::platform {
namespace {

sockaddr_in makeAddress(const std::string& address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  // Only dotted text is accepted; a name such as "localhost" throws here.
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    throw SystemError(EINVAL, "Invalid IPv4 address: " + address);
  }
  return sa;
}

timespec timespecOf(long long ns) {
  return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

timespec monotonicAfter(long long ns) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return timespecOf(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec + ns);
}

void sleepUntil(const timespec& deadline) {
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// The errors of a connection that failed between its handshake and the
// accept: it is gone, and the next one may be fine.
bool failedBeforeAccept(int error) {
  switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ENETDOWN: return true;
    default: return false;
  }
}

Peer peerOf(const sockaddr_in& sa) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  return Peer{text, ntohs(sa.sin_port)};
}

}  // namespace

Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      closed_(other.closed_.exchange(false)),
      recvTimeoutNs_(other.recvTimeoutNs_.exchange(0)),
      waitOutEnd_(other.waitOutEnd_.exchange(false)),
      recvLowWater_(std::exchange(other.recvLowWater_, 1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    closed_.store(other.closed_.exchange(false));
    recvLowWater_ = std::exchange(other.recvLowWater_, 1);
    recvTimeoutNs_.store(other.recvTimeoutNs_.exchange(0));
    waitOutEnd_.store(other.waitOutEnd_.exchange(false));
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

Socket Socket::tcp4() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SystemError::fromErrno();
  return Socket(fd);
}

void Socket::bind(const std::string& address, std::uint16_t port) {
  const sockaddr_in sa = makeAddress(address, port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    throw SystemError::fromErrno();
  }
}

void Socket::setReuseAddress(bool on) {
  const int value = on ? 1 : 0;
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) != 0) {
    throw SystemError::fromErrno();
  }
}

void Socket::listen(int backlog) {
  if (::listen(fd_, backlog) != 0) throw SystemError::fromErrno();
}

Socket Socket::accept(Peer* peer) {
  if (closed_.load() || fd_ < 0) throw SystemError::fromErrno(EBADF);
  for (;;) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peer) *peer = peerOf(sa);
      return Socket(fd);
    }
    const int error = errno;
    if (closed_.load()) throw SystemError::fromErrno(EBADF);
    if (error == EINTR || failedBeforeAccept(error)) continue;
    throw SystemError::fromErrno(error);
  }
}

bool Socket::isShortage(const SystemError& error) noexcept {
  switch (error.code()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: return true;
    default: return false;
  }
}

void Socket::waitForClose(double seconds) {
  if (closed_.load() || fd_ < 0 || !(seconds > 0)) return;
  // A socket that is shut down reports a hang-up, which poll reports
  // whatever events were asked for; asking for none leaves out a
  // listening socket's pending connections.
  pollfd pfd{fd_, 0, 0};
  const timespec timeout = timespecOf(static_cast<long long>(std::min(seconds, 3600.0) * 1e9));
  ::ppoll(&pfd, 1, &timeout, nullptr);
}

void Socket::connect(const std::string& address, std::uint16_t port) {
  const sockaddr_in sa = makeAddress(address, port);
  for (;;) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return;
    if (errno != EINTR) throw SystemError::fromErrno();
  }
}

void Socket::setRecvTimeout(double seconds, AtEnd atEnd) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) throw SystemError(EINVAL, "Invalid argument");
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(seconds);
  tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
  if (tv.tv_sec == 0 && tv.tv_usec == 0 && seconds > 0) tv.tv_usec = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    throw SystemError::fromErrno();
  }
  recvTimeoutNs_.store(static_cast<long long>(tv.tv_sec) * 1000000000LL + static_cast<long long>(tv.tv_usec) * 1000LL);
  waitOutEnd_.store(atEnd == AtEnd::WaitOutTimeOut);
}

RecvResult Socket::recv(std::span<std::byte> buffer) {
  if (closed_.load() || fd_ < 0) {
    return {RecvResult::Kind::Error, 0, SystemError::fromErrno(EBADF).what()};
  }
  const long long timeoutNs = recvTimeoutNs_.load();
  if (timeoutNs <= 0) return receiveNow(buffer, 0);

  // Linux keeps SO_RCVTIMEO in scheduler ticks, so a 5 ms time-out waits
  // 8 ms or more. When one is set, wait the time asked for with ppoll,
  // which keeps it to well under a millisecond, then take what is there.
  //
  // The wait is for a whole buffer (SO_RCVLOWAT), not for its first byte:
  // TCP may split a device's frame over two segments, and a receive taken
  // between them would drop the first part and leave every later receive
  // off the frame grid. What has come when the time-out ends is still
  // taken in this one receive.
  const timespec deadline = monotonicAfter(timeoutNs);
  const int lowWater = static_cast<int>(std::min<std::size_t>(buffer.size(), 1 << 20));
  if (lowWater > 0 && lowWater != recvLowWater_) {
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater) == 0) {
      recvLowWater_ = lowWater;
    }
  }
  pollfd pfd{fd_, POLLIN, 0};
  const timespec timeout = timespecOf(timeoutNs);
  const int ready = ::ppoll(&pfd, 1, &timeout, nullptr);
  const RecvResult result = ready < 0 && errno != EINTR
                                ? RecvResult{RecvResult::Kind::Error, 0, SystemError::fromErrno().what()}
                                : receiveNow(buffer, MSG_DONTWAIT);
  // At the end of the stream, and after a failure, the socket stays
  // readable and ppoll returns at once, every time.
  const bool ended = result.kind == RecvResult::Kind::Error ||
                     (result.kind == RecvResult::Kind::Data && result.size == 0 && !buffer.empty());
  if (ended && waitOutEnd_.load()) sleepUntil(deadline);
  return result;
}

RecvResult Socket::receiveNow(std::span<std::byte> buffer, int flags) {
  const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), flags);
  if (n >= 0) return {RecvResult::Kind::Data, static_cast<std::size_t>(n), {}};
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
    return {RecvResult::Kind::TimedOut, 0, {}};
  }
  return {RecvResult::Kind::Error, 0, SystemError::fromErrno(error).what()};
}

std::size_t Socket::send(std::span<const std::byte> data) {
  if (closed_.load() || fd_ < 0) throw SystemError::fromErrno(EBADF);
  for (;;) {
    // MSG_NOSIGNAL makes a lost peer an EPIPE error instead of a SIGPIPE that would end the
    // process. Fewer bytes than given may be sent, so the caller must look at the count.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemError::fromErrno();
  }
}

void Socket::shutdownWrite() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void Socket::close() noexcept {
  if (fd_ < 0) return;
  // Set before the shutdown, so that a thread woken by it already finds the flag.
  closed_.store(true);
  ::shutdown(fd_, SHUT_RDWR);
}

Peer Socket::localAddress() const {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  // After binding to port 0, this is how the port picked by the system is learned.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    throw SystemError::fromErrno();
  }
  return peerOf(sa);
}

}  // namespace brightmote::platform
