#include <gtest/gtest.h>

#include "tests/system/window/gui/GuiFixture.h"

#include "tests/support/Checkout.h"
#include "tests/support/PortLock.h"
#include "tests/support/Xvfb.h"

namespace brightmote::testsupport {

void WindowTest::SetUp() {
  holdProgramPort();
  sharedDisplay();
  provideResources(std::filesystem::current_path());
}

void WindowTest::TearDown() {
  if (app) {
    app->waitForThreads();
    app.reset();
  }
  setup.reset();
}

std::string WindowTest::openMainLayoutQuietly() {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  openMainLayout();
  testing::internal::GetCapturedStderr();
  return testing::internal::GetCapturedStdout();
}

}  // namespace brightmote::testsupport
