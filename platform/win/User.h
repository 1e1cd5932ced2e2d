// USER stand-in: device contexts of windows and of the screen.
#pragma once

#include "platform/win/Gdi.h"

namespace Windows {

// Wnd nil: a DC of the screen, good for measuring text.
HDC GetDC(HWND Wnd);
HDC GetWindowDC(HWND Wnd);
int ReleaseDC(HWND Wnd, HDC DC);  // 1 when released, 0 otherwise

}  // namespace Windows
