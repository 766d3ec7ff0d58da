#include "window/ServerSocket.h"

#include "link/DeviceFrame.h"
#include "tests/support/ErrnoOf.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>

namespace brightmote {

using testsupport::errnoOf;

using platform::Socket;

namespace {

// A port that was free a moment ago on `address`.
std::uint16_t freePort(const std::string& address) {
  Socket probe = Socket::tcp4();
  probe.bind(address, 0);
  return probe.localAddress().port;
}

// Serves one connection and closes it from the server's side first, which
// leaves the server's end of it in TIME_WAIT on the listening port.
void serveOneConnection(const std::string& address, std::uint16_t port, Socket listener) {
  listener.bind(address, port);
  listener.listen(kBacklog);
  Socket client = Socket::tcp4();
  client.connect(address, port);
  {
    Socket accepted = listener.accept();
  }
  std::array<std::byte, 16> buffer{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  client.setRecvTimeout(0.1);
  while (std::chrono::steady_clock::now() < end) {
    const auto got = client.recv(buffer);
    if (got.kind == platform::RecvResult::Kind::Data && got.size == 0) break;
  }
}

TEST(ServerSocket, IsCloseOnExecAndBlocking) {
  const Socket socket = newListeningSocket();
  const int fdFlags = fcntl(socket.fd(), F_GETFD);
  EXPECT_NE(fdFlags & FD_CLOEXEC, 0);
  const int statusFlags = fcntl(socket.fd(), F_GETFL);
  EXPECT_EQ(statusFlags & O_NONBLOCK, 0);
}

TEST(ServerSocket, SecondListenerOnSamePortIsRefused) {
  const std::uint16_t port = freePort("127.0.0.1");
  Socket first = newListeningSocket();
  first.bind("127.0.0.1", port);
  first.listen(kBacklog);

  Socket second = newListeningSocket();
  EXPECT_EQ(errnoOf([&] { second.bind("127.0.0.1", port); }), EADDRINUSE);
}

TEST(ServerSocket, RebindsAtOnceAfterServedConnection) {
  const std::uint16_t port = freePort("127.0.0.1");
  serveOneConnection("127.0.0.1", port, newListeningSocket());

  Socket again = newListeningSocket();
  EXPECT_NO_THROW(again.bind("127.0.0.1", port));
  EXPECT_NO_THROW(again.listen(kBacklog));
}

// What the option mends: without it the lingering connection holds the port.
TEST(ServerSocket, PlainSocketCannotRebindDuringTimeWait) {
  const std::uint16_t port = freePort("127.0.0.1");
  serveOneConnection("127.0.0.1", port, Socket::tcp4());

  Socket again = Socket::tcp4();
  EXPECT_EQ(errnoOf([&] { again.bind("127.0.0.1", port); }), EADDRINUSE);
}

// Bound to one address, the socket refuses a device that dials another
// address of the same machine (127.0.0.2 stands in for the PC's address).
TEST(ServerSocket, RefusesConnectionsToOtherAddresses) {
  const std::uint16_t port = freePort("127.0.0.2");
  Socket listener = newListeningSocket();
  listener.bind("127.0.0.2", port);
  listener.listen(kBacklog);

  Socket wrong = Socket::tcp4();
  EXPECT_EQ(errnoOf([&] { wrong.connect("127.0.0.1", port); }), ECONNREFUSED);

  Socket right = Socket::tcp4();
  ASSERT_NO_THROW(right.connect("127.0.0.2", port));
  const Socket accepted = listener.accept();
  EXPECT_TRUE(accepted.valid());
}

}  // namespace

}  // namespace brightmote
