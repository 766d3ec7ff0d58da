// What other threads and the user do to the main layout: log lines and
// label changes handed over from workers, the refresh button, close and
// refresh.
#include "tests/support/WindowShot.h"
#include "tests/system/window/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace brightmote::testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class GuiHandlers : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    startOut_ = openMainLayoutQuietly();
  }
  // The connection thread's first log line comes after the server start;
  // waiting for it keeps it from landing among a test's own lines.
  void settle() {
    pumpUntil([&] {
      return std::find(app->txList.begin(), app->txList.end(), "waiting for Connection") != app->txList.end();
    });
    pumpFor(50ms);
  }
  std::string logLine(const std::string& index) { return tcl({app->lbx, "get", index}); }
  int logSize() { return std::stoi(tcl({app->lbx, "size"})); }
  std::string text(const std::string& path) { return tcl({path, "cget", "-text"}); }
  // Runs the event loop as the program does, with a safety net.
  bool runLoopUntilQuit(std::chrono::seconds limit) {
    bool timedOut = false;
    app->tk->createCommand("test_giveUp", [&](const std::vector<std::string>&) {
      timedOut = true;
      app->quit();
    });
    const std::string timer = tcl({"after", std::to_string(limit.count() * 1000), "test_giveUp"});
    app->mainloop();
    tcl({"after", "cancel", timer});
    return !timedOut;
  }
  std::string startOut_;
};

TEST_F(GuiHandlers, AWorkersLogLineArrivesAtTheEnd) {
  settle();
  const int before = logSize();
  std::thread worker([&] { app->addText("line from a worker", true); });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return logSize() == before + 1; }));
  EXPECT_EQ(logLine("end"), "line from a worker");
  EXPECT_EQ(app->txList.back(), "line from a worker");
  EXPECT_EQ(app->txList.size(), static_cast<std::size_t>(logSize()));
}

TEST_F(GuiHandlers, TheLogKeepsEveryLineInOrder) {
  settle();
  const std::size_t before = app->txList.size();
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) app->addText("line " + std::to_string(i));
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return app->txList.size() == before + 500; }));
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(app->txList[before + static_cast<std::size_t>(i)], "line " + std::to_string(i));
    ASSERT_EQ(logLine(std::to_string(before + static_cast<std::size_t>(i))), "line " + std::to_string(i));
  }
}

TEST_F(GuiHandlers, TheLogKeepsTheNewestLinesTheListAndItsCopyAlike) {
  settle();
  const int extra = 7;
  const int total = static_cast<int>(GUI::kLogLines) + extra;
  std::thread worker([&] {
    for (int i = 0; i < total; ++i) app->addText("line " + std::to_string(i));
  });
  worker.join();
  const std::string last = "line " + std::to_string(total - 1);
  ASSERT_TRUE(pumpUntil([&] { return !app->txList.empty() && app->txList.back() == last; }));

  // Every line from before and the first `extra` of these are gone.
  ASSERT_EQ(app->txList.size(), GUI::kLogLines);
  ASSERT_EQ(logSize(), static_cast<int>(GUI::kLogLines));
  for (std::size_t i = 0; i < GUI::kLogLines; ++i) {
    const std::string expected = "line " + std::to_string(static_cast<int>(i) + extra);
    ASSERT_EQ(app->txList[i], expected);
    ASSERT_EQ(logLine(std::to_string(i)), expected);
  }
}

TEST_F(GuiHandlers, TextWithTclMetacharactersShowsLiterallyAndRunsNothing) {
  const fs::path marker = fs::current_path() / "ran-by-device";
  fs::remove(marker);
  const std::string received = "[exec touch " + marker.string() + "] ${x} \\\" {";
  std::thread worker([&] {
    app->setLabel(StatusLabel::genral2, LabelChange{received, std::nullopt, std::nullopt});
    app->addText(received, true);
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return text(app->genral2) == received; }));
  // The connection thread may log its own lines meanwhile.
  ASSERT_TRUE(pumpUntil([&] {
    return std::find(app->txList.begin(), app->txList.end(), received) != app->txList.end();
  }));
  const auto index = std::find(app->txList.begin(), app->txList.end(), received) - app->txList.begin();
  EXPECT_EQ(logLine(std::to_string(index)), received);
  tcl({"update"});
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GuiHandlers, AFloodOfLabelChangesKeepsTheNewestAndTheQueueSmall) {
  std::thread worker([&] {
    app->setLabel(StatusLabel::keyboard2, LabelChange{std::nullopt, app->Green, "Helvetica 12 bold"});
    for (int i = 0; i < 50000; ++i) {
      app->setLabel(StatusLabel::mouseLocX, LabelChange{"X: " + std::to_string(i), std::nullopt, std::nullopt});
      app->setLabel(StatusLabel::keyboard2, LabelChange{"key " + std::to_string(i), std::nullopt, std::nullopt});
      app->setRefBt(i % 2 == 1);
    }
  });
  worker.join();
  // One pending change per label and one for the button, not 150000.
  EXPECT_LE(app->ui->pendingCount(), 8u);
  ASSERT_TRUE(pumpUntil([&] { return text(app->mouseLocX) == "X: 49999"; }));
  EXPECT_EQ(text(app->keyboard2), "key 49999");
  // What a later change left alone keeps the earlier change's value.
  EXPECT_EQ(tcl({app->keyboard2, "cget", "-fg"}), app->Green);
  EXPECT_EQ(tcl({app->keyboard2, "cget", "-font"}), "Helvetica 12 bold");
  EXPECT_EQ(tcl({"grid", "info", app->refButton}), "");  // last call: connection true
}

