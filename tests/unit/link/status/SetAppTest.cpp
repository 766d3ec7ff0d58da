// The status refresh against a recording window and a recording desktop:
// which label changes, console lines and cursor calls follow from the
// device state.
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ControllerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brightmote {

namespace {

using testsupport::ConsoleCapture;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kRed = "#F10A0A";
const std::string kGreen = "#3AC418";

const char* labelName(StatusLabel label) {
  switch (label) {
    case StatusLabel::connLable: return "connLable";
    case StatusLabel::gyroLable: return "gyroLable";
    case StatusLabel::mouseBtClick: return "mouseBtClick";
    case StatusLabel::mouseLocX: return "mouseLocX";
    case StatusLabel::mouseLocY: return "mouseLocY";
    case StatusLabel::keyboard2: return "keyboard2";
    case StatusLabel::genral2: return "genral2";
    case StatusLabel::genral3: return "genral3";
  }
  return "?";
}

// "label text|colour|font", with "-" for a property left as it is.
std::string describe(const fakes::RecordingWindow::LabelCall& call) {
  const auto part = [](const std::optional<std::string>& v) { return v ? *v : std::string("-"); };
  return std::string(labelName(call.label)) + " " + part(call.change.text) + "|" + part(call.change.fg) + "|" +
         part(call.change.font);
}

class StatusRefresh : public ::testing::Test {
protected:
  void SetUp() override {
    std::ofstream(cursorFile_, std::ios::binary) << "the fake desktop loads any file";
    desktop_.takeCalls();
  }

  // One refresh; what it printed.
  std::string refresh() {
    ConsoleCapture console;
    setup_->setApp(true);
    return console.text();
  }

  std::vector<std::string> labels() const {
    std::vector<std::string> all;
    for (const auto& call : window_.labelCalls()) all.push_back(describe(call));
    return all;
  }

  std::vector<std::string> changesOf(StatusLabel label) const {
    std::vector<std::string> found;
    for (const auto& call : window_.labelCalls())
      if (call.label == label) found.push_back(describe(call));
    return found;
  }

  // The cursor calls on the desktop since the last look.
  std::vector<std::string> cursorCalls() { return desktop_.takeCalls(); }

  const std::string cursorFile_ = std::filesystem::absolute("red_dot.cur").string();
  testsupport::ControllerRig rig_{{.cursorPath = cursorFile_}};
  fakes::FakeDesktop& desktop_ = rig_.fakeDesktop();
  fakes::RecordingWindow& window_ = rig_.window;
  std::unique_ptr<brightmote::Setup>& setup_ = rig_.setup;  // ::, not gtest's Test::Setup
};

TEST_F(StatusRefresh, FirstRefreshAfterStartShowsEverythingOff) {
  EXPECT_EQ(refresh(), "None");  // no line end
  EXPECT_EQ(window_.refBtCalls(), std::vector<bool>{false});
  EXPECT_EQ(labels(), (std::vector<std::string>{
                          "connLable Disconnected|" + kRed + "|-",
                          "gyroLable Gyro Off|" + kRed + "|-",
                          "mouseBtClick None|" + kRed + "|-",
                          "mouseLocX X: None|-|-",
                          "mouseLocY Y: None|-|-",
                          "genral3 -|" + kRed + "|-",
                          "genral2 -|" + kRed + "|-",
                      }));
  EXPECT_TRUE(window_.log().empty());
  EXPECT_TRUE(cursorCalls().empty());
  EXPECT_FALSE(setup_->cursorDot);
}

TEST_F(StatusRefresh, ConnectedDeviceHidesTheRefreshButton) {
  setup_->Connection = true;
  refresh();
  setup_->Connection = false;
  refresh();
  EXPECT_EQ(window_.refBtCalls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(changesOf(StatusLabel::connLable),
            (std::vector<std::string>{"connLable Connected|" + kGreen + "|-", "connLable Disconnected|" + kRed + "|-"}));
}

TEST_F(StatusRefresh, PointingLabelCountsAnyNonZeroValueAsOn) {
  const struct {
    double en;
    std::string label;
  } cases[] = {
      {0.0, "gyroLable Gyro Off|" + kRed + "|-"},  {-0.0, "gyroLable Gyro Off|" + kRed + "|-"},
      {1.0, "gyroLable Gyro On|" + kGreen + "|-"}, {0.5, "gyroLable Gyro On|" + kGreen + "|-"},
      {kNaN, "gyroLable Gyro On|" + kGreen + "|-"}, {-3.0, "gyroLable Gyro On|" + kGreen + "|-"},
  };
  for (const auto& c : cases) {
    setup_->Gyro.En = c.en;
    refresh();
    EXPECT_EQ(changesOf(StatusLabel::gyroLable).back(), c.label) << "En " << c.en;
  }
}

TEST_F(StatusRefresh, ButtonLabelShowsTheFirstHeldButton) {
  const struct {
    double left, right, touch;
    std::string label;
  } cases[] = {
      {1, 1, 1, "mouseBtClick Left|" + kGreen + "|-"},  {0, 1, 1, "mouseBtClick Right|" + kGreen + "|-"},
      {0, 0, 1, "mouseBtClick Touch|" + kGreen + "|-"}, {0, 0, 0, "mouseBtClick None|" + kRed + "|-"},
      {kNaN, 0, 0, "mouseBtClick Left|" + kGreen + "|-"}, {0, -0.0, kNaN, "mouseBtClick Touch|" + kGreen + "|-"},
  };
  for (const auto& c : cases) {
    setup_->mouseLeft = c.left;
    setup_->mouseRight = c.right;
    setup_->mouseDbl = c.touch;
    refresh();
    EXPECT_EQ(changesOf(StatusLabel::mouseBtClick).back(), c.label)
        << c.left << " " << c.right << " " << c.touch;
  }
  EXPECT_TRUE(window_.log().empty());
}

TEST_F(StatusRefresh, PositionLabelsShowTheShortestNumberText) {
  const struct {
    std::optional<double> x, y;
    std::string xText, yText;
  } cases[] = {
      {512.0, -25.0, "X: 512.0", "Y: -25.0"},
      {1023.4, 0.0, "X: 1023.4", "Y: 0.0"},
      {std::nullopt, 7.0, "X: None", "Y: 7.0"},
  };
  for (const auto& c : cases) {
    setup_->mouseX.set(c.x);
    setup_->mouseY.set(c.y);
    refresh();
    EXPECT_EQ(changesOf(StatusLabel::mouseLocX).back(), "mouseLocX " + c.xText + "|-|-");
    EXPECT_EQ(changesOf(StatusLabel::mouseLocY).back(), "mouseLocY " + c.yText + "|-|-");
  }
}

TEST_F(StatusRefresh, ReceivedTextIsShownAndPrintedOnce) {
  setup_->keyboard.set("Hello, wörld");
  EXPECT_EQ(refresh(), "Hello, wörld\n");
  EXPECT_EQ(setup_->keyboard.get(), std::optional<std::string>(""));
  EXPECT_EQ(refresh(), "") << "an emptied text prints nothing, not None";
  EXPECT_EQ(changesOf(StatusLabel::keyboard2),
            std::vector<std::string>{"keyboard2 Hello, wörld|" + kGreen + "|Helvetica 12 bold"});

  setup_->keyboard.set("next");
  EXPECT_EQ(refresh(), "next\n");
  EXPECT_EQ(changesOf(StatusLabel::keyboard2).size(), 2u);
}

TEST_F(StatusRefresh, KeyNameTurnsRedAfterItsReleaseAndKeepsItsText) {
  setup_->genralA.set("Presentation");
  setup_->genralB.set("F5");
  refresh();
  setup_->genralB.set("");
  refresh();
  setup_->genralA.set("");
  refresh();
  EXPECT_EQ(changesOf(StatusLabel::genral3), (std::vector<std::string>{"genral3 F5|" + kGreen + "|-",
                                                                        "genral3 -|" + kRed + "|-",
                                                                        "genral3 -|" + kRed + "|-"}));
  EXPECT_EQ(changesOf(StatusLabel::genral2), (std::vector<std::string>{"genral2 Presentation|" + kGreen + "|-",
                                                                        "genral2 Presentation|" + kGreen + "|-",
                                                                        "genral2 -|" + kRed + "|-"}));
}

TEST_F(StatusRefresh, AfterTheWindowClosedEveryRefreshOnlyPrintsExit) {
  setup_->Connection = true;
  setup_->Gyro.En = 1;
  setup_->keyboard.set("kept");
  setup_->endTask = true;
  EXPECT_EQ(refresh(), "Exit\n");
  EXPECT_EQ(refresh(), "Exit\n");
  EXPECT_TRUE(window_.labelCalls().empty());
  EXPECT_TRUE(window_.refBtCalls().empty());
  EXPECT_TRUE(cursorCalls().empty());
  EXPECT_FALSE(setup_->cursorDot);
  EXPECT_EQ(setup_->keyboard.get(), std::optional<std::string>("kept"));
}

TEST_F(StatusRefresh, DotIsInstalledOnceWhenPointingTurnsOnAndRemovedOnceWhenOff) {
  setup_->keyboard.set("");
  setup_->Gyro.En = 1;
  EXPECT_EQ(refresh(), "Loading cursor from: " + cursorFile_ + "\n");
  EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"cursor load " + cursorFile_, "cursor set 32512"}));
  EXPECT_TRUE(setup_->cursorDot);
  EXPECT_EQ(refresh(), "");
  EXPECT_TRUE(cursorCalls().empty()) << "pointing stays on: the cursor is left alone";

  setup_->Gyro.En = 0;
  refresh();
  refresh();
  EXPECT_EQ(cursorCalls(), std::vector<std::string>{"cursor reload"});
  EXPECT_FALSE(setup_->cursorDot);
}

