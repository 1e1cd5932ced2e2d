// The native combo box window class "COMBOBOX": CBS_DROPDOWN (an "EDIT" child beside the button),
// CBS_DROPDOWNLIST (the current string beside it) and CBS_SIMPLE (the edit over a list that always
// shows, as a child).
//
// Sections: state · the text shown · opening and closing the list · keys · mouse · painting ·
// the edit's subclass · the window procedure · registration.
//
// The strings live in the list (a "ComboLBox" popup, hidden until the list opens). While it is
// open the combo box holds the mouse and passes to the list what happens over it: the row under
// the pointer shows selected, a release on a row chooses it, a press anywhere else closes the
// list without a choice. Keys keep the focus where it is (the edit or the combo box): Up, Down,
// Page Up/Down (and, without an edit, Home, End and type-ahead letters) choose at once, the list
// open or not; F4 and Alt+Up/Down open or close it; Enter closes it with the row shown, Esc
// without. A choice notifies CBN_SELCHANGE; closing notifies CBN_SELENDOK or CBN_SELENDCANCEL,
// then CBN_CLOSEUP. Any message sent to the parent may destroy the combo box, so every step
// after a notification looks it up again.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/ListBox_p.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"

namespace Windows::detail {
namespace {

// ---- state ----
// The platform's default for the rows an open list shows.
constexpr int DefaultMinVisible = 30;

struct TComboState {
    HWND Edit = nullptr;
    HWND List = nullptr;
    WNDPROC EditProc = nullptr;  // the edit's own procedure, under the subclass
    HFONT Font = nullptr;
    bool Focused = false;
    bool Dropped = false;
    bool Pressed = false;  // the button shows pushed
    bool Showing = false;  // the edit's text is being set to a row's: no CBN_EDITCHANGE
    int Chosen = -1;       // while open: the selection before the pointer moved over the list
    int MinVisible = DefaultMinVisible;
    TTypeAhead Typed;
};

std::unordered_map<HWND, TComboState>& Combos() { return States<TComboState>(); }
TComboState* Find(HWND Wnd) { return FindState<TComboState>(Wnd); }

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongPtr(Wnd, GWL_STYLE)); }
bool HasEdit(HWND Wnd) { return (StyleOf(Wnd) & 3) != CBS_DROPDOWNLIST; }
bool IsSimple(HWND Wnd) { return (StyleOf(Wnd) & 3) == CBS_SIMPLE; }

void Notify(HWND Wnd, WORD Code) { NotifyParent(Wnd, Code); }

LRESULT ToList(const TComboState& E, UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    return E.List ? SendMessage(E.List, Msg, WParam, LParam) : CB_ERR;
}

int Current(const TComboState& E) { return E.Dropped ? E.Chosen : int(ToList(E, LB_GETCURSEL)); }

// ---- geometry ----
struct TParts {
    TRect Edge;    // the sunken edge: the client area, or its top for CBS_SIMPLE
    TRect Inner;   // inside the sunken edge
    TRect Field;   // the edit or the current string
    TRect Button;  // the drop-down button (none for CBS_SIMPLE)
    TRect List;    // CBS_SIMPLE: the list under the edit
};

TParts PartsOf(HWND Wnd, HFONT Font) {
    TParts P{};
    GetClientRect(Wnd, &P.Edge);
    if (IsSimple(Wnd)) {
        // The edit is as high as a drop-down combo box; the list takes the rest.
        const int32_t Bottom = std::min(P.Edge.Bottom, P.Edge.Top + FontRowHeight(Font) + 8);
        P.List = {P.Edge.Left, Bottom, P.Edge.Right, P.Edge.Bottom};
        P.Edge.Bottom = Bottom;
    }
    const TRect& C = P.Edge;
    P.Inner = {C.Left + 2, C.Top + 2, std::max(C.Left + 2, C.Right - 2), std::max(C.Top + 2, C.Bottom - 2)};
    const int32_t B = IsSimple(Wnd) ? 0 : std::min(ScrollBarSize(), P.Inner.Width());
    P.Button = {P.Inner.Right - B, P.Inner.Top, P.Inner.Right, P.Inner.Bottom};
    P.Field = {P.Inner.Left, P.Inner.Top, P.Button.Left, P.Inner.Bottom};
    return P;
}

