#include "platform/X11Cursor.h"

#include "platform/CursorFileLayout.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/X11Handles.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

// X has no single "system arrow" to replace: every program creates its own
// arrow cursor, usually from the cursor theme under one of a few names. What
// XFixes offers instead is ChangeCursorByName: every cursor in the server
// (of any client, and the windows and grabs using it) that carries a given
// name is replaced. So the dot is installed under each arrow name, and is
// itself given that name first: the replaced references then still carry
// the name, and restoring can find them again by it. Without the name they
// would be anonymous and could never be changed back.
//
// The cursors we put in place must belong to a connection that stays open.
// The server keeps drawing a cursor whose creator has disconnected, but it
// no longer reports it: XFixesGetCursorImage, which screen sharing and
// recording tools read the pointer with, then gives nothing over every
// window that shows it, so a presentation shared online would lose its
// pointer. One connection therefore owns them for the rest of the run,
// shared by the three calls under a lock, which also makes each call safe
// from any thread and keeps an install and a restore from interleaving.
// At the end of the process the server is asked to keep that connection's
// cursors (RetainPermanent), so the arrows restored at exit stay what they
// are for every reader; the next run releases them once its own cursors
// have taken their place, so retained connections never pile up.
//
// Releasing means killing the retained client, and the kill takes any id
// the client owns: an id that outlived its client (the server hands the
// same ids to a later client) or one another program wrote there would
// kill an unrelated program. So the retained connection leaves a proof
// with its cursor: an unmapped window of its own that carries a random
// token, which the root window's property repeats. Only a client whose
// window still carries that token is killed.
namespace brightmote::platform::x11 {
namespace {

// The names X programs use for the standard arrow. "left_ptr" comes first:
// it is also the one given to the root window.
constexpr std::array<const char*, 4> kArrowNames = {"left_ptr", "default", "arrow", "top_left_arrow"};

// Anything bigger is not the one-image file we read; don't read it whole.
constexpr std::size_t kMaxFileSize = 64 * 1024;

// On the root window, for the connection the last run left behind, whose
// cursors the server keeps until we release them: one of its cursors, its
// proof window and the token, in 32-bit words.
constexpr const char* kRetainedProperty = "_BRIGHTMOTE_CURSORS";
// On the proof window: the token.
constexpr const char* kTokenProperty = "_BRIGHTMOTE_TOKEN";
constexpr std::size_t kTokenWords = 4;
constexpr std::size_t kRetainedWords = 2 + kTokenWords;
using Words = std::vector<unsigned long>;  // Xlib's format-32 property data

struct ImageDestroyer {
  void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<XcursorImage, ImageDestroyer>;

// Only a regular file is read: opening a FIFO left at the path would
// otherwise block the refresh that installs the cursor, and every refresh
// queued behind it, for good.
std::optional<std::vector<unsigned char>> readCursorFile(const std::string& path) {
  try {
    const std::string content = readSmallFile(path, kMaxFileSize);
    return std::vector<unsigned char>(content.begin(), content.end());
  } catch (const SystemError&) {
    return std::nullopt;
  }
}

std::uint32_t le16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

std::int32_t le32signed(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::int32_t>(le32(b, at));
}

// The one-image cursor file of CursorFileLayout.h; the image may sit
// anywhere after the directory.
ImagePtr decodeCursorFile(const std::vector<unsigned char>& b) {
  namespace cur = cursorfile;
  constexpr std::size_t kSide = cur::kSide;
  if (b.size() < cur::kDirectorySize) return nullptr;
  if (le16(b, cur::kReservedAt) != 0 || le16(b, cur::kTypeAt) != cur::kTypeCursor || le16(b, cur::kCountAt) != 1)
    return nullptr;
  if (b[cur::kWidthAt] != kSide || b[cur::kHeightAt] != kSide) return nullptr;
  const std::uint32_t hotX = le16(b, cur::kHotXAt);
  const std::uint32_t hotY = le16(b, cur::kHotYAt);
  if (hotX >= kSide || hotY >= kSide) return nullptr;
  const std::size_t dataSize = le32(b, cur::kImageSizeAt);
  const std::size_t offset = le32(b, cur::kImageOffsetAt);
  if (dataSize < cur::kImageSize || offset < cur::kDirectorySize || offset > b.size() ||
      b.size() - offset < cur::kImageSize)
    return nullptr;
  if (le32(b, offset + cur::kInfoSizeAt) != cur::kInfoHeaderSize ||
      le32signed(b, offset + cur::kInfoWidthAt) != static_cast<std::int32_t>(kSide) ||
      le32signed(b, offset + cur::kInfoHeightAt) != static_cast<std::int32_t>(2 * kSide) ||
      le16(b, offset + cur::kPlanesAt) != 1 || le16(b, offset + cur::kBitCountAt) != cur::kBitsPerPixel ||
      le32(b, offset + cur::kCompressionAt) != 0)
    return nullptr;

  ImagePtr image(XcursorImageCreate(static_cast<int>(kSide), static_cast<int>(kSide)));
  if (!image) return nullptr;
  image->xhot = hotX;
  image->yhot = hotY;

  // A 32-bit cursor whose alpha is zero everywhere is an old-style one: its
  // AND mask says which pixels are transparent, as Windows reads it.
  bool hasAlpha = false;
  for (std::size_t y = 0; y < kSide; ++y) {
    for (std::size_t x = 0; x < kSide; ++x) hasAlpha = hasAlpha || b[offset + cur::colourAt(x, y) + 3] != 0;
  }

  const auto premultiply = [](std::uint32_t c, std::uint32_t a) { return (c * a + 127) / 255; };
  for (std::size_t y = 0; y < kSide; ++y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      const std::size_t p = offset + cur::colourAt(x, y);
      std::uint32_t alpha = b[p + 3];
      if (!hasAlpha) alpha = (b[offset + cur::maskAt(x, y)] & cur::maskBit(x)) ? 0 : 255;
      image->pixels[y * kSide + x] = (alpha << 24) | (premultiply(b[p + 2], alpha) << 16) |
                                     (premultiply(b[p + 1], alpha) << 8) | premultiply(b[p], alpha);
    }
  }
  return image;
}

// The connection that owns our cursors, opened on first use and kept until
// the process ends; a failed open is tried again on the next call.
class CursorOwner {
public:
  CursorOwner() = default;
  CursorOwner(const CursorOwner&) = delete;
  CursorOwner& operator=(const CursorOwner&) = delete;

