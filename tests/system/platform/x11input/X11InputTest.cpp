// The controller driving a real X server (a private Xvfb): the observing
// window records what arrives, a second client reads the clipboard.
#include "link/Rounding.h"
#include "platform/X11Desktop.h"
#include "tests/fakes/FakeDesktop.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break the headers above.
#include "tests/support/Observer.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace brightmote {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Events = std::vector<std::string>;

namespace {

class X11InputTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { testsupport::sharedDisplay(); }

  X11InputTest() { desktop->setCursorPos(500, 300); }

  // Frames as the connection thread hands them over.
  void motionFrame(double gyroZ, double gyroX) {
    setup.Gyro.En = 1;
    setup.mouseDbl = 0;
    setup.moveMouse(setup.addRawPix({roundTenth(gyroZ), roundTenth(gyroX)}));
  }
  void touchFrame(double x, double y) {
    setup.Gyro.En = 0;
    setup.mouseDbl = 1;
    setup.moveMouse({x, y});
  }
  void keyFrame(double group, std::int64_t code, std::string text = {}) {
    setup.genA = group;
    setup.genB = code;
    setup.keyboaard1 = std::move(text);
    setup.typeKey();
  }
  // Everything sent before it has been handled once the marker arrives:
  // the server serves one connection in order.
  Events eventsUntilMarker(platform::Desktop& through) { return observer.eventsUntilMarker(through); }
  Events eventsUntilMarker() { return eventsUntilMarker(*desktop); }
  std::pair<int, int> pointer() {
    desktop->cursorPos();  // a round trip: earlier requests are done
    return observer.pointer();
  }

  testsupport::Observer observer;
  testsupport::ControllerRig rig{{.desktop = testsupport::RigOptions::Desktop::x11, .sleep = [](double) {}}};
  platform::X11Desktop* const desktop = &rig.x11Desktop();
  brightmote::Setup& setup = *rig.setup;
};

TEST_F(X11InputTest, VkKeyScanMatchesAWindowsUsLayout) {
  const fakes::FakeDesktop windowsUs;
  for (int c = 32; c < 128; ++c) {
    EXPECT_EQ(desktop->vkKeyScan(static_cast<char>(c)), windowsUs.vkKeyScan(static_cast<char>(c)))
        << "character " << c << " '" << static_cast<char>(c) << "'";
  }
  // The characters the key tables type, and shifted ones that a plain
  // keysym lookup would take from the extra keys of a 105-key keymap.
  const std::pair<char, std::uint16_t> cases[] = {
      {'0', 0x30},  {'.', 0xBE},  {'w', 0x57},  {'c', 0x43},  {'v', 0x56},  {'x', 0x58},
      {'p', 0x50},  {'z', 0x5A},  {'a', 0x41},  {'A', 0x141}, {'(', 0x139}, {')', 0x130},
      {'<', 0x1BC}, {'>', 0x1BE}, {'|', 0x1DC}, {'~', 0x1C0}, {'"', 0x1DE}, {'_', 0x1BD},
  };
  for (const auto& [c, code] : cases) EXPECT_EQ(desktop->vkKeyScan(c), code) << c;
  EXPECT_EQ(desktop->vkKeyScan('\x7f'), 0xFFFF);
}

TEST_F(X11InputTest, ScreenSizeIsTheServers) {
  Display* dpy = observer.display();
  EXPECT_EQ(desktop->screenSize(),
            (platform::Size{DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))}));
}

TEST_F(X11InputTest, PointerPlacementIsAbsoluteAndConfinedToTheScreen) {
  const struct {
    int x, y, seenX, seenY;
  } cases[] = {{10, 20, 10, 20}, {-25, 5, 0, 5}, {100000, -100000, 1359, 0}, {1359, 767, 1359, 767}};
  for (const auto& c : cases) {
    desktop->setCursorPos(c.x, c.y);
    EXPECT_EQ(pointer(), std::make_pair(c.seenX, c.seenY)) << c.x << "," << c.y;
    EXPECT_EQ(desktop->cursorPos(), (platform::Point{c.seenX, c.seenY}));
  }
}

TEST_F(X11InputTest, MotionFramesMoveTheRealPointer) {
  motionFrame(1.0, -0.5);  // x: -10, y: -5
  EXPECT_EQ(pointer(), std::make_pair(490, 295));
  motionFrame(-2.0, 1.5);  // mean (-0.5, 0.5): x +5, y +5
  EXPECT_EQ(pointer(), std::make_pair(495, 300));
  // A step of -0.1 pixel (mean 0.01) moves a whole pixel left; +0.1 does not move.
  for (int i = 0; i < 10; ++i) motionFrame(0, 0);
  desktop->setCursorPos(500, 300);
  motionFrame(0.1, -0.1);
  EXPECT_EQ(pointer(), std::make_pair(499, 299));
  for (int i = 0; i < 10; ++i) motionFrame(0, 0);
  desktop->setCursorPos(500, 300);
  motionFrame(-0.1, 0.1);
  EXPECT_EQ(pointer(), std::make_pair(500, 300));
}

