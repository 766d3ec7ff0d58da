#include "link/MousePointer.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <stdexcept>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brightmote {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A view of a written cursor file, by picture coordinates (0, 0 top left).
struct CursorImage {
  const std::vector<std::uint8_t>& bytes;
  std::uint32_t u32(std::size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  // Blue, green, red, alpha; the bottom row comes first in the file.
  std::array<std::uint8_t, 4> bgra(int x, int y) const {
    const std::size_t at = 62 + static_cast<std::size_t>(((31 - y) * 32 + x) * 4);
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }
  bool maskBit(int x, int y) const {
    const std::uint8_t byte = bytes[4158 + static_cast<std::size_t>((31 - y) * 4 + x / 8)];
    return (byte >> (7 - x % 8)) & 1;
  }
};

int ringOf(int x, int y) { return (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31); }

// Runs `body` in a child process, as an unprivileged user when we are
// root (root passes every permission check), and returns its result.
std::string inChild(const std::function<std::string()>& body, bool unprivileged) {
  return testsupport::runForked(body, [unprivileged] {
    if (unprivileged && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      const uid_t uid = nobody ? nobody->pw_uid : 65534;
      const gid_t gid = nobody ? nobody->pw_gid : 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        throw std::runtime_error("could not drop root");
      }
    }
  });
}

class CursorFile : public ::testing::Test {
protected:
  // Writes the file into a fresh folder and returns its bytes.
  std::vector<std::uint8_t> extracted() {
    curssor::extract_and_copy_cursor(path.string());
    return readBytes(path);
  }

  testsupport::ScratchDir dir;
  fs::path path = dir / "red_dot.cur";
};

}  // namespace

TEST_F(CursorFile, HeaderAsTheFormatGivesIt) {
  const std::vector<std::uint8_t> bytes = extracted();
  ASSERT_EQ(bytes.size(), 4286u);
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 26);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x20, 0x20, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x10, 0x00, 0x00,
                                             0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00}));
  const CursorImage image{bytes};
  EXPECT_EQ(image.u32(26), 32u);  // width
  EXPECT_EQ(image.u32(30), 64u);  // colour bitmap and mask
  EXPECT_EQ(image.u16(34), 1u);   // planes
  EXPECT_EQ(image.u16(36), 32u);  // bits per pixel
  EXPECT_EQ(image.u32(38), 0u);   // BI_RGB
  EXPECT_EQ(image.u32(42), 4096u);
  for (const std::size_t at : {46u, 50u, 54u, 58u}) EXPECT_EQ(image.u32(at), 0u) << at;
  EXPECT_EQ(std::vector<std::uint8_t>(curssor::RED_DOT_CUR_BINARY().begin(), curssor::RED_DOT_CUR_BINARY().end()),
            bytes);
}

TEST_F(CursorFile, DiscAndFadingRimByRing) {
  const std::vector<std::uint8_t> bytes = extracted();
  ASSERT_EQ(bytes.size(), 4286u);
  const CursorImage image{bytes};
  // s -> {alpha, red, green, blue} of the ring.
  const std::map<int, std::array<int, 4>> rim{
      {178, {238, 250, 82, 82}}, {194, {156, 250, 82, 82}}, {202, {82, 250, 82, 82}},
      {218, {47, 98, 32, 32}},   {226, {17, 74, 24, 24}},   {234, {1, 40, 13, 13}},
  };
  const std::array<int, 4> disc{255, 250, 82, 82};
  const std::array<int, 4> clear{0, 0, 0, 0};
  std::map<int, int> count;
  int left = 32, right = -1, top = 32, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int s = ringOf(x, y);
      const auto [b, g, r, a] = image.bgra(x, y);
      const std::array<int, 4> got{a, r, g, b};
      const std::array<int, 4>& want = s <= 170 ? disc : rim.count(s) ? rim.at(s) : clear;
      for (std::size_t i = 0; i < 4; ++i) {
        // A few units of difference within a rim ring are allowed.
        EXPECT_NEAR(got[i], want[i], s <= 170 || !rim.count(s) ? 0 : 12) << "pixel " << x << "," << y << " s=" << s;
      }
      ++count[s <= 170 ? 170 : rim.count(s) ? s : 0];
      if (a > 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_EQ(count[170], 140);
  for (const auto& [s, unused] : rim) EXPECT_EQ(count[s], 8) << "ring " << s;
  EXPECT_EQ((std::array<int, 4>{left, right, top, bottom}), (std::array<int, 4>{8, 23, 8, 23}));
}

TEST_F(CursorFile, AndMaskKeepsTheScreenOutsideTheMostlyOpaqueDisc) {
  const std::vector<std::uint8_t> bytes = extracted();
  const CursorImage image{bytes};
  int opaque = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool inside = ringOf(x, y) <= 194;
      EXPECT_EQ(image.maskBit(x, y), !inside) << x << "," << y;
      EXPECT_EQ(image.bgra(x, y)[3] >= 128, inside) << x << "," << y;
      opaque += inside;
    }
  }
  EXPECT_EQ(opaque, 156);
}