TEST_F(GuiHandlers, ARepeatOfWhatWasHandedOverWakesNothing) {
  settle();
  const auto refresh = [&] {
    std::thread worker([&] {
      app->setRefBt(true);
      app->setLabel(StatusLabel::connLable, LabelChange{"Connected", app->Green, std::nullopt});
      app->setLabel(StatusLabel::mouseLocX, LabelChange{"X: 512.0", std::nullopt, std::nullopt});
    });
    worker.join();
  };
  refresh();
  EXPECT_GT(app->ui->pendingCount(), 0u);
  ASSERT_TRUE(pumpUntil([&] { return app->ui->pendingCount() == 0 && text(app->mouseLocX) == "X: 512.0"; }));
  // The same state again, shown or still waiting: nothing to carry out.
  refresh();
  EXPECT_EQ(app->ui->pendingCount(), 0u);
}

// A change that differs from what the window will show is always handed
// over, also when it only takes back a change that still waits.
TEST_F(GuiHandlers, AChangeBackWhileAnotherWaitsIsShown) {
  settle();
  const auto fromWorker = [](const std::function<void()>& calls) {
    std::thread worker(calls);
    worker.join();
  };
  fromWorker([&] {
    app->setLabel(StatusLabel::genral2, LabelChange{"Presentation", app->Green, std::nullopt});
    app->setRefBt(false);
  });
  ASSERT_TRUE(pumpUntil([&] { return text(app->genral2) == "Presentation"; }));
  const std::string shown = tcl({"grid", "info", app->refButton});
  ASSERT_NE(shown, "");

  fromWorker([&] {
    app->setLabel(StatusLabel::genral2, LabelChange{"Navigation", app->Red, std::nullopt});
    app->setRefBt(true);
    app->setLabel(StatusLabel::genral2, LabelChange{"Presentation", std::nullopt, std::nullopt});
    app->setLabel(StatusLabel::genral2, LabelChange{std::nullopt, app->Green, std::nullopt});
    app->setRefBt(false);
  });
  ASSERT_TRUE(pumpUntil([&] { return app->ui->pendingCount() == 0; }));
  pumpFor(50ms);
  EXPECT_EQ(text(app->genral2), "Presentation");
  EXPECT_EQ(tcl({app->genral2, "cget", "-fg"}), app->Green);
  EXPECT_EQ(tcl({"grid", "info", app->refButton}), shown);
}

TEST_F(GuiHandlers, TheRefreshButtonIsShownOnlyWithoutAConnection) {
  const std::string shown = tcl({"grid", "info", app->refButton});
  ASSERT_NE(shown, "");
  const struct {
    bool connection;
    bool visible;
  } steps[] = {{false, true}, {false, true}, {true, false}, {true, false}, {false, true}};
  for (const auto& step : steps) {
    std::thread worker([&] { app->setRefBt(step.connection); });
    worker.join();
    pumpFor(50ms);
    EXPECT_EQ(tcl({"grid", "info", app->refButton}), step.visible ? shown : "") << step.connection;
  }
}

TEST_F(GuiHandlers, ClosingEndsTheLoopAndClosesTheSocket) {
  ASSERT_TRUE(pumpUntil([&] { return tcl({"winfo", "ismapped", "."}) == "1"; }));
  testing::internal::CaptureStdout();
  const unsigned long wrapper = std::stoul(tcl({"wm", "frame", "."}), nullptr, 16);
  testsupport::sendDeleteWindow(wrapper);
  const bool ended = runLoopUntilQuit(30s);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ended) << out;
  EXPECT_NE(out.find("Closed\n"), std::string::npos) << out;
  EXPECT_TRUE(setup->endTask.load());
  ASSERT_NE(app->soc, nullptr);
  EXPECT_TRUE(app->soc->closed());
  // The close handler leaves the window in place.
  EXPECT_EQ(tcl({"winfo", "exists", "."}), "1");
}

TEST_F(GuiHandlers, RefreshStartsTheServerAgain) {
  settle();
  const auto firstSocket = app->soc;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  tcl({app->refButton, "invoke"});
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  const auto clicked = out.find("App ref Clicked\n");
  const auto joined = out.find("Joined\n");
  const auto started = out.find("Starting Server\n");
  ASSERT_NE(clicked, std::string::npos) << out;
  ASSERT_NE(joined, std::string::npos) << out;
  ASSERT_NE(started, std::string::npos) << out;
  EXPECT_LT(clicked, joined);
  EXPECT_LT(joined, started);
  EXPECT_TRUE(firstSocket->closed());
  ASSERT_NE(app->soc, firstSocket);
  EXPECT_FALSE(app->soc->closed());
  EXPECT_FALSE(setup->refreshApp.load());
  // The two start lines are logged again.
  const std::string address = "PC IP Address is " + app->ip;
  EXPECT_EQ(std::count(app->txList.begin(), app->txList.end(), address), 2) << out;

  // The new socket listens on the address shown.
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9999);
  ::inet_pton(AF_INET, app->ip.c_str(), &to.sin_addr);
  EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  ::close(client);
}

}  // namespace
}  // namespace brightmote::testsupport
