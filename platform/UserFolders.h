#pragma once
// Folders of the user the program runs as.
#include <string>

namespace brightmote::platform {

// The user's own cursor folder, ~/.local/share/icons, with the home folder
// taken from the password database (not from $HOME). Creates the folder
// when it is missing, as the system cursor folder always exists on
// Windows; a folder that can't be created is left for the write into it to
// report. Throws SystemError when the user has no entry.
std::string userCursorFolder();

}  // namespace brightmote::platform
