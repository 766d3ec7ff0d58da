// Not built yet.
#include "link/MousePointer.h"

#include <stdexcept>

std::string curssor::CURSOR_DEST_PATH() { throw std::logic_error("curssor: not built yet"); }
const std::array<unsigned char, curssor::CURSOR_FILE_SIZE>& curssor::RED_DOT_CUR_BINARY() {
  static const std::array<unsigned char, CURSOR_FILE_SIZE> bytes{};
  return bytes;
}
void curssor::extract_and_copy_cursor(const std::string&) {}
void curssor::set_global_cursor(platform::Desktop&, const std::string&) {}
void curssor::restore_default_cursor(platform::Desktop& desktop) { desktop.reloadSystemCursors(); }
