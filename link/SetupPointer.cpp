// The road from a data frame's pointer fields to the system pointer:
// buttons on change, the centre jump, then motion or touch-pad pointing.
#include "link/SetupClass.h"

#include "link/MovingAverage.h"
#include "link/NumberText.h"
#include "link/Rounding.h"
#include "platform/Console.h"

#include <cmath>
#include <stdexcept>

namespace brightmote {

namespace {

// Whether a coordinate can be cut toward zero into a 32-bit pixel.
bool fitsPixel(double value) {
  return std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0;
}

// One button event where it changed: a held button gives one down, its
// release one up, however many frames it spans.
void syncButton(platform::Desktop& desktop, platform::MouseButton button, bool held, bool& pressed) {
  if (held && !pressed) {
    desktop.mouseButton(button, true);
    pressed = true;
  } else if (!held && pressed) {
    desktop.mouseButton(button, false);
    pressed = false;
  }
}

constexpr int kCentreX = 680;
constexpr int kCentreY = 380;

}  // namespace

std::pair<double, double> Setup::addRawPix(std::pair<double, double> rawPix) {
  MA->add_pointPix(rawPix);
  return MA->XY();
}

double Setup::translate(double value, double leftMin, double leftMax, double rightMin, double rightMax) {
  const double leftSpan = leftMax - leftMin;
  if (leftSpan == 0) throw std::domain_error("float division by zero");
  const double scaled = (value - leftMin) / leftSpan;
  return scaled * (rightMax - rightMin) + rightMin;
}

void Setup::addPoint(double mX, double mY) {
  if (pointadded) return;
  mpos = desktop.cursorPos();
  tpos = std::pair{mX, mY};
  pointadded = true;
}

void Setup::moveMouse(std::pair<double, double> gyroPix) {
  // The frame's flags are read once: the steps below must agree on them
  // even if a status worker looks at the fields meanwhile.
  const bool centre = isSet(Centre.load());
  const bool left = isSet(mouseLeft.load());
  const bool right = isSet(mouseRight.load());
  const bool motion = isSet(Gyro.En.load());
  const bool touch = isSet(mouseDbl.load());

  syncButton(desktop, platform::MouseButton::Left, left, codePressedL);
  syncButton(desktop, platform::MouseButton::Right, right, codePressedR);

  if (centre) desktop.setCursorPos(kCentreX, kCentreY);

  // A target from NaN, infinite or huge device values has no pixel: that
  // frame's motion is skipped and the status keeps the last placed target.
  const auto place = [this](double x, double y) {
    if (!fitsPixel(x) || !fitsPixel(y)) {
      if (!targetUnplaced_) {
        platform::println("Pointer target (" + numberText(x) + ", " + numberText(y) +
                          ") can't be placed; motion skipped");
        targetUnplaced_ = true;
      }
      return;
    }
    targetUnplaced_ = false;
    mouseX.set(roundTenth(x));
    mouseY.set(roundTenth(y));
    // Cut toward zero, never rounded: a fractional step toward smaller
    // coordinates moves a whole pixel, one toward larger ones is lost.
    desktop.setCursorPos(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
  };

  if (motion) {
    const platform::Point at = desktop.cursorPos();
    const double speed = defD.mSpeed;
    place(at.x - gyroPix.first * speed, at.y + gyroPix.second * speed);
  } else if (touch) {
    addPoint(gyroPix.first, gyroPix.second);
    const double speed = defD.mSpeedp;
    place(mpos->x + (gyroPix.first - tpos->first) * speed, mpos->y + (gyroPix.second - tpos->second) * speed);
  } else {
    pointadded = false;
  }
}

}  // namespace brightmote
