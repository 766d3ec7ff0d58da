#include "link/Rounding.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace brightmote {

double roundTenth(double value) {
  if (!std::isfinite(value)) return value;
  // Fixed notation with one decimal is the exact decimal expansion rounded
  // half-to-even; to_chars and from_chars do it without the C locale's
  // influence (a comma as decimal point would break a printf round trip).
  char text[400];  // DBL_MAX has 309 integer digits
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  if (written.ec != std::errc()) return value;
  double result = value;
  std::from_chars(text, written.ptr, result, std::chars_format::fixed);
  return result;
}

}  // namespace brightmote
