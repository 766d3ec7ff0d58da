#pragma once
// A platform::Desktop that records every call in order, for tests of controller logic
// that needs no real X server. Thread-safe: the connection thread and the
// status workers may call it at once.
#include "platform/Desktop.h"

#include <array>
#include <bitset>
#include <mutex>
#include <string>
#include <vector>

namespace brightmote::fakes {

class FakeDesktop final : public platform::Desktop {
public:
  // One recorded call, as text, e.g. "move 10 20", "button left down",
  // "key 0x12 down", "key 0x12 up", "clipboard Hi", "cursor load <path>",
  // "cursor set 32512", "cursor reload", "dpi". releaseHeld() records
  // "release held", then an up call for each key and button still down
  // (keys by code, then left, then right).
  using Calls = std::vector<std::string>;

  FakeDesktop();

  void declareDpiAware() override;
  platform::Point cursorPos() override;
  void setCursorPos(int x, int y) override;
  void mouseButton(platform::MouseButton button, bool down) override;
  void keyEvent(std::uint8_t virtualKey, bool up) override;
  void releaseHeld() override;
  std::uint16_t vkKeyScan(char c) const override;
  platform::Size screenSize() const override;
  void setClipboardText(const std::string& utf8) override;
  platform::CursorHandle loadCursorFromFile(const std::string& path) override;
  void setSystemCursor(const platform::CursorHandle& cursor, int id) override;
  void reloadSystemCursors() override;

  // --- test controls ---
  Calls calls() const;          // every call so far, in order
  Calls takeCalls();            // the calls so far; forgets them
  void setScreen(platform::Size size);    // default 1360 x 768
  void setPointer(platform::Point p);     // moves the pointer without recording
  platform::Point pointer() const;
  std::string clipboard() const;
  // The next `count` clipboard calls fail as an unobtainable clipboard.
  void failClipboard(int count);
  // Whether loadCursorFromFile succeeds (default: when the file exists).
  void setCursorLoadable(bool loadable);
  // US-layout VkKeyScanA table by default; tests may override one entry.
  void setVkKeyScan(char c, std::uint16_t value);

private:
  void record(std::string call);
  void recordButton(platform::MouseButton button, bool down);
  void recordKey(std::uint8_t virtualKey, bool up);

  mutable std::mutex mutex_;
  Calls calls_;
  platform::Point pointer_{};
  platform::Size screen_{1360, 768};
  std::string clipboard_;
  int clipboardFailures_ = 0;
  int cursorLoadable_ = -1;  // -1: by file existence
  std::array<std::uint16_t, 128> vk_{};
  std::bitset<256> keysDown_;  // by virtual-key code
  bool leftDown_ = false;
  bool rightDown_ = false;
};

}  // namespace brightmote::fakes
