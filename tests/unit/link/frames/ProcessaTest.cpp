#include "tests/unit/link/frames/FrameFixture.h"

#include <chrono>
#include <poll.h>
#include <thread>
#include <sys/socket.h>

namespace brightmote {

using testsupport::bytesOf;
using testsupport::dataFrame;
using testsupport::FrameReader;

TEST_F(FrameReader, AlignedFrameIsReturnedUnchanged) {
  const auto frame = dataFrame();
  send(bytesOf(frame));
  waitForBytes(168);
  std::string console;
  EXPECT_EQ(read(&console), frame);
  EXPECT_EQ(console, "");
}

TEST_F(FrameReader, BlockStartingInsideAFrameIsRotatedToItsStartMarker) {
  const auto earlier = dataFrame(0);
  const auto later = dataFrame(100);
  auto stream = bytesOf(earlier);
  const auto next = bytesOf(later);
  stream.insert(stream.end(), next.begin(), next.end());
  send(stream, 24, 168);
  waitForBytes(168);
  const auto result = read();
  ASSERT_TRUE(result.has_value());
  std::vector<double> expected(earlier.begin(), earlier.end());
  std::copy(later.begin(), later.begin() + 3, expected.begin());
  EXPECT_EQ(*result, expected);
  EXPECT_EQ((*result)[0], 143);
  EXPECT_EQ((*result)[2], later[2]);
  EXPECT_EQ((*result)[3], earlier[3]);
}

TEST_F(FrameReader, BlocksWithMarkersOutOfPlaceAreNoFrame) {
  auto early143 = dataFrame();
  early143[8] = 143.0;  // a touch position of exactly 143, ahead of the start marker in the block
  auto stream = bytesOf(early143);
  const auto next = bytesOf(dataFrame(100));
  stream.insert(stream.end(), next.begin(), next.end());

  auto swapped = dataFrame();
  swapped[20] = 7;
  swapped[10] = 1432;  // both markers, but 1432 not right before 143

  auto noEnd = dataFrame();
  noEnd[20] = 1432.0000001;

  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
  };
  const Case cases[] = {
      {"4 bytes off the grid", {stream.begin() + 4, stream.begin() + 172}},
      {"an earlier 143 in the block", {stream.begin() + 40, stream.begin() + 208}},
      {"1432 not before 143", bytesOf(swapped)},
      {"no end marker", bytesOf(noEnd)},
  };
  for (const Case& c : cases) {
    send(c.bytes);
    waitForBytes(168);
    std::string console;
    EXPECT_FALSE(read(&console).has_value()) << c.what;
    EXPECT_EQ(console, "") << c.what;
  }
  EXPECT_TRUE(window.log().empty());
}

TEST_F(FrameReader, ShortReceiveIsDroppedAndShiftsTheStream) {
  std::vector<std::byte> stream;
  for (int i = 0; i < 3; ++i) {
    const auto f = bytesOf(dataFrame(100.0 * i));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  send(stream, 0, 100);
  waitForBytes(100);
  EXPECT_FALSE(read().has_value());  // 100 bytes: no frame, nothing kept

  send(stream, 100, 168);
  waitForBytes(168);
  EXPECT_FALSE(read().has_value());  // bytes 100..267: off the grid

  send(stream, 268, 68);
  waitForBytes(68);
  EXPECT_FALSE(read().has_value());  // another short receive: back on the grid

  send(stream, 336, 168);
  waitForBytes(168);
  EXPECT_EQ(read(), dataFrame(200));
  EXPECT_TRUE(window.log().empty());
}

TEST_F(FrameReader, FrameSplitOverTwoSegmentsIsReadWholeWithinTheTimeOut) {
  // A long time-out, so that the second part surely comes within it: the
  // receive waits for a whole frame instead of taking the first part.
  ct.setRecvTimeout(10);
  const auto frame = dataFrame();
  const auto bytes = bytesOf(frame);
  send(bytes, 0, 100);
  waitForBytes(100);
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send(bytes, 100, 68);
  });
  const auto result = read();
  rest.join();
  EXPECT_EQ(result, frame);
}

TEST_F(FrameReader, TimeOutAndOrderlyCloseBringNoFrameQuietly) {
  std::string console;
  EXPECT_FALSE(read(&console).has_value());  // nothing sent: the 5 ms time-out
  EXPECT_EQ(console, "");
  device.shutdownWrite();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(read(&console).has_value());
    EXPECT_EQ(console, "");
  }
  EXPECT_TRUE(window.log().empty());
}

TEST_F(FrameReader, ResetByThePeerIsPrintedAndLogged) {
  const linger abort{1, 0};
  ASSERT_EQ(::setsockopt(device.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  device = platform::Socket();  // closing with linger 0 sends a reset
  pollfd ready{ct.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);

  std::string console;
  EXPECT_FALSE(read(&console).has_value());
  EXPECT_EQ(console, "[Errno 104] Connection reset by peer\nConnection Error\n");
  EXPECT_TRUE(window.waitFor([](const auto& v) { return v.log.size() >= 2; }));
  EXPECT_EQ(window.log(), (std::vector<std::string>{"Connection Error", "[Errno 104] Connection reset by peer"}));
}

TEST_F(FrameReader, EveryReceiveOnAClosedConnectionReportsAgain) {
  ct.close();
  for (int i = 0; i < 2; ++i) {
    std::string console;
    EXPECT_FALSE(read(&console).has_value());
    EXPECT_EQ(console, "[Errno 9] Bad file descriptor\nConnection Error\n");
  }
  EXPECT_EQ(window.log(), (std::vector<std::string>{"Connection Error", "[Errno 9] Bad file descriptor",
                                                    "Connection Error", "[Errno 9] Bad file descriptor"}));

  setup->app = nullptr;  // before the window exists only the console hears of it
  std::string console;
  EXPECT_FALSE(read(&console).has_value());
  EXPECT_EQ(console, "[Errno 9] Bad file descriptor\nConnection Error\n");
}

}  // namespace brightmote
