#include "window/QrCode.h"

#include "platform/SystemError.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/QrDecode.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace brightmote {

namespace {

class QrFile : public testing::TestWithParam<std::string> {};

TEST_P(QrFile, DecodesToExactlyTheAddress) {
  const std::string& address = GetParam();
  writePng(addressPicture(address), "qrcode.png");

  EXPECT_EQ(testsupport::decodeQr("qrcode.png"), address);
  const auto header = testsupport::readPngHeader("qrcode.png");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 100u);
  EXPECT_EQ(header->height, 100u);
  EXPECT_EQ(header->bitDepth, 1);
  EXPECT_EQ(header->colorType, 0);  // greyscale: black and white
}

INSTANTIATE_TEST_SUITE_P(Addresses, QrFile,
                         testing::Values("10.0.0.1", "192.168.100.200", "255.255.255.255", "192.168.1.20",
                                         "127.0.0.1"));

// Module (x, y) of the full-size symbol, quiet zone left out.
bool module(const Bitmap& symbol, int x, int y) {
  const int at = (x + kQuietModules) * kModulePixels + kModulePixels / 2;
  const int down = (y + kQuietModules) * kModulePixels + kModulePixels / 2;
  return symbol.dark(at, down);
}

TEST(QrSymbol, IsVersionOneAtLevelLWithQuietZone) {
  for (const char* address : {"1.2.3.4", "192.168.100.200", "255.255.255.255"}) {
    SCOPED_TRACE(address);
    const Bitmap symbol = renderSymbol(address);
    ASSERT_EQ(symbol.width(), 290);
    ASSERT_EQ(symbol.height(), 290);
    // The level sits in the two top bits of the format information, which
    // read dark-dark for L (after the format mask) at modules (0,8), (1,8).
    // An encoder left to raise the level would pick Q for these texts.
    EXPECT_TRUE(module(symbol, 0, 8));
    EXPECT_TRUE(module(symbol, 1, 8));
    // The quiet zone is white all round.
    for (int i = 0; i < 290; ++i) {
      for (int band = 0; band < 40; ++band) {
        ASSERT_FALSE(symbol.dark(i, band));
        ASSERT_FALSE(symbol.dark(i, 289 - band));
        ASSERT_FALSE(symbol.dark(band, i));
        ASSERT_FALSE(symbol.dark(289 - band, i));
      }
    }
    // The finder pattern's dark corner starts right after it.
    EXPECT_TRUE(symbol.dark(40, 40));
  }
}

TEST(QrSymbol, RejectsTextOutsideOneVersionOneSegment) {
  EXPECT_THROW(renderSymbol("fe80::1"), std::invalid_argument);               // lower case
  EXPECT_THROW(renderSymbol("12345678901234567890123456"), std::invalid_argument);  // 26 characters
  EXPECT_NO_THROW(renderSymbol("1234567890123456789012345"));
}

TEST(ScaleNearest, EachTargetPixelTakesSourcePixelUnderItsCentre) {
  // 290 -> 100: target column t samples source column ((2t + 1) * 290) / 200.
  struct Case {
    int sourceColumn;
    int targetColumn;  // -1: no target column samples it
  };
  for (const Case c : {Case{1, 0}, Case{0, -1}, Case{4, 1}, Case{10, 3}, Case{146, 50}, Case{288, 99}, Case{289, -1}}) {
    SCOPED_TRACE(c.sourceColumn);
    Bitmap source(290, 290);
    for (int y = 0; y < 290; ++y) source.setDark(c.sourceColumn, y, true);
    const Bitmap scaled = scaleNearest(source, 100, 100);
    for (int x = 0; x < 100; ++x) {
      EXPECT_EQ(scaled.dark(x, 37), x == c.targetColumn) << "target column " << x;
    }
  }
}

TEST(QrPng, ReplacesEarlierFile) {
  {
    std::ofstream junk("replaced.png", std::ios::binary);
    junk << std::string(100000, 'x');
  }
  writePng(addressPicture("10.0.0.1"), "replaced.png");
  EXPECT_EQ(testsupport::decodeQr("replaced.png"), "10.0.0.1");
  std::ifstream file("replaced.png", std::ios::binary | std::ios::ate);
  EXPECT_LT(file.tellg(), 2000);
}

TEST(QrPng, UnwritablePathThrowsWithReason) {
  try {
    writePng(addressPicture("10.0.0.1"), "no-such-folder/qrcode.png");
    FAIL() << "no error";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("no-such-folder/qrcode.png"), std::string::npos) << e.what();
  }
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.insert(entry.path().filename().string());
  return found;
}

TEST(QrPng, FailedWriteLeavesTheEarlierPictureWhole) {
  testsupport::ScratchDir dir;
  const std::string path = (dir / "qrcode.png").string();
  writePng(addressPicture("10.0.0.1"), path);
  // A disk that takes 64 bytes more only.
  const std::string result = testsupport::withFileSizeLimit(64, [&] {
    writePng(addressPicture("192.168.1.20"), path);
    return std::string("written");
  });
  EXPECT_EQ(result, "error: [Errno 27] File too large: '" + path + "'");
  EXPECT_EQ(testsupport::decodeQr(path), "10.0.0.1");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"qrcode.png"});
}

TEST(QrPng, ALinkAtThePathIsReplacedNotFollowed) {
  testsupport::ScratchDir dir;
  std::ofstream(dir / "elsewhere") << "someone else's file";
  std::filesystem::create_symlink(dir / "elsewhere", dir / "qrcode.png");
  writePng(addressPicture("10.0.0.1"), (dir / "qrcode.png").string());
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "qrcode.png"));
  EXPECT_EQ(testsupport::decodeQr((dir / "qrcode.png").string()), "10.0.0.1");
  std::ifstream elsewhere(dir / "elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(elsewhere), {}), "someone else's file");
}

}  // namespace

}  // namespace brightmote
