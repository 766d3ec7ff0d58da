#pragma once
// TCP/IPv4 sockets for the device link, over POSIX.
//
// A Socket is move-only and owns its descriptor. Every descriptor is opened
// close-on-exec, so no child process (the firewall commands) inherits it.
//
// close() is the one operation that may race with another thread's accept()
// or recv() on the same socket, and it is what the window's close and
// refresh handlers use to wake the connection thread. On Linux, close(2)
// alone does not wake a thread blocked in accept(2); shutdown(2) does, and
// makes every later accept fail at once. So close() shuts the socket down
// and marks it closed; the descriptor itself is released only by the
// destructor, so its number can never be reused under a thread that is
// still inside a call on it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brightmote::platform {

class SystemError;

struct Peer {
  std::string address;  // dotted IPv4 text
  std::uint16_t port = 0;
};

struct RecvResult {
  enum class Kind { Data, TimedOut, Error };
  Kind kind = Kind::Data;
  std::size_t size = 0;  // bytes received (Data); 0 means the peer closed
  std::string error;     // "[Errno N] text" (Error)
};

class Socket {
public:
  Socket() = default;
  explicit Socket(int fd) noexcept : fd_(fd) {}
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  // A TCP/IPv4 stream socket, blocking, close-on-exec, not yet bound.
  // Throws SystemError.
  static Socket tcp4();

  // Binds to `address` (dotted IPv4 text) and `port`. Throws SystemError.
  void bind(const std::string& address, std::uint16_t port);
  // Sets SO_REUSEADDR (Linux still refuses a second listener on the port).
  void setReuseAddress(bool on);
  void listen(int backlog);
  // Blocks until a peer connects. Throws SystemError; fails at once once
  // close() has been called, also when close() comes while it waits. The
  // network errors that Linux hands on from a connection that failed
  // before it was accepted are skipped, and the wait goes on.
  Socket accept(Peer* peer = nullptr);
  // True for the errors of accept() that a shortage of descriptors or
  // memory causes: they pass, and accept() may be tried again later.
  static bool isShortage(const SystemError& error) noexcept;
  // Waits until close() is called, at most `seconds`; returns at once when
  // it already was.
  void waitForClose(double seconds);
  // Connects to `address`:`port` (used by the device simulator and tests).
  void connect(const std::string& address, std::uint16_t port);

  // What a receive under a time-out does once the stream has ended or the
  // connection has failed, when a recv(2) would return at once every time.
  // A reader that reads a reply up to its end wants to hear of the end at
  // once; a reader that polls its peer once per time-out wants every
  // receive to last its time-out, so that a peer that went away costs no
  // more than a silent one.
  enum class AtEnd { ReturnAtOnce, WaitOutTimeOut };

  // Receive time-out in seconds (SO_RCVTIMEO, and kept to the time asked
  // for, which the kernel's option alone rounds up to its tick). Throws
  // SystemError.
  void setRecvTimeout(double seconds, AtEnd atEnd = AtEnd::ReturnAtOnce);
  // One recv(2) of at most buffer.size() bytes. Never throws.
  RecvResult recv(std::span<std::byte> buffer);
  // One send(2) call; returns the count sent. Throws SystemError.
  std::size_t send(std::span<const std::byte> data);
  // shutdown(SHUT_WR): the peer sees the end of the stream.
  void shutdownWrite();

  // Wakes every thread blocked on the socket and makes later calls fail.
  // Safe from any thread, and any number of times; does nothing on a socket
  // that holds no descriptor.
  void close() noexcept;

  bool valid() const noexcept { return fd_ >= 0; }
  bool closed() const noexcept { return closed_.load(); }
  int fd() const noexcept { return fd_; }
  // The locally bound address and port. Throws SystemError.
  Peer localAddress() const;

private:
  RecvResult receiveNow(std::span<std::byte> buffer, int flags);

  int fd_ = -1;
  std::atomic<bool> closed_{false};
  std::atomic<long long> recvTimeoutNs_{0};  // as asked for; 0: none
  std::atomic<bool> waitOutEnd_{false};      // AtEnd::WaitOutTimeOut
  int recvLowWater_ = 1;                     // SO_RCVLOWAT now set (receiving thread only)
};

}  // namespace brightmote::platform
