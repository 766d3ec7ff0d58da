/*
 * Finds, captures and closes X windows, and moves pictures to and from PNG files. Each of the X
 * functions opens a display connection for that one call, so only the window id passes from
 * findWindowByTitle to captureWindow or sendDeleteWindow. Pixels are kept row by row from the top:
 * captureWindow and readPng fill them in that order, and writePng relies on it through at().
 */
#include "tests/support/WindowShot.h"

#include "platform/X11Handles.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace brightmote::testsupport {

namespace {

using platform::x11::DisplayPtr;

DisplayPtr openDisplay() { return platform::x11::openDisplay("a look at a window"); }

// Looks at the window itself, then at its children depth first, and returns the first hit. `depth`
// is the number of levels still to descend: 2 from the root reaches grandchildren, where a
// program's window sits once a window manager has framed it.
std::optional<Window> search(Display* display, Window window, const std::string& title, int depth) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const std::string found = name;
    XFree(name);
    XWindowAttributes attributes;
    // The title alone isn't enough: IsViewable also needs every ancestor mapped. Otherwise the
    // search goes on below this window.
    if (found == title && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable) {
      return window;
    }
  }
  if (depth == 0) return std::nullopt;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  const platform::x11::XPtr<Window> owned(children);
  for (unsigned i = 0; i < count; ++i) {
    if (auto hit = search(display, children[i], title, depth - 1)) return hit;
  }
  return std::nullopt;
}

}  // namespace

// Each channel is compared alone: with tolerance 3, (10, 10, 10) is near (13, 13, 13) but not (14,
// 10, 10).
bool Rgb::near(const Rgb& o, int tolerance) const {
  return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
}

std::optional<unsigned long> findWindowByTitle(const std::string& title) {
  const DisplayPtr display = openDisplay();
  return search(display.get(), DefaultRootWindow(display.get()), title, 2);
}

Picture captureWindow(unsigned long window) {
  const DisplayPtr display = openDisplay();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), window, &attributes)) throw std::runtime_error("no such window");
  // XDestroyImage is a macro, so it needs a function around it.
  const auto destroy = [](XImage* i) { XDestroyImage(i); };
  // Width and height leave out the border, and (0, 0) lies inside it, so the border isn't
  // captured.
  const std::unique_ptr<XImage, decltype(destroy)> image(
      XGetImage(display.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
      destroy);
  if (!image) throw std::runtime_error("XGetImage failed");
  Picture picture{attributes.width, attributes.height, {}};
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The pixel is taken as 0xRRGGBB: 0xFA5252 gives 250, 82, 82.
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      picture.pixels.push_back({static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                static_cast<int>(pixel & 0xFF)});
    }
  }
  return picture;
}

void sendDeleteWindow(unsigned long window) {
  const DisplayPtr display = openDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  XSendEvent(display.get(), window, False, NoEventMask, &event);
  XSync(display.get(), False);
}

void writePng(const Picture& picture, const std::string& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> row(static_cast<std::size_t>(picture.width * 3));
  // libpng reports an error by jumping back here. `file` and `row` are made before this point, so
  // the throw releases them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("writing " + path + " failed");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      row[static_cast<std::size_t>(3 * x)] = static_cast<unsigned char>(p.r);
      row[static_cast<std::size_t>(3 * x + 1)] = static_cast<unsigned char>(p.g);
      row[static_cast<std::size_t>(3 * x + 2)] = static_cast<unsigned char>(p.b);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

Picture readPng(const std::string& path, Rgb background) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  // Set between the two read calls, this makes libpng convert to four bytes a pixel; a file
  // without alpha gets 255.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> data(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode " + path);
  }
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
    const int a = data[i + 3];
    // Adding 127 rounds to the nearest value: 1 at alpha 128 over 255 is (128 + 32385 + 127) / 255
    // = 128, where plain division would give 127. Alpha 255 keeps the value, alpha 0 gives the
    // background.
    const auto over = [&](int value, int back) { return (value * a + back * (255 - a) + 127) / 255; };
    picture.pixels.push_back({over(data[i], background.r), over(data[i + 1], background.g), over(data[i + 2], background.b)});
  }
  return picture;
}

}  // namespace brightmote::testsupport
