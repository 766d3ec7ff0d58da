// A server start that fails: the error is reported like every callback
// error and the loop goes on; closing still ends the program, and the
// refresh button retries the start at once.
#include "tests/support/WindowShot.h"
#include "tests/system/window/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace brightmote::testsupport {

using namespace std::chrono_literals;

namespace {

// Port 9999 taken on every address, by a listener that is not ours.
class PortTaken {
public:
  PortTaken() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(9999);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Earlier tests' connections may linger in TIME_WAIT; a listener of
    // ours still shuts every other listener out.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Another program on the machine may hold the port for a while.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(taken_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 && ::listen(fd_, 1) == 0) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~PortTaken() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool taken() const { return taken_; }

private:
  int fd_;
  bool taken_ = false;
};

using GuiServerFailure = WindowTest;

TEST_F(GuiServerFailure, IsReportedAndCloseAndRefreshStillWork) {
  PortTaken port;
  ASSERT_TRUE(port.taken());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  openMainLayout();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Starting Server\n"), std::string::npos) << out;
  EXPECT_NE(err.find("SystemError: [Errno 98] Address already in use"), std::string::npos) << err;
  EXPECT_EQ(app->tk->eval({app->pcName1, "cget", "-text"}), "None");
  EXPECT_EQ(app->tk->eval({app->pcIP1, "cget", "-text"}), "None");
  EXPECT_EQ(app->tk->eval({app->lbx, "size"}), "0");
  EXPECT_EQ(app->t, nullptr);

  // With no thread to wait for, the refresh starts the server at once.
  port.release();
  testing::internal::CaptureStdout();
  app->tk->eval({app->refButton, "invoke"});
  const std::string again = testing::internal::GetCapturedStdout();
  EXPECT_NE(again.find("Starting Server\nPC IP Address is "), std::string::npos) << again;
  ASSERT_NE(app->t, nullptr);
  EXPECT_EQ(app->tk->eval({app->pcIP1, "cget", "-text"}), app->ip);
}

TEST_F(GuiServerFailure, ClosingWithNoConnectionThreadEndsTheLoop) {
  PortTaken port;
  ASSERT_TRUE(port.taken());
  testing::internal::CaptureStderr();
  openMainLayout();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(app->t, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return app->tk->eval({"winfo", "ismapped", "."}) == "1"; }));
  testsupport::sendDeleteWindow(std::stoul(app->tk->eval({"wm", "frame", "."}), nullptr, 16));
  bool gaveUp = false;
  app->tk->createCommand("test_giveUp", [&](const std::vector<std::string>&) {
    gaveUp = true;
    app->quit();
  });
  app->tk->eval({"after", "30000", "test_giveUp"});
  testing::internal::CaptureStdout();
  app->mainloop();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(gaveUp);
  EXPECT_NE(out.find("Closed\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace brightmote::testsupport
