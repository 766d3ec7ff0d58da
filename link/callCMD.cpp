#include "link/callCMD.h"

#include "platform/Console.h"
#include "platform/Process.h"

namespace brightmote {

void callCM::callCommand(const char* command, const char* command2) const {
  platform::println(command);
  platform::runCommandLine(command);
  platform::println(command2);
  platform::runCommandLine(command2);
}

}  // namespace brightmote
