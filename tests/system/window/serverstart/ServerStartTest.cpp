// The whole server start in a real Tk window on a private X server, with
// the real port 9999 on the machine's own address.
#include "platform/HostLookup.h"
#include "platform/Socket.h"
#include "platform/SystemError.h"
#include "tests/support/Checkout.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/PortLock.h"
#include "tests/support/QrDecode.h"
#include "tests/support/TkPump.h"
#include "tests/support/WindowShot.h"
#include "tests/support/Xvfb.h"
#include "window/GUI.h"
#include "window/ServerSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace brightmote {

namespace {

using namespace std::chrono_literals;
using testsupport::pumpFor;
using testsupport::pumpUntil;

constexpr std::uint16_t kPort = 9999;

int connectError(const std::string& address) {
  platform::Socket client = platform::Socket::tcp4();
  try {
    client.connect(address, kPort);
  } catch (const platform::SystemError& e) {
    return e.code();
  }
  return 0;
}

// Whether some socket listens on 127.0.0.1:9999. Other programs on the
// machine may (the tests of another checkout); then a connection there
// proves nothing about ours.
bool loopbackPortTaken() {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == "0100007F:270F" && state == "0A") return true;
  }
  return false;
}

// 21 little-endian doubles: start marker, the kind's two fields, end marker.
std::array<std::byte, 168> probeFrame() {
  std::array<double, 21> values{};
  values[0] = 143;
  values[1] = 2244;
  values[5] = 728462;
  values[20] = 1432;
  std::array<std::byte, 168> bytes{};
  std::memcpy(bytes.data(), values.data(), bytes.size());  // x86-64 and arm64 are little-endian
  return bytes;
}

namespace fs = std::filesystem;

struct Finished {
  int status = -1;  // exit status; -1 when it didn't end in time
  std::string out;
};

// Runs the device simulator like the phone app, with `args`, while this
// thread keeps the window's event loop going.
Finished runDevsim(const std::vector<std::string>& args, const std::function<void()>& pump) {
  std::vector<std::string> words{(testsupport::buildDir() / "devsim").string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "devsim.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  Finished result;
  const auto end = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    pump();
  }
  std::ifstream file("devsim.out");
  result.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return result;
}

class ServerStart : public testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
    // The window reads its pictures from Images/ and icon/ in the working folder.
    testsupport::provideResources(fs::current_path());
    fs::remove_all("qrcode.png");
    rig_.openGui();
  }

  void TearDown() override {
    if (!gui_) return;
    gui_->onCloss();
    gui_->waitForThreads();
  }

  // The main layout is built 2500 ms after the window opens, and the
  // server start is its last step.
  bool waitForLayout() {
    return pumpUntil([&] { return !gui_->lbx.empty(); });
  }

  std::string text(const std::string& widget) { return gui_->tk->eval({widget, "cget", "-text"}); }

  // What a phone pointed at the screen reads: the QR label's pixels as the
  // X server shows them, run through the decoder.
  std::optional<std::string> decodeShownQr() {
    pumpFor(300ms);
    const auto window = testsupport::findWindowByTitle("Brightmote");
    if (!window) return std::nullopt;
    const testsupport::Picture shot = testsupport::captureWindow(*window);
    const auto number = [&](const char* what) { return std::stoi(gui_->tk->eval({"winfo", what, gui_->qrLabel})); };
    const int x0 = number("x"), y0 = number("y"), w = number("width"), h = number("height");
    // A white margin round the label, as the quiet zone a scanner needs.
    testsupport::Picture crop;
    crop.width = w + 40;
    crop.height = h + 40;
    crop.pixels.assign(static_cast<std::size_t>(crop.width * crop.height), testsupport::Rgb{255, 255, 255});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x0 + x < shot.width && y0 + y < shot.height) {
          crop.pixels[static_cast<std::size_t>((y + 20) * crop.width + x + 20)] = shot.at(x0 + x, y0 + y);
        }
      }
    }
    testsupport::writePng(crop, "shown.png");
    return testsupport::decodeQr("shown.png");
  }

  testsupport::ControllerRig rig_;
  std::unique_ptr<GUI>& gui_ = rig_.gui;
};

