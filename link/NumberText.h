#pragma once
#include <string>

namespace brightmote {

// A number as the program shows it (status labels, calibration file): the
// shortest decimal text that reads back as the same double, with at least
// one digit after the decimal point: 512.0, 1023.4, -150.0, 1e+20.
std::string numberText(double value);

}  // namespace brightmote
