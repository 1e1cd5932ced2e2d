// USER stand-in: window classes, windows, messages, painting, input, focus, and the display.
//
// Sections: basic types · messages · styles · the native edit class · window classes and windows
// · geometry · regions · painting and DCs · drawing: edges, frame controls, focus rectangles
// · messages and the queue · timers · the caret · input and focus · cursors · the display · test
// input.
// Coordinates: a window's position is in its parent's client coordinates (screen coordinates for
// a top-level window); window coordinates have their origin at the window's top-left corner,
// non-client area included; client coordinates at the client area's top-left corner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"

namespace Windows {

// ---- basic types ----
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using UINT_PTR = uintptr_t;
using WNDPROC = LRESULT (*)(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

inline constexpr WORD LOWORD(uintptr_t V) { return WORD(V & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t V) { return WORD((V >> 16) & 0xFFFF); }
inline constexpr int16_t GET_X_LPARAM(LPARAM V) { return int16_t(V & 0xFFFF); }
inline constexpr int16_t GET_Y_LPARAM(LPARAM V) { return int16_t((V >> 16) & 0xFFFF); }
inline constexpr LPARAM MAKELPARAM(int32_t Lo, int32_t Hi) { return LPARAM(uint32_t(uint16_t(Lo)) | (uint32_t(uint16_t(Hi)) << 16)); }
inline constexpr WPARAM MAKEWPARAM(int32_t Lo, int32_t Hi) { return WPARAM(uint32_t(uint16_t(Lo)) | (uint32_t(uint16_t(Hi)) << 16)); }
inline constexpr LRESULT MAKELRESULT(int32_t Lo, int32_t Hi) { return LRESULT(MAKELPARAM(Lo, Hi)); }

// ---- messages ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_USER = 0x0400;

// WM_SIZE kinds
constexpr WPARAM SIZE_RESTORED = 0;

// WM_NCCALCSIZE: with WParam TRUE, LParam points at this; rgrc[0] holds the proposed window
// rectangle (parent client coordinates) and the answer is the client rectangle in the same
// coordinates.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int32_t x, y, cx, cy;
    UINT flags;
};
struct NCCALCSIZE_PARAMS {
    TRect rgrc[3];
    WINDOWPOS* lppos;
};

// Mouse key state in WParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Dialog codes a window answers to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_NCHITTEST answers
constexpr LRESULT HTERROR = -2;  // on a disabled window: input there is refused
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = HTGROWBOX;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// ---- styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// A WS_POPUP window with WS_EX_TOOLWINDOW (a hint, a menu) is placed by no window manager and
// takes no keyboard focus: override-redirect on X11.
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_RIGHT = 0x00001000;        // an edit: aligned right
constexpr DWORD WS_EX_RTLREADING = 0x00002000;   // an edit: the paragraph reads right to left

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;  // only digits can be typed; pasting is not filtered

// ---- the native edit class ("EDIT") ----
// Positions are byte offsets into the UTF-8 text and always fall on code-point boundaries.
constexpr UINT EM_GETSEL = 0x00B0;           // WParam, LParam: DWORD* start, end (either nil); MAKELRESULT(start, end)
constexpr UINT EM_SETSEL = 0x00B1;           // start, end (the caret); start −1 deselects; (0, −1) selects all;
                                             // other negative values are past the end
constexpr UINT EM_GETRECT = 0x00B2;          // LParam: TRect* receiving the formatting rectangle
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;       // WParam: can be undone; LParam: the text
constexpr UINT EM_LIMITTEXT = 0x00C5;        // bytes; 0: no limit
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;             // TRUE on a single-line edit; with ES_MULTILINE, whether it undid
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;  // a code point; 0 shows the text again
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;  // a single-line edit: the first visible character
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_SETMARGINS = 0x00D3;       // WParam: EC_ flags; LParam: MAKELPARAM(left, right)
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;      // MAKELRESULT(x, y), client coordinates; −1 at the text's end or past it
constexpr UINT EM_CHARFROMPOS = 0x00D7;      // LParam: MAKELPARAM(x, y); LOWORD: the nearest position

constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;

// Notification codes: WM_COMMAND to the parent, HIWORD(WParam) the code, LParam the edit.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

// Colours: before painting, the edit sends its parent WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when it
// is read-only or disabled) with WParam its DC and LParam its window. The parent answers with a
// brush for the background and may set the DC's text colour (SetTextColor); no answer (0) means
// COLOR_WINDOW behind COLOR_WINDOWTEXT. A disabled edit draws its text in COLOR_GRAYTEXT.
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;
constexpr int GWLP_ID = -12;

// ---- window classes and windows ----
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_VREDRAW = 0x0001;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HANDLE hInstance;
    HANDLE hIcon;
    HCURSOR hCursor;  // shown over the client area (DefWindowProc's WM_SETCURSOR); nil: left as it is
    HANDLE hbrBackground;  // a brush handle, or (COLOR_x + 1) as a handle value
    const char* lpszMenuName;
    const char* lpszClassName;
};

ATOM RegisterClass(const WNDCLASS* Class);
BOOL UnregisterClass(const char* ClassName, HANDLE Instance);
BOOL GetClassInfo(HANDLE Instance, const char* ClassName, WNDCLASS* Class);

// WM_NCCREATE then WM_NCCALCSIZE then WM_CREATE, with LParam pointing at this record.
struct CREATESTRUCT {
    void* lpCreateParams;
    HANDLE hInstance;
    HANDLE hMenu;
    HWND hwndParent;
    int32_t cy, cx, y, x;
    DWORD style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

constexpr int32_t CW_USEDEFAULT = int32_t(0x80000000);

HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height, HWND Parent, HANDLE Menu, HANDLE Instance, void* Param);
// Children first; each gets WM_DESTROY then WM_NCDESTROY.
BOOL DestroyWindow(HWND Wnd);
BOOL IsWindow(HWND Wnd);
LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
intptr_t GetWindowLongPtr(HWND Wnd, int Index);
intptr_t SetWindowLongPtr(HWND Wnd, int Index, intptr_t Value);  // the previous value
inline LONG GetWindowLong(HWND Wnd, int Index) { return LONG(GetWindowLongPtr(Wnd, Index)); }
inline LONG SetWindowLong(HWND Wnd, int Index, LONG Value) { return LONG(SetWindowLongPtr(Wnd, Index, Value)); }
int GetClassName(HWND Wnd, char* Buffer, int Size);

BOOL SetWindowText(HWND Wnd, const char* Text);  // sends WM_SETTEXT
int GetWindowText(HWND Wnd, char* Buffer, int Size);
int GetWindowTextLength(HWND Wnd);
std::string GetWindowTextString(HWND Wnd);  // convenience of the stand-in

HWND GetParent(HWND Wnd);
HWND SetParent(HWND Wnd, HWND NewParent);
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;  // the sibling below in z-order
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;  // the topmost child
HWND GetWindow(HWND Wnd, UINT Cmd);
HWND GetTopWindow(HWND Wnd);
HWND GetAncestorRoot(HWND Wnd);  // the top-level window containing Wnd

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;
BOOL ShowWindow(HWND Wnd, int Cmd);  // whether it was visible before
BOOL IsWindowVisible(HWND Wnd);      // it and all its ancestors have WS_VISIBLE
BOOL EnableWindow(HWND Wnd, BOOL Enable);  // whether it was disabled before; sends WM_ENABLE
BOOL IsWindowEnabled(HWND Wnd);

// ---- geometry ----
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);

