// The native edit window class of the USER stand-in. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// ---- input methods (Edit_Ime.cpp) ----
// What an input method is composing in the edit: drawn at the caret in place of the selection,
// never part of the text. Attr: one per byte of Text; Cursor: a byte offset in Text.
struct TEditComposition {
    std::string Text;
    std::vector<uint8_t> Attr;
    size_t Cursor = 0;
};
// Nil while nothing is being composed.
const TEditComposition* EditComposition(HWND Wnd);
// The edit's WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION and
// WM_IME_SETCONTEXT.
LRESULT EditImeMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// The caret shows at Caret (client coordinates): the framework's candidate list goes beside it.
void EditImeCaretAt(HWND Wnd, const TRect& Caret);
void EditImeForget(HWND Wnd);
// Text the framework committed, taken in as typing is, as one change and one step of undo; the
// limit cuts it with a beep, a read-only edit refuses it with one.
void EditCommit(HWND Wnd, const std::string& Text);
// Where the caret is (a byte offset; the selection's moving end), 0 for a window that is no edit.
size_t EditCaretPos(HWND Wnd);

}  // namespace Windows::detail
