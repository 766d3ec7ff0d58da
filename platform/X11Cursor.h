#pragma once
// The system arrow cursor on X11: loading a .cur file into an X cursor,
// installing it in place of the arrow cursors, and putting the standard
// arrow back. Used by X11Desktop; each call is safe from any thread.
#include "platform/Desktop.h"

#include <string>

namespace platform::x11cursor {

// Reads a .cur file (one 32 x 32 image, 32 bits a pixel) into a cursor;
// null for anything that isn't such a file.
CursorHandle loadCursorFile(const std::string& path);
// Installs `cursor` as the arrow cursor of every X program.
void installArrow(const CursorHandle& cursor);
// Gives every arrow cursor back its standard image.
void restoreArrows();

}  // namespace platform::x11cursor
