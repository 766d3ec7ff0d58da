// The arrow cursor on a real X server: what XFixes reports as the cursor on
// screen, over the root window and over another program's window that uses
// the themed arrow, before and after the dot is installed and restored.
#include "link/MousePointer.h"
#include "platform/X11Cursor.h"
#include "tests/support/CursorFile.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include "platform/X11Handles.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#include <vector>

namespace brightmote {

namespace {

namespace x11 = platform::x11;
using testsupport::Bgra;

using x11::DisplayPtr;

struct Shot {
  int width = 0;
  int height = 0;
  int xhot = 0;
  int yhot = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB
  bool operator==(const Shot&) const = default;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The cursor on screen where the pointer is now.
Shot shownCursor(Display* d) {
  const x11::XPtr<XFixesCursorImage> image(XFixesGetCursorImage(d));
  if (!image) return {};
  Shot shot{image->width, image->height, image->xhot, image->yhot, {}};
  const auto count = static_cast<std::size_t>(image->width) * image->height;
  // The pixels are unsigned long, sign-extended from 32 bits.
  for (std::size_t i = 0; i < count; ++i) shot.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i] & 0xFFFFFFFFu));
  return shot;
}

bool isRedDot(const Shot& s) {
  return s.width == 32 && s.height == 32 && s.xhot == 0 && s.yhot == 0 && s.at(16, 16) == 0xFFFA5252u &&
         s.at(0, 0) == 0 && s.at(31, 31) == 0;
}

class X11CursorTest : public ::testing::Test {
protected:
  static constexpr int kWindowSide = 300;

  void SetUp() override {
    testsupport::sharedDisplay();
    own_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(own_);
    Display* d = own_.get();
    // Another program's window with the themed arrow, loaded and named the
    // way Xcursor-based toolkits do it.
    arrow_ = XcursorLibraryLoadCursor(d, "left_ptr");
    if (arrow_ == None) arrow_ = XCreateFontCursor(d, 68 /* XC_left_ptr */);
    XFixesSetCursorName(d, arrow_, "left_ptr");
    XSetWindowAttributes attributes{};
    attributes.cursor = arrow_;
    window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, kWindowSide, kWindowSide, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWCursor, &attributes);
    XMapRaised(d, window_);
    XSync(d, False);
    pointOverWindow();
    standard_ = shownCursor(d);
    ASSERT_FALSE(isRedDot(standard_));
    ASSERT_GT(standard_.width, 0);
    directory_ = std::filesystem::temp_directory_path() /
                 ("x11cursor-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }

  void TearDown() override {
    x11::restoreArrows();
    std::filesystem::remove_all(directory_);
  }

  void pointTo(int x, int y) {
    XWarpPointer(own_.get(), None, DefaultRootWindow(own_.get()), 0, 0, 0, 0, x, y);
    XSync(own_.get(), False);
  }
  void pointOverWindow() { pointTo(kWindowSide / 2, kWindowSide / 2); }
  void pointOverRoot() { pointTo(1000, 600); }

  std::string writeCursor(const std::vector<unsigned char>& bytes, const std::string& name = "red_dot.cur") {
    const std::string path = (directory_ / name).string();
    testsupport::writeFile(path, bytes);
    return path;
  }

  platform::CursorHandle loadDot() {
    auto handle = x11::loadCursorFile(writeCursor(testsupport::cursorFileBytes()));
    EXPECT_TRUE(handle);
    return handle;
  }

  Shot shown() { return shownCursor(own_.get()); }

  DisplayPtr own_;
  Cursor arrow_ = None;
  Window window_ = None;
  Shot standard_;
  std::filesystem::path directory_;
};

TEST_F(X11CursorTest, DotReplacesTheArrowEverywhereAndRestoreBringsItBack) {
  pointOverRoot();
  EXPECT_FALSE(isRedDot(shown()));

  // The installing connection is closed by the time installArrow returns:
  // the dot lives on in the windows that use it.
  x11::installArrow(loadDot());
  EXPECT_TRUE(isRedDot(shown())) << "over the root window";
  pointOverWindow();
  EXPECT_TRUE(isRedDot(shown())) << "over another program's arrow";

  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_) << "over another program's window";
  pointOverRoot();
  EXPECT_EQ(shown(), standard_) << "over the root window";
}

TEST_F(X11CursorTest, TheProgramsOwnCursorFileIsTheRedDot) {
  const auto& bytes = curssor::RED_DOT_CUR_BINARY();
  x11::installArrow(x11::loadCursorFile(writeCursor({bytes.begin(), bytes.end()})));
  EXPECT_TRUE(isRedDot(shown()));
}

TEST_F(X11CursorTest, InstallingTwiceStillRestoresInOneStep) {
  x11::installArrow(loadDot());
  x11::installArrow(loadDot());
  EXPECT_TRUE(isRedDot(shown()));
  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_);
  pointOverRoot();
  EXPECT_EQ(shown(), standard_);
}

TEST_F(X11CursorTest, RestoreWithoutADotLeavesOtherProgramsArrowAlone) {
  x11::restoreArrows();
  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_);
}

