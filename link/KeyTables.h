#pragma once
// The controller's three key groups and the key-name table. Item i of a
// group is pressed by key code 100 + i and released by 200 + i.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brightmote::platform {
class Desktop;
}

namespace brightmote {

using KeyList = std::vector<std::string>;

// Presentation: one or two key names per item; a pair is sent as a chord.
extern const std::array<KeyList, 8> przKeys;
// Function: a 6 x 6 grid, row i / 6, column i % 6; "nn" is an empty cell.
extern const std::array<std::string, 36> funKeys;
// Control: key names and, in parallel, the names shown for them.
extern const std::array<KeyList, 12> ctrlKeys;
extern const std::array<std::string, 12> ctrlKeyName;

// The code to send for a key name, VkKeyScanA style: low byte the Windows
// virtual-key code, high byte the modifiers it needs (1 Shift, 2 Ctrl,
// 4 Alt). A name longer than one character is looked up in lower case and
// needs no modifier; a single character takes what the desktop's layout
// gives. Empty when the name sends no event ("nn", or a character the
// layout can't type).
std::optional<std::uint16_t> keyCode(std::string_view name, const platform::Desktop& desktop);

}  // namespace brightmote
