#pragma once
#include <string>

namespace brightmote {

// A number as the program shows it (status labels, calibration file): the
// shortest decimal text that reads back as the same double, with at least
// one digit after the decimal point: 512.0, 1023.4, -150.0, 100000.0.
// Numbers of decimal exponent -4 to 15 are written out in full; those
// outside take the exponent form: 1e+16, 1e-05.
std::string numberText(double value);

}  // namespace brightmote