bool Inside(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

// ---- the text shown ----
std::string RowText(const TComboState& E, int Row) {
    const LRESULT N = ToList(E, LB_GETTEXTLEN, WPARAM(Row));
    if (N < 0) return {};
    std::string S(size_t(N) + 1, '\0');
    ToList(E, LB_GETTEXT, WPARAM(Row), reinterpret_cast<LPARAM>(S.data()));
    S.resize(size_t(N));
    return S;
}

// The edit's text set by the combo box itself, not typed: no CBN_EDITCHANGE comes of it.
LRESULT SetEditText(HWND Wnd, TComboState& E, const char* Text) {
    if (!E.Edit) return CB_ERR;
    E.Showing = true;
    const LRESULT R = SendMessage(E.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text));
    if (TComboState* After = Find(Wnd)) After->Showing = false;
    return R;
}

// The edit shows the row chosen, all of it selected (nothing chosen: the text stays).
void ShowChoice(HWND Wnd, TComboState& E, int Row) {
    if (E.Edit && Row >= 0) {
        const std::string T = RowText(E, Row);
        SetEditText(Wnd, E, T.c_str());
        if (TComboState* After = Find(Wnd); After && After->Edit) SendMessage(After->Edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(Wnd, nullptr, FALSE);
}

// Row becomes the selection; whether it changed. Nothing is notified.
bool Choose(HWND Wnd, TComboState& E, int Row) {
    const int Count = int(ToList(E, LB_GETCOUNT));
    if (Row < -1 || Row >= Count) return false;
    const bool Changed = Row != Current(E);
    ToList(E, LB_SETCURSEL, WPARAM(intptr_t(Row)));
    if (E.Dropped) E.Chosen = Row;
    if (Changed) ShowChoice(Wnd, E, Row);
    return Changed;
}

// A choice the user made: shown and notified.
void UserChoose(HWND Wnd, TComboState& E, int Row) {
    if (Choose(Wnd, E, Row)) Notify(Wnd, CBN_SELCHANGE);
}

// ---- opening and closing the list ----
void Close(HWND Wnd, bool Accept);

void Open(HWND Wnd) {
    TComboState* E = Find(Wnd);
    if (!E || E->Dropped || !E->List || IsSimple(Wnd)) return;
    Notify(Wnd, CBN_DROPDOWN);  // the parent may fill the list now
    if (!(E = Find(Wnd)) || E->Dropped) return;
    TRect R;
    GetWindowRect(Wnd, &R);
    const int Count = int(ToList(*E, LB_GETCOUNT));
    const int Rows = std::clamp(Count, 1, std::max(1, E->MinVisible));
    const int32_t H = Rows * int32_t(ToList(*E, LB_GETITEMHEIGHT)) + 2;
    int32_t Y = R.Bottom;
    if (Y + H > GetSystemMetrics(SM_CYSCREEN) && R.Top - H >= 0) Y = R.Top - H;
    E->Dropped = true;
    E->Chosen = int(ToList(*E, LB_GETCURSEL));
    // The edit's text shows which row it begins, if it is no row's already.
    if (E->Edit) {
        const std::string T = GetWindowTextString(E->Edit);
        const LRESULT Match = T.empty() ? LB_ERR : ToList(*E, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(T.c_str()));
        if (Match >= 0 && RowText(*E, E->Chosen) != T) ToList(*E, LB_SETCURSEL, WPARAM(Match));
    }
    SetWindowPos(E->List, nullptr, R.Left, Y, R.Width(), H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (const int Shown = int(ToList(*E, LB_GETCURSEL)); Shown >= 0)
        ToList(*E, LB_SETTOPINDEX, WPARAM(std::max(0, Shown - Rows + 1)));
    SetCapture(Wnd);
    InvalidateRect(Wnd, nullptr, FALSE);
}

void Close(HWND Wnd, bool Accept) {
    TComboState* E = Find(Wnd);
    if (!E || !E->Dropped) return;
    const int Shown = int(ToList(*E, LB_GETCURSEL));
    const int Before = E->Chosen;
    E->Dropped = false;
    E->Pressed = false;
    ShowWindow(E->List, SW_HIDE);
    if (GetCapture() == Wnd) ReleaseCapture();
    // Without a choice the list goes back to the row chosen before.
    const bool Changed = Accept && Shown != Before;
    if (E = Find(Wnd); E) ToList(*E, LB_SETCURSEL, WPARAM(intptr_t(Accept ? Shown : Before)));
    if (Changed && E) ShowChoice(Wnd, *E, Shown);
    InvalidateRect(Wnd, nullptr, FALSE);
    if (Changed) Notify(Wnd, CBN_SELCHANGE);
    Notify(Wnd, Accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(Wnd, CBN_CLOSEUP);
}

void Toggle(HWND Wnd, TComboState& E) {
    if (E.Dropped)
        Close(Wnd, true);
    else
        Open(Wnd);
}

// ---- keys ----
// Whether the combo box took the key (for an edit, the rest goes to the edit).
bool KeyDown(HWND Wnd, TComboState& E, WPARAM Key, bool Alt) {
    if (Alt) {
        if (Key != VK_UP && Key != VK_DOWN) return false;
        Toggle(Wnd, E);
        return true;
    }
    const int Count = int(ToList(E, LB_GETCOUNT));
    const int Cur = E.Dropped ? int(ToList(E, LB_GETCURSEL)) : Current(E);
    const int Page = std::max(1, (E.Dropped ? std::min(Count, E.MinVisible) : E.MinVisible) - 1);
    int Row;
    switch (Key) {
        case VK_F4: Toggle(Wnd, E); return true;
        case VK_RETURN:
        case VK_ESCAPE:
            if (!E.Dropped) return false;
            Close(Wnd, Key == VK_RETURN);
            return true;
        case VK_UP: Row = Cur < 0 ? 0 : Cur - 1; break;
        case VK_DOWN: Row = Cur + 1; break;
        case VK_PRIOR: Row = Cur - Page; break;
        case VK_NEXT: Row = Cur + Page; break;
        case VK_HOME:
            if (E.Edit && !E.Dropped) return false;
            Row = 0;
            break;
        case VK_END:
            if (E.Edit && !E.Dropped) return false;
            Row = Count - 1;
            break;
        default: return false;
    }
    if (Count == 0) return true;
    Row = std::clamp(Row, 0, Count - 1);
    if (E.Dropped) {
        ToList(E, LB_SETCURSEL, WPARAM(Row));
        if (!Find(Wnd)) return true;
    }
    UserChoose(Wnd, E, Row);
    return true;
}

void Char(HWND Wnd, TComboState& E, uint32_t Ch) {
    const int Row = E.Typed.Find(E.List, Ch, E.Dropped ? int(ToList(E, LB_GETCURSEL)) : Current(E));
    if (Row < 0) return;
    if (E.Dropped) ToList(E, LB_SETCURSEL, WPARAM(Row));
    if (TComboState* After = Find(Wnd)) UserChoose(Wnd, *After, Row);
}

// ---- focus ----
void FocusIn(HWND Wnd) {
    TComboState* E = Find(Wnd);
    if (!E || E->Focused) return;
    E->Focused = true;
    InvalidateRect(Wnd, nullptr, FALSE);
    Notify(Wnd, CBN_SETFOCUS);
}

// The focus went to Gaining: unless that is the combo box or its edit, the combo box lost it.
void FocusOut(HWND Wnd, HWND Gaining) {
    TComboState* E = Find(Wnd);
    if (!E || !E->Focused || Gaining == Wnd || (Gaining && Gaining == E->Edit)) return;
    E->Focused = false;
    InvalidateRect(Wnd, nullptr, FALSE);
    Close(Wnd, false);
    Notify(Wnd, CBN_KILLFOCUS);
}

// ---- mouse ----
TPoint ToScreen(HWND Wnd, LPARAM LParam) {
    TPoint P{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
    ClientToScreen(Wnd, &P);
    return P;
}

// Passes a mouse message to the open list when the pointer is over it; whether it was.
bool PassToList(TComboState& E, UINT Msg, WPARAM WParam, TPoint Screen) {
    TRect R;
    if (!E.List || !GetWindowRect(E.List, &R) || !Inside(R, Screen)) return false;
    ScreenToClient(E.List, &Screen);
    SendMessage(E.List, Msg, WParam, MAKELPARAM(Screen.X, Screen.Y));
    return true;
}

LRESULT ButtonDown(HWND Wnd, TComboState& E, LPARAM LParam) {
    const TPoint At{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
    if (E.Dropped) {
        if (PassToList(E, WM_LBUTTONDOWN, MK_LBUTTON, ToScreen(Wnd, LParam))) return 0;
        Close(Wnd, false);
        return 0;
    }
    if (GetFocus() != Wnd && GetFocus() != E.Edit) {
        SetFocus(Wnd);
        if (!Find(Wnd)) return 0;
    }
    TComboState* P = Find(Wnd);
    if (!P || (P->Edit && !Inside(PartsOf(Wnd, P->Font).Button, At))) return 0;
    P->Pressed = true;
    Open(Wnd);
    return 0;
}

LRESULT MouseMove(HWND Wnd, TComboState& E, WPARAM Keys, LPARAM LParam) {
    if (!E.Dropped) return 0;
    TPoint P = ToScreen(Wnd, LParam);
    ScreenToClient(E.List, &P);
    SendMessage(E.List, CBLM_HOVER, Keys, MAKELPARAM(P.X, P.Y));
    return 0;
}

LRESULT ButtonUp(HWND Wnd, TComboState& E, LPARAM LParam) {
    if (E.Pressed) {
        E.Pressed = false;
        InvalidateRect(Wnd, nullptr, FALSE);
    }
    if (E.Dropped) PassToList(E, WM_LBUTTONUP, 0, ToScreen(Wnd, LParam));
    return 0;
}

// ---- painting ----
void Paint(HWND Wnd, HDC DC) {
    TComboState* E = Find(Wnd);
    if (!E) return;
    const int Saved = SaveDC(DC);
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_WINDOW));
    const HWND Parent = GetParent(Wnd);
    const LRESULT Answer =
        Parent ? SendMessage(Parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)) : 0;
    if (!(E = Find(Wnd))) {
        RestoreDC(DC, Saved);
        return;
    }
    const HBRUSH Back = Answer ? reinterpret_cast<HBRUSH>(Answer) : GetSysColorBrush(COLOR_WINDOW);
    const bool Enabled = !(StyleOf(Wnd) & WS_DISABLED);
    const TParts P = PartsOf(Wnd, E->Font);
    TRect Edge = P.Edge;
    DrawEdge(DC, &Edge, EDGE_SUNKEN, BF_RECT);
    FillRect(DC, &P.Field, Enabled ? Back : GetSysColorBrush(COLOR_BTNFACE));
    if (P.Button.Right > P.Button.Left)
        DrawArrowButton(DC, P.Button, DFCS_SCROLLCOMBOBOX, E->Pressed && E->Dropped, Enabled);
    if (!E->Edit) {
        TRect R{P.Field.Left + 1, P.Field.Top + 1, P.Field.Right - 1, P.Field.Bottom - 1};
        const bool Hi = E->Focused && !E->Dropped && Enabled;
        if (Hi) FillRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT));
        SelectObject(DC, E->Font ? E->Font : GetStockFont());
        SetBkMode(DC, TRANSPARENT);
        SetTextColor(DC, !Enabled ? GetSysColor(COLOR_GRAYTEXT) : Hi ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(DC));
        const std::string T = RowText(*E, Current(*E));
        TRect Text{R.Left + 1, R.Top, R.Right, R.Bottom};
        DrawTextA(DC, T.c_str(), int(T.size()), &Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        if (Hi) DrawFocusRect(DC, &R);
    }
    RestoreDC(DC, Saved);
}

// ---- the edit's subclass ----
// Where each edit of a combo box belongs.
std::unordered_map<HWND, HWND>& EditOwners() {
    static auto* M = new std::unordered_map<HWND, HWND>;
    return *M;
}

LRESULT ComboEditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto It = EditOwners().find(Wnd);
    const HWND Combo = It == EditOwners().end() ? nullptr : It->second;
    TComboState* E = Combo ? Find(Combo) : nullptr;
    const WNDPROC Own = E && E->EditProc ? E->EditProc : &EditWndProc;
    switch (Msg) {
        case WM_KEYDOWN:
            if (E && KeyDown(Combo, *E, WParam, false)) return 0;
            break;
        case WM_SYSKEYDOWN:
            if (E && KeyDown(Combo, *E, WParam, true)) return 0;
            break;
        case WM_CHAR:
            // Enter and Esc closed the list; their characters mean nothing to the edit.
            if (WParam == '\r' || WParam == 0x1B) return 0;
            break;
        case WM_SETFOCUS: {
            const LRESULT R = CallWindowProc(Own, Wnd, Msg, WParam, LParam);
            if (IsWindow(Wnd)) SendMessage(Wnd, EM_SETSEL, 0, -1);
            if (Combo) FocusIn(Combo);
            return R;
        }
        case WM_KILLFOCUS: {
            const LRESULT R = CallWindowProc(Own, Wnd, Msg, WParam, LParam);
            if (Combo) FocusOut(Combo, reinterpret_cast<HWND>(WParam));
            return R;
        }
        case WM_MOUSEWHEEL:
            if (Combo) return SendMessage(Combo, Msg, WParam, LParam);  // the wheel turns the combo box's choice
            break;
        case WM_NCDESTROY: EditOwners().erase(Wnd); break;
        default: break;
    }
    return CallWindowProc(Own, Wnd, Msg, WParam, LParam);
}

// ---- the window procedure ----
LRESULT Create(HWND Wnd, TComboState& E) {
    if (HasEdit(Wnd)) {
        RegisterEditClass();
        const TParts P = PartsOf(Wnd, E.Font);
        E.Edit = CreateWindowEx(0, EditClassName, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, P.Field.Left + 1,
                                P.Field.Top + 1, std::max(0, P.Field.Width() - 2), std::max(0, P.Field.Height() - 2), Wnd,
                                reinterpret_cast<HANDLE>(intptr_t(ComboEditId)), nullptr, nullptr);
        if (!E.Edit) return -1;
        EditOwners()[E.Edit] = Wnd;
        E.EditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(E.Edit, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&ComboEditProc)));
    }
    TComboState* P = Find(Wnd);
    if (!P) return -1;
    // The list of CBS_SIMPLE is a child that always shows; the others' a popup shown when open.
    if (IsSimple(Wnd)) {
        const TRect L = PartsOf(Wnd, P->Font).List;
        P->List = CreateWindowEx(0, ComboListClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER, L.Left, L.Top, L.Width(),
                                 L.Height(), Wnd, nullptr, nullptr, reinterpret_cast<void*>(Wnd));
    } else {
        P->List = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ComboListClassName, "", WS_POPUP | WS_BORDER, 0, 0, 0,
                                 0, nullptr, nullptr, nullptr, reinterpret_cast<void*>(Wnd));
    }
    if (!P->List) return -1;
    if (StyleOf(Wnd) & CBS_SORT) SetWindowLongPtr(P->List, GWL_STYLE, intptr_t(StyleOf(P->List) | LBS_SORT));
    return 0;
}

