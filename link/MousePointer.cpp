#include "link/MousePointer.h"

#include "link/RedDotCursor.h"
#include "platform/Console.h"
#include "platform/SystemError.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brightmote {

static_assert(curssor::CURSOR_FILE_SIZE == kRedDotFileSize);

namespace {

// Anything at all: a file of any size, a folder, a dangling link.
bool somethingAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

[[noreturn]] void throwWriteError(int error) {
  if (error == EACCES || error == EPERM) {
    throw std::runtime_error("Administrator permissions are required to copy the cursor file.");
  }
  throw platform::SystemError::fromErrno(error);
}

}  // namespace

std::string curssor::CURSOR_DEST_PATH() { return platform::userCursorFolder() + "/red_dot.cur"; }

const std::array<unsigned char, curssor::CURSOR_FILE_SIZE>& curssor::RED_DOT_CUR_BINARY() { return kRedDotFile; }

void curssor::extract_and_copy_cursor(const std::string& path) {
  if (somethingAt(path)) return;
  platform::println("Extracting red_dot.cur to " + path + "...");

  // O_EXCL: never write into something that appeared since the check.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throwWriteError(errno);
  const auto& bytes = RED_DOT_CUR_BINARY();
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    // A partial file would never be rewritten (anything at the path counts
    // as installed) and every later install would fail to load it.
    ::unlink(path.c_str());
    throwWriteError(error);
  }
  platform::println("Cursor file extracted and copied successfully.");
}

void curssor::set_global_cursor(platform::Desktop& desktop, const std::string& path) {
  if (!somethingAt(path)) throw std::runtime_error("Cursor file not found at " + path);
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
