// Key groups and text typing against the recording desktop: which events
// each code sends, in what order, the pairing flag, the shown names, the
// pauses, and the failures that end a frame's key handling.
#include "tests/support/ControllerRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace brightmote {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

namespace {

class KeysTest : public ::testing::Test {
protected:
  KeysTest() { desktop.setPointer({500, 300}); }

  // One data frame's key handling.
  void frame(double group, std::int64_t code, std::string text = {}) {
    setup.genA = group;
    setup.genB = code;
    setup.keyboaard1 = std::move(text);
    setup.typeKey();
  }
  // The calls since the last take, and the number of pauses among them
  // (each pause recorded where it fell: after how many calls).
  Calls take() {
    pauses.clear();
    return desktop.takeCalls();
  }
  std::string shown() { return setup.genralB.get().value_or("<none>"); }

  std::mutex mutex;
  std::vector<std::size_t> pauses;
  testsupport::ControllerRig rig{{.sleep = [this](double seconds) {
    EXPECT_EQ(seconds, 0.1);
    std::lock_guard lock(mutex);
    pauses.push_back(desktop.calls().size());
  }}};
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  brightmote::Setup& setup = *rig.setup;
};

std::string down(unsigned vk) {
  char t[32];
  std::snprintf(t, sizeof t, "key 0x%02X down", vk);
  return t;
}
std::string up(unsigned vk) {
  char t[32];
  std::snprintf(t, sizeof t, "key 0x%02X up", vk);
  return t;
}

struct PressCase {
  double group;
  int item;
  Calls press;    // events of the press code
  Calls release;  // events of the matching release code
  std::string name;
};

TEST_F(KeysTest, EveryPressAndReleaseSendsItsEvents) {
  const PressCase cases[] = {
      {0, 0, {down(0x21)}, {up(0x21)}, "PageUp"},
      {0, 1, {down(0x25)}, {up(0x25)}, "Left"},
      {0, 2, {down(0x27)}, {up(0x27)}, "Right"},
      {0, 3, {down(0x22)}, {up(0x22)}, "PageDown"},
      {0, 4, {down(0x74)}, {up(0x74)}, "F5"},
      {0, 5, {down(0x0D)}, {up(0x0D)}, "Enter"},
      {0, 6, {down(0x12), down(0x57), up(0x57), up(0x12)}, {}, "View"},
      {0, 7, {down(0x1B)}, {up(0x1B)}, "Esc"},
      {1, 0, {down(0x10)}, {up(0x10)}, "Shift"},
      {1, 1, {down(0x11)}, {up(0x11)}, "Ctrl"},
      {1, 2, {down(0x5B)}, {up(0x5B)}, "Win"},
      {1, 3, {}, {}, "nn"},
      {1, 8, {down(0x90)}, {up(0x90)}, "NumLock"},
      {1, 12, {down(0x2D)}, {up(0x2D)}, "Ins"},
      {1, 18, {down(0x2E)}, {up(0x2E)}, "Del"},
      {1, 25, {down(0x26)}, {up(0x26)}, "Up"},
      {1, 29, {down(0x7B)}, {up(0x7B)}, "F12"},
      {1, 33, {down(0x30)}, {up(0x30)}, "0"},
      {1, 35, {down(0xBE)}, {up(0xBE)}, "."},
      {2, 0, {down(0x12), down(0x73), up(0x73), up(0x12)}, {}, "Close"},
      {2, 1, {down(0x12), down(0x09), up(0x09), up(0x12)}, {}, "Switch Tab"},
      {2, 2, {down(0x5B), down(0x28), up(0x28), up(0x5B)}, {}, "Minimize"},
      {2, 3, {down(0x5B), down(0x26), up(0x26), up(0x5B)}, {}, "Maximize"},
      {2, 4, {down(0x11), down(0x43), up(0x43), up(0x11)}, {}, "Copy"},
      {2, 5, {down(0x11), down(0x56), up(0x56), up(0x11)}, {}, "Paste"},
      {2, 6, {down(0x11), down(0x58), up(0x58), up(0x11)}, {}, "Cut"},
      {2, 7, {down(0x11), down(0x50), up(0x50), up(0x11)}, {}, "Print"},
      {2, 8, {down(0x11), down(0x5A), up(0x5A), up(0x11)}, {}, "Undue"},
      {2, 9, {down(0x11), down(0x41), up(0x41), up(0x11)}, {}, "Select All"},
      {2, 10, {down(0x2C)}, {up(0x2C)}, "Print Screen"},
      {2, 11, {down(0x11), down(0x10), down(0x1B), up(0x1B), up(0x10), up(0x11)}, {}, "Task Manager"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " item " << c.item);
    frame(c.group, 100 + c.item);
    EXPECT_EQ(take(), c.press);
    EXPECT_TRUE(setup.Done);
    EXPECT_EQ(shown(), c.name);
    frame(c.group, 200 + c.item);
    EXPECT_EQ(desktop.calls(), c.release);
    // One pause per key operation; a chord's release is no operation.
    EXPECT_EQ(pauses.size(), c.release.empty() && c.press.size() > 1 ? 0u : 1u);
    take();
    EXPECT_FALSE(setup.Done);
    EXPECT_EQ(shown(), "");
  }
}

TEST_F(KeysTest, ChordPausesOnceAfterItsLastEvent) {
  frame(2, 111);
  EXPECT_EQ(pauses, (std::vector<std::size_t>{6}));
}

TEST_F(KeysTest, GroupIsNamedOnEveryFrameAndOtherGroupsDoNothing) {
  const struct {
    double group;
    const char* name;
    std::size_t events;  // of item 0's press
  } cases[] = {{0, "Presentation", 1}, {-0.0, "Presentation", 1}, {1.0, "Function", 1},
               {2, "Control", 4},      {3, "Control", 0},          {NAN, "Control", 0},
               {1.5, "Control", 0}};
  for (const auto& c : cases) {
    frame(c.group, 100);
    EXPECT_EQ(setup.genralA.get(), c.name) << c.group;
    EXPECT_EQ(take().size(), c.events) << c.group;
    setup.Done = false;
  }
}

TEST_F(KeysTest, OneFlagPairsPressesAndReleasesOfAllGroups) {
  frame(0, 100);
  frame(0, 100);  // repeated press: nothing
  frame(2, 104);  // a press of another group while Done: nothing
  EXPECT_THAT(take(), ElementsAre(down(0x21)));
  frame(1, 99);   // no key event
  frame(1, -5);
  EXPECT_THAT(take(), IsEmpty());
  // The release acts on its own item in its own group.
  frame(1, 200);
  EXPECT_THAT(take(), ElementsAre(up(0x10)));
  frame(0, 200);  // a release while Done is clear: nothing
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_THAT(pauses, IsEmpty());
}

TEST_F(KeysTest, ModifiersTheLayoutNeedsFrameTheKey) {
  desktop.setVkKeyScan('w', 0x157);  // a layout where "w" needs Shift
  desktop.setVkKeyScan('0', 0x630);  // and "0" needs Ctrl and Alt
  frame(0, 106);
  EXPECT_THAT(take(), ElementsAre(down(0x12), down(0x10), down(0x57), up(0x10),  //
                                  down(0x10), up(0x57), up(0x10), up(0x12)));
  frame(0, 206);
  frame(1, 133);
  EXPECT_THAT(take(), ElementsAre(down(0x12), down(0x11), down(0x30), up(0x11), up(0x12)));
  frame(1, 233);
  EXPECT_THAT(take(), ElementsAre(down(0x12), down(0x11), up(0x30), up(0x11), up(0x12)));
}

TEST_F(KeysTest, CharacterTheLayoutCannotTypeSendsNothing) {
  desktop.setVkKeyScan('.', 0xFFFF);
  frame(1, 135);
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_EQ(shown(), ".");
}

TEST_F(KeysTest, BackspaceTextAndPaste) {
  frame(0, 0, "/b");
  EXPECT_THAT(take(), ElementsAre(down(0x08), up(0x08)));
  EXPECT_EQ(desktop.clipboard(), "");
  EXPECT_EQ(setup.keyboaard1, "");

  for (const std::string text : {"Grüße aus Köln, 23 B!", " /b", "/B", "/b/b"}) {
    frame(0, 0, text);
    EXPECT_THAT(take(), ElementsAre("clipboard " + text, down(0x11), down(0x56), up(0x56), up(0x11)));
    EXPECT_EQ(setup.keyboaard1, "");
  }
}

TEST_F(KeysTest, KeyOperationComesBeforeTheText) {
  frame(0, 101, "hi");
  EXPECT_THAT(desktop.calls(),
              ElementsAre(down(0x25), "clipboard hi", down(0x11), down(0x56), up(0x56), up(0x11)));
  EXPECT_EQ(pauses, (std::vector<std::size_t>{1, 6}));
}

TEST_F(KeysTest, CornerPixelsRefuseEveryKeyOperation) {
  desktop.setScreen({1360, 768});
  const platform::Point corners[] = {{0, 0}, {0, 767}, {1359, 0}, {1359, 767}};
  for (const auto corner : corners) {
    desktop.setPointer(corner);
    setup.Done = false;
    EXPECT_THROW(frame(0, 100), std::runtime_error);
    EXPECT_TRUE(setup.Done);  // the pairing already took the press
    setup.Done = true;
    EXPECT_THROW(frame(1, 200), std::runtime_error);
    EXPECT_TRUE(setup.Done);  // the key is still down: its release stays pending
    EXPECT_THROW(frame(0, 0, "/b"), std::runtime_error);
    EXPECT_EQ(setup.keyboaard1, "");  // taken, not typed later
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_THAT(pauses, IsEmpty());
  }
  // Edges that are not corners don't refuse.
  const platform::Point edges[] = {{0, 1}, {1, 0}, {1359, 766}, {1358, 767}};
  for (const auto edge : edges) {
    desktop.setPointer(edge);
    frame(0, 0, "/b");
    EXPECT_EQ(take().size(), 2u);
  }
}

TEST_F(KeysTest, ReleaseRefusedAtACornerIsSentWhenTheCodeComesAgain) {
  frame(1, 100);  // Shift down
  desktop.setPointer({0, 0});
  take();
  EXPECT_THROW(frame(1, 200), std::runtime_error);
  EXPECT_THAT(take(), IsEmpty());
  frame(1, 101);  // another press must not come while Shift is held
  EXPECT_THAT(take(), IsEmpty());
  desktop.setPointer({500, 300});
  frame(1, 200);
  EXPECT_THAT(take(), ElementsAre(up(0x10)));
  EXPECT_FALSE(setup.Done);
}

TEST_F(KeysTest, CodeBeyondTheTableFailsAfterThePairingChanged) {
  const struct {
    double group;
    int lastItem;
  } cases[] = {{0, 7}, {1, 35}, {2, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    setup.Done = false;
    setup.genralB.set(std::string("before"));
    try {
      frame(c.group, 101 + c.lastItem);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::to_string(101 + c.lastItem)));
    }
    EXPECT_TRUE(setup.Done);
    EXPECT_EQ(shown(), "before");
    EXPECT_NO_THROW(frame(c.group, 199));  // a press while Done is set is not looked up
    EXPECT_THROW(frame(c.group, 1000000000000), std::runtime_error);
    EXPECT_FALSE(setup.Done);
    EXPECT_THAT(take(), IsEmpty());
  }
}

TEST_F(KeysTest, ClipboardFailureSendsNoPasteAndDropsTheText) {
  desktop.failClipboard(1);
  try {
    frame(0, 0, "lost");
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Error calling OpenClipboard ("));
  }
  EXPECT_THAT(take(), ElementsAre("clipboard failed"));
  EXPECT_EQ(setup.keyboaard1, "");
  frame(0, 0, "next");
  EXPECT_EQ(take().front(), "clipboard next");
}

}  // namespace

}  // namespace brightmote