// A window's position is clamped to -MaxWindowCoord … MaxWindowCoord and its size to
// 0 … MaxWindowCoord (at creation and by SetWindowPos), so that the sums of positions down a
// tree of windows (up to some hundreds deep) stay within 32 bits.
constexpr int32_t MaxWindowCoord = 1 << 20;

// Sends WM_WINDOWPOSCHANGING, WM_NCCALCSIZE (when the size changes or SWP_FRAMECHANGED),
// WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE as they apply, and invalidates what changed.
BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, UINT Flags);
BOOL MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, BOOL Repaint);
BOOL GetWindowRect(HWND Wnd, TRect* R);  // screen coordinates
BOOL GetClientRect(HWND Wnd, TRect* R);  // (0, 0, client width, client height)
// Grows a client rectangle to the window rectangle a window of that style would need for it
// (Menu: the stand-in draws no menu bar, so it adds nothing). Sums saturate at the 32-bit range.
BOOL AdjustWindowRectEx(TRect* R, DWORD Style, BOOL Menu, DWORD ExStyle);
// The same for a screen of Dpi pixels per inch, where the frame and caption bar scale.
BOOL AdjustWindowRectExForDpi(TRect* R, DWORD Style, BOOL Menu, DWORD ExStyle, UINT Dpi);
BOOL ClientToScreen(HWND Wnd, TPoint* P);
BOOL ScreenToClient(HWND Wnd, TPoint* P);
int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count);  // nil: the screen
// The client rectangle in window coordinates (where WM_NCCALCSIZE put it).
BOOL GetClientRectInWindow(HWND Wnd, TRect* R);  // convenience of the stand-in
// Honours window regions, hidden windows and HTTRANSPARENT (it sends WM_NCHITTEST); a disabled
// window is found but not entered, and mouse input on it is swallowed.
HWND WindowFromPoint(TPoint ScreenPoint);
HWND ChildWindowFromPoint(HWND Parent, TPoint ClientPoint);  // the topmost visible child, else Parent