TEST_F(X11InputTest, CentreJumpThenStep) {
  setup.Centre = 1;
  motionFrame(1, 1);
  EXPECT_EQ(pointer(), std::make_pair(670, 390));
  setup.Centre = 0;
}

TEST_F(X11InputTest, TouchFollowsTheAnchor) {
  touchFrame(40, 40);
  EXPECT_EQ(pointer(), std::make_pair(500, 300));
  desktop->setCursorPos(5, 5);  // undone by the next touch frame
  touchFrame(50, 30);
  EXPECT_EQ(pointer(), std::make_pair(520, 280));
}

TEST_F(X11InputTest, ButtonsArriveOncePerChangeInOrder) {
  const struct {
    double left, right;
  } frames[] = {{1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}};
  for (const auto& f : frames) {
    setup.mouseLeft = f.left;
    setup.mouseRight = f.right;
    setup.Gyro.En = 0;
    setup.mouseDbl = 0;
    setup.moveMouse({0, 0});
  }
  EXPECT_THAT(eventsUntilMarker(), ElementsAre("press 1", "press 3", "release 1", "release 3", "press 1",
                                               "press 3", "release 1", "release 3"));
}

struct KeyCase {
  double group;
  int item;
  Events press;
  Events release;
};

TEST_F(X11InputTest, KeyGroupsSendRealKeys) {
  const KeyCase cases[] = {
      {0, 0, {"down Prior"}, {"up Prior"}},
      {0, 1, {"down Left"}, {"up Left"}},
      {0, 2, {"down Right"}, {"up Right"}},
      {0, 3, {"down Next"}, {"up Next"}},
      {0, 4, {"down F5"}, {"up F5"}},
      {0, 5, {"down Return"}, {"up Return"}},
      {0, 6, {"down Alt_L", "down w +alt", "up w +alt", "up Alt_L +alt"}, {}},
      {0, 7, {"down Escape"}, {"up Escape"}},
      {1, 0, {"down Shift_L"}, {"up Shift_L +shift"}},
      {1, 2, {"down Super_L"}, {"up Super_L +super"}},
      {1, 7, {"down Tab"}, {"up Tab"}},
      {1, 12, {"down Insert"}, {"up Insert"}},
      {1, 13, {"down Home"}, {"up Home"}},
      {1, 18, {"down Delete"}, {"up Delete"}},
      {1, 19, {"down End"}, {"up End"}},
      {1, 25, {"down Up"}, {"up Up"}},
      {1, 29, {"down F12"}, {"up F12"}},
      {1, 31, {"down Down"}, {"up Down"}},
      {1, 33, {"down 0"}, {"up 0"}},
      {1, 35, {"down period"}, {"up period"}},
      {2, 0, {"down Alt_L", "down F4 +alt", "up F4 +alt", "up Alt_L +alt"}, {}},
      {2, 1, {"down Alt_L", "down Tab +alt", "up Tab +alt", "up Alt_L +alt"}, {}},
      {2, 2, {"down Super_L", "down Down +super", "up Down +super", "up Super_L +super"}, {}},
      {2, 3, {"down Super_L", "down Up +super", "up Up +super", "up Super_L +super"}, {}},
      {2, 4, {"down Control_L", "down c +ctrl", "up c +ctrl", "up Control_L +ctrl"}, {}},
      {2, 5, {"down Control_L", "down v +ctrl", "up v +ctrl", "up Control_L +ctrl"}, {}},
      {2, 6, {"down Control_L", "down x +ctrl", "up x +ctrl", "up Control_L +ctrl"}, {}},
      {2, 7, {"down Control_L", "down p +ctrl", "up p +ctrl", "up Control_L +ctrl"}, {}},
      {2, 8, {"down Control_L", "down z +ctrl", "up z +ctrl", "up Control_L +ctrl"}, {}},
      {2, 9, {"down Control_L", "down a +ctrl", "up a +ctrl", "up Control_L +ctrl"}, {}},
      {2, 10, {"down Print"}, {"up Print"}},
      {2, 11,
       {"down Control_L", "down Shift_L +ctrl", "down Escape +shift +ctrl", "up Escape +shift +ctrl",
        "up Shift_L +shift +ctrl", "up Control_L +ctrl"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " item " << c.item);
    keyFrame(c.group, 100 + c.item);
    EXPECT_THAT(eventsUntilMarker(), ElementsAreArray(c.press));
    if (c.release.empty()) {
      EXPECT_FALSE(observer.anyKeyDown()) << "a chord left a key down";
    }
    keyFrame(c.group, 200 + c.item);
    EXPECT_THAT(eventsUntilMarker(), ElementsAreArray(c.release));
    EXPECT_FALSE(observer.anyKeyDown());
  }
}

TEST_F(X11InputTest, BackspaceAndPaste) {
  keyFrame(0, 0, "/b");
  EXPECT_THAT(eventsUntilMarker(), ElementsAre("down BackSpace", "up BackSpace"));

  const std::string texts[] = {"Slide 12", "Grüße aus Köln! 🙂"};
  ASSERT_EQ(texts[1].size(), 23u);
  for (const auto& text : texts) {
    keyFrame(0, 0, text);
    EXPECT_THAT(eventsUntilMarker(),
                ElementsAre("down Control_L", "down v +ctrl", "up v +ctrl", "up Control_L +ctrl"));
    EXPECT_FALSE(observer.anyKeyDown());
    EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), text);
  }
  const auto targets = testsupport::convertClipboard("TARGETS");
  ASSERT_TRUE(targets.has_value());
  for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "TARGETS"}) EXPECT_THAT(*targets, HasSubstr(t));
  // Latin-1 keeps what it can hold.
  EXPECT_EQ(testsupport::convertClipboard("STRING"), "Gr\xFC\xDF" "e aus K\xF6ln! ?");
}

