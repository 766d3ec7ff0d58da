// The whole program, as a user starts it: from a folder that holds its
// pictures, on an X display, watched through its console and its window.
#include "platform/HostLookup.h"
#include "tests/support/Checkout.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WindowShot.h"
#include "tests/support/PortLock.h"
#include "tests/support/Terminal.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using testsupport::ChildProgram;
using testsupport::scratchFolder;
using testsupport::waitForWindow;

// Sampled pixels of the window match the picture file it should show.
int matchingSamples(const testsupport::Picture& shot, const testsupport::Picture& file,
                    const std::vector<std::pair<int, int>>& points) {
  int matches = 0;
  for (const auto& [x, y] : points) {
    if (shot.at(x, y).near(file.at(x, y), 24)) ++matches;
  }
  return matches;
}

fs::path screenshotPath(const std::string& name) {
  const fs::path dir = testsupport::buildDir() / "screenshots";
  fs::create_directories(dir);
  return dir / name;
}

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
  }
};

TEST_F(Program, ShowsTheStartPictureThenTheMainLayout) {
  const auto started = std::chrono::steady_clock::now();
  ChildProgram program(scratchFolder("run"));
  const auto window = waitForWindow();
  ASSERT_TRUE(window) << program.err();
  const fs::path images = testsupport::sourceDir() / "Images";
  const testsupport::Picture startPicture = testsupport::readPng(images / "StartUP.png");
  const testsupport::Picture background = testsupport::readPng(images / "MainWin.png", {0xFF, 0xA4, 0xA4});

  // Points all over the window: the start picture covers all of it.
  const std::vector<std::pair<int, int>> everywhere = {{10, 10}, {434, 170}, {300, 320}, {600, 330}, {860, 480}, {100, 450}};
  testsupport::Picture shot;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  do {
    shot = testsupport::captureWindow(*window);
  } while (matchingSamples(shot, startPicture, everywhere) < 6 && std::chrono::steady_clock::now() < deadline &&
           (std::this_thread::sleep_for(20ms), true));
  ASSERT_EQ(shot.width, 869);
  ASSERT_EQ(shot.height, 491);
  if (program.out().find("Starting Server") == std::string::npos) {
    EXPECT_EQ(matchingSamples(shot, startPicture, everywhere), 6);
    testsupport::writePng(shot, screenshotPath("start-picture.png").string());
  }

  ASSERT_TRUE(program.waitForOut("Wait for Auto Scan or Type above IP Address in App\n")) << program.out() << program.err();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2500ms);
  // The bottom right of the window is left to the main background.
  const std::vector<std::pair<int, int>> free = {{850, 300}, {860, 380}, {700, 470}, {860, 485}};
  const auto layoutDeadline = std::chrono::steady_clock::now() + 10s;
  do {
    std::this_thread::sleep_for(50ms);
    shot = testsupport::captureWindow(*window);
  } while (matchingSamples(shot, background, free) < 4 && std::chrono::steady_clock::now() < layoutDeadline);
  EXPECT_EQ(matchingSamples(shot, background, free), 4);
  std::this_thread::sleep_for(300ms);  // let the last label changes draw
  shot = testsupport::captureWindow(*window);
  testsupport::writePng(shot, screenshotPath("main-layout.png").string());

  testsupport::sendDeleteWindow(*window);
  EXPECT_EQ(program.waitExit(), 0) << program.out() << program.err();
  EXPECT_NE(program.out().find("Closed\n"), std::string::npos) << program.out();
  EXPECT_NE(program.out().find("destroyed\n"), std::string::npos) << program.out();
}

TEST_F(Program, ClosingDuringTheStartPictureEndsWithoutAServer) {
  ChildProgram program(scratchFolder("early"));
  const auto window = waitForWindow();
  ASSERT_TRUE(window) << program.err();
  testsupport::sendDeleteWindow(*window);
  ASSERT_EQ(program.waitExit(), 0) << program.err();
  const std::string out = program.out();
  if (out.find("Starting Server") != std::string::npos) GTEST_SKIP() << "the machine was too slow to close within 2.5 s";
  EXPECT_NE(out.find("destroyed\n"), std::string::npos) << out;
  // No server start, so no port was opened. (Whether the port is free now
  // says nothing: other programs on the machine may use it.)
  EXPECT_EQ(out.find("Closed"), std::string::npos) << out;
}

