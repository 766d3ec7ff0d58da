#include "link/DatabaseCl.h"
#include "link/MousePointer.h"
#include "link/MovingAverage.h"
#include "link/SetupClass.h"
#include "link/callCMD.h"
#include "link/vectorCalculation.h"
#include "tests/fakes/FakeDesktop.h"
#include "platform/SystemError.h"
#include "tests/support/StandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace brightmote {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const std::string kAttempt = "Attempting to extract and copy cursor...\n";
const std::string kSucceeded = "Cursor extraction and copying succeeded.\n";

class Construction : public ::testing::Test {
protected:
  void SetUp() override {
    work.enter();
    fs::create_directory(icons);
  }

  // Builds a controller and returns what it printed.
  std::string construct(bool cmd, std::unique_ptr<brightmote::Setup>* out = nullptr) {
    CaptureStdout();
    try {
      auto setup = std::make_unique<brightmote::Setup>(SetupDeps{&desktop, cursor.string(), {}, {}}, cmd);
      if (out) *out = std::move(setup);
    } catch (...) {
      GetCapturedStdout();
      throw;
    }
    return GetCapturedStdout();
  }
  std::string extractingLines() const {
    return "Extracting red_dot.cur to " + cursor.string() + "...\nCursor file extracted and copied successfully.\n";
  }

  testsupport::ScratchDir work;
  fs::path icons = work / "icons";
  fs::path cursor = icons / "red_dot.cur";
  fakes::FakeDesktop desktop;
};

}  // namespace

TEST_F(Construction, FirstStartWritesTheCursorRunsTheCommandsAndCreatesTheCalibrationFile) {
  const testsupport::RecordingStandIn netsh("netsh");
  EXPECT_EQ(construct(true), kAttempt + extractingLines() + kSucceeded + defCommand2 + "\nnetsh ran\n" +
                                 defCommand3 + "\nnetsh ran\n");
  EXPECT_EQ(fs::file_size(cursor), curssor::CURSOR_FILE_SIZE);
  EXPECT_EQ(fs::file_size(dataBase::FILE_NAME), 56u);
  EXPECT_EQ(netsh.runs().size(), 2u);
}

TEST_F(Construction, LaterStartsWriteNothingAndReadTheCalibrationFile) {
  const testsupport::RecordingStandIn netsh("netsh");
  construct(true);
  const auto written = fs::last_write_time(cursor);
  std::ofstream(dataBase::FILE_NAME, std::ios::binary) << "1 2 3 4 5 6\r\n";
  std::unique_ptr<brightmote::Setup> setup;
  EXPECT_EQ(construct(true, &setup), kAttempt + kSucceeded + defCommand2 + "\nnetsh ran\n" + defCommand3 +
                                         "\nnetsh ran\n");
  EXPECT_EQ(fs::last_write_time(cursor), written);
  EXPECT_EQ(setup->dataBase->name, "master");
  EXPECT_EQ(setup->dataBase->offsetX, 1.5);
}

TEST_F(Construction, TheBuiltNetshStandInAnswersThatNoRuleMatches) {
  const char* build = std::getenv("BRIGHTMOTE_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const testsupport::ScopedPath path(build);
  const std::string noMatch = "\nNo rules match the specified criteria.\n\n";
  EXPECT_EQ(construct(true), kAttempt + extractingLines() + kSucceeded + defCommand2 + "\n" + noMatch +
                                 defCommand3 + "\n" + noMatch);
}

TEST_F(Construction, WithoutCmdNoCommandRuns) {
  const testsupport::RecordingStandIn netsh("netsh");
  EXPECT_EQ(construct(false), kAttempt + extractingLines() + kSucceeded);
  EXPECT_TRUE(netsh.runs().empty());
  EXPECT_TRUE(fs::exists(dataBase::FILE_NAME));
}

TEST_F(Construction, CursorFileFailureIsPrintedAndStartUpGoesOn) {
  const testsupport::RecordingStandIn netsh("netsh");
  cursor = work / "missing-folder" / "red_dot.cur";
  EXPECT_EQ(construct(true), kAttempt + "Extracting red_dot.cur to " + cursor.string() + "...\n" +
                                 "Error in extract_and_copy_cursor: [Errno 2] No such file or directory\n" +
                                 defCommand2 + "\nnetsh ran\n" + defCommand3 + "\nnetsh ran\n");
  EXPECT_EQ(netsh.runs().size(), 2u);
  EXPECT_TRUE(fs::exists(dataBase::FILE_NAME));
}

TEST_F(Construction, MissingCommandProgramEndsConstructionBeforeTheCalibrationFile) {
  const testsupport::ScratchDir empty;
  const testsupport::ScopedPath path(empty.path().string());
  CaptureStdout();
  EXPECT_THROW(brightmote::Setup(SetupDeps{&desktop, cursor.string(), {}, {}}, true), platform::SystemError);
  EXPECT_EQ(GetCapturedStdout(), kAttempt + extractingLines() + kSucceeded + defCommand2 + "\n");
  EXPECT_FALSE(fs::exists(dataBase::FILE_NAME));
}

TEST_F(Construction, UnreadableCalibrationLineEndsConstruction) {
  std::ofstream(dataBase::FILE_NAME, std::ios::binary) << "word 150 -150 150 -150 150\r\n";
  try {
    construct(false);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("not a number: 'word'"), std::string::npos) << error.what();
  }
}

TEST_F(Construction, StartState) {
  std::unique_ptr<brightmote::Setup> setup;
  const double before = static_cast<double>(std::time(nullptr));
  construct(false, &setup);
  const brightmote::Setup& s = *setup;
  EXPECT_EQ(s.app, nullptr);
  for (const bool flag : {s.Connection.load(), s.endTask.load(), s.refreshApp.load(), s.cursorDot.load(), s.Done,
                          s.codePressedL, s.codePressedR, s.pointadded, s.isNoneRecieved}) {
    EXPECT_FALSE(flag);
  }
  for (const double value : {s.Gyro.En.load(), s.mouseLeft.load(), s.mouseRight.load(), s.mouseDbl.load(),
                             s.keyIterP, s.lastITER, s.missedDATA}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_FALSE(s.keyboard.get().has_value());
  EXPECT_FALSE(s.mouseX.get().has_value());
  EXPECT_FALSE(s.mouseY.get().has_value());
  EXPECT_FALSE(s.genralA.get().has_value());
  EXPECT_FALSE(s.genralB.get().has_value());
  EXPECT_FALSE(s.mpos.has_value());
  EXPECT_FALSE(s.tpos.has_value());
  EXPECT_TRUE(s.thList.empty());
  EXPECT_EQ(s.Ndata, 21);
  EXPECT_GE(s.noneRecieveTime, before);
  EXPECT_LE(s.noneRecieveTime, before + 60);
  EXPECT_EQ(s.cursorPath, cursor.string());
  ASSERT_TRUE(s.MA && s.vecCal && s.dataBase);
  EXPECT_EQ(s.MA->historyPix[0].size(), 10u);
  EXPECT_EQ(s.MA->historyMag[0].size(), 20u);
  EXPECT_FALSE(s.vecCal->acc.has_value());
  EXPECT_EQ(s.defD.mSpeed, 10);
  EXPECT_TRUE(desktop.calls().empty());
}

TEST_F(Construction, ClockComesFromTheDeps) {
  CaptureStdout();
  const brightmote::Setup setup(SetupDeps{&desktop, cursor.string(), [] { return 1234.5; }, {}}, false);
  GetCapturedStdout();
  EXPECT_EQ(setup.noneRecieveTime, 1234.5);
}

}  // namespace brightmote
