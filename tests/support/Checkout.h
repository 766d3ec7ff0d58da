#pragma once
// Where the tests find the checkout and the build (CTest sets both
// variables), and the pictures the window reads from its working folder.
#include <filesystem>
#include <string>
#include <vector>

namespace brightmote::testsupport {

// BRIGHTMOTE_SOURCE_DIR and BRIGHTMOTE_BUILD_DIR; std::runtime_error when
// the variable is not set.
std::filesystem::path sourceDir();
std::filesystem::path buildDir();

// Makes `folder` hold Images/ and icon/ in place of whatever it held
// there: links to the checkout's, or copies that leave out the files
// named in `leaveOut`.
void provideResources(const std::filesystem::path& folder, const std::vector<std::string>& leaveOut = {});

}  // namespace brightmote::testsupport
