#pragma once
// Looking at and poking a program's window from outside, as a user would:
// find a top-level window by its title, read its pixels back from the X
// server, write and read PNG files, and ask the window to close the way a
// window manager does (WM_DELETE_WINDOW).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brightmote::testsupport {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool near(const Rgb& other, int tolerance) const;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The window of DISPLAY whose WM_NAME is `title`, searched from the root
// down two levels; nothing while no such window is mapped.
std::optional<unsigned long> findWindowByTitle(const std::string& title);
// The window's pixels as they are on the screen now.
Picture captureWindow(unsigned long window);
// What a window manager sends when the user clicks the close box.
void sendDeleteWindow(unsigned long window);

void writePng(const Picture& picture, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG; alpha is laid over `background`.
Picture readPng(const std::string& path, Rgb background = {255, 255, 255});

}  // namespace brightmote::testsupport
