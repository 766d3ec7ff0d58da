#pragma once
// Rounding to one decimal as the device's rates and the status values need
// it: the exact binary value of the double goes to the nearest tenth, an
// exact half to the even tenth, and the result is the double nearest that
// tenth. So 0.25 gives 0.2, 0.35 (stored just below) 0.3 and 0.05 (stored
// just above) 0.1. Scaling by ten and rounding would get these wrong,
// because the product is itself rounded. NaN and infinities come back as
// they are.

namespace brightmote {
double roundTenth(double value);

}  // namespace brightmote
