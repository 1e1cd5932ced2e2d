// The native edit window class of the USER stand-in. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/User.h"

namespace Windows::detail {

// The class name the edit is registered under.
inline constexpr const char* EditClassName = "EDIT";

// Registers the edit class (CS_DBLCLKS, EditWndProc, the I-beam cursor) unless it is registered already; whether it
// is registered afterwards. The class library calls it before it subclasses the edit.
bool RegisterEditClass();

// The edit's window procedure. It keeps each window's editing state by handle, so it serves
// windows of other classes that pass it their messages (a class library's subclass) as well.
LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Where the caret shows at position Pos (floored to a boundary), client x: what EM_POSFROMCHAR
// answers for a character, for the text's end too (where it answers −1), in 32 bits. 0 for a
// window that is no edit.
int32_t EditCaretX(HWND Wnd, size_t Pos);

// Where the caret is (a byte offset; the selection's moving end), 0 for a window that is no edit.
size_t EditCaretPos(HWND Wnd);

}  // namespace Windows::detail
