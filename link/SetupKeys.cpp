// Not built yet.
#include "link/SetupClass.h"

#include <stdexcept>

void Setup::typeKey() { throw std::logic_error("typeKey: not built yet"); }
