// Refreshes overlap: many workers at once while the connection thread
// keeps storing new state. No received text may be lost or shown twice,
// and the cursor flag must always match the cursor last installed.
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ControllerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

namespace {

using testsupport::ConsoleCapture;
using Clock = std::chrono::steady_clock;

constexpr int kWorkers = 8;

// The recording desktop with cursor calls that take a while, as X round
// trips do: an unserialised swap would then let refreshes overtake each
// other between changing the flag and the call.
class SlowCursorDesktop final : public platform::Desktop {
public:
  explicit SlowCursorDesktop(fakes::FakeDesktop& inner) : inner_(inner) {}
  void declareDpiAware() override { inner_.declareDpiAware(); }
  platform::Point cursorPos() override { return inner_.cursorPos(); }
  void setCursorPos(int x, int y) override { inner_.setCursorPos(x, y); }
  void mouseButton(platform::MouseButton b, bool down) override { inner_.mouseButton(b, down); }
  void keyEvent(std::uint8_t vk, bool up) override { inner_.keyEvent(vk, up); }
  void releaseHeld() override { inner_.releaseHeld(); }
  std::uint16_t vkKeyScan(char c) const override { return inner_.vkKeyScan(c); }
  platform::Size screenSize() const override { return inner_.screenSize(); }
  void setClipboardText(const std::string& text) override { inner_.setClipboardText(text); }
  platform::CursorHandle loadCursorFromFile(const std::string& path) override {
    pause();
    return inner_.loadCursorFromFile(path);
  }
  void setSystemCursor(const platform::CursorHandle& cursor, int id) override {
    pause();
    inner_.setSystemCursor(cursor, id);
  }
  void reloadSystemCursors() override {
    pause();
    inner_.reloadSystemCursors();
  }

private:
  static void pause() { std::this_thread::sleep_for(std::chrono::microseconds(300)); }
  fakes::FakeDesktop& inner_;
};

class OverlappingRefreshes : public ::testing::Test {
protected:
  void SetUp() override {
    std::ofstream(cursorFile_, std::ios::binary) << "the fake desktop loads any file";
    setup_->keyboard.set("");  // nothing waiting: the refreshes print nothing for it
    desktop_.takeCalls();
  }

  // Runs refreshes on kWorkers threads until `stop` is set, then joins them.
  std::vector<std::thread> startWorkers(const std::atomic<bool>& stop) {
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
      workers.emplace_back([this, &stop] {
        while (!stop) setup_->setApp(true);
      });
    return workers;
  }

  static std::map<std::string, int> countLines(const std::string& text) {
    std::map<std::string, int> counts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) ++counts[line];
    return counts;
  }

  fakes::FakeDesktop desktop_;
  SlowCursorDesktop slowDesktop_{desktop_};
  const std::string cursorFile_ = std::filesystem::absolute("overlap_dot.cur").string();
  testsupport::ControllerRig rig_{{.drive = &slowDesktop_, .cursorPath = cursorFile_}};
  fakes::RecordingWindow& window_ = rig_.window;
  std::unique_ptr<brightmote::Setup>& setup_ = rig_.setup;
};

TEST_F(OverlappingRefreshes, EveryReceivedTextIsShownAndPrintedExactlyOnce) {
  constexpr int kTexts = 5000;
  bool allTaken = true;
  std::string printedText;
  {
    ConsoleCapture console;
    std::atomic<bool> stop{false};
    auto workers = startWorkers(stop);
    // The connection thread's side: a new text as soon as the last one was
    // taken, so stores land between other refreshes' reads and takes.
    for (int i = 0; i < kTexts && allTaken; ++i) {
      setup_->keyboard.set("text " + std::to_string(i));
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (setup_->keyboard.get() != std::optional<std::string>("") && (allTaken = Clock::now() < deadline))
        std::this_thread::yield();
    }
    stop = true;
    for (auto& worker : workers) worker.join();
    printedText = console.text();
  }
  ASSERT_TRUE(allTaken) << "a text was never taken";

  const auto printed = countLines(printedText);
  std::map<std::string, int> shown;
  for (const auto& call : window_.labelCalls())
    if (call.label == StatusLabel::keyboard2) ++shown[call.change.text.value_or("?")];
  std::vector<std::string> wrong;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "text " + std::to_string(i);
    const int p = printed.count(text) ? printed.at(text) : 0;
    const int s = shown.count(text) ? shown.at(text) : 0;
    if (p != 1 || s != 1) wrong.push_back(text + " printed " + std::to_string(p) + ", shown " + std::to_string(s));
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " texts wrong, first: " << (wrong.empty() ? "" : wrong.front());
  EXPECT_EQ(shown.size(), static_cast<std::size_t>(kTexts));
}

TEST_F(OverlappingRefreshes, ButtonPressedBetweenTheReadsLeavesTheLabelAndIsReported) {
  constexpr const char* kMismatch = "Mouse Bt click Error:GUI";
  std::atomic<bool> stop{false};
  int refreshes = 0;
  std::string printedText;
  {
    ConsoleCapture console;
    // The connection thread storing frames with and without the button.
    std::thread frames([this, &stop] {
      for (bool held = false; !stop; held = !held) setup_->mouseLeft = held ? 1.0 : 0.0;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (window_.log().empty() && Clock::now() < deadline) {
      setup_->setApp(true);
      ++refreshes;
    }
    stop = true;
    frames.join();
    printedText = console.text();
  }
  const auto log = window_.log();
  ASSERT_FALSE(log.empty()) << "no frame landed between the reads in " << refreshes << " refreshes";
  EXPECT_EQ(log, std::vector<std::string>(log.size(), kMismatch));
  EXPECT_EQ(countLines(printedText)[kMismatch], static_cast<int>(log.size()));
  int buttonChanges = 0;
  for (const auto& call : window_.labelCalls()) buttonChanges += call.label == StatusLabel::mouseBtClick;
  EXPECT_EQ(buttonChanges, refreshes - static_cast<int>(log.size())) << "the label is left unchanged";
}

TEST_F(OverlappingRefreshes, CursorFlagAlwaysMatchesTheInstalledCursor) {
  std::string printedText;
  {
    ConsoleCapture console;
    std::atomic<bool> stop{false};
    auto workers = startWorkers(stop);
    // The connection thread switching pointing on and off under the workers.
    for (int i = 0; i < 400; ++i) {
      setup_->Gyro.En = i % 2 == 0 ? 1.0 : 0.0;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    setup_->Gyro.En = 1.0;
    stop = true;
    for (auto& worker : workers) worker.join();
    setup_->setApp(true);  // the last refresh sees the last state
    printedText = console.text();
  }

  // Installs and restores strictly take turns, starting with an install:
  // no two refreshes ever acted on the same reading of the flag.
  int installs = 0;
  std::string last = "cursor reload";
  for (const auto& call : desktop_.calls()) {
    if (call.rfind("cursor load", 0) == 0) continue;
    ASSERT_TRUE(call == "cursor set 32512" || call == "cursor reload") << call;
    ASSERT_NE(call, last) << "two in a row";
    last = call;
    installs += call == "cursor set 32512";
  }
  EXPECT_GT(installs, 1) << "the test did not switch the cursor under overlap";
  EXPECT_EQ(last, "cursor set 32512");
  EXPECT_TRUE(setup_->cursorDot);
  EXPECT_EQ(countLines(printedText)["Loading cursor from: " + cursorFile_], installs);
}

}  // namespace

}  // namespace brightmote
