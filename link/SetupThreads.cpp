// Not built yet.
#include "link/SetupClass.h"

#include <stdexcept>

void Setup::runT(ThreadFun, TArgs) { throw std::logic_error("runT: not built yet"); }
void Setup::checkThreads() { throw std::logic_error("checkThreads: not built yet"); }
