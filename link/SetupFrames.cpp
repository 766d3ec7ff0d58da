// Reading the device's frames: one receive per frame, the markers, the
// kinds, and the fields a data frame stores.
#include "link/SetupClass.h"

#include "link/NumberText.h"
#include "link/Utf8.h"
#include "platform/Console.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace brightmote {

std::optional<DeviceFrame> Setup::processa(platform::Socket& ct, int ndata) {
  std::vector<std::byte> buffer(static_cast<std::size_t>(ndata) * kValueBytes);
  const platform::RecvResult result = ct.recv(buffer);
  streamEnded_ = result.kind == platform::RecvResult::Kind::Error ||
                 (result.kind == platform::RecvResult::Kind::Data && result.size == 0 && !buffer.empty());
  if (result.kind == platform::RecvResult::Kind::Error) {
    platform::println(result.error);
    if (app) {
      app->addText("Connection Error");
      app->addText(result.error);
    }
    platform::println("Connection Error");
    return std::nullopt;
  }
  // A time-out, a short read and the end of the stream all bring no frame;
  // what a short read brought is dropped, not carried over.
  if (result.kind != platform::RecvResult::Kind::Data || result.size < buffer.size()) {
    return std::nullopt;
  }
  return realign(decodeDoubles(buffer));
}

bool Setup::Values(const std::optional<DeviceFrame>& aData) const {
  if (!aData) return false;
  const double pointing = (*aData)[field::pointing];
  const double centre = (*aData)[field::centre];
  return (pointing == 0 || pointing == 1) && (centre == 1 || centre == 0);
}

bool Setup::connTest(const std::optional<DeviceFrame>& aData) const {
  return aData && hasCode(*aData, kProbeCode);
}

bool Setup::closeConn(const std::optional<DeviceFrame>& aData) const {
  return aData && hasCode(*aData, kGoodbyeCode);
}

void Setup::setValues(const DeviceFrame& aData) {
  Gyro.En = aData[field::pointing];
  Gyro.gyroX = -aData[field::rateX];
  Gyro.gyroY = -aData[field::rateY];
  Gyro.gyroZ = aData[field::rateZ];
  Centre = aData[field::centre];
  mouseLeft = aData[field::left];
  mouseRight = aData[field::right];
  padX = aData[field::padX];
  padY = aData[field::padY];
  mouseDbl = aData[field::touch];
  genA = aData[field::keyGroup];

  // A key code must be a number the key tables can name; a NaN, an
  // infinity or a value past 64 bits has no integer and fails this frame.
  const double keyCode = aData[field::keyCode];
  const double code = std::trunc(keyCode);
  if (!std::isfinite(code) || code < -9.2e18 || code > 9.2e18) {
    throw std::runtime_error("Invalid key code in frame: " + numberText(keyCode));
  }
  genB = static_cast<std::int64_t>(code);

  const auto [text, text1] = getKeyboard({aData[field::text], aData[field::text + 1], aData[field::text + 2],
                                          aData[field::textCounter]});
  keyboaard1 = text1;
  if (!text.empty()) {
    keyboard.set(text);
    // The terminal is not the device's to drive; the window gets the text as sent.
    platform::println(platform::escapeControls(text));
  }
  itera = aData[aData.size() - kFrameCounterFromEnd];
}

std::pair<std::string, std::string> Setup::getKeyboard(const std::array<double, 4>& aData) {
  const double counter = aData.back();
  std::vector<double> parts;
  for (std::size_t i = 0; i < kTextFields; ++i) {
    if (aData[i] != 0) parts.push_back(aData[i]);  // +0.0 and -0.0 hold nothing; NaN does
  }
  if (parts.empty() || !(counter == keyIterP + 1)) return {"", ""};
  keyIterP = counter;

  const std::vector<std::uint8_t> bytes = textBytes(parts);
  if (!isValidUtf8(bytes)) {
    throw std::runtime_error("Received text is not valid UTF-8");
  }
  std::string text(bytes.begin(), bytes.end());
  return {text, text};
}

void Setup::checkIter() {
  const double n = itera;
  if (n > 0 && n - lastITER > 1) missedDATA += n - lastITER - 1;
  if (n > 0) {
    lastITER = n;
  } else {
    missedDATA = 0;
  }
}

}  // namespace brightmote