TEST_F(ServerStart, ShowsAndEncodesTheAddressItListensOn) {
  testing::internal::CaptureStdout();
  ASSERT_TRUE(waitForLayout());
  const std::string address = platform::hostAddress(platform::hostName());
  ASSERT_TRUE(pumpUntil([&] { return gui_->txList.size() >= 3; }));
  const std::string console = testing::internal::GetCapturedStdout();

  EXPECT_EQ(text(gui_->pcIP1), address);
  EXPECT_EQ(text(gui_->pcName1), platform::hostName());
  EXPECT_EQ(gui_->ip, address);
  EXPECT_EQ(testsupport::decodeQr("qrcode.png"), text(gui_->pcIP1));
  const auto header = testsupport::readPngHeader("qrcode.png");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 100u);
  EXPECT_EQ(header->bitDepth, 1);

  // The QR label sits over the log list, row 5, column 6, padded 10.
  ASSERT_FALSE(gui_->qrLabel.empty());
  EXPECT_EQ(gui_->tk->eval({"grid", "info", gui_->qrLabel}),
            "-in . -column 6 -row 5 -columnspan 1 -rowspan 1 -ipadx 0 -ipady 0 -padx 10 -pady 10 -sticky {}");
  EXPECT_EQ(gui_->tk->eval({gui_->qrLabel, "cget", "-image"}), gui_->qrImg);
  EXPECT_EQ(decodeShownQr(), address);

  // Log and console order, the connection thread's line last.
  const std::vector<std::string> firstLines(gui_->txList.begin(), gui_->txList.begin() + 3);
  EXPECT_EQ(firstLines, (std::vector<std::string>{"PC IP Address is " + address,
                                                   "Wait for Auto Scan or Type above IP Address in App",
                                                   "waiting for Connection"}));
  const auto at = [&](const std::string& line) { return console.find(line + "\n"); };
  ASSERT_NE(at("Starting Server"), std::string::npos) << console;
  EXPECT_LT(at("Starting Server"), at("PC IP Address is " + address));
  EXPECT_LT(at("PC IP Address is " + address), at("Wait for Auto Scan or Type above IP Address in App"));

  // A device reaches it on the shown address, and nowhere else.
  EXPECT_EQ(connectError(address), 0);
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& line : gui_->txList) {
      if (line.rfind("Checking connection with : ('", 0) == 0) return true;
    }
    return false;
  }));
  const platform::Peer bound = gui_->soc->localAddress();
  EXPECT_EQ(bound.address, address);
  EXPECT_EQ(bound.port, kPort);
  if (address.rfind("127.", 0) != 0 && !loopbackPortTaken()) {
    EXPECT_EQ(connectError("127.0.0.1"), ECONNREFUSED);
  }
}

TEST_F(ServerStart, TakenPortLeavesNoServerAndRefreshRetries) {
  const std::string address = platform::hostAddress(platform::hostName());
  // The other program sets SO_REUSEADDR too, so the connections that
  // earlier tests left lingering on the port don't stop it binding.
  auto blocker = std::make_unique<platform::Socket>(newListeningSocket());
  blocker->bind(address, kPort);
  blocker->listen(5);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(waitForLayout());
  pumpFor(200ms);
  const std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_NE(errors.find("[Errno 98] Address already in use"), std::string::npos) << errors;
  EXPECT_EQ(text(gui_->pcName1), "None");
  EXPECT_EQ(text(gui_->pcIP1), "None");
  EXPECT_TRUE(gui_->txList.empty());
  EXPECT_TRUE(gui_->qrLabel.empty());
  EXPECT_FALSE(fs::exists("qrcode.png"));
  EXPECT_EQ(gui_->t, nullptr);
  ASSERT_NE(gui_->soc, nullptr);
  EXPECT_EQ(gui_->soc->localAddress().port, 0);  // the new socket, never bound

  // The other program goes away; the refresh button starts the server.
  blocker.reset();
  gui_->refershW();
  EXPECT_EQ(text(gui_->pcIP1), address);
  EXPECT_NE(gui_->t, nullptr);
  EXPECT_EQ(testsupport::decodeQr("qrcode.png"), address);
}