  ~CursorOwner() { close(); }

  // Leaves our cursors with the server for good and closes the connection.
  void close() {
    std::lock_guard lock(mutex_);
    if (!display_) return;
    if (inPlace_[0] != None) retain(display_.get());
    display_.reset();
    named_ = false;
    releasedLastRun_ = false;
    inPlace_ = {};
  }

  // Runs `use(display, named, fresh)`, which puts a new cursor in place for
  // every arrow name it can and records it in `fresh`; the cursors they
  // replace are then freed.
  template <class Use>
  void with(Use use) {
    std::lock_guard lock(mutex_);
    if (!display_) {
      display_.reset(XOpenDisplay(nullptr));
      if (!display_) return;
      named_ = hasCursorNames(display_.get());
    }
    std::array<Cursor, kArrowNames.size()> fresh{};
    use(display_.get(), named_, fresh);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      if (fresh[i] == None) continue;
      if (inPlace_[i] != None) XFreeCursor(display_.get(), inPlace_[i]);
      inPlace_[i] = fresh[i];
    }
    XSync(display_.get(), False);
    if (!releasedLastRun_ && inPlace_[0] != None) {
      releaseLastRun(display_.get());
      releasedLastRun_ = true;
    }
  }

private:
  void retain(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Window proof = XCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    std::random_device random;
    Words retained = {inPlace_[0], proof};
    for (std::size_t i = 0; i < kTokenWords; ++i) retained.push_back(random());
    const Words token(retained.begin() + 2, retained.end());
    writeWords(display, proof, XInternAtom(display, kTokenProperty, False), token);
    writeWords(display, root, XInternAtom(display, kRetainedProperty, False), retained);
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
  }

  static bool hasCursorNames(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Cursor names came with XFixes 2.
    return XFixesQueryExtension(display, &eventBase, &errorBase) && XFixesQueryVersion(display, &major, &minor) &&
           major >= 2;
  }

  static void writeWords(Display* display, Window window, Atom property, const Words& words) {
    XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(words.data()), static_cast<int>(words.size()));
  }