TEST_F(X11InputTest, ClipboardStaysWithOurTextUntilAnotherProgramTakesIt) {
  desktop->setClipboardText("kept");
  EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), "kept");
  Display* dpy = observer.display();
  const Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False), other, CurrentTime);
  XSync(dpy, False);
  // The other program holds it now (and answers nothing): no text of ours.
  EXPECT_EQ(XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)), other);
  // Taking it back works at once, with a newer server time stamp.
  desktop->setClipboardText("again");
  XDestroyWindow(dpy, other);
  XSync(dpy, False);
  EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), "again");
}

TEST_F(X11InputTest, CornerPixelsRefuseKeysAndNothingArrives) {
  const platform::Size size = desktop->screenSize();
  const std::pair<int, int> corners[] = {{0, 0}, {size.width - 1, size.height - 1}};
  for (const auto& [x, y] : corners) {
    desktop->setCursorPos(x, y);
    EXPECT_THROW(keyFrame(0, 100), std::runtime_error);
    EXPECT_THROW(keyFrame(0, 200), std::runtime_error);
    EXPECT_THROW(keyFrame(2, 105, "text"), std::runtime_error);
    EXPECT_THAT(eventsUntilMarker(), IsEmpty());
    setup.Done = false;
  }
  desktop->setCursorPos(1, 0);  // an edge, not a corner
  keyFrame(0, 101);
  keyFrame(0, 201);
  EXPECT_THAT(eventsUntilMarker(), ElementsAre("down Left", "up Left"));
}

// Takes a keysym out of the server's keymap, as a keymap without it would
// be, and puts it back at the end.
class KeysymTakenOut {
public:
  KeysymTakenOut(Display* dpy, KeySym keysym) : dpy_(dpy), keycode_(XKeysymToKeycode(dpy, keysym)) {
    if (keycode_ == 0) return;
    int perCode = 0;
    KeySym* saved = XGetKeyboardMapping(dpy_, keycode_, 1, &perCode);
    original_.assign(saved, saved + perCode);
    XFree(saved);
    std::vector<KeySym> empty(original_.size(), NoSymbol);
    XChangeKeyboardMapping(dpy_, keycode_, perCode, empty.data(), 1);
    XSync(dpy_, False);
  }
  ~KeysymTakenOut() {
    if (keycode_ == 0) return;
    XChangeKeyboardMapping(dpy_, keycode_, static_cast<int>(original_.size()), original_.data(), 1);
    XSync(dpy_, False);
  }
  KeysymTakenOut(const KeysymTakenOut&) = delete;
  KeysymTakenOut& operator=(const KeysymTakenOut&) = delete;

  KeyCode keycode() const { return keycode_; }

private:
  Display* dpy_;
  KeyCode keycode_;
  std::vector<KeySym> original_;
};

