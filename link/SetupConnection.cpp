// Not built yet.
#include "link/SetupClass.h"

#include <stdexcept>

void Setup::update() { throw std::logic_error("update: not built yet"); }
