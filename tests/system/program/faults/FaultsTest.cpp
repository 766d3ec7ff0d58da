// Faults of the link and of the program's surroundings, met by the built
// program: a device that resets in the middle of a frame, half-closes,
// reconnects a thousand times; refresh and close while a device is served;
// the port already taken; a folder the program may not write; a broken
// calibration file; a disk too full for it.
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/Checkout.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/PortLock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowShot.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <set>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using devsim::Device;
using testsupport::ChildProgram;

namespace {

class Faults : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
  }

  // The program, serving, from a fresh folder.
  std::unique_ptr<ChildProgram> serving(const std::string& name) {
    std::string failure;
    auto program = testsupport::startServing(testsupport::scratchFolder(name), failure);
    EXPECT_TRUE(program) << failure;
    if (program) address_ = testsupport::shownAddress(program->out());
    return program;
  }

  void closeWindow(ChildProgram& program) {
    const auto window = testsupport::waitForWindow();
    ASSERT_TRUE(window);
    testsupport::sendDeleteWindow(*window);
    EXPECT_EQ(program.waitExit(), 0) << program.out() << program.err();
  }

  std::string address_;
};

TEST_F(Faults, ABrokenDeviceIsDroppedAndTheNextOneServed) {
  auto program = serving("broken-device");
  ASSERT_TRUE(program);
  const std::string host = testsupport::hostName();

  // Reset in the middle of a frame: the receive failure is reported, and
  // the silence timer ends the connection.
  {
    Device device = Device::connect(address_, 9999);
    const auto frame = devsim::bytesOf(devsim::DataFrame{}.frame());
    device.sendBytes(std::span(frame).first(100));
    std::this_thread::sleep_for(100ms);
    device.reset();
  }
  EXPECT_TRUE(program->waitForOut("Connection Error\n")) << program->out();
  EXPECT_EQ(testsupport::probeName(address_, 20s), host);
  EXPECT_TRUE(program->waitForOutCount("Client Not Responding Recheck Connection\n", 1)) << program->out();

  // Half-closed: the PC sees the stream end, drops the device after the
  // silence, and the device, still reading, sees the PC hang up.
  {
    Device device = Device::connect(address_, 9999);
    device.send(devsim::DataFrame{}.frame());
    device.halfClose();
    EXPECT_TRUE(device.receiveUntilClosed(20s).closed);
  }
  EXPECT_TRUE(program->waitForOutCount("Client Not Responding Recheck Connection\n", 2)) << program->out();
  EXPECT_EQ(testsupport::probeName(address_), host);

  // A thousand quick reconnects, each with one frame and a goodbye.
  const long before = testsupport::residentKiB(program->pid());
  for (int i = 0; i < 1000; ++i) {
    Device device = Device::connect(address_, 9999);
    device.send(devsim::DataFrame{}.frame());
    device.send(devsim::goodbyeFrame());
    ASSERT_TRUE(device.receiveUntilClosed(10s).closed) << "connection " << i;
  }
  EXPECT_EQ(testsupport::probeName(address_), host);
  // The console pipe may lag behind what the devices saw.
  EXPECT_TRUE(program->waitForOutCount("Connection Closed By Client\n", 1000));
  const long after = testsupport::residentKiB(program->pid());
  if (!testsupport::kAddressSanitizer) {
    EXPECT_LT(after, before + 16 * 1024) << "VmRSS " << before << " KiB before, " << after << " KiB after";
  }
  // The last connections' short-lived workers may still be on their way
  // out on a busy machine; what must not happen is threads that pile up.
  const pid_t pid = program->pid();
  EXPECT_TRUE(testsupport::waitUntil([pid] { return testsupport::threadCount(pid) < 20; }, 5s, 10ms))
      << testsupport::threadCount(pid) << " threads";

  closeWindow(*program);
}

