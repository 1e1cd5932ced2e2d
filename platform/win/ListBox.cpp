// The native list box window class "LISTBOX" (and "ComboLBox", the list a combo box opens).
//
// Sections: state · geometry · strings · selection · painting · keys · mouse · the window
// procedure · registration.
//
// Single selection keeps one row (or none); LBS_MULTIPLESEL and LBS_EXTENDEDSEL keep a flag a
// row and a caret row apart from it. Keys and clicks that change the selection notify the parent
// (LBN_SELCHANGE, with LBS_NOTIFY); messages that set it do not, as on the platform. Any message
// sent to the parent may destroy the list, so notifications come last.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/GdiText.h"
#include "platform/win/Kernel.h"
#include "platform/win/ListBox_p.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinEvent.h"

namespace Windows::detail {
namespace {

// ---- state ----
// Typed characters within this many ms of each other search on as one prefix.
constexpr DWORD TypeAheadMs = 1000;

enum TDrag : uint8_t { dgNone, dgRows, dgThumb, dgLineUp, dgLineDown, dgPageUp, dgPageDown };

struct TListState {
    std::vector<std::string> Items;
    std::vector<LPARAM> Data;
    std::vector<uint8_t> Sel;  // multiple selection: a flag a row
    int Cur = -1;              // single selection: the selected row
    int Caret = 0, Anchor = 0, Top = 0;
    HFONT Font = nullptr;
    int32_t FixedHeight = 0;  // LB_SETITEMHEIGHT; 0: the font's
    bool Focused = false;
    TDrag Drag = dgNone;
    int32_t Grab = 0;  // where in the thumb the pointer took it
    HWND Combo = nullptr;
    TTypeAhead Typed;
};

std::unordered_map<HWND, TListState>& Lists() { return States<TListState>(); }
TListState* Find(HWND Wnd) { return FindState<TListState>(Wnd); }

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongPtr(Wnd, GWL_STYLE)); }
bool IsMulti(HWND Wnd) { return (StyleOf(Wnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const TListState& E) { return int(E.Items.size()); }

void Notify(HWND Wnd, WORD Code) {
    if (IsWindow(Wnd) && (StyleOf(Wnd) & LBS_NOTIFY)) NotifyParent(Wnd, Code);
}

void Invalidate(HWND Wnd) { InvalidateRect(Wnd, nullptr, TRUE); }

// ---- geometry ----
struct TLayout {
    TRect Rows;     // where the rows show
    int32_t Height;  // of a row
    int Visible;     // whole rows that fit (at least 1)
    bool Bar;        // the scroll bar shows
    TRect Up, Down, Track, Thumb;
};

int32_t RowHeight(const TListState& E) { return E.FixedHeight > 0 ? E.FixedHeight : FontRowHeight(E.Font); }

int MaxTop(const TListState& E, int Visible) { return std::max(0, Count(E) - Visible); }

TLayout LayoutOf(HWND Wnd, const TListState& E) {
    TLayout L{};
    GetClientRect(Wnd, &L.Rows);
    L.Height = std::max(1, RowHeight(E));
    L.Visible = std::max(1, L.Rows.Height() / L.Height);
    L.Bar = Count(E) > L.Visible;
    if (!L.Bar) return L;
    const int32_t S = ScrollBarSize();
    const TRect C = L.Rows;
    L.Rows.Right = std::max(C.Left, C.Right - S);
    const int32_t Button = std::min(S, C.Height() / 2);
    L.Up = {L.Rows.Right, C.Top, C.Right, C.Top + Button};
    L.Down = {L.Rows.Right, C.Bottom - Button, C.Right, C.Bottom};
    L.Track = {L.Rows.Right, L.Up.Bottom, C.Right, L.Down.Top};
    const int32_t Span = L.Track.Height();
    const int32_t Thumb = std::min(Span, std::max(S / 2, int32_t(int64_t(Span) * L.Visible / Count(E))));
    const int Max = MaxTop(E, L.Visible);
    const int32_t At = Max > 0 ? int32_t(int64_t(Span - Thumb) * std::min(E.Top, Max) / Max) : 0;
    if (Span >= S / 2) L.Thumb = {L.Track.Left, L.Track.Top + At, L.Track.Right, L.Track.Top + At + Thumb};
    return L;
}

bool Inside(const TRect& R, int32_t X, int32_t Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// The row at a client y, whether or not there is one there.
int RowAt(const TListState& E, const TLayout& L, int32_t Y) {
    const int32_t Off = Y - L.Rows.Top;
    return E.Top + (Off < 0 ? -1 - (-Off - 1) / L.Height : Off / L.Height);
}

TRect RowRect(const TListState& E, const TLayout& L, int Row) {
    const int32_t Y = L.Rows.Top + (Row - E.Top) * L.Height;
    return {L.Rows.Left, Y, L.Rows.Right, Y + L.Height};
}

void SetTop(HWND Wnd, TListState& E, int Top) {
    const TLayout L = LayoutOf(Wnd, E);
    Top = std::clamp(Top, 0, MaxTop(E, L.Visible));
    if (Top == E.Top) return;
    E.Top = Top;
    Invalidate(Wnd);
}

void ShowRow(HWND Wnd, TListState& E, int Row) {
    const TLayout L = LayoutOf(Wnd, E);
    if (Row < E.Top)
        SetTop(Wnd, E, Row);
    else if (Row >= E.Top + L.Visible)
        SetTop(Wnd, E, Row - L.Visible + 1);
}

// ---- strings ----
// The platform's case-blind order: letters compare by their lower case, bytes beyond ASCII as they are.
int CompareText(const std::string& A, const std::string& B) {
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        const int X = std::tolower(uint8_t(A[I])), Y = std::tolower(uint8_t(B[I]));
        if (X != Y) return X < Y ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

bool StartsWith(const std::string& S, const std::string& Prefix) {
    return S.size() >= Prefix.size() && CompareText(S.substr(0, Prefix.size()), Prefix) == 0;
}

LRESULT Insert(HWND Wnd, TListState& E, int Index, const char* Text) {
    if (Index < 0 || Index > Count(E)) Index = Count(E);
    E.Items.insert(E.Items.begin() + Index, Text ? Text : "");
    E.Data.insert(E.Data.begin() + Index, 0);
    E.Sel.insert(E.Sel.begin() + Index, 0);
    if (E.Cur >= Index) ++E.Cur;
    if (E.Caret >= Index && Count(E) > 1) ++E.Caret;
    if (E.Anchor >= Index && Count(E) > 1) ++E.Anchor;
    Invalidate(Wnd);
    return Index;
}

LRESULT Add(HWND Wnd, TListState& E, const char* Text) {
    int Index = Count(E);
    if (StyleOf(Wnd) & LBS_SORT) {
        const std::string T = Text ? Text : "";
        Index = int(std::upper_bound(E.Items.begin(), E.Items.end(), T,
                                     [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }) -
                    E.Items.begin());
    }
    return Insert(Wnd, E, Index, Text);
}

LRESULT Remove(HWND Wnd, TListState& E, int Index) {
    if (Index < 0 || Index >= Count(E)) return LB_ERR;
    E.Items.erase(E.Items.begin() + Index);
    E.Data.erase(E.Data.begin() + Index);
    E.Sel.erase(E.Sel.begin() + Index);
    if (E.Cur == Index)
        E.Cur = -1;
    else if (E.Cur > Index)
        --E.Cur;
    auto Shift = [&](int& V) { V = std::clamp(V > Index ? V - 1 : V, 0, std::max(0, Count(E) - 1)); };
    Shift(E.Caret);
    Shift(E.Anchor);
    E.Top = std::clamp(E.Top, 0, std::max(0, Count(E) - 1));
    Invalidate(Wnd);
    return Count(E);
}

void Reset(HWND Wnd, TListState& E) {
    E.Items.clear();
    E.Data.clear();
    E.Sel.clear();
    E.Cur = -1;
    E.Caret = E.Anchor = E.Top = 0;
    Invalidate(Wnd);
}

LRESULT FindString(const TListState& E, int After, const char* Text, bool Exact) {
    const std::string T = Text ? Text : "";
    const int N = Count(E);
    for (int K = 1; K <= N; ++K) {
        const int I = ((After < 0 || After >= N ? -1 : After) + K + N) % N;
        if (Exact ? CompareText(E.Items[size_t(I)], T) == 0 : StartsWith(E.Items[size_t(I)], T)) return I;
    }
    return LB_ERR;
}

// ---- selection ----
bool Selected(const TListState& E, int Row) {
    if (Row < 0 || Row >= Count(E)) return false;
    return E.Sel[size_t(Row)] != 0 || E.Cur == Row;
}

// The rows shown as selected changed: redrawn, and told to assistive technologies.
void SelectionChanged(HWND Wnd) {
    Invalidate(Wnd);
    NotifyWinEvent(EVENT_OBJECT_SELECTIONWITHIN, Wnd, OBJID_CLIENT, CHILDID_SELF);
}

// Single selection: Row (−1 none) becomes the selection and the caret; whether it changed.
bool SelectOne(HWND Wnd, TListState& E, int Row) {
    if (Row < -1 || Row >= Count(E)) return false;
    const bool Changed = E.Cur != Row;
    E.Cur = Row;
    if (Row >= 0) E.Caret = E.Anchor = Row;
    if (Changed) SelectionChanged(Wnd);
    return Changed;
}

// Multiple selection: rows First..Last (either order) selected or not, the others as Keep says.
bool SelectRange(HWND Wnd, TListState& E, int First, int Last, bool Select, bool Keep) {
    if (First > Last) std::swap(First, Last);
    bool Changed = false;
    for (int I = 0; I < Count(E); ++I) {
        const bool In = I >= First && I <= Last;
        const uint8_t Want = In ? uint8_t(Select) : Keep ? E.Sel[size_t(I)] : uint8_t(0);
        Changed |= E.Sel[size_t(I)] != Want;
        E.Sel[size_t(I)] = Want;
    }
    if (Changed) SelectionChanged(Wnd);
    return Changed;
}

void MoveCaret(HWND Wnd, TListState& E, int Row) {
    if (E.Caret != Row) Invalidate(Wnd);
    E.Caret = Row;
}

// The caret moved to Row by a key or the mouse, with these modifiers: what the style makes of it.
bool Navigate(HWND Wnd, TListState& E, int Row, bool Shift, bool Ctrl) {
    if (Count(E) == 0) return false;
    Row = std::clamp(Row, 0, Count(E) - 1);
    bool Changed;
    const DWORD Style = StyleOf(Wnd);
    if (Style & LBS_EXTENDEDSEL) {
        MoveCaret(Wnd, E, Row);
        if (Shift)
            Changed = SelectRange(Wnd, E, E.Anchor, Row, true, Ctrl);
        else if (Ctrl)
            Changed = false;
        else {
            E.Anchor = Row;
            Changed = SelectRange(Wnd, E, Row, Row, true, false);
        }
    } else if (Style & LBS_MULTIPLESEL) {
        MoveCaret(Wnd, E, Row);
        Changed = false;
    } else {
        Changed = SelectOne(Wnd, E, Row);
    }
    ShowRow(Wnd, E, Row);
    return Changed;
}

bool Toggle(HWND Wnd, TListState& E, int Row) {
    if (Row < 0 || Row >= Count(E)) return false;
    E.Sel[size_t(Row)] = !E.Sel[size_t(Row)];
    E.Anchor = E.Caret = Row;
    SelectionChanged(Wnd);
    return true;
}

// ---- painting ----
HBRUSH Colours(HWND Wnd, HDC DC) {
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_WINDOW));
    const TListState* E = Find(Wnd);
    const HWND Parent = E && E->Combo ? E->Combo : GetParent(Wnd);
    const LRESULT Answer =
        Parent ? SendMessage(Parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)) : 0;
    return Answer ? reinterpret_cast<HBRUSH>(Answer) : GetSysColorBrush(COLOR_WINDOW);
}

void PaintBar(HDC DC, const TLayout& L, const TListState& E, bool Enabled) {
    DrawArrowButton(DC, L.Up, DFCS_SCROLLUP, E.Drag == dgLineUp, Enabled);
    DrawArrowButton(DC, L.Down, DFCS_SCROLLDOWN, E.Drag == dgLineDown, Enabled);
    FillRect(DC, &L.Track, GetSysColorBrush(COLOR_SCROLLBAR));
    TRect Thumb = L.Thumb;
    if (Thumb.Bottom > Thumb.Top) DrawEdge(DC, &Thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void Paint(HWND Wnd, HDC DC) {
    TListState* E = Find(Wnd);
    if (!E) return;
    const int Saved = SaveDC(DC);
    const HBRUSH Back = Colours(Wnd, DC);
    if (!(E = Find(Wnd))) {  // gone with the parent's answer
        RestoreDC(DC, Saved);
        return;
    }
    const COLORREF Text = GetTextColor(DC);
    const bool Enabled = !(StyleOf(Wnd) & WS_DISABLED);
    const TLayout L = LayoutOf(Wnd, *E);
    FillRect(DC, &L.Rows, Back);
    SelectObject(DC, E->Font ? E->Font : GetStockFont());
    SetBkMode(DC, TRANSPARENT);
    SetTextAlign(DC, TA_LEFT | TA_TOP);
    const int Last = std::min(Count(*E) - 1, E->Top + L.Visible);
    for (int I = E->Top; I <= Last; ++I) {
        TRect R = RowRect(*E, L, I);
        R.Bottom = std::min(R.Bottom, L.Rows.Bottom);
        const bool Hi = Selected(*E, I) && !(StyleOf(Wnd) & LBS_NOSEL);
        if (Hi) FillRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(DC, !Enabled ? GetSysColor(COLOR_GRAYTEXT) : Hi ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Text);
        const std::string& S = E->Items[size_t(I)];
        ExtTextOutA(DC, R.Left + 2, R.Top, ETO_CLIPPED, &R, S.data(), UINT(S.size()), nullptr);
        if (E->Focused && I == E->Caret) DrawFocusRect(DC, &R);
    }
    // A focused empty list still shows where the caret is.
    if (E->Focused && Count(*E) == 0) {
        const TRect R = RowRect(*E, L, 0);
        DrawFocusRect(DC, &R);
    }
    if (L.Bar) PaintBar(DC, L, *E, Enabled);
    RestoreDC(DC, Saved);
}

// ---- keys ----
LRESULT KeyDown(HWND Wnd, TListState& E, WPARAM Key) {
    const bool Shift = GetKeyState(VK_SHIFT) < 0, Ctrl = GetKeyState(VK_CONTROL) < 0;
    const int Page = std::max(1, LayoutOf(Wnd, E).Visible - 1);
    const int From = IsMulti(Wnd) ? E.Caret : std::max(E.Cur, 0);
    int Row;
    switch (Key) {
        // One column: Left and Right step as Up and Down do.
        case VK_UP:
        case VK_LEFT: Row = E.Cur < 0 && !IsMulti(Wnd) ? 0 : From - 1; break;
        case VK_DOWN:
        case VK_RIGHT: Row = E.Cur < 0 && !IsMulti(Wnd) ? 0 : From + 1; break;
        case VK_PRIOR: Row = From - Page; break;
        case VK_NEXT: Row = From + Page; break;
        case VK_HOME: Row = 0; break;
        case VK_END: Row = Count(E) - 1; break;
        case VK_SPACE:
            if ((StyleOf(Wnd) & LBS_MULTIPLESEL) || ((StyleOf(Wnd) & LBS_EXTENDEDSEL) && Ctrl)) {
                if (Toggle(Wnd, E, E.Caret)) Notify(Wnd, LBN_SELCHANGE);
            }
            return 0;
        default: return 0;
    }
    if (Navigate(Wnd, E, Row, Shift, Ctrl)) Notify(Wnd, LBN_SELCHANGE);
    return 0;
}

LRESULT Char(HWND Wnd, TListState& E, uint32_t Ch) {
    const int Row = E.Typed.Find(Wnd, Ch, IsMulti(Wnd) ? E.Caret : E.Cur);
    if (Row >= 0 && Navigate(Wnd, E, Row, false, false)) Notify(Wnd, LBN_SELCHANGE);
    return 0;
}

// ---- mouse ----
void PressBar(HWND Wnd, TListState& E, const TLayout& L, int32_t X, int32_t Y) {
    if (Inside(L.Up, X, Y)) {
        E.Drag = dgLineUp;
        SetTop(Wnd, E, E.Top - 1);
    } else if (Inside(L.Down, X, Y)) {
        E.Drag = dgLineDown;
        SetTop(Wnd, E, E.Top + 1);
    } else if (Inside(L.Thumb, X, Y)) {
        E.Drag = dgThumb;
        E.Grab = Y - L.Thumb.Top;
    } else if (Y < L.Thumb.Top) {
        E.Drag = dgPageUp;
        SetTop(Wnd, E, E.Top - std::max(1, L.Visible - 1));
    } else {
        E.Drag = dgPageDown;
        SetTop(Wnd, E, E.Top + std::max(1, L.Visible - 1));
    }
    Invalidate(Wnd);
}

void DragThumb(HWND Wnd, TListState& E, const TLayout& L, int32_t Y) {
    const int32_t Room = L.Track.Height() - L.Thumb.Height();
    if (Room <= 0) return;
    const int64_t At = std::clamp<int64_t>(Y - E.Grab - L.Track.Top, 0, Room);
    SetTop(Wnd, E, int((At * MaxTop(E, L.Visible) + Room / 2) / Room));
}

LRESULT ButtonDown(HWND Wnd, TListState& E, WPARAM Keys, int32_t X, int32_t Y, bool Double) {
    // A combo box's list that always shows brings the focus to its combo box.
    const HWND Focus = !E.Combo ? Wnd : (StyleOf(Wnd) & WS_CHILD) ? E.Combo : nullptr;
    if (Focus && GetFocus() != Focus && !(E.Combo && GetFocus() && GetParent(GetFocus()) == E.Combo)) {
        SetFocus(Focus);
        if (!Find(Wnd)) return 0;
    }
    TListState* P = Find(Wnd);
    if (!P) return 0;
    const TLayout L = LayoutOf(Wnd, *P);
    if (L.Bar && X >= L.Rows.Right) {
        PressBar(Wnd, *P, L, X, Y);
        if (!P->Combo) SetCapture(Wnd);
        return 0;
    }
    if (P->Combo) return 0;  // the combo box chooses on the release
    const int Row = RowAt(*P, L, Y);
    bool Changed = false;
    if (Row >= 0 && Row < Count(*P)) {
        const DWORD Style = StyleOf(Wnd);
        if (Style & LBS_MULTIPLESEL)
            Changed = Toggle(Wnd, *P, Row);
        else if ((Style & LBS_EXTENDEDSEL) && (Keys & MK_CONTROL) && !(Keys & MK_SHIFT))
            Changed = Toggle(Wnd, *P, Row);
        else
            Changed = Navigate(Wnd, *P, Row, (Keys & MK_SHIFT) != 0, (Keys & MK_CONTROL) != 0);
        P->Drag = dgRows;
        SetCapture(Wnd);
    }
    const bool OnRow = Row >= 0 && Row < Count(*P);
    if (Changed) Notify(Wnd, LBN_SELCHANGE);
    if (Double && OnRow && Find(Wnd)) Notify(Wnd, LBN_DBLCLK);  // the parent may have destroyed the list
    return 0;
}

LRESULT MouseMove(HWND Wnd, TListState& E, int32_t Y) {
    const TLayout L = LayoutOf(Wnd, E);
    if (E.Drag == dgThumb) {
        DragThumb(Wnd, E, L, Y);
        return 0;
    }
    if (E.Drag != dgRows || Count(E) == 0 || (StyleOf(Wnd) & LBS_MULTIPLESEL)) return 0;
    // Beyond the rows the list scrolls a row towards the pointer.
    const int Row = std::clamp(RowAt(E, L, Y), std::max(0, E.Top - 1), std::min(Count(E) - 1, E.Top + L.Visible));
    if (Row != E.Caret && Navigate(Wnd, E, Row, (StyleOf(Wnd) & LBS_EXTENDEDSEL) != 0, false))
        Notify(Wnd, LBN_SELCHANGE);
    return 0;
}

LRESULT ButtonUp(HWND Wnd, TListState& E, int32_t X, int32_t Y) {
    const TDrag Was = E.Drag;
    E.Drag = dgNone;
    if (Was != dgNone && Was != dgRows) Invalidate(Wnd);
    if (E.Combo) {
        const TLayout L = LayoutOf(Wnd, E);
        const int Row = RowAt(E, L, Y);
        if (Was == dgNone && Inside(L.Rows, X, Y) && Row >= 0 && Row < Count(E))
            SendMessage(E.Combo, CBLM_CHOSEN, WPARAM(Row), 0);
        return 0;
    }
    if (GetCapture() == Wnd) ReleaseCapture();
    return 0;
}

// The combo box's pointer over its open list: the row under it shows selected.
LRESULT Hover(HWND Wnd, TListState& E, int32_t X, int32_t Y) {
    if (E.Drag != dgNone) return MouseMove(Wnd, E, Y);
    const TLayout L = LayoutOf(Wnd, E);
    const int Row = RowAt(E, L, Y);
    if (Inside(L.Rows, X, Y) && Row >= 0 && Row < Count(E)) SelectOne(Wnd, E, Row);
    return 0;
}

LRESULT Wheel(HWND Wnd, TListState& E, WPARAM WParam) {
    const auto Delta = int16_t(HIWORD(WParam));
    SetTop(Wnd, E, E.Top - 3 * Delta / 120);
    return 0;
}

// ---- the window procedure ----
LRESULT CopyText(const TListState& E, int Row, char* Buffer) {
    if (Row < 0 || Row >= Count(E)) return LB_ERR;
    const std::string& S = E.Items[size_t(Row)];
    if (Buffer) std::memcpy(Buffer, S.c_str(), S.size() + 1);
    return LRESULT(S.size());
}

LRESULT Handle(HWND Wnd, TListState& E, UINT Msg, WPARAM WParam, LPARAM LParam) {
    const auto Row = int(intptr_t(WParam));
    switch (Msg) {
        case LB_ADDSTRING: return Add(Wnd, E, reinterpret_cast<const char*>(LParam));
        case LB_INSERTSTRING: return Insert(Wnd, E, Row, reinterpret_cast<const char*>(LParam));
        case LB_DELETESTRING: return Remove(Wnd, E, Row);
        case LB_RESETCONTENT: Reset(Wnd, E); return 0;
        case LB_GETCOUNT: return Count(E);
        case LB_GETTEXT: return CopyText(E, Row, reinterpret_cast<char*>(LParam));
        case LB_GETTEXTLEN: return Row >= 0 && Row < Count(E) ? LRESULT(E.Items[size_t(Row)].size()) : LB_ERR;
        case LB_GETITEMDATA: return Row >= 0 && Row < Count(E) ? E.Data[size_t(Row)] : LB_ERR;
        case LB_SETITEMDATA:
            if (Row < 0 || Row >= Count(E)) return LB_ERR;
            E.Data[size_t(Row)] = LParam;
            return 0;
        case LB_SETCURSEL:
            if (IsMulti(Wnd)) return LB_ERR;
            if (Row < -1 || Row >= Count(E)) {
                SelectOne(Wnd, E, -1);
                return LB_ERR;
            }
            SelectOne(Wnd, E, Row);
            if (Row >= 0) ShowRow(Wnd, E, Row);
            return Row;
        case LB_GETCURSEL:
            if (IsMulti(Wnd)) return Count(E) ? E.Caret : LB_ERR;
            return E.Cur;
        case LB_SETSEL: {
            if (!IsMulti(Wnd)) return LB_ERR;
            const auto Which = int(LParam);
            if (Which == -1) {
                SelectRange(Wnd, E, 0, Count(E) - 1, WParam != 0, false);
                return 0;
            }
            if (Which < 0 || Which >= Count(E)) return LB_ERR;
            SelectRange(Wnd, E, Which, Which, WParam != 0, true);
            return 0;
        }
        case LB_SELITEMRANGE:
            if (!IsMulti(Wnd)) return LB_ERR;
            SelectRange(Wnd, E, std::clamp(int(LOWORD(uintptr_t(LParam))), 0, Count(E) - 1),
                        std::clamp(int(HIWORD(uintptr_t(LParam))), 0, Count(E) - 1), WParam != 0, true);
            return 0;
        case LB_GETSEL: return Row >= 0 && Row < Count(E) ? LRESULT(Selected(E, Row)) : LB_ERR;
        case LB_GETSELCOUNT:
            if (!IsMulti(Wnd)) return LB_ERR;
            return LRESULT(std::count(E.Sel.begin(), E.Sel.end(), uint8_t(1)));
        case LB_GETSELITEMS: {
            if (!IsMulti(Wnd)) return LB_ERR;
            auto* Out = reinterpret_cast<int32_t*>(LParam);
            int N = 0;
            for (int I = 0; I < Count(E) && N < int(WParam); ++I)
                if (E.Sel[size_t(I)]) Out[N++] = I;
            return N;
        }
        case LB_GETTOPINDEX: return E.Top;
        case LB_SETTOPINDEX:
            if (Row < 0 || (Row >= Count(E) && Count(E) > 0)) return LB_ERR;
            SetTop(Wnd, E, Row);
            return 0;
        case LB_GETCARETINDEX: return E.Caret;
        case LB_SETCARETINDEX:
            if (Row < 0 || Row >= Count(E)) return LB_ERR;
            MoveCaret(Wnd, E, Row);
            if (!LParam) ShowRow(Wnd, E, Row);
            return 0;
        case LB_GETANCHORINDEX: return E.Anchor;
        case LB_SETANCHORINDEX:
            if (Row < 0 || Row >= Count(E)) return LB_ERR;
            E.Anchor = Row;
            return 0;
        case LB_FINDSTRING: return FindString(E, Row, reinterpret_cast<const char*>(LParam), false);
        case LB_FINDSTRINGEXACT: return FindString(E, Row, reinterpret_cast<const char*>(LParam), true);
        case LB_SELECTSTRING: {
            const LRESULT Found = FindString(E, Row, reinterpret_cast<const char*>(LParam), false);
            if (Found >= 0 && !IsMulti(Wnd)) {
                SelectOne(Wnd, E, int(Found));
                ShowRow(Wnd, E, int(Found));
            }
            return Found;
        }
        case LB_GETITEMHEIGHT: return RowHeight(E);
        case LB_SETITEMHEIGHT:
            E.FixedHeight = std::clamp(int32_t(LParam), 0, 255);
            Invalidate(Wnd);
            return 0;
        case LB_GETITEMRECT: {
            if (Row < 0 || (Row >= Count(E) && Row != 0)) return LB_ERR;
            *reinterpret_cast<TRect*>(LParam) = RowRect(E, LayoutOf(Wnd, E), Row);
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            const TLayout L = LayoutOf(Wnd, E);
            const int32_t X = GET_X_LPARAM(LParam), Y = GET_Y_LPARAM(LParam);
            const int R = RowAt(E, L, Y);
            const bool Outside = !Inside(L.Rows, X, Y) || R < 0 || R >= Count(E);
            return MAKELRESULT(std::clamp(R, 0, std::max(0, Count(E) - 1)), Outside ? 1 : 0);
        }
        case WM_SETFONT:
            E.Font = reinterpret_cast<HFONT>(WParam);
            if (LParam) Invalidate(Wnd);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(E.Font);
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            E.Focused = true;
            Invalidate(Wnd);
            Notify(Wnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            E.Focused = false;
            E.Drag = dgNone;
            Invalidate(Wnd);
            Notify(Wnd, LBN_KILLFOCUS);
            return 0;
        case WM_SIZE:
            SetTop(Wnd, E, E.Top);
            Invalidate(Wnd);
            return DefWindowProc(Wnd, Msg, WParam, LParam);
        case WM_ENABLE: Invalidate(Wnd); return 0;
        case WM_ERASEBKGND: return 1;  // the paint fills every pixel
        case WM_PAINT: return PaintMessage(Wnd, WParam, &Paint);
        case WM_KEYDOWN: return KeyDown(Wnd, E, WParam);
        case WM_CHAR: return Char(Wnd, E, uint32_t(WParam));
        case WM_LBUTTONDOWN: return ButtonDown(Wnd, E, WParam, GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam), false);
        case WM_LBUTTONDBLCLK: return ButtonDown(Wnd, E, WParam, GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam), true);
        case WM_MOUSEMOVE: return MouseMove(Wnd, E, GET_Y_LPARAM(LParam));
        case WM_LBUTTONUP: return ButtonUp(Wnd, E, GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
        case WM_CAPTURECHANGED:
            if (E.Drag != dgNone && !E.Combo) {
                E.Drag = dgNone;
                Invalidate(Wnd);
            }
            return 0;
        case WM_MOUSEWHEEL: return Wheel(Wnd, E, WParam);
        case CBLM_HOVER: return Hover(Wnd, E, GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
        default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

}  // namespace

// ---- shared with the combo box ----
int32_t ScrollBarSize() { return MulDiv(ScrollBarSize96, ScreenPixelsPerInch(), 96); }

int32_t FontRowHeight(HFONT Font) {
    const HDC DC = GetDC(nullptr);
    if (!DC) return 13;
    const int Saved = SaveDC(DC);
    SelectObject(DC, Font ? Font : GetStockFont());
    TEXTMETRIC M{};
    const bool Got = GetTextMetricsA(DC, &M) != 0;
    RestoreDC(DC, Saved);
    ReleaseDC(nullptr, DC);
    return Got && M.tmHeight > 0 ? M.tmHeight : 13;
}

void DrawArrowButton(HDC DC, const TRect& R, UINT Kind, bool Pushed, bool Enabled) {
    TRect Face = R;
    DrawFrameControl(DC, &Face, DFC_SCROLL, Kind | (Pushed ? DFCS_PUSHED | DFCS_FLAT : 0) | (Enabled ? 0 : DFCS_INACTIVE));
}

int TTypeAhead::Find(HWND List, uint32_t Ch, int Row) {
    if (Ch < 0x20 || Ch == 0x7F) return -1;
    const DWORD Now = TimerClock();
    if (Now - At > TypeAheadMs) Text.clear();
    At = Now;
    std::string One;
    AppendUtf8(One, Ch);
    if (Text == One) Text.clear();
    Text += One;
    TListState* E = detail::Find(List);
    if (!E || Count(*E) == 0) return -1;
    // A first letter searches from the row after; a longer prefix may still match this one.
    const int From = Text.size() == One.size() ? Row + 1 : std::max(Row, 0);
    return int(FindString(*E, (From - 1 + Count(*E)) % Count(*E), Text.c_str(), false));
}

LRESULT ListBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        TListState& E = Lists()[Wnd];
        E = TListState{};
        const auto* CS = reinterpret_cast<const CREATESTRUCT*>(LParam);
        // The list of a combo box is made with its combo box as the creation parameter.
        if (CS && CS->lpszClass && std::strcmp(CS->lpszClass, ComboListClassName) == 0) E.Combo = reinterpret_cast<HWND>(CS->lpCreateParams);
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    if (Msg == WM_NCDESTROY) {
        Lists().erase(Wnd);
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    TListState* E = StateOf<TListState>(Wnd);
    return E ? Handle(Wnd, *E, Msg, WParam, LParam) : 0;
}

void NotifyParent(HWND Wnd, WORD Code) {
    if (!IsWindow(Wnd)) return;
    const HWND Parent = GetParent(Wnd);
    if (!Parent) return;
    const auto Id = int32_t(GetWindowLongPtr(Wnd, GWLP_ID));
    SendMessage(Parent, WM_COMMAND, MAKEWPARAM(Id, Code), reinterpret_cast<LPARAM>(Wnd));
}

LRESULT PaintMessage(HWND Wnd, WPARAM WParam, void (*Paint)(HWND, HDC)) {
    if (WParam) {
        Paint(Wnd, reinterpret_cast<HDC>(WParam));
        return 0;
    }
    PAINTSTRUCT PS;
    if (const HDC DC = BeginPaint(Wnd, &PS)) {
        Paint(Wnd, DC);
        EndPaint(Wnd, &PS);
    }
    return 0;
}

// ---- registration ----
bool RegisterNativeClass(const char* Name, WNDPROC Proc, UINT Style) {
    WNDCLASS C{};
    if (GetClassInfo(nullptr, Name, &C)) return true;
    C.style = Style;
    C.lpfnWndProc = Proc;
    C.hCursor = LoadCursor(nullptr, IDC_ARROW);
    C.lpszClassName = Name;
    return RegisterClass(&C) != 0;
}

bool RegisterListBoxClass() {
    return RegisterNativeClass(ListBoxClassName, &ListBoxWndProc, CS_DBLCLKS) &&
           RegisterNativeClass(ComboListClassName, &ListBoxWndProc, 0);
}

}  // namespace Windows::detail