// ---- regions ----
// The window takes Rgn over (window coordinates, frame included) and recomputes its frame
// (a WM_NCCALCSIZE round); with Redraw it is invalidated. Rgn nil removes the region.
int SetWindowRgn(HWND Wnd, HRGN Rgn, BOOL Redraw);
int GetWindowRgn(HWND Wnd, HRGN Dest);  // copies into Dest; ERROR when the window has none

// ---- painting and DCs ----
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    TRect rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Lazy: marks an update region; WM_NCPAINT, WM_ERASEBKGND and WM_PAINT follow from the queue.
BOOL InvalidateRect(HWND Wnd, const TRect* R, BOOL Erase);  // client coordinates; nil: all
BOOL InvalidateRgn(HWND Wnd, HRGN Rgn, BOOL Erase);
BOOL ValidateRect(HWND Wnd, const TRect* R);
BOOL GetUpdateRect(HWND Wnd, TRect* R, BOOL Erase);
// Immediate: paints now if anything is invalid.
BOOL UpdateWindow(HWND Wnd);
BOOL RedrawWindow(HWND Wnd, const TRect* R, HRGN Rgn, UINT Flags);
// A DC of the client area clipped to the update region; validates it.
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint);

// Wnd nil: a DC of the screen, good for measuring text. GetDC covers the client area,
// GetWindowDC the whole window (origin at its top-left); both are clipped to what of the
// window is visible: its window region, its ancestors' client areas, siblings above it, and
// (with WS_CLIPCHILDREN) its children.
HDC GetDC(HWND Wnd);
HDC GetWindowDC(HWND Wnd);
int ReleaseDC(HWND Wnd, HDC DC);  // 1 when released, 0 otherwise

// ---- drawing: edges, frame controls, focus rectangles ----
// Logical coordinates, clipped, in the classic scheme's system colours.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
constexpr UINT BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
// Outer ring first, then inner, each one pixel: top and left lines in the light colour, bottom
// and right (which own the top-right and bottom-left corners) in the dark one. BF_ADJUST moves
// R's drawn sides inwards past the edge; BF_MIDDLE fills what is inside.
BOOL DrawEdge(HDC DC, TRect* R, UINT Edge, UINT Flags);

// Dotted: every other pixel of the one-pixel frame, fixed to the device grid, inverted; drawing
// it twice restores what was there.
BOOL DrawFocusRect(HDC DC, const TRect* R);
// A one-pixel frame just inside R in Brush.
int FrameRect(HDC DC, const TRect* R, HBRUSH Brush);

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;
// Check boxes and radio buttons are drawn as the largest square that fits, centred in R, scaled
// from the 13 × 13 box and 12 × 12 circle of 96 DPI (their rings one pixel per 13 or 12 pixels of
// the side); push buttons, caption buttons and scroll arrows fill R, their bevels one pixel per
// 20 (push) or 16 (caption, scroll) pixels of the shorter side, at least one. Menu glyphs are
// black on white, for use as a mask.
BOOL DrawFrameControl(HDC DC, TRect* R, UINT Type, UINT State);

