#include "platform/UserFolders.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace brightmote::platform {

std::string userCursorFolder() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // ERANGE means the entry didn't fit, so the buffer doubles, from 16384 to 32768 for instance,
  // and the lookup repeats.
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0) throw SystemError::fromErrno(error);
  // A missing entry isn't an error to getpwuid_r: it returns 0 with found null.
  if (!found || !found->pw_dir || !*found->pw_dir) {
    throw SystemError(ENOENT, "The user has no home folder in the password database");
  }
  const std::string folder = std::string(found->pw_dir) + "/.local/share/icons";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace brightmote::platform
