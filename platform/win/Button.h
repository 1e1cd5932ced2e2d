// USER stand-in: the native button window class ("BUTTON"): push buttons, check boxes, radio
// buttons and group boxes, with their styles, messages and notifications.
#pragma once

#include "platform/win/User.h"

namespace Windows {

// The class name the button is registered under.
inline constexpr const char* ButtonClassName = "BUTTON";

// Styles: one kind (BS_TYPEMASK) and the placing bits.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;  // the dialog's default: a dark frame around it
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;  // a click toggles the check itself
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;  // a click goes unchecked → checked → grayed → unchecked
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;  // a click checks it and unchecks its group
constexpr DWORD BS_OWNERDRAW = 0x000B;      // the parent draws it (WM_DRAWITEM)
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_LEFTTEXT = 0x0020;  // the box on the right of the text
constexpr DWORD BS_RIGHTBUTTON = BS_LEFTTEXT;
constexpr DWORD BS_LEFT = 0x0100;
constexpr DWORD BS_RIGHT = 0x0200;
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_TOP = 0x0400;
constexpr DWORD BS_BOTTOM = 0x0800;
constexpr DWORD BS_VCENTER = 0x0C00;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;  // BN_SETFOCUS, BN_KILLFOCUS and BN_DOUBLECLICKED too
constexpr DWORD BS_FLAT = 0x8000;
// A window that starts a group of controls (radio buttons up to the next one with it).
constexpr DWORD WS_GROUP = 0x00020000;

// Messages.
constexpr UINT BM_GETCHECK = 0x00F0;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
constexpr UINT BM_SETCHECK = 0x00F1;  // WParam: the check; BST_INDETERMINATE only for the 3-state kinds
constexpr UINT BM_GETSTATE = 0x00F2;  // the check | BST_PUSHED | BST_FOCUS
constexpr UINT BM_SETSTATE = 0x00F3;  // WParam: shown pushed or not
constexpr UINT BM_SETSTYLE = 0x00F4;  // WParam: the new style's low word; LParam: redraw
constexpr UINT BM_CLICK = 0x00F5;     // as if the user clicked it
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_DRAWITEM = 0x002B;

constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr WPARAM BST_INDETERMINATE = 0x0002;
constexpr WPARAM BST_PUSHED = 0x0004;
constexpr WPARAM BST_FOCUS = 0x0008;

// Notification codes: WM_COMMAND to the parent, HIWORD(WParam) the code, LParam the button.
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BN_DBLCLK = BN_DOUBLECLICKED;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// Colours: before painting, a push button sends its parent WM_CTLCOLORBTN and the other kinds
// WM_CTLCOLORSTATIC (WParam its DC, LParam its window); the answer is the background brush and
// the DC's text colour as the parent left it. No answer (0): COLOR_BTNFACE behind COLOR_BTNTEXT.

// WM_DRAWITEM: an owner-drawn button asks its parent to paint it (WParam its id, LParam this).
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;  // pushed
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_NOFOCUSRECT = 0x0200;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    TRect rcItem;
    uintptr_t itemData;
};

// Registers the button class (CS_DBLCLKS, the arrow) unless it is registered already; whether it
// is registered afterwards. The class library calls it before it subclasses the button.
bool RegisterButtonClass();
// The button's window procedure. It keeps each window's state by handle, so it serves windows of
// other classes that pass it their messages (a class library's subclass) as well.
LRESULT ButtonWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

}  // namespace Windows
