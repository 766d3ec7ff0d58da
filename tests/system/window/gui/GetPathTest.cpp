#include "window/GUI.h"

#include <gtest/gtest.h>

namespace brightmote {

namespace {

struct PathCase {
  std::optional<std::string> extraP;
  std::optional<std::string> bundleDir;
  std::string expected;
};

TEST(GetPath, JoinsSubFolderAndBundleDirectory) {
  const PathCase cases[] = {
      {"Images", std::nullopt, "Images/StartUP.png"},
      {std::nullopt, std::nullopt, "StartUP.png"},
      {"Images", "/opt/bundle", "/opt/bundle/Images/StartUP.png"},
      {std::nullopt, "/opt/bundle", "/opt/bundle/StartUP.png"},
      // An empty sub-folder is given, not none, and adds nothing to the path.
      {"", std::nullopt, "StartUP.png"},
      {"", "/opt/bundle", "/opt/bundle/StartUP.png"},
      {"Images", "/opt/bundle/", "/opt/bundle/Images/StartUP.png"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(GUI::get_path("StartUP.png", c.extraP, c.bundleDir), c.expected)
        << "extraP " << c.extraP.value_or("<none>") << ", bundle " << c.bundleDir.value_or("<none>");
  }
}

}  // namespace

}  // namespace brightmote
