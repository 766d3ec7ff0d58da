#include "window/ProgramEnd.h"

#include "link/MousePointer.h"
#include "platform/Console.h"
#include "window/ErrorReport.h"
#include "window/GUI.h"

#include <cstring>
#include <exception>
#include <string>

namespace brightmote {

ProgramEnd::ProgramEnd(GUI& app, platform::Desktop& desktop) : app_(app), desktop_(desktop) {}

ProgramEnd::~ProgramEnd() {
  if (stopped_) return;
  try {
    stopThreads();
  } catch (const std::exception& error) {
    reportError(error);
  }
}

void ProgramEnd::stopThreads() {
  app_.waitForThreads();
  stopped_ = true;
}

int ProgramEnd::ordinary() {
  platform::println("destroyed");
  stopThreads();
  curssor::restore_default_cursor(desktop_);
  return 0;
}

int ProgramEnd::interrupted(int signal) {
  platform::eprintln(std::string("Interrupted: ") + ::strsignal(signal));
  stopThreads();
  curssor::restore_default_cursor(desktop_);
  return 1;
}

}  // namespace brightmote
