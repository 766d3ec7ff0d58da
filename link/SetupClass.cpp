#include "link/SetupClass.h"

#include "link/DatabaseCl.h"
#include "link/MousePointer.h"
#include "link/MovingAverage.h"
#include "link/vectorCalculation.h"

#include <chrono>
#include <stdexcept>
#include <thread>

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

// Being built: the construction order with its console lines, the cursor
// file and the firewall step come with the controller work.
Setup::Setup(SetupDeps deps, bool /*CMD*/)
    : desktop(requireDesktop(deps.desktop)),
      cursorPath(deps.cursorPath),
      now(deps.now ? std::move(deps.now) : std::function<double()>(systemNow)),
      sleep(deps.sleep ? std::move(deps.sleep) : std::function<void(double)>(realSleep)) {
  vecCal = std::make_unique<vecCalc>();
  dataBase = std::make_unique<::dataBase>("master");
  MA = std::make_unique<Moving_Average>(defD.defPixl, defD.defMagl);
  noneRecieveTime = now();
}

Setup::~Setup() = default;