// WM_GETMINMAXINFO's LParam: the sizes a user may give a top-level window by dragging its frame;
// DefWindowProc leaves the defaults (no upper bound where ptMaxTrackSize is 0).
struct MINMAXINFO {
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

// ---- messages and the queue ----
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    TPoint pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);  // synchronous
BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
void PostQuitMessage(int ExitCode);
// Waits for a message: posted ones and input first, then WM_PAINT for invalid windows, then
// WM_TIMER of a timer that is due; FALSE on WM_QUIT. The wait sleeps in the display until input
// comes or the next timer is due, never polling. Headless, with nothing to deliver now, it
// returns -1 instead of waiting forever: there the clock moves only with the simulator's input
// and Testing::AdvanceClock.
BOOL GetMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax);
BOOL PeekMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
// Returns once a message is there to take (at once when one is), sleeping as GetMessage does;
// FALSE headless when none is there, since none can come.
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* Msg);  // WM_KEYDOWN of a character key posts WM_CHAR
// WM_TIMER with a procedure in LParam calls it (when it is a live timer's), not the window.
LRESULT DispatchMessage(const MSG* Msg);

// ---- timers ----
// WM_TIMER: WParam the timer's id, LParam its procedure (nil: the window procedure gets it). It is
// made when the queue holds nothing else for the taker and no window needs painting, at most one
// per timer however many intervals passed; the interval starts over when it is taken.
using TIMERPROC = void (*)(HWND Wnd, UINT Msg, UINT_PTR IdEvent, DWORD Time);
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
// Elapse ms from now and every Elapse ms after, clamped to USER_TIMER_MINIMUM ..
// USER_TIMER_MAXIMUM. A timer Wnd already has under IDEvent is replaced and counts from now.
// Wnd nil makes a thread timer (WM_TIMER with no window): IDEvent replaces the thread timer of
// that id, or else is ignored and a new id is chosen. Returns the id (1 for a window timer of id
// 0); 0 when Wnd is no window. The timers of a window die with it.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC TimerFunc);
BOOL KillTimer(HWND Wnd, UINT_PTR IDEvent);  // FALSE when there is no such timer

// ---- the caret ----
// How long the caret shows, and then how long it hides: 530 ms unless the desktop says otherwise
// (on X11 its XSETTINGS Net/CursorBlinkTime, a whole cycle, halved; Net/CursorBlink 0: INFINITE).
// INFINITE: the caret does not blink. SetCaretBlinkTime refuses 0.
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT MSeconds);

// ---- input and focus ----
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;

// Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new window; the previous focus. A hidden
// or disabled window (or one inside a disabled window) cannot take it: nil, nothing changes.
// Hiding, disabling or destroying the focus window (or an ancestor) takes the focus away.
HWND SetFocus(HWND Wnd);
HWND GetFocus();
HWND SetCapture(HWND Wnd);  // the previous capture
BOOL ReleaseCapture();
HWND GetCapture();
int16_t GetKeyState(int VirtKey);  // high bit set while down, as the simulator or display left it
BOOL GetCursorPos(TPoint* P);
// The sound of a refused action: the display's bell (none headless).
constexpr UINT MB_OK = 0x0000;
BOOL MessageBeep(UINT Type);

// ---- cursors ----
// The look of the mouse pointer. As it moves, the window under it gets WM_SETCURSOR (WParam: that
// window; LParam: MAKELPARAM(its WM_NCHITTEST answer, the mouse message)), unless the mouse is
// captured. For a disabled child its first enabled ancestor is asked, as for its own area; a
// disabled top-level window gets HTERROR. DefWindowProc asks the parent first and stops when it
// answers TRUE; then, for the window itself, shows its class's cursor in the client area (none:
// leaves the cursor as it is and answers FALSE), the sizing arrows on sizing borders and the
// arrow anywhere else; HTERROR with a button pressed beeps. A parent asked on a child's behalf
// leaves the look to the child (FALSE).
// The predefined cursors are shared: LoadCursor gives the same handle each time, for the life of
// the process. The display shows the current cursor over the application's windows: on X the
// user's cursor theme's cursor for its look, else the X core cursor closest to it.
inline const char* MAKEINTRESOURCE(WORD Id) { return reinterpret_cast<const char*>(uintptr_t(Id)); }
inline bool IS_INTRESOURCE(const char* Name) { return (reinterpret_cast<uintptr_t>(Name) >> 16) == 0; }
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCE(32515);
inline const char* const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const char* const IDC_SIZE = MAKEINTRESOURCE(32640);  // obsolete: IDC_SIZEALL
inline const char* const IDC_ICON = MAKEINTRESOURCE(32641);  // obsolete: IDC_ARROW
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const char* const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const char* const IDC_NO = MAKEINTRESOURCE(32648);
inline const char* const IDC_HAND = MAKEINTRESOURCE(32649);
inline const char* const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const char* const IDC_HELP = MAKEINTRESOURCE(32651);