TEST_F(X11CursorTest, RestoreAfterTheArrowsOwnerLeftStillWorks) {
  // The program that owned the replaced arrow goes away while the dot is
  // shown; the root window keeps the dot and restore still finds it.
  x11::installArrow(loadDot());
  own_.reset(XOpenDisplay(nullptr));
  ASSERT_TRUE(own_);
  pointOverRoot();
  EXPECT_TRUE(isRedDot(shown()));
  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_);
}

TEST_F(X11CursorTest, PixelsArePremultipliedAndHotspotKept) {
  const auto picture = [](int x, int y) {
    if (x == 5 && y == 7) return Bgra{82, 82, 250, 128};
    if (x == 6 && y == 7) return Bgra{10, 20, 30, 255};
    return Bgra{};
  };
  x11::installArrow(x11::loadCursorFile(writeCursor(testsupport::cursorFileBytes(picture, 3, 9))));
  const Shot s = shown();
  ASSERT_EQ(s.width, 32);
  EXPECT_EQ(s.xhot, 3);
  EXPECT_EQ(s.yhot, 9);
  EXPECT_EQ(s.at(5, 7), 0x807D2929u);  // 250 * 128 / 255 = 125.5, 82 * 128 / 255 = 41.2
  EXPECT_EQ(s.at(6, 7), 0xFF1E140Au);  // rows are bottom-up in the file, top-down on screen
  EXPECT_EQ(s.at(5, 24), 0u);
}

TEST_F(X11CursorTest, CursorWithoutAlphaTakesItsTransparencyFromTheMask) {
  const auto picture = [](int x, int y) { return x < 4 && y < 4 ? Bgra{0, 0, 255, 255} : Bgra{0, 0, 0, 0}; };
  auto bytes = testsupport::cursorFileBytes(picture);
  for (std::size_t i = 22 + 40; i < 22 + 40 + 4096; i += 4) bytes[i + 3] = 0;
  x11::installArrow(x11::loadCursorFile(writeCursor(bytes)));
  const Shot s = shown();
  ASSERT_EQ(s.width, 32);
  EXPECT_EQ(s.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(s.at(3, 3), 0xFFFF0000u);
  EXPECT_EQ(s.at(4, 3), 0u);
  EXPECT_EQ(s.at(10, 10), 0u);
}

TEST_F(X11CursorTest, AnythingButAOneImage32BitCursorFileGivesNull) {
  const auto valid = testsupport::cursorFileBytes();
  const auto changed = [&](std::size_t offset, unsigned char value) {
    auto bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"text", std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"icon, not cursor", changed(2, 1)},
      {"two images", changed(4, 2)},
      {"16 pixels wide", changed(6, 16)},
      {"hotspot outside", changed(10, 32)},
      {"image data beyond the end", changed(18, 200)},
      {"24 bits a pixel", changed(22 + 14, 24)},
      {"compressed", changed(22 + 16, 3)},
      {"bitmap 32 high", changed(22 + 8, 32)},
      {"truncated", std::vector<unsigned char>(valid.begin(), valid.end() - 1)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(x11::loadCursorFile(writeCursor(c.bytes, "foreign.cur"))) << c.what;
  }
  EXPECT_FALSE(x11::loadCursorFile((directory_ / "missing.cur").string())) << "missing";
  EXPECT_FALSE(x11::loadCursorFile(directory_.string())) << "a folder";
  const std::string fifo = (directory_ / "fifo.cur").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(x11::loadCursorFile(fifo)) << "a FIFO, read without waiting for a writer";
  EXPECT_TRUE(x11::loadCursorFile(writeCursor(valid))) << "the valid file itself";
}

TEST_F(X11CursorTest, CallsFromManyThreadsAtOnceEndInAConsistentState) {
  const auto dot = loadDot();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&dot, t] {
      for (int i = 0; i < 10; ++i) {
        if ((i + t) % 2 == 0)
          x11::installArrow(dot);
        else
          x11::restoreArrows();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  x11::installArrow(dot);
  EXPECT_TRUE(isRedDot(shown()));
  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_);
}

// Other programs of ours, run as a helper process of this test program: one
// that installs the dot and is killed (no exit steps), and one that
// restores the arrows and exits normally, as the program's exit steps do.
constexpr const char* kChildVariable = "BRIGHTMOTE_CURSOR_CHILD";

TEST(X11CursorChild, Run) {
  const char* job = std::getenv(kChildVariable);
  if (!job) GTEST_SKIP() << "only runs as a helper process of the tests below";
  const std::string what = job;
  if (what == "restore") {
    x11::restoreArrows();
    std::exit(0);  // an orderly end: static objects go away
  }
  if (what == "restore-close") {
    x11::restoreArrows();
    x11::closeCursorConnection();  // as the program's main does, before its static objects go
    std::_Exit(0);
  }
  x11::installArrow(x11::loadCursorFile(what));
  std::_Exit(0);  // killed: no restore, no orderly end
}

void runChild(const std::string& job) {
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=X11CursorChild.Run"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildVariable) + "=" + job);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << job;
}

// The cursor that the last run left kept on the server, or None.
XID retainedCursor(Display* d) {
  const Atom property = XInternAtom(d, "_BRIGHTMOTE_CURSORS", True);
  if (property == None) return None;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                     &data);
  XID id = None;
  if (data && count == 1) std::memcpy(&id, data, sizeof id);
  XFree(data);
  return id;
}

