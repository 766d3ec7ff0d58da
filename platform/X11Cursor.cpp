#include "platform/X11Cursor.h"

#include <stdexcept>

// Not built yet: the cursor backend comes with the status refresh work.
namespace platform::x11cursor {

CursorHandle loadCursorFile(const std::string&) { return nullptr; }
void installArrow(const CursorHandle&) {}
void restoreArrows() {}

}  // namespace platform::x11cursor
