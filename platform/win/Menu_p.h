// Internals of the menus shared with the rest of the USER stand-in. Not installed.
#pragma once

#include "platform/win/Menu.h"
#include "platform/win/User_p.h"

namespace Windows::detail {

// Whether W is the window of a tracked menu (a real display shows it without a frame, over
// everything, and takes the input for it).
bool IsMenuWindow(const TWindow& W);

// DefWindowProc's part in context menus: a right-button release, Shift+F10 and the menu key
// send WM_CONTEXTMENU to the window; a child passes one it does not handle to its parent.
// False for any other message.
bool DefContextMenu(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

}  // namespace Windows::detail
