#pragma once
// The red-dot system cursor: its file, built into the program, installed in
// place of the standard arrow while motion pointing is on. Never
// instantiated; every operation reports a failure by throwing
// std::runtime_error with the message the console shows.
#include "platform/CursorFileLayout.h"
#include "platform/Desktop.h"

#include <array>
#include <string>

namespace brightmote {

class curssor {
public:
  static constexpr int OCR_NORMAL = 32512;
  static constexpr std::size_t CURSOR_FILE_SIZE = platform::cursorfile::kFileSize;

  // The cursor file's place: red_dot.cur in the user's own cursor folder
  // (~/.local/share/icons, home from the password database), which this
  // call creates when missing.
  static std::string CURSOR_DEST_PATH();
  // The complete cursor file.
  static const std::array<unsigned char, CURSOR_FILE_SIZE>& RED_DOT_CUR_BINARY();

  // Writes the file unless anything exists at `path`.
  static void extract_and_copy_cursor(const std::string& path);
  // Installs the file at `path` as the system arrow cursor.
  static void set_global_cursor(platform::Desktop& desktop, const std::string& path);
  // Reloads the standard system cursors; never fails.
  static void restore_default_cursor(platform::Desktop& desktop);
};

}  // namespace brightmote