TEST_F(X11CursorTest, RestoreAfterTheInstallingProgramWasKilled) {
  runChild(writeCursor(testsupport::cursorFileBytes()));
  x11::restoreArrows();
  EXPECT_EQ(shown(), standard_) << "over another program's window";
  pointOverRoot();
  EXPECT_EQ(shown(), standard_) << "over the root window";
}

TEST_F(X11CursorTest, ArrowsRestoredAtExitOutliveTheProgram) {
  x11::installArrow(loadDot());
  runChild("restore");
  EXPECT_EQ(shown(), standard_) << "over another program's window";
  pointOverRoot();
  EXPECT_EQ(shown(), standard_) << "over the root window";
}

TEST_F(X11CursorTest, EachRunReleasesWhatTheLastRunKept) {
  runChild("restore");
  const XID first = retainedCursor(own_.get());
  ASSERT_NE(first, None);
  runChild("restore");
  const XID second = retainedCursor(own_.get());
  ASSERT_NE(second, None);
  EXPECT_NE(second, first);

  platform::x11::ErrorTrap trap(own_.get());
  const auto exists = [&](XID cursor) {
    Atom atom = None;
    XFree(const_cast<char*>(XFixesGetCursorName(own_.get(), cursor, &atom)));
    XSync(own_.get(), False);
    return trap.takeError() == Success;
  };
  EXPECT_FALSE(exists(first)) << "the first run's cursors are gone";
  EXPECT_TRUE(exists(second)) << "the second run's are kept";
  pointOverRoot();
  EXPECT_EQ(shown(), standard_);
}

// The connection closed before the process ends keeps the restored arrows
// just as the end of the process does, and is released by the next run.
TEST_F(X11CursorTest, ArrowsRestoredBeforeAnExplicitCloseOutliveTheProgram) {
  x11::installArrow(loadDot());
  runChild("restore-close");
  EXPECT_EQ(shown(), standard_) << "over another program's window";
  pointOverRoot();
  EXPECT_EQ(shown(), standard_) << "over the root window";
  const XID kept = retainedCursor(own_.get());
  ASSERT_NE(kept, None);

  runChild("restore-close");
  EXPECT_NE(retainedCursor(own_.get()), kept);
  platform::x11::ErrorTrap trap(own_.get());
  Atom atom = None;
  XFree(const_cast<char*>(XFixesGetCursorName(own_.get(), kept, &atom)));
  XSync(own_.get(), False);
  EXPECT_NE(trap.takeError(), Success) << "the first run's cursors are released";
}

// Ids in the property that are not a retained connection of ours: any
// program may write there, and an id outlives its client (the server hands
// it to a later one). The next run must kill none of their owners.
TEST_F(X11CursorTest, ForeignIdsInThePropertyKillNoOtherProgram) {
  Display* d = own_.get();
  const Atom property = XInternAtom(d, "_BRIGHTMOTE_CURSORS", False);
  platform::x11::ErrorTrap trap(d);
  const auto windowExists = [&](Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, window, &attributes);
    return trap.takeError() == Success;
  };
  enum class Names { BareWindow, CursorAndWindowWithoutToken, CursorAndGoneWindow };
  const struct {
    const char* what;
    Names names;
  } cases[] = {
      {"another program's window id alone", Names::BareWindow},
      {"another program's cursor and window, with a token it doesn't carry", Names::CursorAndWindowWithoutToken},
      {"another program's cursor and a window that is gone", Names::CursorAndGoneWindow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayPtr other(XOpenDisplay(nullptr));
    ASSERT_TRUE(other);
    const Window window = XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0);
    const Cursor cursor = XCreateFontCursor(other.get(), 68 /* XC_left_ptr */);
    const Window gone = XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other.get(), gone);
    XSync(other.get(), False);

    std::vector<unsigned long> planted;
    switch (c.names) {
      case Names::BareWindow:
        planted = {window};
        break;
      case Names::CursorAndWindowWithoutToken:
        planted = {cursor, window, 1, 2, 3, 4};
        break;
      case Names::CursorAndGoneWindow:
        planted = {cursor, gone, 1, 2, 3, 4};
        break;
    }
    XChangeProperty(d, DefaultRootWindow(d), property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(planted.data()), static_cast<int>(planted.size()));
    XSync(d, False);

    runChild("restore");
    const bool survived = windowExists(window);
    EXPECT_TRUE(survived) << "the other program was killed";
    // Closing a killed connection would end this program (Xlib's I/O
    // error handler exits).
    if (!survived) (void)other.release();
    EXPECT_NE(retainedCursor(d), planted[0]) << "the planted ids are still there";
  }
}

}  // namespace

}  // namespace brightmote