TEST_F(StatusRefresh, CursorThatCannotBeInstalledIsReportedOnceUntilPointingTurnsOffAndOn) {
  setup_->keyboard.set("");
  std::filesystem::remove(cursorFile_);
  setup_->Gyro.En = 1;
  EXPECT_EQ(refresh(), "Error handling cursor: Cursor file not found at " + cursorFile_ + "\n");
  EXPECT_EQ(refresh(), "");
  EXPECT_TRUE(setup_->cursorDot) << "not tried again while pointing stays on";
  EXPECT_EQ(changesOf(StatusLabel::gyroLable).back(), "gyroLable Gyro On|" + kGreen + "|-");
  EXPECT_EQ(changesOf(StatusLabel::mouseBtClick).size(), 2u) << "the refresh goes on after the error";

  // A foreign file at the path: loaded, refused.
  std::ofstream(cursorFile_) << "not a cursor";
  desktop_.setCursorLoadable(false);
  setup_->Gyro.En = 0;
  refresh();
  setup_->Gyro.En = 1;
  EXPECT_EQ(refresh(), "Loading cursor from: " + cursorFile_ + "\nError handling cursor: Failed to load the cursor file: " +
                           cursorFile_ + ". Ensure it is a valid .cur file.\n");
  EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"cursor reload", "cursor load " + cursorFile_}));
}

TEST_F(StatusRefresh, ConnectionThatEndsWhilePointingLeavesTheDot) {
  setup_->keyboard.set("");
  setup_->Connection = true;
  setup_->Gyro.En = 1;
  refresh();
  setup_->Connection = false;  // the last refresh of the connection
  refresh();
  EXPECT_EQ(window_.refBtCalls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(changesOf(StatusLabel::gyroLable).back(), "gyroLable Gyro On|" + kGreen + "|-");
  EXPECT_EQ(cursorCalls(), (std::vector<std::string>{"cursor load " + cursorFile_, "cursor set 32512"}));
  EXPECT_TRUE(setup_->cursorDot);
}

}  // namespace

}  // namespace brightmote
