// A display on an X server: each visible top-level window shows as an X window, and the
// server's mouse and keyboard input reaches the window system as the simulator's does.
#pragma once

#include "platform/win/WinTypes.h"

struct _XDisplay;

namespace Windows {

// Replaces the headless display with the X server DisplayName names (nil: $DISPLAY); false,
// and the display left as it was, when no server can be opened.
bool UseX11Display(const char* DisplayName = nullptr);

// The connection and the X window that shows a top-level window; nil and 0 without the X
// display or that window. For tests and for code that embeds the window system.
_XDisplay* X11Connection();
unsigned long X11WindowFor(HWND TopLevel);

}  // namespace Windows
