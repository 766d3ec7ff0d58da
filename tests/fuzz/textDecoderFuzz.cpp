// The text decoder and the byte-level frame helpers on arbitrary doubles.
// glibc's iconv is the independent judge of what is UTF-8: it refuses
// overlong forms, surrogates and code points past U+10FFFF.
#include "link/DeviceFrame.h"
#include "link/Utf8.h"
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/FuzzSetup.h"

#include <algorithm>
#include <cmath>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brightmote;

namespace {

struct IconvClose {
  void operator()(void* cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};

bool iconvAcceptsUtf8(std::span<const std::uint8_t> bytes) {
  static const std::unique_ptr<void, IconvClose> cd(::iconv_open("UTF-32LE", "UTF-8"));
  if (reinterpret_cast<iconv_t>(cd.get()) == reinterpret_cast<iconv_t>(-1)) fuzz::fail("iconv_open");
  ::iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
  std::vector<char> inCopy(bytes.begin(), bytes.end());
  std::vector<char> out(bytes.size() * 4 + 4);
  char* inPtr = inCopy.data();
  std::size_t inLeft = inCopy.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  return ::iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
         inLeft == 0;
}

void checkGetKeyboard(Setup& setup, fuzz::FuzzBytes& in) {
  const std::array<double, 4> fields{in.number(), in.number(), in.number(), in.number()};
  const std::uint8_t mode = in.byte();
  // Mostly let the counter be the next one, so the text is decoded.
  setup.keyIterP = (mode & 1) ? fields[3] - 1 : in.number();
  const double before = setup.keyIterP;

  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < 3; ++i) {
    if (fields[i] != 0) appendDoubleBytes(fields[i], block);
  }
  const bool taken = !block.empty() && fields[3] == before + 1;

  std::pair<std::string, std::string> texts;
  bool threw = false;
  try {
    texts = setup.getKeyboard(fields);
  } catch (const std::exception&) {
    threw = true;
  }

  if (!taken) {
    FUZZ_CHECK(!threw && texts.first.empty() && texts.second.empty());
    FUZZ_CHECK(fuzz::sameBits(setup.keyIterP, before));
    return;
  }
  // The counter is used up whatever the text turns out to be.
  FUZZ_CHECK(fuzz::sameBits(setup.keyIterP, fields[3]));
  const std::size_t end = std::min<std::size_t>(block.size(), std::size_t{block[0]} + 1);
  const std::span<const std::uint8_t> bytes(block.data() + 1, end - 1);
  if (iconvAcceptsUtf8(bytes)) {
    FUZZ_CHECK(!threw);
    FUZZ_CHECK(texts.first == std::string(bytes.begin(), bytes.end()));
    FUZZ_CHECK(texts.second == texts.first && texts.first.size() <= 23);
  } else {
    // Bytes that are no text never reach the clipboard: the frame fails.
    FUZZ_CHECK(threw);
  }
}

void checkUtf8(std::span<const std::uint8_t> bytes) {
  FUZZ_CHECK(isValidUtf8(bytes) == iconvAcceptsUtf8(bytes));
}

void checkRealign(std::span<const std::uint8_t> bytes) {
  const std::vector<double> values = decodeDoubles(std::as_bytes(bytes));
  FUZZ_CHECK(values.size() == bytes.size() / 8);
  const auto got = realign(values);
  if (!got) return;
  FUZZ_CHECK(got->size() == values.size() && got->front() == 143.0 && got->back() == 1432.0);
  // The first 143 comes to the front and nothing else moves.
  const std::size_t start = static_cast<std::size_t>(
      std::find(values.begin(), values.end(), 143.0) - values.begin());
  for (std::size_t i = 0; i < values.size(); ++i) {
    FUZZ_CHECK(fuzz::sameBits((*got)[i], values[(start + i) % values.size()]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testsupport::ControllerRig rig(fuzz::rigOptions());
  const std::unique_ptr<Setup>& setup = rig.setup;

  fuzz::FuzzBytes in(data, size);
  checkGetKeyboard(*setup, in);
  const auto rest = in.take(in.remaining());
  checkUtf8(rest);
  checkRealign(rest);
  return 0;
}
