#include "window/TkInterp.h"

#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace brightmote {

namespace {

class TkInterpTest : public ::testing::Test {
protected:
  void SetUp() override { testsupport::sharedDisplay(); }
};

TEST_F(TkInterpTest, WordsAreNeverRunAsScript) {
  TkInterp interp;
  const std::filesystem::path marker = std::filesystem::current_path() / "ran-by-tcl";
  std::filesystem::remove(marker);
  const std::string hostile = "[exec touch " + marker.string() + "] $env(HOME) {unbalanced \\";
  interp.eval({"label", ".l", "-text", hostile});
  interp.eval({"update"});
  EXPECT_EQ(interp.eval({".l", "cget", "-text"}), hostile);
  interp.eval({"set", "v", hostile});
  EXPECT_EQ(interp.eval({"set", "v"}), hostile);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(TkInterpTest, SendIsRemoved) {
  TkInterp interp;
  EXPECT_EQ(interp.eval({"info", "commands", "send"}), "");
  EXPECT_THROW(interp.eval({"send", "other", "exit"}), TclError);
}

TEST_F(TkInterpTest, ErrorsCarryTclsMessage) {
  TkInterp interp;
  try {
    interp.eval({"image", "create", "photo", "-file", "no/such.png"});
    FAIL() << "no error raised";
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "couldn't open \"no/such.png\": no such file or directory");
  }
}

TEST_F(TkInterpTest, CommandsGetTheirWordsAndReportExceptions) {
  TkInterp interp;
  std::vector<std::string> seen;
  interp.createCommand("probe", [&](const std::vector<std::string>& args) {
    seen = args;
    if (!args.empty() && args[0] == "fail") throw std::runtime_error("it failed");
  });
  interp.eval({"probe", "a b", "[c]"});
  EXPECT_EQ(seen, (std::vector<std::string>{"a b", "[c]"}));
  try {
    interp.eval({"probe", "fail"});
    FAIL() << "no error raised";
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "it failed");
  }
}

}  // namespace

namespace {

TEST_F(TkInterpTest, RefusesCallsFromOtherThreads) {
  TkInterp interp;
  bool refused = false;
  std::thread other([&] {
    try {
      interp.eval(std::vector<TclWord>{});
    } catch (const std::logic_error&) {
      refused = true;
    }
  });
  other.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(interp.eval({"set", "ok", "1"}), "1");
}

}  // namespace

}  // namespace brightmote
