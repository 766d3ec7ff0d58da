#pragma once
// The system arrow cursor on X11: loading a .cur file into an X cursor,
// installing it in place of the arrow cursors, and putting the standard
// arrow back. Used by X11Desktop; each call is safe from any thread.
//
// The cursors put in place belong to one X connection of this module,
// opened on first use and kept for the rest of the process (or until
// closeCursorConnection): X stops reporting a cursor (XFixesGetCursorImage,
// which screen sharing reads) once the connection that made it has closed,
// so the server is asked to keep them when it closes.
#include "platform/Desktop.h"

#include <string>

namespace brightmote::platform::x11 {

// Reads a .cur file (one 32 x 32 image, 32 bits a pixel, with its AND mask
// and hotspot) into a cursor picture; null for anything that isn't such a
// file. Needs no X server.
CursorHandle loadCursorFile(const std::string& path);
// Installs `cursor`, a handle from loadCursorFile, as the arrow cursor of
// every X program; a null handle or no X server changes nothing.
void installArrow(const CursorHandle& cursor);
// Gives every arrow cursor back the standard image of the user's cursor
// theme (the core cursor font without one), the root window too. Also
// undoes a dot left by a process that ended without restoring.
void restoreArrows();
// Closes that connection now, as the end of the process would, the server
// keeping the cursors in place; a later call opens a new one. It waits for
// the server, so a program that must stay able to end a stalled exit
// closes it while that is still watched, not in its static destruction.
void closeCursorConnection();

// Closes the connection when it goes.
class CursorConnectionScope {
public:
  CursorConnectionScope() = default;
  ~CursorConnectionScope() { closeCursorConnection(); }
  CursorConnectionScope(const CursorConnectionScope&) = delete;
  CursorConnectionScope& operator=(const CursorConnectionScope&) = delete;
};

}  // namespace brightmote::platform::x11
