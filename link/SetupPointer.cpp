// Not built yet.
#include "link/SetupClass.h"

#include <stdexcept>

std::pair<double, double> Setup::addRawPix(std::pair<double, double>) { throw std::logic_error("addRawPix: not built yet"); }
double Setup::translate(double, double, double, double, double) { throw std::logic_error("translate: not built yet"); }
void Setup::addPoint(double, double) { throw std::logic_error("addPoint: not built yet"); }
void Setup::moveMouse(std::pair<double, double>) { throw std::logic_error("moveMouse: not built yet"); }
