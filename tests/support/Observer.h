#pragma once
// A second X client for the input tests: a window over the whole screen
// that holds the focus and records the key and button events that really
// arrive, and a reader that converts the CLIPBOARD selection.
#include "platform/X11Handles.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brightmote::platform {
class Desktop;
}

namespace brightmote::testsupport {

class Observer {
public:
  Observer();  // maps the window and waits until it has the focus
  ~Observer();
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // Events as text: "down w +alt", "up Alt_L +alt", "press 1", "release 3".
  // Key events name the keysym of the key's first level as the server maps
  // it now; the modifiers are those held when the event happened.
  std::vector<std::string> events() const { return events_; }
  // Waits until `count` events have arrived in all (up to 10 s).
  bool waitForCount(std::size_t count);
  // Waits until an event equal to `marker` (whatever modifiers it came
  // with) has arrived; returns the events
  // before it and forgets everything up to and including it.
  std::optional<std::vector<std::string>> takeUntil(const std::string& marker);
  void clear() { events_.clear(); }
  // Sends F11 down and up through `desktop` as a marker and returns the
  // events before it: the server handles a connection's requests in order,
  // so all that `desktop` sent earlier has arrived by then. A marker that
  // never arrives fails the test.
  std::vector<std::string> eventsUntilMarker(platform::Desktop& desktop);

  // The pointer as the server has it now.
  std::pair<int, int> pointer();
  // Whether XQueryKeymap shows any key down.
  bool anyKeyDown();

  Display* display() const { return display_.get(); }

private:
  void pump(std::chrono::milliseconds wait);

  platform::x11::DisplayPtr display_;
  Window window_ = 0;
  std::vector<std::string> events_;
};

// Converts CLIPBOARD to `target` ("UTF8_STRING", "STRING", "TARGETS") as
// any other program would; empty when the owner refuses or no one owns it.
// TARGETS comes back as the atom names joined by spaces.
std::optional<std::string> convertClipboard(const std::string& target);

}  // namespace brightmote::testsupport
