// The status refresh: copies the device state into the window's labels and
// swaps the system cursor when pointing was switched on or off.
//
// It runs on short-lived workers, up to a couple of hundred a second and
// several at once, so it never waits for the UI thread: every label change
// is handed over through the window and the worker goes on. Overlapping
// refreshes take turns; none waits for more than another refresh.
#include "link/SetupClass.h"

#include "link/MousePointer.h"
#include "link/NumberText.h"
#include "platform/Console.h"

#include <exception>
#include <optional>
#include <string>

namespace brightmote {

namespace {

const std::string kReceivedTextFont = "Helvetica 12 bold";
const std::string kButtonMismatch = "Mouse Bt click Error:GUI";

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

std::string positionText(const char* axis, const std::optional<double>& value) {
  return std::string(axis) + (value ? numberText(*value) : "None");
}

}  // namespace

void Setup::setApp(bool /*isThread*/) {
  // The worker ends when this returns, whatever isThread says.
  if (endTask) {
    platform::println("Exit");
    return;
  }
  AppWindow& window = *app;
  const std::lock_guard oneAtATime(refreshing_);

  const bool connected = Connection;
  window.setRefBt(connected);
  window.setLabel(StatusLabel::connLable, connected ? LabelChange{"Connected", window.Green, {}}
                                                    : LabelChange{"Disconnected", window.Red, {}});

  try {
    // Refreshes take turns (refreshing_), so cursorDot and the installed
    // cursor never disagree however they overlap, and the refresh that
    // swaps acts on the newest pointing state.
    if (isSet(Gyro.En)) {
      window.setLabel(StatusLabel::gyroLable, {"Gyro On", window.Green, {}});
      if (!cursorDot) {
        cursorDot = true;
        curssor::set_global_cursor(desktop, cursorPath.empty() ? curssor::CURSOR_DEST_PATH() : cursorPath);
      }
    } else {
      window.setLabel(StatusLabel::gyroLable, {"Gyro Off", window.Red, {}});
      if (cursorDot) {
        cursorDot = false;
        curssor::restore_default_cursor(desktop);
      }
    }
  } catch (const std::exception& error) {
    // cursorDot keeps its new value: a file that can't be installed is not
    // tried again until pointing has been off and on again.
    platform::println(std::string("Error handling cursor: ") + error.what());
  }

  if (isSet(mouseLeft)) {
    window.setLabel(StatusLabel::mouseBtClick, {"Left", window.Green, {}});
  } else if (isSet(mouseRight)) {
    window.setLabel(StatusLabel::mouseBtClick, {"Right", window.Green, {}});
  } else if (isSet(mouseDbl)) {
    window.setLabel(StatusLabel::mouseBtClick, {"Touch", window.Green, {}});
  } else if (!isSet(mouseLeft) && !isSet(mouseRight) && !isSet(mouseDbl)) {
    window.setLabel(StatusLabel::mouseBtClick, {"None", window.Red, {}});
  } else {
    // A new frame arrived between the reads; the next refresh shows it.
    platform::println(kButtonMismatch);
    window.addText(kButtonMismatch);
  }

  window.setLabel(StatusLabel::mouseLocX, {positionText("X: ", mouseX.get()), {}, {}});
  window.setLabel(StatusLabel::mouseLocY, {positionText("Y: ", mouseY.get()), {}, {}});

  const std::optional<std::string> waiting = keyboard.get();
  if (hasText(waiting)) {
    // Take whatever is there now and leave it empty in one step: a text the
    // connection thread stored since the read above is shown, not lost; a
    // refresh that overlapped and took it first leaves us an empty text.
    const std::optional<std::string> text = keyboard.exchange(std::string());
    if (hasText(text)) {
      window.setLabel(StatusLabel::keyboard2, {*text, window.Green, kReceivedTextFont});
      platform::println(platform::escapeControls(*text));
    }
  } else if (!waiting) {
    platform::print("None");
  }

  const std::optional<std::string> keyName = genralB.get();
  window.setLabel(StatusLabel::genral3, hasText(keyName) ? LabelChange{*keyName, window.Green, {}}
                                                         : LabelChange{{}, window.Red, {}});
  const std::optional<std::string> group = genralA.get();
  window.setLabel(StatusLabel::genral2, hasText(group) ? LabelChange{*group, window.Green, {}}
                                                       : LabelChange{{}, window.Red, {}});
}

}  // namespace brightmote
