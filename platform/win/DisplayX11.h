// A display on an X server: each visible top-level window shows as an X window framed by the
// window manager, the server's mouse and keyboard input reaches the window system as the
// simulator's does, and the clipboard is the X clients' CLIPBOARD (with PRIMARY beside it).
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

struct _XDisplay;

namespace Windows {

// Replaces the headless display with the X server DisplayName names (nil: $DISPLAY); false,
// and the display left as it was, when no server can be opened.
bool UseX11Display(const char* DisplayName = nullptr);

// The connection and the X window that shows a top-level window; nil and 0 without the X
// display or that window. For tests and for code that embeds the window system.
_XDisplay* X11Connection();
unsigned long X11WindowFor(HWND TopLevel);
// The hidden X window that owns what the application put on the clipboard or the primary
// selection; it lives as long as the display. 0 without the X display.
unsigned long X11SelectionWindow();

// True once the connection to the X server broke. The display then shows nothing more and
// GetMessage fails (-1), so Application.Run ends; the reason is on standard error.
bool X11ConnectionLost();

// How presenting reaches the server: "MIT-SHM" or "XPutImage"; "" without the X display.
const char* X11PresentPath();
// For benchmarks and tests: false presents through XPutImage even where MIT-SHM is offered.
void X11AllowSharedMemory(bool Allow);
// Sends Area (window coordinates) of a top-level window's backing store to the server now.
void X11PresentWindow(HWND TopLevel, const TRect& Area);

// A key as the X server reported it, before the window system or an input method sees it.
struct TX11Key {
    bool Down = true;
    unsigned long KeySym = 0;  // with the modifiers applied (shift gives "A")
    unsigned KeyCode = 0;
    unsigned State = 0;        // the X modifier mask
    std::string Text;          // what the key types, UTF-8; empty for a key that types nothing
    std::string KeySymName;    // the keysym's name ("Return", "a")
    unsigned long Time = 0;    // the server's milliseconds
};
// Called for every key the display receives (one hook; nil removes it). A true answer takes the
// key: the window system never sees it. For assistive technologies' key listeners.
using TX11KeyHook = bool (*)(const TX11Key& Key);
void SetX11KeyHook(TX11KeyHook Hook);

}  // namespace Windows
