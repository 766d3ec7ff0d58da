// One whole session of the phone app against the built program: find the
// PC from its console and its QR code, probe it, point, click, type and
// paste, then leave, fall silent, refresh and close. What the desktop
// shows is read back by another X client, as a user would see it.
// gtest first: Xlib, through the observer, defines None.
#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/Observer.h"
#include "tests/support/PortLock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/QrDecode.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowShot.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <functional>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProgram;

namespace {

// The checks ask the X server or the program; every 20 ms is often enough.
bool eventually(const std::function<bool()>& check) { return testsupport::waitUntil(check, 10s, 20ms); }

// Where each text first appears in `out`, each searched after the one
// before; npos from the first that is missing on.
std::vector<std::size_t> positionsInOrder(const std::string& out, const std::vector<std::string>& texts) {
  std::vector<std::size_t> at;
  std::size_t from = 0;
  for (const auto& text : texts) {
    from = from == std::string::npos ? from : out.find(text, from);
    at.push_back(from);
    if (from != std::string::npos) from += text.size();
  }
  return at;
}

// The app's stream: every frame carries the next frame counter.
struct App {
  devsim::Device device;
  double counter = 0;
  // A data frame of the defaults with the fields `fill` sets.
  template <typename Fill>
  void send(Fill fill) {
    devsim::DataFrame frame;
    fill(frame);
    frame.frameCounter = ++counter;
    device.send(frame.frame());
  }
};

TEST(Acceptance, APhoneAppsWholeSession) {
  testsupport::holdProgramPort();
  testsupport::sharedDisplay();
  const fs::path folder = testsupport::scratchFolder("session");
  std::string failure;
  const auto running = testsupport::startServing(folder, failure);
  ASSERT_TRUE(running) << failure;
  ChildProgram& program = *running;

  // Finding the PC: the console line and the QR code must agree.
  const std::string address = testsupport::shownAddress(program.out());
  ASSERT_FALSE(address.empty());
  const auto window = testsupport::waitForWindow();
  ASSERT_TRUE(window);
  // The address line comes before the code is drawn and written.
  std::optional<std::string> code;
  testsupport::waitUntil([&] { return (code = testsupport::decodeQr(folder / "qrcode.png")).has_value(); }, 10s,
                         50ms);
  EXPECT_EQ(code, address);

  // The probe: 143, the name's length, the name, 124; then the PC hangs up.
  {
    auto probe = devsim::Device::connect(address, 9999);
    probe.send(devsim::probeFrame());
    const auto reply = probe.receiveUntilClosed(10s);
    const std::string name = testsupport::hostName();
    std::vector<std::byte> expected{std::byte{143}, std::byte(name.size())};
    for (char c : name) expected.push_back(std::byte(c));
    expected.push_back(std::byte{124});
    EXPECT_EQ(reply.bytes, expected);
    EXPECT_TRUE(reply.closed);
  }

  {
    // Another program holds the focus; keys and clicks must reach it.
    testsupport::Observer observer;
    App app{devsim::Device::connect(address, 9999)};

    app.send([&](devsim::DataFrame& f) { f.centre = 1; });
    ASSERT_TRUE(eventually([&] { return observer.pointer() == std::pair{680, 380}; })) << program.out();
    // A connected device hides the refresh button.
    EXPECT_TRUE(eventually([&] { return !testsupport::waitForRefreshButton(*window, 0ms); }));

    // Motion pointing: a rate on the device's z axis moves the pointer left.
    app.send([&](devsim::DataFrame& f) { f.pointing = 1; f.rateZ = 2.0; });
    ASSERT_TRUE(eventually([&] { return observer.pointer().first < 680; })) << program.out();
    EXPECT_EQ(observer.pointer().second, 380);
    EXPECT_TRUE(eventually([] { return testsupport::cursorIsRedDot(); })) << "red dot while pointing";
    app.send([&](devsim::DataFrame& f) { f.pointing = 0; });
    EXPECT_TRUE(eventually([] { return !testsupport::cursorIsRedDot(); })) << "arrow after pointing";

    // Touch-pad: twice the finger's way from where the touch began.
    const auto start = observer.pointer();
    app.send([&](devsim::DataFrame& f) { f.padX = 100; f.padY = 100; f.touch = 1; });
    app.send([&](devsim::DataFrame& f) { f.padX = 110; f.padY = 105; f.touch = 1; });
    EXPECT_TRUE(eventually([&] { return observer.pointer() == std::pair{start.first + 20, start.second + 10}; }))
        << observer.pointer().first << "," << observer.pointer().second;
    app.send([&](devsim::DataFrame& f) { f.touch = 0; });

    // Both buttons, pressed and released once each.
    app.send([&](devsim::DataFrame& f) { f.left = 1; });
    app.send([&](devsim::DataFrame& f) { f.left = 0; });
    app.send([&](devsim::DataFrame& f) { f.right = 1; });
    app.send([&](devsim::DataFrame& f) { f.right = 0; });
    EXPECT_TRUE(observer.takeUntil("press 1"));
    EXPECT_TRUE(observer.takeUntil("release 1"));
    EXPECT_TRUE(observer.takeUntil("press 3"));
    EXPECT_TRUE(observer.takeUntil("release 3"));

    // A key of each group, then a chord.
    const struct {
      double group, press;
      std::string keysym;
    } keys[] = {{0, 100, "Prior"}, {1, 109, "F1"}, {2, 110, "Print"}};
    for (const auto& key : keys) {
      app.send([&](devsim::DataFrame& f) { f.keyGroup = key.group; f.keyCode = key.press; });
      app.send([&](devsim::DataFrame& f) { f.keyGroup = key.group; f.keyCode = key.press + 100; });
      EXPECT_TRUE(observer.takeUntil("down " + key.keysym)) << key.keysym;
      EXPECT_TRUE(observer.takeUntil("up " + key.keysym)) << key.keysym;
    }
    app.send([&](devsim::DataFrame& f) { f.keyGroup = 2; f.keyCode = 104; });  // Copy: ctrl + c
    app.send([&](devsim::DataFrame& f) { f.keyGroup = 2; f.keyCode = 204; });
    EXPECT_TRUE(observer.takeUntil("down Control_L"));
    const auto beforeCUp = observer.takeUntil("up c");
    ASSERT_TRUE(beforeCUp);
    EXPECT_EQ(*beforeCUp, std::vector<std::string>{"down c +ctrl"});
    EXPECT_TRUE(observer.takeUntil("up Control_L"));

    // "/b" is a backspace; any other text is pasted through the clipboard.
    app.send([&](devsim::DataFrame& f) { f.text = "/b"; f.textCounter = 1; });
    EXPECT_TRUE(observer.takeUntil("down BackSpace"));
    EXPECT_TRUE(observer.takeUntil("up BackSpace"));
    const std::string text = "Grüße [exec x] $y {z}";
    app.send([&](devsim::DataFrame& f) { f.text = text; f.textCounter = 2; });
    EXPECT_TRUE(observer.takeUntil("down v"));
    EXPECT_TRUE(observer.takeUntil("up v"));
    EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), text);
    EXPECT_FALSE(observer.anyKeyDown());