// Instance nil: the predefined cursor CursorName names (an IDC_ id); nil for any other. A
// module's own cursor resources the stand-in has none of: nil.
HCURSOR LoadCursor(HANDLE Instance, const char* CursorName);
// Convenience of the stand-in: a shared cursor with the look a cursor theme gives that name
// ("dnd-move", "col-resize", ...), for looks the platform has no IDC_ id for; the same handle
// for the same name, and a predefined cursor's handle for its own look ("text" is IDC_IBEAM's).
// Nil for a nil or empty name. A look the theme lacks shows as the closest core cursor the
// display knows for it, else as the arrow.
HCURSOR LoadThemeCursor(const char* Name);
// Makes Cursor the pointer's look (nil: no pointer shown); the previous one, nil for an unknown
// handle (nothing changes then). Before any call the arrow shows.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();

// ---- the display ----
// Top-level windows each have a backing surface; children paint into it through their clipped
// DCs. The headless display needs no X server; a real-window display plugs in under this API.
// A screenshot composes the top-level windows in z-order over the desktop colour.
bool SaveScreenshot(const std::string& PngPath);
// The composed screen, 0xAARRGGBB, top row first, Width pixels a row.
struct TScreenImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};
TScreenImage CaptureScreen();
// Only that window, composed from its backing store (window coordinates); empty when the window
// is past the pixel-buffer limit (WithinDIBSectionLimit).
TScreenImage CaptureWindow(HWND TopLevel);
void SetScreenSize(int32_t Width, int32_t Height);  // default 1280 × 1024
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int Index);  // the screen's width and height; 0 for any other index

// ---- test input (not part of the platform it stands in for) ----
// Everything goes through the same path the display's real input takes: hit testing, capture,
// WM_NCHITTEST, mouse and keyboard messages posted to the queue and then dispatched.
namespace Testing {
void MoveMouse(int32_t ScreenX, int32_t ScreenY);
void MouseDown(int Button = 0);  // 0 left, 1 right, 2 middle
void MouseUp(int Button = 0);
// Each input event moves the simulated clock on by 10 ms, so presses in quick succession at one
// spot make a double-click (on a window whose class has CS_DBLCLKS). Click first lets the
// double-click time pass: a click on its own is never the second half of one.
void Click(int32_t ScreenX, int32_t ScreenY, int Button = 0);
void DoubleClick(int32_t ScreenX, int32_t ScreenY);
// Moves the simulated clock on. Each timer falling due on the way fires at its moment, in order,
// the queue run dry there as an idle message loop runs it; so a test waits without sleeping.
// With a display on the real clock only the message times move.
void AdvanceClock(uint32_t Milliseconds);
void KeyDown(int VirtKey);
void KeyUp(int VirtKey);
// Presses a key with Ctrl / Shift / Alt held.
void PressKey(int VirtKey, bool Shift = false, bool Ctrl = false, bool Alt = false);
// Types UTF-8 text: a WM_KEYDOWN / WM_CHAR / WM_KEYUP per code point.
void TypeText(const std::string& Utf8);
// Dispatches every queued message and pending paint; returns how many were handled.
int ProcessPending();
// Windows still alive, for leak checks.
size_t LiveWindows();
// Timers set and not yet killed (or gone with their window).
size_t LiveTimers();
// How many times MessageBeep sounded since the process started.
size_t Beeps();
}  // namespace Testing

}  // namespace Windows