TEST_F(ServerStart, RefreshRebindsAtOnceAfterServedConnection) {
  ASSERT_TRUE(waitForLayout());
  const std::string address = gui_->ip;
  ASSERT_FALSE(address.empty());
  const std::string firstLabel = gui_->qrLabel;

  // The phone's probe: the PC answers with its host name and closes the
  // connection first, which leaves it lingering on port 9999.
  {
    platform::Socket phone = platform::Socket::tcp4();
    phone.connect(address, kPort);
    const auto frame = probeFrame();
    phone.send(frame);
    std::array<std::byte, 300> reply{};
    phone.setRecvTimeout(10);
    std::size_t got = 0;
    for (;;) {
      const auto r = phone.recv(std::span(reply).subspan(got));
      if (r.kind != platform::RecvResult::Kind::Data || r.size == 0) break;
      got += r.size;
    }
    const std::string name = gui_->hn;
    ASSERT_EQ(got, name.size() + 3);
    EXPECT_EQ(reply[0], std::byte{143});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()) + 2, name.size()), name);
  }

  gui_->refershW();
  EXPECT_EQ(text(gui_->pcIP1), address);
  EXPECT_NE(gui_->qrLabel, firstLabel);
  EXPECT_EQ(testsupport::decodeQr("qrcode.png"), address);
  // The new label lies over the old one, in the same cell.
  EXPECT_EQ(gui_->tk->eval({"grid", "info", firstLabel}), gui_->tk->eval({"grid", "info", gui_->qrLabel}));
  EXPECT_EQ(decodeShownQr(), address);
  EXPECT_EQ(connectError(address), 0);
}

// A QR file that can't be written comes after the server runs: the device
// can still connect by the address shown, only the code is missing.
TEST_F(ServerStart, UnwritableQrFileLeavesServerRunningWithoutCode) {
  fs::create_directory("qrcode.png");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(waitForLayout());
  pumpFor(200ms);
  const std::string errors = testing::internal::GetCapturedStderr();
  fs::remove_all("qrcode.png");

  EXPECT_NE(errors.find("Is a directory: 'qrcode.png'"), std::string::npos) << errors;
  EXPECT_EQ(text(gui_->pcIP1), gui_->ip);
  EXPECT_NE(gui_->t, nullptr);
  EXPECT_TRUE(gui_->qrLabel.empty());
  EXPECT_TRUE(gui_->qrImg.empty());
  EXPECT_EQ(connectError(gui_->ip), 0);
}

// The phone app's road: read the address off the screen, probe, connect
// again and send frames, then say goodbye.
TEST_F(ServerStart, PhoneAppScansProbesAndConnects) {
  ASSERT_TRUE(waitForLayout());
  const std::optional<std::string> scanned = decodeShownQr();
  ASSERT_TRUE(scanned);
  const auto pump = [&] { pumpFor(20ms); };

  const Finished run = runDevsim({"--host", *scanned, "probe", "reconnect", "data:padx=3,pady=4,frame=1", "goodbye"}, pump);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("host name reply: " + gui_->hn + "\n"), std::string::npos) << run.out;
  const auto logged = [&](const std::string& line) {
    return std::find(gui_->txList.begin(), gui_->txList.end(), line) != gui_->txList.end();
  };
  EXPECT_TRUE(pumpUntil([&] {
    return logged("Connection ready click " + gui_->hn + " to begin Brightmote") && logged("Connection Closed By Client");
  }));

  // The simulator finds nobody on an address the socket isn't bound to.
  if (scanned->rfind("127.", 0) != 0 && !loopbackPortTaken()) {
    EXPECT_EQ(runDevsim({"--host", "127.0.0.1", "probe"}, pump).status, 1);
  }
}

// The host name comes from outside the program; whatever it holds, it
// shows as it is and never runs as script.
TEST_F(ServerStart, HostNameWithScriptCharactersShowsAsItIs) {
  const std::string original = platform::hostName();
  if (unshare(CLONE_NEWUTS) != 0) GTEST_SKIP() << "no UTS namespace: " << std::strerror(errno);
  const std::string strange = "pc[exit 7]$env(HOME){\\\"";
  ASSERT_EQ(sethostname(strange.data(), strange.size()), 0) << std::strerror(errno);
  struct Restore {
    std::string name;
    ~Restore() { sethostname(name.data(), name.size()); }
  } restore{original};
  try {
    platform::hostAddress(strange);
  } catch (const platform::SystemError&) {
    GTEST_SKIP() << "no network address to fall back on for an unresolvable name";
  }

  ASSERT_TRUE(waitForLayout());
  EXPECT_EQ(text(gui_->pcName1), strange);
  EXPECT_EQ(gui_->hn, strange);
  EXPECT_EQ(testsupport::decodeQr("qrcode.png"), text(gui_->pcIP1));
}

}  // namespace

}  // namespace brightmote
