// The window's construction: size, title, pictures, icon, start picture,
// and the main layout 2.5 s later; a missing or broken file ends it.
#include "tests/support/Checkout.h"
#include "tests/support/WindowShot.h"
#include "tests/system/window/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

namespace brightmote::testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using GuiStart = WindowTest;

TEST_F(GuiStart, ShowsTheStartPictureThenTheMainLayout) {
  testing::internal::CaptureStdout();
  const auto opened = std::chrono::steady_clock::now();
  openWindow();
  tcl({"update"});
  EXPECT_EQ(tcl({"wm", "title", "."}), "Brightmote");
  EXPECT_EQ(tcl({"winfo", "width", "."}), "869");
  EXPECT_EQ(tcl({"winfo", "height", "."}), "491");
  EXPECT_EQ(tcl({"place", "info", app->bgLable}), "-in . -x 0 -relx 0 -y 0 -rely 0 -width {} -relwidth 1 "
                                                  "-height {} -relheight 1 -anchor nw -bordermode inside");
  EXPECT_EQ(tcl({app->bgLable, "cget", "-image"}), app->bgImgSt);
  EXPECT_EQ(tcl({"winfo", "exists", ".connLable"}), "0");

  EXPECT_TRUE(pumpUntil([&] { return tcl({"winfo", "exists", ".connLable"}) == "1"; }));
  EXPECT_GE(std::chrono::steady_clock::now() - opened, 2400ms);
  // The start picture stays, covered by the main background.
  EXPECT_EQ(tcl({"winfo", "exists", app->bgLable}), "1");
  testing::internal::GetCapturedStdout();
}

TEST_F(GuiStart, StatusHandedOverBeforeTheMainLayoutCountsForNothing) {
  openWindow();
  tcl({"after", "cancel", "bm_mainWin"});
  const auto fromWorker = [&] {
    std::thread worker([&] {
      app->setLabel(StatusLabel::genral2, LabelChange{"Presentation", app->Green, std::nullopt});
      app->setRefBt(true);
    });
    worker.join();
  };
  fromWorker();
  ASSERT_TRUE(pumpUntil([&] { return app->ui->pendingCount() == 0; }));
  testing::internal::CaptureStdout();
  tcl({"bm_mainWin"});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(tcl({app->genral2, "cget", "-text"}), "None");
  // The same state once the labels exist is news to them.
  fromWorker();
  ASSERT_TRUE(pumpUntil([&] { return tcl({app->genral2, "cget", "-text"}) == "Presentation"; }));
  EXPECT_EQ(tcl({app->genral2, "cget", "-fg"}), app->Green);
  EXPECT_TRUE(pumpUntil([&] { return tcl({"grid", "info", app->refButton}).empty(); }));
}

TEST_F(GuiStart, LoadsEveryPictureAndTheIcon) {
  openWindow();
  const struct {
    std::string image;
    std::string file;
  } pictures[] = {{app->bgImgSt, "Images/StartUP.png"},   {app->bgImgMain, "Images/MainWin.png"},
                  {app->bgImgLable, "Images/button.png"}, {app->bgImg1Lable, "Images/button1.png"},
                  {app->bgImgrefBt, "Images/refBag.png"}};
  for (const auto& picture : pictures) {
    const testsupport::Picture file = testsupport::readPng(picture.file);
    EXPECT_EQ(tcl({"image", "width", picture.image}), std::to_string(file.width)) << picture.file;
    EXPECT_EQ(tcl({"image", "height", picture.image}), std::to_string(file.height)) << picture.file;
  }
  // The icon file's largest picture.
  EXPECT_EQ(tcl({"image", "width", "bm_icon"}), "256");
}

TEST_F(GuiStart, AMissingOrBrokenFileEndsConstruction) {
  const struct {
    std::string file;      // under Images/ or icon/
    bool missing;          // else the file holds text, not a picture
    std::string message;   // part of the error
  } cases[] = {
      {"StartUP.png", true, "couldn't open \"Images/StartUP.png\""},
      {"MainWin.png", true, "couldn't open \"Images/MainWin.png\""},
      {"button.png", true, "couldn't open \"Images/button.png\""},  // shown by no widget, read all the same
      {"button1.png", true, "couldn't open \"Images/button1.png\""},
      {"refBag.png", true, "couldn't open \"Images/refBag.png\""},
      {"ic_launcher_round.ico", true, "couldn't open \"icon/ic_launcher_round.ico\""},
      {"button1.png", false, "couldn't recognize data in image file \"Images/button1.png\""},
      {"ic_launcher_round.ico", false, "couldn't recognize icon data in \"icon/ic_launcher_round.ico\""},
  };
  const fs::path home = fs::current_path();
  for (const auto& c : cases) {
    const fs::path scratch = home / "broken";
    fs::remove_all(scratch);
    provideResources(scratch, {c.file});
    if (!c.missing) {
      const std::string folder = c.file.ends_with(".ico") ? "icon" : "Images";
      std::ofstream(scratch / folder / c.file) << "not a picture\n";
    }
    fs::current_path(scratch);
    try {
      GUI window;
      ADD_FAILURE() << c.file << ": no error";
    } catch (const TclError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    fs::current_path(home);
  }
}

TEST_F(GuiStart, ClosingDuringTheStartPictureEndsTheLoopWithoutAServer) {
  testing::internal::CaptureStdout();
  openWindow();
  ASSERT_TRUE(pumpUntil([&] { return tcl({"winfo", "ismapped", "."}) == "1"; }));
  const unsigned long wrapper = std::stoul(tcl({"wm", "frame", "."}), nullptr, 16);
  testsupport::sendDeleteWindow(wrapper);
  app->mainloop();  // returns once Tk has destroyed the main window
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Starting Server"), std::string::npos) << out;
  EXPECT_EQ(app->soc, nullptr);
  EXPECT_EQ(app->t, nullptr);
}

}  // namespace
}  // namespace brightmote::testsupport
