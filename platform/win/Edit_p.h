// The native edit window class of the USER stand-in. Not installed.
#pragma once

#include "platform/win/User.h"

namespace Windows::detail {

// The class name the edit is registered under.
inline constexpr const char* EditClassName = "EDIT";

// Registers the edit class (CS_DBLCLKS, EditWndProc) unless it is registered already; whether it
// is registered afterwards. The class library calls it before it subclasses the edit.
bool RegisterEditClass();

// The edit's window procedure. It keeps each window's editing state by handle, so it serves
// windows of other classes that pass it their messages (a class library's subclass) as well.
LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

}  // namespace Windows::detail