  // The property's words when it holds `count` of them as CARDINAL;
  // nothing otherwise, also for a window that is gone (the caller traps
  // the error).
  static std::optional<Words> readWords(Display* display, Window window, Atom property, std::size_t count) {
    Atom type = None;
    int format = 0;
    unsigned long got = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, static_cast<long>(count), False,
                                          XA_CARDINAL, &type, &format, &got, &after, &data);
    const x11::XPtr<unsigned char> owned(data);
    if (status != Success || type != XA_CARDINAL || format != 32 || got != count || after != 0) return std::nullopt;
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    return Words(words, words + count);
  }

  // Frees the cursors a previous run left, now that ours replace them
  // everywhere they were shown: kills the client that left them, once its
  // proof window shows it is ours. The property goes in any case.
  static void releaseLastRun(Display* display) {
    const Atom property = XInternAtom(display, kRetainedProperty, True);
    if (property == None) return;
    const Window root = DefaultRootWindow(display);
    const auto retained = readWords(display, root, property, kRetainedWords);
    XDeleteProperty(display, root, property);
    const Atom tokenProperty = XInternAtom(display, kTokenProperty, True);
    if (!retained || tokenProperty == None) return;
    const Window proof = (*retained)[1];
    const Words token(retained->begin() + 2, retained->end());
    // A proof window that is gone gives BadWindow, and a client that went
    // in the meantime BadValue; neither must end the process.
    x11::ErrorTrap trap(display);
    const auto carried = readWords(display, proof, tokenProperty, kTokenWords);
    if (trap.takeError() == Success && carried == token) XKillClient(display, proof);
    XSync(display, False);
    trap.takeError();
  }

  std::mutex mutex_;
  x11::DisplayPtr display_;
  bool named_ = false;
  bool releasedLastRun_ = false;
  std::array<Cursor, kArrowNames.size()> inPlace_{};
};

CursorOwner& cursorOwner() {
  static CursorOwner owner;
  return owner;
}

// Puts `cursor` in place of every cursor named `name` and gives it that
// name; for "left_ptr" also on the root window, whose cursor every window
// without one of its own shows. Our id is kept: freeing it would make the
// server stop reporting the cursor just as a closed connection does. The
// ids of cursors no longer in use are freed when they are replaced.
void replaceByName(Display* display, Cursor cursor, const char* name, bool named, bool onRoot) {
  if (named) {
    XFixesSetCursorName(display, cursor, name);
    XFixesChangeCursorByName(display, cursor, name);
  }
  if (onRoot) XDefineCursor(display, DefaultRootWindow(display), cursor);
}

Cursor standardCursor(Display* display, const char* name) {
  if (const Cursor themed = XcursorLibraryLoadCursor(display, name)) return themed;
  const int shape = XcursorLibraryShape(name);
  return XCreateFontCursor(display, static_cast<unsigned>(shape >= 0 ? shape : XC_left_ptr));
}

}  // namespace

CursorHandle loadCursorFile(const std::string& path) {
  const auto bytes = readCursorFile(path);
  if (!bytes) return nullptr;
  ImagePtr image = decodeCursorFile(*bytes);
  if (!image) return nullptr;
  // The handle holds the picture, not an X cursor: a cursor belongs to the
  // connection that made it, and each install makes its own.
  return std::shared_ptr<XcursorImage>(image.release(), ImageDestroyer{});
}

void installArrow(const CursorHandle& cursor) {
  if (!cursor) return;
  const auto* image = static_cast<const XcursorImage*>(cursor.get());
  cursorOwner().with([image](Display* display, bool named, std::array<Cursor, kArrowNames.size()>& fresh) {
    for (std::size_t i = 0; i < kArrowNames.size(); ++i) {
      const Cursor dot = XcursorImageLoadCursor(display, image);
      if (dot != None) replaceByName(display, dot, kArrowNames[i], named, i == 0);
      fresh[i] = dot;
    }
  });
}

void restoreArrows() {
  cursorOwner().with([](Display* display, bool named, std::array<Cursor, kArrowNames.size()>& fresh) {
    for (std::size_t i = 0; i < kArrowNames.size(); ++i) {
      const Cursor arrow = standardCursor(display, kArrowNames[i]);
      if (arrow != None) replaceByName(display, arrow, kArrowNames[i], named, i == 0);
      fresh[i] = arrow;
    }
  });
}

void closeCursorConnection() { cursorOwner().close(); }

}  // namespace brightmote::platform::x11
