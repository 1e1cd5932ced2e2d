// The list box and combo box window classes of the USER stand-in. Not installed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/ListBox.h"

namespace Windows::detail {

inline constexpr const char* ListBoxClassName = "LISTBOX";
inline constexpr const char* ComboBoxClassName = "COMBOBOX";
// The list a combo box opens: a list box in a popup window that the combo box drives.
inline constexpr const char* ComboListClassName = "ComboLBox";

// Register the classes unless they are registered already; whether they are afterwards.
bool RegisterListBoxClass();
bool RegisterComboBoxClass();

LRESULT ListBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT ComboBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Type-ahead over a list's rows: characters typed within a second of each other spell a prefix;
// the same letter again steps on to the next row it starts. Row: the one that shows now (−1 for
// none); the row to go to, −1 when none matches or Ch is no character.
struct TTypeAhead {
    std::string Text;
    DWORD At = 0;
    int Find(HWND List, uint32_t Ch, int Row);
};

// Shared by both classes: the scroll bar's width at the screen's resolution; the height of a
// row in Font (nil: the stock font); a classic scroll arrow (DFCS_SCROLLUP, DFCS_SCROLLDOWN,
// DFCS_SCROLLCOMBOBOX), flat-framed while pushed.
int32_t ScrollBarSize();
int32_t FontRowHeight(HFONT Font);
void DrawArrowButton(HDC DC, const TRect& R, UINT Kind, bool Pushed, bool Enabled);

// The window procedures' common parts: WM_PAINT into the DC in WParam or between BeginPaint and
// EndPaint; the state of a window kept by handle, made for a window that got the procedure after
// its creation; a class registered unless it is already.
LRESULT PaintMessage(HWND Wnd, WPARAM WParam, void (*Paint)(HWND, HDC));
// Kept for the life of the process: windows may outlive the statics of this library.
template <class TState>
std::unordered_map<HWND, TState>& States() {
    static auto* M = new std::unordered_map<HWND, TState>;
    return *M;
}
template <class TState>
TState* FindState(HWND Wnd) {
    auto It = States<TState>().find(Wnd);
    return It == States<TState>().end() ? nullptr : &It->second;
}
template <class TState>
TState* StateOf(HWND Wnd) {
    if (TState* S = FindState<TState>(Wnd)) return S;
    return IsWindow(Wnd) ? &States<TState>()[Wnd] : nullptr;
}
// WM_COMMAND to the parent: MAKEWPARAM(the window's id, Code), the window.
void NotifyParent(HWND Wnd, WORD Code);
bool RegisterNativeClass(const char* Name, WNDPROC Proc, UINT Style);

// Private messages between a combo box and its list. The list sends the first to its combo box
// when a click lands on a row (WParam: the row); the combo box tells the list with the second
// that the pointer hovers over it (LParam: client point) without a click.
constexpr UINT CBLM_CHOSEN = WM_USER + 0x7C01;
constexpr UINT CBLM_HOVER = WM_USER + 0x7C02;

}  // namespace Windows::detail
