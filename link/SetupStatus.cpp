// Not built yet.
#include "link/SetupClass.h"

#include <stdexcept>

void Setup::setApp(bool) { throw std::logic_error("setApp: not built yet"); }