TEST_F(Program, AMissingPictureOrIconEndsStartUpWithStatusOne) {
  const struct {
    std::string leaveOut;
    std::string message;
  } cases[] = {
      {"button.png", "TclError: couldn't open \"Images/button.png\": no such file or directory"},
      {"ic_launcher_round.ico", "TclError: couldn't open \"icon/ic_launcher_round.ico\": no such file or directory"},
  };
  for (const auto& c : cases) {
    ChildProgram program(scratchFolder("missing", {c.leaveOut}));
    EXPECT_EQ(program.waitExit(), 1) << c.leaveOut;
    EXPECT_NE(program.err().find(c.message), std::string::npos) << program.err();
    EXPECT_EQ(program.out().find("destroyed"), std::string::npos) << program.out();
  }
}

TEST_F(Program, StartedFromAnotherFolderItFindsNoPictures) {
  const fs::path elsewhere = fs::current_path() / "elsewhere";
  fs::remove_all(elsewhere);
  fs::create_directories(elsewhere);
  ChildProgram program(elsewhere);
  EXPECT_EQ(program.waitExit(), 1);
  EXPECT_NE(program.err().find("couldn't open \"Images/StartUP.png\""), std::string::npos) << program.err();
}

TEST_F(Program, ClosingWhileWaitingForADeviceEndsTheConnectionThreadFirst) {
  ChildProgram program(scratchFolder("close"));
  ASSERT_TRUE(program.waitForOut("Wait for Auto Scan or Type above IP Address in App\n")) << program.err();
  std::this_thread::sleep_for(300ms);
  if (program.err().find("not built yet") != std::string::npos) {
    GTEST_SKIP() << "this build has no connection thread yet: " << program.err();
  }
  // No probe of the port here: a connection would end the wait for a device.
  const auto window = waitForWindow();
  ASSERT_TRUE(window);
  testsupport::sendDeleteWindow(*window);
  ASSERT_EQ(program.waitExit(), 0) << program.out() << program.err();
  const std::string out = program.out();
  const auto closed = out.find("Closed\n");
  const auto woke = out.find("eroor1: ");
  const auto joined = out.find("Joined: ");
  const auto systemClosed = out.find("System Closed\n");
  const auto destroyed = out.find("destroyed\n");
  for (auto at : {closed, woke, joined, systemClosed, destroyed}) ASSERT_NE(at, std::string::npos) << out;
  // The close wakes the thread before "Closed" is printed, so the thread's
  // lines may come first; the loop ends only after the close handler.
  EXPECT_LT(woke, joined) << out;
  EXPECT_LT(closed, destroyed) << out;
  EXPECT_LT(joined, systemClosed) << out;
  EXPECT_LT(joined, destroyed) << out;
}

TEST_F(Program, AnInterruptEndsTheConnectionThreadAndTheProgram) {
  ChildProgram program(scratchFolder("interrupt"));
  ASSERT_TRUE(program.waitForOut("waiting for Connection\n")) << program.out() << program.err();
  program.signal(SIGINT);
  ASSERT_EQ(program.waitExit(), 1) << program.out() << program.err();
  EXPECT_NE(program.err().find("Interrupted: Interrupt"), std::string::npos) << program.err();
  // The connection thread was ended the way a close ends it.
  EXPECT_NE(program.out().find("System Closed\n"), std::string::npos) << program.out();
  EXPECT_EQ(program.out().find("destroyed"), std::string::npos) << program.out();
}