TEST_F(X11InputTest, KeysymWithoutKeycodeIsSentThroughABorrowedKeycode) {
  Display* dpy = observer.display();
  std::optional<KeysymTakenOut> noF7;
  noF7.emplace(dpy, XK_F7);
  const KeyCode f7 = noF7->keycode();
  ASSERT_NE(f7, 0);

  {
    platform::X11Desktop fresh;  // reads the keymap without F7
    fresh.keyEvent(0x76, false);
    fresh.keyEvent(0x76, true);
    fresh.keyEvent(0x7A, false);
    fresh.keyEvent(0x7A, true);
    EXPECT_THAT(observer.takeUntil("down F11"), testing::Optional(ElementsAre("down F7", "up F7")));
    observer.takeUntil("up F11");
  }
  // The borrowed keycode has been given back.
  int first = 0;
  int last = 0;
  XDisplayKeycodes(dpy, &first, &last);
  int width = 0;
  KeySym* all = XGetKeyboardMapping(dpy, static_cast<KeyCode>(first), last - first + 1, &width);
  EXPECT_EQ(std::count(all, all + (last - first + 1) * width, static_cast<KeySym>(XK_F7)), 0);
  XFree(all);
  noF7.reset();
  EXPECT_EQ(XKeysymToKeycode(dpy, XK_F7), f7);
}

// A desktop lets go of what it still holds when asked to (a device's
// connection ended) and when it goes away (the program ends).
TEST_F(X11InputTest, WhatADesktopStillHoldsIsLetGoOnce) {
  const KeysymTakenOut noF7(observer.display(), XK_F7);  // F7 goes through a borrowed keycode
  ASSERT_NE(noF7.keycode(), 0);
  const struct {
    const char* way;
    bool destroyed;
  } ways[] = {{"released", false}, {"destroyed", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    std::optional<platform::X11Desktop> fresh;
    fresh.emplace();
    fresh->keyEvent(0x10, false);  // Shift
    fresh->keyEvent(0x41, false);  // A
    fresh->keyEvent(0x76, false);  // F7
    fresh->keyEvent(0x11, false);  // Ctrl, released again below
    fresh->keyEvent(0x11, true);
    fresh->mouseButton(platform::MouseButton::Left, true);
    fresh->mouseButton(platform::MouseButton::Right, true);
    fresh->mouseButton(platform::MouseButton::Right, false);
    fresh->cursorPos();  // a round trip: the events above are done
    const testsupport::HeldInput held = testsupport::heldInput();
    EXPECT_THAT(held.keys, UnorderedElementsAre("Shift_L", "a", "F7"));
    EXPECT_EQ(held.buttons, static_cast<unsigned>(Button1Mask));

    if (way.destroyed) {
      fresh.reset();
    } else {
      fresh->releaseHeld();
    }
    // The marker goes through the desktop that let go, so it comes after
    // what it sent; a destroyed one has synced with the server already.
    const Events events = eventsUntilMarker(way.destroyed ? *desktop : *fresh);
    EXPECT_EQ(testsupport::heldInput(), testsupport::HeldInput{});
    // Each held item goes up once, and nothing that was up already.
    EXPECT_EQ(std::count(events.begin(), events.end(), "release 1"), 1) << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "release 3"), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("up Control_L"); }), 1);
    if (way.destroyed) continue;

    // Still in service: the borrowed key went up as F7, a second call
    // finds nothing held, and keys go on working.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("up F7"); }), 1);
    fresh->releaseHeld();
    fresh->keyEvent(0x76, false);
    fresh->keyEvent(0x76, true);
    EXPECT_THAT(eventsUntilMarker(*fresh), ElementsAre("down F7", "up F7"));
  }
}

}  // namespace

namespace {

TEST_F(X11InputTest, ClipboardThatCannotBeHadFailsWithinItsLimit) {
  // Another client grabs the server: nothing of ours is served meanwhile,
  // so the clipboard can't be taken.
  Display* dpy = observer.display();
  XGrabServer(dpy);
  XSync(dpy, False);
  const auto started = std::chrono::steady_clock::now();
  try {
    desktop->setClipboardText("blocked");
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("Error calling OpenClipboard ("));
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  XUngrabServer(dpy);
  XSync(dpy, False);
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  // Released, the clipboard works again.
  desktop->setClipboardText("free");
  EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), "free");
}

TEST_F(X11InputTest, BackendServesSeveralThreadsAtOnce) {
  // The connection thread injects while workers and the UI thread read.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) desktop->cursorPos();
  });
  std::thread mover([&] {
    for (int i = 0; i < 300; ++i) desktop->setCursorPos(100 + i, 200);
  });
  for (int i = 0; i < 50; ++i) {
    desktop->keyEvent(0x41, false);
    desktop->keyEvent(0x41, true);
  }
  mover.join();
  stop = true;
  reader.join();
  const Events events = eventsUntilMarker();
  EXPECT_EQ(events.size(), 100u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "down a"), 50);
  EXPECT_EQ(pointer(), std::make_pair(399, 200));
}

}  // namespace

}  // namespace brightmote
