// Construction of the controller: the cursor file, the firewall step, then
// the calibration store and the state that needs building, in that order.
#include "link/SetupClass.h"

#include "link/DatabaseCl.h"
#include "link/MousePointer.h"
#include "link/MovingAverage.h"
#include "link/callCMD.h"
#include "link/vectorCalculation.h"
#include "platform/Console.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

namespace brightmote {

namespace {

double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void realSleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

platform::Desktop& requireDesktop(platform::Desktop* desktop) {
  if (!desktop) throw std::invalid_argument("the controller needs a desktop");
  return *desktop;
}

}  // namespace

Setup::Setup(SetupDeps deps, bool CMD)
    : desktop(requireDesktop(deps.desktop)),
      cursorPath(std::move(deps.cursorPath)),
      now(deps.now ? std::move(deps.now) : std::function<double()>(systemNow)),
      sleep(deps.sleep ? std::move(deps.sleep) : std::function<void(double)>(realSleep)) {
  // A cursor file that can't be written costs only the red dot: start-up
  // goes on without it.
  try {
    platform::println("Attempting to extract and copy cursor...");
    if (cursorPath.empty()) cursorPath = curssor::CURSOR_DEST_PATH();
    curssor::extract_and_copy_cursor(cursorPath);
    platform::println("Cursor extraction and copying succeeded.");
  } catch (const std::exception& error) {
    platform::println(std::string("Error in extract_and_copy_cursor: ") + error.what());
  }

  // Not guarded: a command that can't be started ends start-up here.
  if (CMD) callCM().callCommand();

  // Every other field starts with the value its declaration gives. The
  // calibration store reads or creates its file only once the firewall
  // step has run; the silence timer starts when construction ends.
  vecCal = std::make_unique<vecCalc>();
  dataBase = std::make_unique<brightmote::dataBase>("master");
  MA = std::make_unique<Moving_Average>(defD.defPixl, defD.defMagl);
  noneRecieveTime = now();
}

Setup::~Setup() = default;

}  // namespace brightmote
