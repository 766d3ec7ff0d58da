// One data frame's whole handling, frame after frame, against the recording
// desktop: the fields stored, the keys and the pasted text, the lost-frame
// count, the pointer and the buttons, and the status refresh. Any value may
// sit in any field; a frame whose handling fails must fail as a contained
// std::exception and leave the desktop in a state the next frame can use.
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/FuzzSetup.h"

#include "link/Utf8.h"
#include "link/Rounding.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brightmote;

namespace {

// The model of a device flag: set unless zero, a NaN counts as set.
bool flagOn(double flag) { return flag != 0; }

// A data frame from 21 arbitrary doubles: markers in place, and fields 1
// and 5 kept when they already make a data frame, else made 0 or 1 from
// their lowest bit, so most inputs reach the handling under test.
DeviceFrame dataFrame(fuzz::FuzzBytes& in, const Setup& setup) {
  DeviceFrame f(21);
  for (double& value : f) value = in.number();
  f.front() = 143;
  f.back() = 1432;
  if (!setup.Values(f)) {
    f[1] = static_cast<double>(std::bit_cast<std::uint64_t>(f[1]) & 1);
    f[5] = static_cast<double>(std::bit_cast<std::uint64_t>(f[5]) & 1);
  }
  return f;
}

// Handles one frame as a receive pass does (the rates rounded to one
// decimal on their way into the moving mean); true when it got through.
bool handle(Setup& setup, const DeviceFrame& frame) {
  try {
    setup.setValues(frame);
    setup.typeKey();
    setup.checkIter();
    std::pair<double, double> pix{setup.padX.load(), setup.padY.load()};
    if (flagOn(setup.Gyro.En.load())) {
      pix = setup.addRawPix({roundTenth(setup.Gyro.gyroZ.load()), roundTenth(setup.Gyro.gyroX.load())});
    }
    setup.moveMouse(pix);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The button events so far alternate down, up, down... for each button,
// and the controller's flag says what the last one left.
void checkButtons(const fakes::FakeDesktop::Calls& calls, const Setup& setup) {
  bool leftDown = false;
  bool rightDown = false;
  for (const std::string& call : calls) {
    const auto press = [&](bool& down, bool event) {
      FUZZ_CHECK(down != event);
      down = event;
    };
    if (call == "button left down") press(leftDown, true);
    if (call == "button left up") press(leftDown, false);
    if (call == "button right down") press(rightDown, true);
    if (call == "button right up") press(rightDown, false);
  }
  FUZZ_CHECK(leftDown == setup.codePressedL && rightDown == setup.codePressedR);
}

// Only device text that is a text, and fits the frame, reaches the clipboard.
void checkClipboard(const fakes::FakeDesktop::Calls& calls) {
  const std::string prefix = "clipboard ";
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) != 0 || call == "clipboard failed") continue;
    const std::string text = call.substr(prefix.size());
    FUZZ_CHECK(text.size() <= 23);
    FUZZ_CHECK(isValidUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzBytes in(data, size);
  testsupport::ControllerRig rig(fuzz::rigOptions());
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  const platform::Size screen = desktop.screenSize();
  desktop.setPointer({in.u16() % screen.width, in.u16() % screen.height});
  if (in.byte() & 1) desktop.failClipboard(1);
  const std::unique_ptr<Setup>& setup = rig.setup;

  while (in.remaining() > 0) {
    const DeviceFrame frame = dataFrame(in, *setup);
    if (handle(*setup, frame)) {
      // A frame that got through leaves each button as the frame holds it.
      FUZZ_CHECK(setup->codePressedL == flagOn(frame[6]));
      FUZZ_CHECK(setup->codePressedR == flagOn(frame[7]));
    }
    try {
      setup->setApp(false);
    } catch (const std::exception&) {
    }
    const auto calls = desktop.calls();
    checkButtons(calls, *setup);
    checkClipboard(calls);
  }
  return 0;
}