void Layout(HWND Wnd, const TComboState& E) {
    const TParts P = PartsOf(Wnd, E.Font);
    if (E.Edit)
        MoveWindow(E.Edit, P.Field.Left + 1, P.Field.Top + 1, std::max(0, P.Field.Width() - 2),
                   std::max(0, P.Field.Height() - 2), TRUE);
    if (E.List && IsSimple(Wnd)) MoveWindow(E.List, P.List.Left, P.List.Top, P.List.Width(), P.List.Height(), TRUE);
}

LRESULT GetText(const TComboState& E, WPARAM Size, char* Buffer) {
    if (E.Edit) return GetWindowText(E.Edit, Buffer, int(Size));
    if (!Buffer || Size == 0) return 0;
    const std::string T = RowText(E, Current(E));
    const size_t N = std::min(T.size(), size_t(Size) - 1);
    std::copy_n(T.data(), N, Buffer);
    Buffer[N] = '\0';
    return LRESULT(N);
}

// Messages the list answers for the combo box: CB_ to LB_.
UINT ListMessage(UINT Msg) {
    switch (Msg) {
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
        case CB_SETITEMHEIGHT: return LB_SETITEMHEIGHT;
        default: return 0;
    }
}

LRESULT Handle(HWND Wnd, TComboState& E, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (const UINT L = ListMessage(Msg)) return ToList(E, L, WParam, LParam);
    switch (Msg) {
        case WM_CREATE: return Create(Wnd, E);
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            const LRESULT R = ToList(E, Msg == CB_ADDSTRING ? LB_ADDSTRING : LB_INSERTSTRING, WParam, LParam);
            if (E.Dropped && R >= 0 && R <= E.Chosen) ++E.Chosen;
            return R;
        }
        case CB_DELETESTRING: {
            const int Was = Current(E);
            const LRESULT R = ToList(E, LB_DELETESTRING, WParam, LParam);
            if (E.Dropped && int(WParam) <= E.Chosen) E.Chosen = int(WParam) == E.Chosen ? -1 : E.Chosen - 1;
            if (Was == int(WParam)) InvalidateRect(Wnd, nullptr, FALSE);
            return R;
        }
        case CB_RESETCONTENT:
            ToList(E, LB_RESETCONTENT);
            E.Chosen = -1;
            SetEditText(Wnd, E, "");
            InvalidateRect(Wnd, nullptr, FALSE);
            return CB_OKAY;
        case CB_GETCURSEL: return Current(E);
        case CB_SETCURSEL: {
            const int Row = int(intptr_t(WParam));
            if (Row < -1 || Row >= int(ToList(E, LB_GETCOUNT))) {
                Choose(Wnd, E, -1);
                if (TComboState* After = Find(Wnd)) SetEditText(Wnd, *After, "");
                return CB_ERR;
            }
            Choose(Wnd, E, Row);
            if (TComboState* After = Find(Wnd); After && Row < 0) SetEditText(Wnd, *After, "");
            return Row;
        }
        case CB_SELECTSTRING: {
            const LRESULT Row = ToList(E, LB_FINDSTRING, WParam, LParam);
            if (Row >= 0) Choose(Wnd, E, int(Row));
            return Row;
        }
        case CB_SHOWDROPDOWN:
            if (WParam)
                Open(Wnd);
            else
                Close(Wnd, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return E.Dropped;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* R = reinterpret_cast<TRect*>(LParam);
            if (!R) return CB_ERR;
            GetWindowRect(Wnd, R);
            const int Rows = std::clamp(int(ToList(E, LB_GETCOUNT)), 1, std::max(1, E.MinVisible));
            R->Bottom = R->Bottom + Rows * int32_t(ToList(E, LB_GETITEMHEIGHT)) + 2;
            return CB_OKAY;
        }
        case CB_SETMINVISIBLE:
            if (int(WParam) < 1) return FALSE;
            E.MinVisible = int(WParam);
            return TRUE;
        case CB_GETMINVISIBLE: return E.MinVisible;
        case CB_LIMITTEXT: return E.Edit ? SendMessage(E.Edit, EM_LIMITTEXT, WParam, 0), TRUE : CB_ERR;
        case CB_GETEDITSEL: return E.Edit ? SendMessage(E.Edit, EM_GETSEL, WParam, LParam) : CB_ERR;
        case CB_SETEDITSEL:
            return E.Edit ? SendMessage(E.Edit, EM_SETSEL, WPARAM(int16_t(LOWORD(uintptr_t(LParam)))),
                                        LPARAM(int16_t(HIWORD(uintptr_t(LParam))))),
                   TRUE : CB_ERR;
        case WM_SETTEXT: {
            if (E.Edit) return SetEditText(Wnd, E, reinterpret_cast<const char*>(LParam));
            const LRESULT Row = ToList(E, LB_FINDSTRINGEXACT, WPARAM(-1), LParam);
            if (Row < 0) return CB_ERR;
            Choose(Wnd, E, int(Row));
            return TRUE;
        }
        case WM_GETTEXT: return GetText(E, WParam, reinterpret_cast<char*>(LParam));
        case WM_GETTEXTLENGTH:
            return E.Edit ? GetWindowTextLength(E.Edit) : std::max<LRESULT>(0, ToList(E, LB_GETTEXTLEN, WPARAM(Current(E))));
        case WM_SETFONT:
            E.Font = reinterpret_cast<HFONT>(WParam);
            if (E.Edit) SendMessage(E.Edit, WM_SETFONT, WParam, LParam);
            if (TComboState* After = Find(Wnd)) ToList(*After, WM_SETFONT, WParam, 0);
            if (TComboState* After = Find(Wnd)) Layout(Wnd, *After);
            if (LParam) InvalidateRect(Wnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(E.Font);
        // Open, Enter and Esc are the list's, not the dialog's.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (E.Dropped ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            if (E.Edit) {
                SetFocus(E.Edit);  // the edit's subclass tells of the focus
                return 0;
            }
            FocusIn(Wnd);
            return 0;
        case WM_KILLFOCUS: FocusOut(Wnd, reinterpret_cast<HWND>(WParam)); return 0;
        case WM_CAPTURECHANGED:
            if (E.Dropped && reinterpret_cast<HWND>(LParam) != Wnd) Close(Wnd, false);
            return 0;
        case WM_ENABLE:
            if (!WParam) Close(Wnd, false);
            if (TComboState* After = Find(Wnd); After && After->Edit) EnableWindow(After->Edit, BOOL(WParam));
            InvalidateRect(Wnd, nullptr, FALSE);
            return 0;
        case WM_SIZE:
            Layout(Wnd, E);
            InvalidateRect(Wnd, nullptr, FALSE);
            return DefWindowProc(Wnd, Msg, WParam, LParam);
        case WM_KEYDOWN: KeyDown(Wnd, E, WParam, false); return 0;
        case WM_SYSKEYDOWN:
            if (KeyDown(Wnd, E, WParam, true)) return 0;
            return DefWindowProc(Wnd, Msg, WParam, LParam);
        case WM_CHAR:
            if (!E.Edit) Char(Wnd, E, uint32_t(WParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return ButtonDown(Wnd, E, LParam);
        case WM_MOUSEMOVE: return MouseMove(Wnd, E, WParam, LParam);
        case WM_LBUTTONUP: return ButtonUp(Wnd, E, LParam);
        case WM_MOUSEWHEEL:
            if (E.Dropped) return ToList(E, Msg, WParam, LParam);
            KeyDown(Wnd, E, int16_t(HIWORD(WParam)) > 0 ? VK_UP : VK_DOWN, false);
            return 0;
        case CBLM_CHOSEN:
            if (!E.Dropped) {
                UserChoose(Wnd, E, int(WParam));  // the list that always shows
                return 0;
            }
            ToList(E, LB_SETCURSEL, WParam);
            Close(Wnd, true);
            return 0;
        case WM_COMMAND:
            // The edit's changes, told on as the combo box's own.
            if (LOWORD(WParam) == ComboEditId && HIWORD(WParam) == EN_CHANGE && !E.Showing) {
                Notify(Wnd, CBN_EDITUPDATE);
                Notify(Wnd, CBN_EDITCHANGE);
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX: {
            // The parent colours the edit and the list as the combo box's.
            const HWND Parent = GetParent(Wnd);
            return Parent ? SendMessage(Parent, Msg, WParam, reinterpret_cast<LPARAM>(Wnd)) : 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: return PaintMessage(Wnd, WParam, &Paint);
        case WM_DESTROY:
            if (E.List) {
                const HWND L = E.List;
                E.List = nullptr;
                DestroyWindow(L);
            }
            return 0;
        default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

}  // namespace

LRESULT ComboBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        Combos()[Wnd] = TComboState{};
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    if (Msg == WM_NCDESTROY) {
        if (TComboState* E = Find(Wnd); E && E->List) DestroyWindow(E->List);
        Combos().erase(Wnd);
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    TComboState* E = StateOf<TComboState>(Wnd);
    return E ? Handle(Wnd, *E, Msg, WParam, LParam) : 0;
}

// ---- registration ----
bool RegisterComboBoxClass() {
    return RegisterListBoxClass() && RegisterNativeClass(ComboBoxClassName, &ComboBoxWndProc, CS_DBLCLKS);
}

}  // namespace Windows::detail