    EXPECT_TRUE(testsupport::sayGoodbye(app.device));
    EXPECT_TRUE(program.waitForOut("Connection Closed By Client\n")) << program.out();
    EXPECT_TRUE(testsupport::waitForRefreshButton(*window)) << "shown again once the device has left";
  }

  // A device that connects, sends one frame and falls silent is dropped
  // after five seconds.
  {
    App silent{devsim::Device::connect(address, 9999)};
    silent.send([](devsim::DataFrame&) {});
    const auto dropped = silent.device.receiveUntilClosed(15s);
    EXPECT_TRUE(dropped.closed);
    EXPECT_TRUE(program.waitForOut("Client Not Responding Recheck Connection\n")) << program.out();
  }

  // Refresh: the user clicks the small square button of the first row.
  ASSERT_TRUE(program.waitForOutCount("waiting for Connection", 4));
  const auto button = testsupport::waitForRefreshButton(*window);
  ASSERT_TRUE(button) << "no refresh button among the window's widgets";
  testsupport::clickAt(button->x + button->width / 2, button->y + button->height / 2);
  ASSERT_TRUE(program.waitForOutCount("Starting Server", 2)) << program.out() << program.err();
  ASSERT_TRUE(program.waitForOutCount("waiting for Connection", 5)) << program.out();
  EXPECT_EQ(testsupport::probeName(address), testsupport::hostName());
  EXPECT_EQ(testsupport::decodeQr(folder / "qrcode.png"), address) << "the new start wrote the code again";

  testsupport::sendDeleteWindow(*window);
  ASSERT_EQ(program.waitExit(), 0) << program.out() << program.err();

  const std::string out = program.out();
  const std::vector<std::string> story = {
      "Attempting to extract and copy cursor...\n",
      "Cursor extraction and copying succeeded.\n",
      "netsh advfirewall firewall set rule name=",
      "netsh advfirewall firewall set rule Group=\"Virtual Machine Monitoring\" new enable=yes",
      "Starting Server\n",
      "PC IP Address is " + address + "\n",
      "Wait for Auto Scan or Type above IP Address in App\n",
      "waiting for Connection",
      "Checking connection with : ('" + address + "', ",
      "Connection ready click " + testsupport::hostName() + " to begin Brightmote\n",
      "waiting for Connection",
      "Checking connection with : ('" + address + "', ",
      "/b\n",
      "Grüße [exec x] $y {z}\n",
      "Connection Closed By Client\n",
      "waiting for Connection",
      "Checking connection with : ('" + address + "', ",
      "Client Not Responding Recheck Connection\n",
      "waiting for Connection",
      "App ref Clicked\n",
      "Starting Server\n",
      "PC IP Address is " + address + "\n",
      "Connection ready click ",
  };
  const auto at = positionsInOrder(out, story);
  for (std::size_t i = 0; i < story.size(); ++i) {
    ASSERT_NE(at[i], std::string::npos) << "missing, or out of order: " << story[i] << "\n" << out;
  }
  // The close wakes the connection thread before "Closed" is printed, so
  // the thread's own end lines may come first.
  const auto tail = out.substr(at.back());
  for (const char* line : {"\nClosed\n", "eroor1: ", "System Closed\n", "destroyed\n"}) {
    EXPECT_NE(tail.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("Refreshing..."), std::string::npos) << "the refresh came while no device was served";
}

}  // namespace

}  // namespace brightmote
