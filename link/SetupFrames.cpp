// Reading the device's frames: one receive per frame, the markers, the
// kinds, and the fields a data frame stores.
#include "link/SetupClass.h"

#include "link/FrameCodec.h"
#include "link/NumberText.h"
#include "platform/Console.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace brightmote {

std::optional<DeviceFrame> Setup::processa(platform::Socket& ct, int ndata) {
  std::vector<std::byte> buffer(static_cast<std::size_t>(ndata) * 8);
  const platform::RecvResult result = ct.recv(buffer);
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
  const DeviceFrame& f = *aData;
  return (f[1] == 0 || f[1] == 1) && (f[5] == 1 || f[5] == 0);
}

bool Setup::connTest(const std::optional<DeviceFrame>& aData) const {
  return aData && (*aData)[1] == 2244 && (*aData)[5] == 728462;
}

bool Setup::closeConn(const std::optional<DeviceFrame>& aData) const {
  return aData && (*aData)[1] == 421 && (*aData)[5] == 42124;
}

void Setup::setValues(const DeviceFrame& aData) {
  Gyro.En = aData[1];
  Gyro.gyroX = -aData[2];
  Gyro.gyroY = -aData[3];
  Gyro.gyroZ = aData[4];
  Centre = aData[5];
  mouseLeft = aData[6];
  mouseRight = aData[7];
  padX = aData[8];
  padY = aData[9];
  mouseDbl = aData[10];
  genA = aData[11];

  // A key code must be a number the key tables can name; a NaN, an
  // infinity or a value past 64 bits has no integer and fails this frame.
  const double code = std::trunc(aData[12]);
  if (!std::isfinite(code) || code < -9.2e18 || code > 9.2e18) {
    throw std::runtime_error("Invalid key code in frame: " + numberText(aData[12]));
  }
  genB = static_cast<std::int64_t>(code);

  const auto [text, text1] = getKeyboard({aData[13], aData[14], aData[15], aData[16]});
  keyboaard1 = text1;
  if (!text.empty()) {
    keyboard.set(text);
    // The terminal is not the device's to drive; the window gets the text as sent.
    platform::println(platform::escapeControls(text));
  }
  itera = aData[aData.size() - 4];
}

std::pair<std::string, std::string> Setup::getKeyboard(const std::array<double, 4>& aData) {
  const double counter = aData[3];
  std::vector<double> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    if (aData[i] != 0) parts.push_back(aData[i]);  // +0.0 and -0.0 hold nothing; NaN does
  }
  if (parts.empty() || !(counter == keyIterP + 1)) return {"", ""};
  keyIterP = counter;

  std::vector<std::uint8_t> block;
  for (const double part : parts) appendDoubleBytes(part, block);
  const std::size_t length = block[0];
  const std::size_t end = std::min(block.size(), length + 1);
  const std::span<const std::uint8_t> bytes(block.data() + 1, end - 1);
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