// Shift of the Function group and the left button held, motion pointing
// on: what the device holds, once the X server shows it held and the red
// dot is in place.
testing::AssertionResult holdShiftAndLeft(devsim::Device& device) {
  // Away from the corner pixels first, where key strokes are refused.
  devsim::DataFrame centre;
  centre.centre = 1;
  centre.frameCounter = 1;
  device.send(centre.frame());
  devsim::DataFrame holding;
  holding.pointing = 1;
  holding.keyGroup = 1;
  holding.keyCode = 100;
  holding.left = 1;
  holding.frameCounter = 2;
  const testsupport::HeldInput wanted{{"Shift_L"}, testsupport::HeldInput::kLeftButton};
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  testsupport::HeldInput held;
  bool dot = false;
  while (std::chrono::steady_clock::now() < deadline) {
    device.send(holding.frame());
    std::this_thread::sleep_for(20ms);
    held = testsupport::heldInput();
    dot = testsupport::cursorIsRedDot();
    if (held == wanted && dot) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "held: " << held << (dot ? ", red dot" : ", no red dot");
}

// Nothing held on the X server and the standard arrow back.
testing::AssertionResult desktopLeftClean() {
  const testsupport::HeldInput held = testsupport::heldInput();
  if (held != testsupport::HeldInput{}) return testing::AssertionFailure() << "still held: " << held;
  if (testsupport::cursorIsRedDot()) return testing::AssertionFailure() << "the red dot is still shown";
  return testing::AssertionSuccess();
}

// Every way a user ends the program while the device holds a key and a
// button ends it the orderly way. An end signal that comes right after
// another one, or right after the window was closed, is part of the same
// end: closing a terminal sends SIGHUP twice (from the shell and from the
// kernel), a session manager may follow SIGTERM with SIGHUP.
TEST_F(Program, NothingTheDeviceHeldStaysDownAfterTheEnd) {
  const auto twice = [](int first, int second) {
    return [first, second](ChildProgram& program) {
      program.signal(first);
      std::this_thread::sleep_for(1ms);
      program.signal(second);
    };
  };
  const struct {
    const char* way;
    std::function<void(ChildProgram&)> end;
    int status;
  } ways[] = {
      {"window closed", [](ChildProgram&) { testsupport::sendDeleteWindow(waitForWindow().value()); }, 0},
      {"SIGTERM", [](ChildProgram& program) { program.signal(SIGTERM); }, 1},
      {"SIGHUP, then SIGHUP a millisecond later", twice(SIGHUP, SIGHUP), 1},
      {"SIGTERM, then SIGHUP a millisecond later", twice(SIGTERM, SIGHUP), 1},
      {"window closed, then SIGHUP as soon as the close is taken",
       [](ChildProgram& program) {
         testsupport::sendDeleteWindow(waitForWindow().value());
         ASSERT_TRUE(program.waitForOut("Closed\n", 5s)) << program.out();
         program.signal(SIGHUP);
       },
       0},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    std::string failure;
    const auto program = testsupport::startServing(scratchFolder("held"), failure);
    ASSERT_TRUE(program) << failure;
    devsim::Device device = devsim::Device::connect(testsupport::shownAddress(program->out()), 9999);
    ASSERT_TRUE(holdShiftAndLeft(device)) << program->out();

    way.end(*program);
    EXPECT_EQ(program->waitExit(), way.status) << program->out() << program->err();
    EXPECT_TRUE(desktopLeftClean());
  }
}

// Closing the terminal window that the program was started from, in the
// foreground of an interactive shell: the shell and then the kernel send
// it SIGHUP, a moment apart.
TEST_F(Program, ClosingItsTerminalEndsTheProgramTheOrderlyWay) {
  testsupport::waitUntilPortFree();
  const fs::path folder = scratchFolder("terminal");
  testsupport::Terminal terminal;
  terminal.type(testsupport::Terminal::jobLine(folder, testsupport::buildDir() / "brightmote", folder / "pid"));
  const auto program = testsupport::waitForJob(folder / "pid");
  ASSERT_TRUE(program) << terminal.shown();
  ASSERT_TRUE(terminal.waitForShown("waiting for Connection")) << terminal.shown();
  devsim::Device device = devsim::Device::connect(platform::hostAddress(platform::hostName()), 9999);
  ASSERT_TRUE(holdShiftAndLeft(device)) << terminal.shown();

  terminal.close();
  const auto status = program->waitForEnd(20s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(program->endedBy(), 0) << "killed by " << ::strsignal(program->endedBy());
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(desktopLeftClean());
}

// `nohup brightmote > out.txt 2>&1 &`, then the terminal is closed: the
// hang-up that nohup told it to ignore stays ignored.
TEST_F(Program, StartedUnderNohupItOutlivesItsTerminal) {
  testsupport::waitUntilPortFree();
  const fs::path folder = scratchFolder("nohup");
  const fs::path out = folder / "out.txt";
  const auto outText = [&out] {
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  testsupport::Terminal terminal;
  terminal.type(testsupport::Terminal::jobLine(folder, testsupport::buildDir() / "brightmote", folder / "pid", "nohup") +
                " > '" + out.string() + "' 2>&1 &");
  const auto program = testsupport::waitForJob(folder / "pid");
  ASSERT_TRUE(program) << terminal.shown();
  ASSERT_TRUE(testsupport::waitUntil([&] { return outText().find("waiting for Connection") != std::string::npos; }, 20s))
      << outText();

  terminal.close();
  std::this_thread::sleep_for(3s);
  ASSERT_FALSE(program->waitForEnd(0ms)) << outText();
  EXPECT_EQ(testsupport::probeName(platform::hostAddress(platform::hostName())), testsupport::hostName()) << outText();
  EXPECT_EQ(outText().find("Interrupted"), std::string::npos) << outText();

  ::kill(program->pid(), SIGTERM);
  EXPECT_EQ(program->waitForEnd(20s), 1) << outText();
  EXPECT_EQ(program->endedBy(), 0);
  EXPECT_NE(outText().find("Interrupted: Terminated"), std::string::npos) << outText();
}

// An X server that stopped answering stalls the orderly end that the
// first signal starts; the user's next Ctrl-C or kill must still end the
// program, and by that very signal, as a shell reports it.
TEST_F(Program, ASecondSignalEndsAStalledExitByItself) {
  const struct {
    int first, second;
  } cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGINT}, {SIGHUP, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.first)) + ", then " + ::strsignal(c.second));
    // Its own server: this one is going to stop.
    const testsupport::XvfbServer x;
    std::string failure;
    const auto program = testsupport::startServing(scratchFolder("stalled"), failure, "env DISPLAY=" + x.display());
    ASSERT_TRUE(program) << failure;
    devsim::Device device = devsim::Device::connect(testsupport::shownAddress(program->out()), 9999);
    double counter = 0;
    const auto stream = [&](std::chrono::milliseconds length) {
      const auto until = std::chrono::steady_clock::now() + length;
      while (std::chrono::steady_clock::now() < until) {
        devsim::DataFrame moving;
        moving.pointing = 1;
        moving.rateX = 0.4;
        moving.rateZ = -0.3;
        moving.frameCounter = ++counter;
        device.send(moving.frame());
        std::this_thread::sleep_for(10ms);
      }
    };
    stream(500ms);
    ASSERT_EQ(::kill(x.pid(), SIGSTOP), 0);
    stream(300ms);
    program->signal(c.first);
    // Longer than an end that doesn't stall may take.
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program->waitExit(0ms)) << "the end did not stall\n" << program->out() << program->err();

    program->signal(c.second);
    // Far more than the program needs: only a program that stays is a failure.
    ASSERT_TRUE(program->waitExit(5s)) << program->out() << program->err();
    // Whether "Interrupted: " came first depends on where the UI thread got stuck.
    EXPECT_EQ(program->endedBy(), c.second) << program->err();
  }
}

