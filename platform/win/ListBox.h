// USER stand-in: the list box and combo box window classes ("LISTBOX", "COMBOBOX"): their styles,
// messages and notifications.
//
// Sections: list box · combo box.
//
// A list box shows its strings one a row in its font, the selected ones in the highlight colour,
// the caret row framed by a focus rectangle while it has the focus, and a classic vertical scroll
// bar along its right edge whenever the rows do not all fit. A combo box shows its current
// string (CBS_DROPDOWNLIST) or an edit of class "EDIT" (CBS_DROPDOWN) beside a drop-down button,
// its list opening as a list box in a top-level popup window under it; or the edit over a list
// that always shows (CBS_SIMPLE). Indices are 0-based; texts
// are UTF-8. Notifications go to the parent as WM_COMMAND (MAKEWPARAM(id, code), the window).
#pragma once

#include <cstdint>

#include "platform/win/User.h"

namespace Windows {

// ---- list box ----
constexpr DWORD LBS_NOTIFY = 0x0001;           // LBN_ notifications to the parent
constexpr DWORD LBS_SORT = 0x0002;             // strings added go to their place in case-blind order
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;      // a click or Space toggles a row
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;      // Shift extends from the anchor, Ctrl toggles
constexpr DWORD LBS_NOSEL = 0x4000;

constexpr UINT LB_ADDSTRING = 0x0180;      // LParam: the text; the index it went to
constexpr UINT LB_INSERTSTRING = 0x0181;   // WParam: the index (−1: last), never sorted
constexpr UINT LB_DELETESTRING = 0x0182;   // the count left
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;         // multiple selection: WParam select, LParam index (−1: all)
constexpr UINT LB_SETCURSEL = 0x0186;      // single selection: WParam the index, −1 none
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;      // single: the selection; multiple: the caret row
constexpr UINT LB_GETTEXT = 0x0189;        // LParam: a buffer of LB_GETTEXTLEN + 1 bytes
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;   // WParam: the row before the first searched; selects it
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;     // the first row after WParam that starts with LParam, case-blind
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;    // WParam: room, LParam: int32_t* receiving the rows
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;    // LParam: TRect* receiving the row's client rectangle
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SELITEMRANGE = 0x019B;   // WParam select, LParam MAKELPARAM(first, last)
constexpr UINT LB_SETANCHORINDEX = 0x019C;
constexpr UINT LB_GETANCHORINDEX = 0x019D;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;  // LParam: the row height in pixels (0: the font's)
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;  // LParam: client point; LOWORD row, HIWORD 1 when outside
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;

constexpr WORD LBN_SELCHANGE = 1;  // the user changed the selection
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// The width of a vertical scroll bar, and the height of its arrow buttons, at 96 pixels per inch.
constexpr int32_t ScrollBarSize96 = 16;

// ---- combo box ----
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;      // an edit and a drop-down list
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;  // the current string and a drop-down list
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;       // the text shows the string (none: empty)
constexpr UINT CB_SHOWDROPDOWN = 0x014F;    // WParam TRUE opens the list, FALSE closes it
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;  // LParam: TRect* receiving the list's screen rectangle
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETMINVISIBLE = 0x1701;   // the rows the open list shows before it scrolls
constexpr UINT CB_GETMINVISIBLE = 0x1702;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;

constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// The edit of a CBS_DROPDOWN combo box has this id.
constexpr int ComboEditId = 1001;

}  // namespace Windows
