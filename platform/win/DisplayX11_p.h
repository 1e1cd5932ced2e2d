// Internals of the X display shared by its sources: the pointer's cursors. Not installed.
// Include after the window system's headers: Xlib's macros (None, Bool, Status, ...) break them.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <unordered_map>

#include "platform/win/WinTypes.h"

namespace Windows::detail {

// The X cursors for the window system's cursors, each made once: the user's cursor theme's cursor
// for the look (libXcursor), else the core cursor font's closest glyph, else the arrow; and which
// one each X window shows, so that a move within one look sends nothing to the server.
class TX11Cursors {
public:
    // Lost: set once the connection broke; nothing is sent or freed after that.
    TX11Cursors(::Display* D, const bool& Lost) : Dpy(D), Lost(Lost) {}
    ~TX11Cursors();
    TX11Cursors(const TX11Cursors&) = delete;
    TX11Cursors& operator=(const TX11Cursors&) = delete;

    // Makes Win show Cursor (nil: no pointer), unless it does already.
    void Show(Window Win, HCURSOR Cursor);
    // Win is gone.
    void Forget(Window Win) { Shown.erase(Win); }

private:
    ::Cursor For(HCURSOR Cursor);
    ::Cursor Make(const std::string& Look);

    ::Display* Dpy;
    const bool& Lost;
    std::unordered_map<std::string, ::Cursor> Made;  // by look; "": no pointer shown
    std::unordered_map<Window, HCURSOR> Shown;
};

}  // namespace Windows::detail
