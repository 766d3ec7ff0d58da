#include "link/MousePointer.h"

#include "link/RedDotCursor.h"
#include "platform/Console.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <stdexcept>

namespace brightmote {

static_assert(curssor::CURSOR_FILE_SIZE == kRedDotFileSize);

namespace {

[[noreturn]] void throwWriteError(const platform::SystemError& error) {
  if (error.code() == EACCES || error.code() == EPERM) {
    throw std::runtime_error("Administrator permissions are required to copy the cursor file.");
  }
  throw error;
}

}  // namespace

std::string curssor::CURSOR_DEST_PATH() { return platform::userCursorFolder() + "/red_dot.cur"; }

const std::array<unsigned char, curssor::CURSOR_FILE_SIZE>& curssor::RED_DOT_CUR_BINARY() { return kRedDotFile; }

void curssor::extract_and_copy_cursor(const std::string& path) {
  if (platform::somethingAt(path)) return;
  platform::println("Extracting red_dot.cur to " + path + "...");

  // Written whole beside the path and named only once complete, and never
  // over something that appeared since the check: a partial file would
  // count as installed and every later install would fail to load it.
  const auto& bytes = RED_DOT_CUR_BINARY();
  try {
    platform::createFile(path, platform::byteView(bytes), 0644);
  } catch (const platform::SystemError& error) {
    throwWriteError(error);
  }
  platform::println("Cursor file extracted and copied successfully.");
}

void curssor::set_global_cursor(platform::Desktop& desktop, const std::string& path) {
  if (!platform::somethingAt(path)) throw std::runtime_error("Cursor file not found at " + path);
  platform::println("Loading cursor from: " + path);
  const platform::CursorHandle cursor = desktop.loadCursorFromFile(path);
  if (!cursor) {
    throw std::runtime_error("Failed to load the cursor file: " + path + ". Ensure it is a valid .cur file.");
  }
  // The desktop takes the cursor over; a refusal is not reported.
  desktop.setSystemCursor(cursor, OCR_NORMAL);
}

void curssor::restore_default_cursor(platform::Desktop& desktop) { desktop.reloadSystemCursors(); }

}  // namespace brightmote