TEST_F(CursorFile, WrittenOnceWithItsTwoLines) {
  CaptureStdout();
  curssor::extract_and_copy_cursor(path.string());
  EXPECT_EQ(GetCapturedStdout(), "Extracting red_dot.cur to " + path.string() +
                                     "...\nCursor file extracted and copied successfully.\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_write, fs::perms::none);
  const auto written = fs::last_write_time(path);

  CaptureStdout();
  curssor::extract_and_copy_cursor(path.string());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(fs::last_write_time(path), written);
  EXPECT_EQ(readBytes(path).size(), 4286u);
}

TEST_F(CursorFile, AnythingAtThePathIsLeftUntouched) {
  std::ofstream(path).close();  // an empty foreign file
  const fs::path folder = dir / "folder.cur";
  fs::create_directory(folder);
  const fs::path dangling = dir / "link.cur";
  fs::create_symlink(dir / "nowhere", dangling);
  CaptureStdout();
  for (const fs::path& p : {path, folder, dangling}) curssor::extract_and_copy_cursor(p.string());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(CursorFile, MissingFolderPassesTheSystemMessageOn) {
  const std::string missing = (dir / "no-such-folder" / "red_dot.cur").string();
  CaptureStdout();
  try {
    curssor::extract_and_copy_cursor(missing);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "[Errno 2] No such file or directory");
  }
  EXPECT_EQ(GetCapturedStdout(), "Extracting red_dot.cur to " + missing + "...\n");
}

TEST_F(CursorFile, NoWriteAccessAsksForAdministratorRights) {
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_exec);
  const std::string target = (locked / "red_dot.cur").string();
  const std::string result = inChild(
      [&] {
        curssor::extract_and_copy_cursor(target);
        return std::string("written");
      },
      true);
  EXPECT_EQ(result, "error: Administrator permissions are required to copy the cursor file.");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(CursorFile, WriteThatFailsPartwayLeavesNoFile) {
  const std::string target = path.string();
  // The file may grow to 1000 bytes only; the write past it fails.
  const std::string result = testsupport::withFileSizeLimit(1000, [&] {
    curssor::extract_and_copy_cursor(target);
    return std::string("written");
  });
  EXPECT_EQ(result, "error: [Errno 27] File too large");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(CursorFile, DestinationIsTheUsersOwnCursorFolder) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string expected = std::string(user->pw_dir) + "/.local/share/icons/red_dot.cur";
  EXPECT_EQ(curssor::CURSOR_DEST_PATH(), expected);
  EXPECT_TRUE(fs::is_directory(fs::path(expected).parent_path()));
}

TEST_F(CursorFile, InstallLoadsTheFileAndSetsTheArrow) {
  fakes::FakeDesktop desktop;
  curssor::extract_and_copy_cursor(path.string());
  CaptureStdout();
  curssor::set_global_cursor(desktop, path.string());
  EXPECT_EQ(GetCapturedStdout(), "Loading cursor from: " + path.string() + "\n");
  EXPECT_EQ(desktop.takeCalls(), (fakes::FakeDesktop::Calls{"cursor load " + path.string(), "cursor set 32512"}));
}

TEST_F(CursorFile, InstallFailuresNameThePath) {
  fakes::FakeDesktop desktop;
  const auto errorOf = [&](const fs::path& p) {
    try {
      curssor::set_global_cursor(desktop, p.string());
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string("(no error)");
  };
  CaptureStdout();
  EXPECT_EQ(errorOf(path), "Cursor file not found at " + path.string());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(desktop.takeCalls().empty());

  std::ofstream(path) << "not a cursor";
  desktop.setCursorLoadable(false);
  CaptureStdout();
  EXPECT_EQ(errorOf(path), "Failed to load the cursor file: " + path.string() + ". Ensure it is a valid .cur file.");
  EXPECT_EQ(GetCapturedStdout(), "Loading cursor from: " + path.string() + "\n");
  EXPECT_EQ(desktop.takeCalls(), (fakes::FakeDesktop::Calls{"cursor load " + path.string()}));
}

TEST_F(CursorFile, RestoreReloadsTheStandardCursors) {
  fakes::FakeDesktop desktop;
  curssor::restore_default_cursor(desktop);
  EXPECT_EQ(desktop.takeCalls(), (fakes::FakeDesktop::Calls{"cursor reload"}));
}

}  // namespace brightmote
