#include "tests/support/Checkout.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace brightmote::testsupport {

namespace fs = std::filesystem;

namespace {

fs::path fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

}  // namespace

fs::path sourceDir() { return fromEnvironment("BRIGHTMOTE_SOURCE_DIR"); }
fs::path buildDir() { return fromEnvironment("BRIGHTMOTE_BUILD_DIR"); }

void provideResources(const fs::path& folder, const std::vector<std::string>& leaveOut) {
  fs::create_directories(folder);
  for (const char* sub : {"Images", "icon"}) {
    const fs::path source = sourceDir() / sub;
    const fs::path target = folder / sub;
    fs::remove_all(target);
    if (leaveOut.empty()) {
      fs::create_directory_symlink(source, target);
      continue;
    }
    fs::create_directory(target);
    for (const auto& entry : fs::directory_iterator(source)) {
      const std::string name = entry.path().filename().string();
      if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) {
        fs::copy_file(entry.path(), target / name);
      }
    }
  }
}

}  // namespace brightmote::testsupport
