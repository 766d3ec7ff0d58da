#include "tests/support/ControllerRig.h"

#include "platform/Socket.h"
#include "platform/X11Desktop.h"
#include "window/GUI.h"

namespace brightmote::testsupport {

namespace {

std::unique_ptr<platform::Desktop> makeDesktop(const RigOptions& options) {
  if (options.drive) return nullptr;
  if (options.desktop == RigOptions::Desktop::x11) return std::make_unique<platform::X11Desktop>();
  return std::make_unique<fakes::FakeDesktop>();
}

}  // namespace

ControllerRig::ControllerRig(RigOptions options)
    : ownDesktop_(makeDesktop(options)), desktop_(options.drive ? options.drive : ownDesktop_.get()) {
  SetupDeps deps;
  deps.desktop = desktop_;
  deps.cursorPath = std::move(options.cursorPath);
  deps.now = std::move(options.now);
  deps.sleep = std::move(options.sleep);
  setup = std::make_unique<brightmote::Setup>(std::move(deps), false);
  setup->app = &window;
}

ControllerRig::~ControllerRig() = default;

fakes::FakeDesktop& ControllerRig::fakeDesktop() const { return dynamic_cast<fakes::FakeDesktop&>(*desktop_); }

platform::X11Desktop& ControllerRig::x11Desktop() const { return dynamic_cast<platform::X11Desktop&>(*desktop_); }

GUI& ControllerRig::openGui() {
  gui = std::make_unique<GUI>();
  setup->app = gui.get();
  gui->setup = setup.get();
  return *gui;
}

GUI& ControllerRig::openMainLayout() {
  openGui();
  gui->tk->eval({"after", "cancel", "bm_mainWin"});
  // Through the timer's own command, so an error is reported as the
  // program would report it, not thrown at the caller.
  gui->tk->eval({"bm_mainWin"});
  return *gui;
}

std::uint16_t ControllerRig::listenOnLoopback() {
  auto socket = std::make_shared<platform::Socket>(platform::Socket::tcp4());
  socket->bind("127.0.0.1", 0);
  socket->listen(5);
  const std::uint16_t port = socket->localAddress().port;
  linked().soc = std::move(socket);
  linked().hn = "testhost";
  return port;
}

void ControllerRig::startConnectionThread() {
  setup->runT([this](const std::vector<std::string>&, bool) { setup->update(); }, TArgs::update(), "update");
}

void ControllerRig::stopConnectionThread() {
  AppWindow& served = linked();
  if (!served.t) return;
  if (!served.t->finished()) {
    setup->endTask = true;
    served.soc->close();
  }
  served.t->join();
}

}  // namespace brightmote::testsupport
