#include "tests/support/ScratchDir.h"

#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace brightmote::testsupport {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brightmote-XXXXXX").string();
  // mkdtemp replaces the six X characters in the string's own buffer, so `pattern` holds the real
  // name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchDir::ScratchDir(Entered) : ScratchDir() { enter(); }

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  // A test may have taken away our rights on a subfolder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A folder is visited before the iterator steps into it, so the rights are back in time for
    // the descent.
    if (entry.is_directory(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::enter() {
  // Saved before the change; a non-empty previous_ tells the destructor that there is a directory
  // to return to.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

}  // namespace brightmote::testsupport