// The window closed, the X server stops answering while the exit steps
// run: the first signal already ends the program, by itself.
TEST_F(Program, ASignalEndsAnExitThatStallsAfterTheWindowClosed) {
  const testsupport::XvfbServer x;
  // The window is looked for and closed on that server.
  const std::string shared = ::getenv("DISPLAY");
  ::setenv("DISPLAY", x.display().c_str(), 1);
  struct Restore {
    std::string display;
    ~Restore() { ::setenv("DISPLAY", display.c_str(), 1); }
  } restore{shared};
  const fs::path folder = scratchFolder("closed");
  ChildProgram program(folder);
  ASSERT_TRUE(program.waitForOut("waiting for Connection\n")) << program.out() << program.err();
  const auto window = waitForWindow();
  ASSERT_TRUE(window);
  // The server start goes on to the QR code after the connection thread
  // has started: the UI thread must be back in the event loop, where it
  // waits for nothing from the X server. The picture is shown right after
  // its file is written.
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(folder / "qrcode.png"); }, 10s));
  std::this_thread::sleep_for(1s);
  // The close is on its way to the program before the server stops, and
  // the program takes it only after that.
  ASSERT_EQ(::kill(program.pid(), SIGSTOP), 0);
  testsupport::sendDeleteWindow(*window);
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(::kill(x.pid(), SIGSTOP), 0);
  ASSERT_EQ(::kill(program.pid(), SIGCONT), 0);
  ASSERT_TRUE(program.waitForOut("destroyed\n", 5s)) << program.out() << program.err();
  // Longer than an end that doesn't stall may take.
  std::this_thread::sleep_for(1500ms);
  ASSERT_FALSE(program.waitExit(0ms)) << "the end did not stall\n" << program.out() << program.err();

  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitExit(5s)) << program.out() << program.err();
  EXPECT_EQ(program.endedBy(), SIGTERM) << program.err();
}

TEST_F(Program, AConsoleThatClosesCostsItsLinesButNotTheService) {
  testsupport::waitUntilPortFree();
  // As `brightmote | head -3`: gone before the firewall lines are through.
  ChildProgram program(scratchFolder("head"), "", 3);
  const std::string address = platform::hostAddress(platform::hostName());
  EXPECT_EQ(testsupport::probeName(address, 30s), testsupport::hostName()) << program.err();
  const auto window = waitForWindow();
  ASSERT_TRUE(window) << program.err();
  testsupport::sendDeleteWindow(*window);
  EXPECT_EQ(program.waitExit(), 0) << program.err();
}

TEST(ProgramBuild, TclAndTkLibrariesAreCopiedBesideTheProgram) {
  const fs::path build = testsupport::buildDir();
  for (const fs::path& file : {build / "tcl" / "init.tcl", build / "tk" / "tk.tcl"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
  }
  EXPECT_FALSE(fs::is_symlink(build / "tcl"));
  EXPECT_FALSE(fs::is_symlink(build / "tk"));
}

}  // namespace
}  // namespace brightmote