TEST_F(Faults, RefreshAndCloseWhileADeviceIsServed) {
  auto program = serving("served");
  ASSERT_TRUE(program);
  const auto window = testsupport::waitForWindow();
  ASSERT_TRUE(window);

  // Refresh while a device is connected but has sent no data frame yet,
  // the time the button is shown for.
  {
    Device device = Device::connect(address_, 9999);
    ASSERT_TRUE(program->waitForOut("Checking connection with : "));
    const auto button = testsupport::waitForRefreshButton(*window);
    ASSERT_TRUE(button) << "no refresh button";
    testsupport::clickAt(button->x + button->width / 2, button->y + button->height / 2);
    EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
    EXPECT_TRUE(program->waitForOutCount("Starting Server", 2)) << program->out() << program->err();
  }
  const std::string out = program->out();
  const auto refreshing = out.find("Refreshing...\n");
  ASSERT_NE(refreshing, std::string::npos) << out;
  EXPECT_NE(out.find("eroor1: ", refreshing), std::string::npos) << out;
  EXPECT_EQ(testsupport::probeName(address_), testsupport::hostName());

  // Close while a device points: the program ends, the device sees it, and
  // the red dot does not outlive the program.
  Device device = Device::connect(address_, 9999);
  devsim::DataFrame pointing;
  pointing.pointing = 1;
  device.send(pointing.frame());
  ASSERT_TRUE(program->waitForOutCount("Checking connection with : ", 3)) << program->out();
  const auto redDeadline = std::chrono::steady_clock::now() + 10s;
  while (!testsupport::cursorIsRedDot() && std::chrono::steady_clock::now() < redDeadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(testsupport::cursorIsRedDot()) << program->out();
  testsupport::sendDeleteWindow(*window);
  EXPECT_TRUE(device.receiveUntilClosed(15s).closed);
  EXPECT_EQ(program->waitExit(), 0) << program->out() << program->err();
  EXPECT_NE(program->out().find("System Closed\n"), std::string::npos);
  EXPECT_FALSE(testsupport::cursorIsRedDot()) << "the standard arrow is back after the program ended";
}

TEST_F(Faults, ATakenPortFailsTheServerStartButTheWindowStillCloses) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;  // past connections of the port may linger in TIME_WAIT
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(9999);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  // Programs of other checkouts may hold the port for a while.
  bool bound = false;
  for (int attempt = 0; attempt < 10 && !bound; ++attempt) {
    testsupport::waitUntilPortFree();
    bound = ::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ASSERT_TRUE(bound) << "port 9999 stays busy";
  ASSERT_EQ(::listen(holder, 5), 0);

  ChildProgram program(testsupport::scratchFolder("port-taken"));
  EXPECT_TRUE(program.waitForOut("Starting Server\n")) << program.err();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (program.err().find("Address already in use") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(program.err().find("Address already in use"), std::string::npos) << program.err();
  EXPECT_EQ(program.out().find("PC IP Address is "), std::string::npos) << program.out();
  closeWindow(program);
  ::close(holder);
}

TEST_F(Faults, AFolderTheProgramMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  // As "nobody", in a folder that belongs to root.
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  // The program looks for its firewall tool beside itself; "nobody" must be
  // able to see into the build folder (a checkout in a private folder
  // hides it, and start-up would end for that reason instead).
  const std::string netsh = (testsupport::buildDir() / "netsh").string();
  if (std::system((asNobody + " test -x '" + netsh + "'").c_str()) != 0) {
    GTEST_SKIP() << "\"nobody\" can't reach " << netsh << " in this checkout";
  }

  // No calibration file and no way to make one: start-up ends, no window.
  {
    const fs::path folder = testsupport::scratchFolder("unwritable");
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    ChildProgram program(folder, asNobody);
    EXPECT_EQ(program.waitExit(), 1) << program.out() << program.err();
    EXPECT_NE(program.err().find("database.txt"), std::string::npos) << program.err();
    EXPECT_EQ(program.out().find("Starting Server"), std::string::npos) << program.out();
    EXPECT_EQ(program.out().find("destroyed"), std::string::npos) << program.out();
  }

  // With the file already there the program runs; what it can't write is
  // reported and the device is still served.
  {
    const fs::path folder = testsupport::scratchFolder("read-only");
    std::ofstream(folder / "database.txt") << "-150 150 -150 150 -150 150\r\n-150 150 -150 150 -150 150\r\n";
    std::string failure;
    const auto running = testsupport::startServing(folder, failure, asNobody);
    ASSERT_TRUE(running) << failure;
    ChildProgram& program = *running;
    address_ = testsupport::shownAddress(program.out());
    EXPECT_EQ(testsupport::probeName(address_), testsupport::hostName());
    EXPECT_FALSE(fs::exists(folder / "qrcode.png"));
    closeWindow(program);
  }
}

TEST_F(Faults, ABrokenCalibrationFileEndsStartUpBeforeAnyWindow) {
  const struct {
    std::string name, content;
  } files[] = {
      {"a word", "-150 150 word 150 -150 150\r\n-150 150 -150 150 -150 150\r\n"},
      {"two spaces", "-150  150 -150 150 -150 150\r\n-150 150 -150 150 -150 150\r\n"},
      {"equal ends", "5 5 -150 150 -150 150\r\n"},
      {"too few numbers", "-150 150 -150\r\n"},
      {"empty file", ""},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const fs::path folder = testsupport::scratchFolder("calibration");
    std::ofstream(folder / "database.txt", std::ios::binary) << file.content;
    ChildProgram program(folder);
    EXPECT_EQ(program.waitExit(), 1) << program.out() << program.err();
    EXPECT_FALSE(program.err().empty());
    EXPECT_EQ(program.out().find("Starting Server"), std::string::npos) << program.out();
    EXPECT_EQ(program.out().find("destroyed"), std::string::npos) << program.out();
  }
  // A folder where the file should be fails as well.
  const fs::path folder = testsupport::scratchFolder("calibration-folder");
  fs::create_directory(folder / "database.txt");
  ChildProgram program(folder);
  EXPECT_EQ(program.waitExit(), 1) << program.out() << program.err();
}

TEST_F(Faults, AStartThatCannotWriteTheCalibrationFileLeavesNothingToStopTheNext) {
  const fs::path folder = testsupport::scratchFolder("full-disk");
  // Files may grow to 20 bytes only, as on a disk that is full: start-up
  // ends on the calibration file ...
  {
    ChildProgram program(folder, "env --ignore-signal=XFSZ prlimit --fsize=20 --");
    EXPECT_EQ(program.waitExit(), 1) << program.out() << program.err();
    EXPECT_NE(program.err().find("Could not write database.txt: [Errno 27] File too large"), std::string::npos)
        << program.err();
  }
  // ... and leaves no part of it, nor anything else, behind.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Images", "icon"}));

  // So the next start, with room to write, runs and makes the file whole.
  std::string failure;
  const auto program = testsupport::startServing(folder, failure);
  ASSERT_TRUE(program) << failure;
  std::ifstream file(folder / "database.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            "-150 150 -150 150 -150 150\r\n-150 150 -150 150 -150 150\r\n");
  closeWindow(*program);
}

}  // namespace

}  // namespace brightmote
