#pragma once
// Window icons come as Windows icon files. X11 takes an icon as a picture
// (wm iconphoto), so the picture is taken out of the file: an icon file
// whose images are stored as PNG ("PNG-in-ICO", what current tools write).
#include <string>
#include <vector>

namespace brightmote {

// The PNG data of the largest PNG image in the icon file at `path`.
// Throws TclError when the file can't be read or holds no PNG image.
std::vector<unsigned char> readIconPng(const std::string& path);

}  // namespace brightmote
