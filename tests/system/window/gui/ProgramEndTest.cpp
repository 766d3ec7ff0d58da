// The exit steps against a status refresh that is still on its way when
// the event loop ends: it must have ended, dot installed, before the
// standard cursors are reloaded, on every way out.
#include "tests/system/window/gui/GuiFixture.h"

#include "window/ProgramEnd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

namespace brightmote::testsupport {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

struct EndCase {
  const char* way;
  std::function<int(ProgramEnd&)> end;  // empty: main is left by an error
  int status;
  std::vector<std::string> cursorCalls;
  bool destroyed;
  std::string err;
};

std::vector<std::string> cursorChanges(const fakes::FakeDesktop::Calls& calls) {
  std::vector<std::string> changes;
  for (const std::string& call : calls) {
    if (call.starts_with("cursor set") || call == "cursor reload") changes.push_back(call);
  }
  return changes;
}

class ProgramEndSteps : public WindowTest {};

TEST_F(ProgramEndSteps, ThreadsEndBeforeTheCursorsAreReloaded) {
  const EndCase cases[] = {
      {"ordinary", [](ProgramEnd& end) { return end.ordinary(); }, 0, {"cursor set 32512", "cursor reload"},
       true, ""},
      {"interrupted", [](ProgramEnd& end) { return end.interrupted(SIGTERM); }, 1,
       {"cursor set 32512", "cursor reload"}, false, "Interrupted: Terminated\n"},
      // No exit steps after an error: the cursors stay as they are.
      {"an error on the way out", {}, 0, {"cursor set 32512"}, false, ""},
  };
  openWindow();
  desktop.setCursorLoadable(true);
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.way);
    setup->cursorDot = false;
    setup->Gyro.En = 1;
    desktop.takeCalls();
    setup->runT(
        [this](const std::vector<std::string>&, bool isThread) {
          std::this_thread::sleep_for(200ms);
          setup->setApp(isThread);
        },
        TArgs::none(), "setApp");
    const std::shared_ptr<ManagedThread> refresh = setup->thList.back().t;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      ProgramEnd end(*app, desktop);
      if (c.end) {
        EXPECT_EQ(c.end(end), c.status);
      }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(refresh->finished());
    EXPECT_THAT(cursorChanges(desktop.takeCalls()), ElementsAreArray(c.cursorCalls));
    EXPECT_EQ(out.find("destroyed\n") != std::string::npos, c.destroyed) << out;
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
}  // namespace brightmote::testsupport
