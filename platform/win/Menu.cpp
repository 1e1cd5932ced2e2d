// Menus: the menu table, building and changing menus, the menu window's layout and painting, and
// the modal loop that tracks a popup menu.
//
// Sections: the menu table · layout · painting · tracking: levels and the menu window ·
// tracking: keyboard · tracking: mouse · the loop · context menus of DefWindowProc · building
// menus · reading and changing items · tracking a popup · test hooks.
//
// The look is the platform's flat menu: a one-pixel shadow frame on the menu colour, the item
// under the pointer or the keyboard filled with the highlight colour, disabled items in grey
// text, a check mark before checked items, an arrow after those that open a sub-menu, the
// shortcut text right-aligned, separators as an etched line. Any message sent to the owner may
// change the menus or destroy windows, so everything is looked up again after each.
#include "platform/win/Menu.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/GdiText.h"
#include "platform/win/Menu_p.h"
#include "platform/win/Utf8.h"

namespace Windows::detail {
namespace {

// ---- the menu table ----
constexpr UINT StateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

struct TMenuItemRec {
    UINT Flags = 0;  // MF_POPUP, MF_SEPARATOR and the state flags
    uintptr_t Id = 0;
    HMENU Sub = nullptr;
    std::string Text;

    bool IsSeparator() const { return (Flags & MF_SEPARATOR) != 0; }
    bool IsGrey() const { return (Flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    // What the keyboard and the mouse can land on.
    bool Selectable() const { return !IsSeparator() && !IsGrey(); }
};

struct TMenuRec {
    bool Popup = true;
    HMENU Parent = nullptr;  // the menu that holds this one as a sub-menu
    std::vector<TMenuItemRec> Items;
};

struct TMenuTable {
    std::unordered_map<HMENU, TMenuRec> Menus;
    uintptr_t Next = 1;
};

// Kept for the life of the process: menus may outlive the statics of this library.
TMenuTable& Table() {
    static auto* T = new TMenuTable;
    return *T;
}

TMenuRec* FindMenu(HMENU M) {
    auto& Ms = Table().Menus;
    const auto It = Ms.find(M);
    return It == Ms.end() ? nullptr : &It->second;
}

HMENU NewMenu(bool Popup) {
    TMenuTable& T = Table();
    // Never a window or GDI handle value, never reused.
    const auto H = reinterpret_cast<HMENU>((T.Next++ << 4) | 0xA);
    try {
        T.Menus.emplace(H, TMenuRec{Popup, nullptr, {}});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return H;
}

// Where an item is: by position in Menu, or by command anywhere in Menu and its sub-menus; the
// menu holding it (and its handle, when asked) and its index there.
bool Locate(HMENU Menu, UINT Item, UINT Flags, TMenuRec*& Where, size_t& Index, HMENU* WhereMenu = nullptr) {
    TMenuRec* M = FindMenu(Menu);
    if (!M) return false;
    const auto Found = [&](size_t I) {
        Where = M;
        Index = I;
        if (WhereMenu) *WhereMenu = Menu;
        return true;
    };
    if (Flags & MF_BYPOSITION) return Item < M->Items.size() && Found(Item);
    for (size_t I = 0; I < M->Items.size(); ++I) {
        const TMenuItemRec& It = M->Items[I];
        if (!(It.Flags & MF_POPUP) && !It.IsSeparator() && It.Id == Item) return Found(I);
        if (It.Sub && Locate(It.Sub, Item, Flags, Where, Index, WhereMenu)) return true;
    }
    return false;
}

void DestroyTree(HMENU Menu) {
    TMenuRec* M = FindMenu(Menu);
    if (!M) return;
    const std::vector<TMenuItemRec> Items = std::move(M->Items);
    Table().Menus.erase(Menu);
    for (const TMenuItemRec& It : Items) DestroyTree(It.Sub);
}

// Whether Sub may become a sub-menu of Menu: it is no sub-menu yet, and neither Menu nor a menu
// holding Menu (which would make a loop).
bool CanAttach(HMENU Menu, HMENU Sub) {
    const TMenuRec* S = FindMenu(Sub);
    if (!S || S->Parent) return false;
    for (HMENU M = Menu; M; M = FindMenu(M)->Parent)
        if (M == Sub) return false;
    return true;
}

void InvalidateShown(HMENU Menu);

// ---- layout ----
// Pixels of the flat look: the frame (one-pixel line and the padding inside it), the columns
// of the check mark and of the sub-menu arrow, the gap before the shortcut text and the height
// of a separator.
constexpr int32_t Frame = 3;
constexpr int32_t CheckColumn = 17;
constexpr int32_t ArrowColumn = 17;
constexpr int32_t ShortcutGap = 16;
constexpr int32_t SeparatorHeight = 9;
constexpr int32_t ItemPadding = 6;  // above and below the text of an item, together

// The caption (with its '&' marks) and the shortcut text of an item.
std::pair<std::string, std::string> SplitText(const std::string& Text) {
    const size_t Tab = Text.find('\t');
    if (Tab == std::string::npos) return {Text, std::string()};
    return {Text.substr(0, Tab), Text.substr(Tab + 1)};
}

// The fonts of one tracking: the menu font, and its bold face for default items.
struct TMenuFonts {
    HFONT Normal = GetStockFont();
    HFONT Bold = nullptr;
    HFONT For(const TMenuItemRec& It) const { return (It.Flags & MF_DEFAULT) && Bold ? Bold : Normal; }
};

int32_t TextWidth(HDC DC, const std::string& Text, UINT Format) {
    if (Text.empty()) return 0;
    TRect R{0, 0, 0, 0};
    DrawTextA(DC, Text.c_str(), int(Text.size()), &R, Format | DT_CALCRECT | DT_SINGLELINE);
    return R.Width();
}

struct TLayout {
    int32_t Width = 0, Height = 0;
    std::vector<TRect> Items;  // client coordinates
};

TLayout LayOut(const TMenuRec& M, const TMenuFonts& Fonts) {
    TLayout L;
    int32_t Caption = 0, Shortcut = 0, TextHeight = 0;
    const HDC DC = GetDC(nullptr);
    const HGDIOBJ Old = SelectObject(DC, Fonts.Normal);
    // Without a usable font the text calls fail: the items keep their boxes, with no text.
    try {
        TEXTMETRIC Tm{};
        if (GetTextMetricsA(DC, &Tm)) TextHeight = Tm.tmHeight;
        for (const TMenuItemRec& It : M.Items) {
            if (It.IsSeparator()) continue;
            SelectObject(DC, Fonts.For(It));
            const auto [C, S] = SplitText(It.Text);
            Caption = std::max(Caption, TextWidth(DC, C, DT_LEFT));
            Shortcut = std::max(Shortcut, TextWidth(DC, S, DT_NOPREFIX));
        }
    } catch (const std::exception&) {
    }
    if (Old) SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    const int32_t ItemHeight = TextHeight + ItemPadding;
    L.Width = 2 * Frame + CheckColumn + Caption + (Shortcut ? ShortcutGap + Shortcut : 0) + ArrowColumn;
    int32_t Y = Frame;
    for (const TMenuItemRec& It : M.Items) {
        const int32_t H = It.IsSeparator() ? SeparatorHeight : ItemHeight;
        L.Items.push_back(TRect{Frame, Y, L.Width - Frame, Y + H});
        Y += H;
    }
    L.Height = Y + Frame;
    return L;
}

// ---- painting ----
void Fill(HDC DC, const TRect& R, int SysColour) { FillRect(DC, &R, GetSysColorBrush(SysColour)); }

// The check mark, 7 × 7 pixels from (X, Y): each row's inked columns as a bit mask, the leftmost
// column the highest bit.
void DrawCheck(HDC DC, int32_t X, int32_t Y, int SysColour) {
    static constexpr uint8_t Rows[7] = {0x01, 0x03, 0x47, 0x6E, 0x7C, 0x38, 0x10};
    for (int32_t R = 0; R < 7; ++R)
        for (int32_t C = 0; C < 7; ++C)
            if (Rows[R] & (0x40 >> C)) Fill(DC, TRect{X + C, Y + R, X + C + 1, Y + R + 1}, SysColour);
}

// The sub-menu arrow: a triangle 4 pixels wide and 7 high pointing right, from (X, Y).
void DrawArrow(HDC DC, int32_t X, int32_t Y, int SysColour) {
    for (int32_t C = 0; C < 4; ++C) Fill(DC, TRect{X + C, Y + C, X + C + 1, Y + 7 - C}, SysColour);
}

void PaintItem(HDC DC, const TMenuItemRec& It, const TRect& R, bool Hot, const TMenuFonts& Fonts) {
    if (It.IsSeparator()) {
        const int32_t Y = R.Top + R.Height() / 2 - 1;
        Fill(DC, TRect{R.Left + 1, Y, R.Right - 1, Y + 1}, COLOR_BTNSHADOW);
        Fill(DC, TRect{R.Left + 1, Y + 1, R.Right - 1, Y + 2}, COLOR_BTNHIGHLIGHT);
        return;
    }
    const bool Lit = Hot && !It.IsGrey();
    if (Lit) Fill(DC, R, COLOR_HIGHLIGHT);
    const int Ink = It.IsGrey() ? COLOR_GRAYTEXT : Lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    if (It.Flags & MF_CHECKED) DrawCheck(DC, R.Left + (CheckColumn - 7) / 2, R.Top + (R.Height() - 7) / 2, Ink);
    if (It.Flags & MF_POPUP) DrawArrow(DC, R.Right - ArrowColumn + (ArrowColumn - 4) / 2, R.Top + (R.Height() - 7) / 2, Ink);
    const auto [Caption, Shortcut] = SplitText(It.Text);
    TRect Text{R.Left + CheckColumn, R.Top, R.Right - ArrowColumn, R.Bottom};
    SetTextColor(DC, GetSysColor(Ink));
    const HGDIOBJ Old = SelectObject(DC, Fonts.For(It));
    try {
        DrawTextA(DC, Caption.c_str(), int(Caption.size()), &Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        DrawTextA(DC, Shortcut.c_str(), int(Shortcut.size()), &Text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } catch (const std::exception&) {
        // No usable font: the item shows without its text.
    }
    if (Old) SelectObject(DC, Old);
}

void PaintMenu(HDC DC, const TRect& Client, const TMenuRec& M, const TLayout& L, int Hot, const TMenuFonts& Fonts) {
    Fill(DC, Client, COLOR_MENU);
    Fill(DC, TRect{Client.Left, Client.Top, Client.Right, Client.Top + 1}, COLOR_BTNSHADOW);
    Fill(DC, TRect{Client.Left, Client.Bottom - 1, Client.Right, Client.Bottom}, COLOR_BTNSHADOW);
    Fill(DC, TRect{Client.Left, Client.Top, Client.Left + 1, Client.Bottom}, COLOR_BTNSHADOW);
    Fill(DC, TRect{Client.Right - 1, Client.Top, Client.Right, Client.Bottom}, COLOR_BTNSHADOW);
    SetBkMode(DC, TRANSPARENT);
    // The menu may have changed since it was laid out: only the items both still know show.
    const size_t N = std::min(M.Items.size(), L.Items.size());
    for (size_t I = 0; I < N; ++I) PaintItem(DC, M.Items[I], L.Items[I], int(I) == Hot, Fonts);
}

// ---- tracking: levels and the menu window ----
// One open (sub-)menu: the menu, its window, its layout and the item lit in it (−1: none).
struct TLevel {
    HMENU Menu = nullptr;
    HWND Wnd = nullptr;
    int Hot = -1;
    TLayout Layout;
};

struct TTracking {
    HWND Owner = nullptr;
    UINT Flags = 0;
    TPoint At;
    std::vector<TLevel> Levels;  // the tracked menu first, then each sub-menu opened from it
    TMenuFonts Fonts;
    bool Done = false;
    bool Chosen = false;
    uintptr_t Command = 0;
    // The pointer reached an item or a button went down over the menu: only then does a
    // release choose (the release of the click that opened the menu does not).
    bool MouseUsed = false;
};

TTracking* Tracking = nullptr;

std::function<void(HWND)>& IdleHook() {
    static auto* H = new std::function<void(HWND)>;
    return *H;
}

void Notify(TTracking& T, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!(T.Flags & TPM_NONOTIFY) && IsWindow(T.Owner)) SendMessage(T.Owner, Msg, WParam, LParam);
}

TLevel* LevelOf(HWND Wnd) {
    if (!Tracking) return nullptr;
    for (TLevel& L : Tracking->Levels)
        if (L.Wnd == Wnd) return &L;
    return nullptr;
}

void InvalidateShown(HMENU Menu) {
    if (!Tracking) return;
    for (const TLevel& L : Tracking->Levels)
        if (L.Menu == Menu) InvalidateRect(L.Wnd, nullptr, FALSE);
}

void SetHot(TTracking& T, size_t LevelIndex, int Item) {
    TLevel& L = T.Levels[LevelIndex];
    if (L.Hot == Item) return;
    TMenuRec* M = FindMenu(L.Menu);
    if (!M) return;
    if (L.Hot >= 0 && size_t(L.Hot) < M->Items.size()) M->Items[size_t(L.Hot)].Flags &= ~MF_HILITE;
    L.Hot = Item;
    WPARAM Select = MAKEWPARAM(0xFFFF, 0xFFFF);
    if (Item >= 0 && size_t(Item) < M->Items.size()) {
        TMenuItemRec& It = M->Items[size_t(Item)];
        It.Flags |= MF_HILITE;
        Select = MAKEWPARAM(int32_t((It.Flags & MF_POPUP) ? uintptr_t(Item) : It.Id), int32_t(It.Flags & 0xFFFF));
    }
    InvalidateRect(L.Wnd, nullptr, FALSE);
    Notify(T, WM_MENUSELECT, Select, reinterpret_cast<LPARAM>(L.Menu));
}

// Closes the levels from Keep on (the innermost first).
void CloseFrom(TTracking& T, size_t Keep) {
    while (T.Levels.size() > Keep) {
        const TLevel L = T.Levels.back();
        if (TMenuRec* M = FindMenu(L.Menu); M && L.Hot >= 0 && size_t(L.Hot) < M->Items.size())
            M->Items[size_t(L.Hot)].Flags &= ~MF_HILITE;
        T.Levels.pop_back();
        if (IsWindow(L.Wnd)) DestroyWindow(L.Wnd);
        Notify(T, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(L.Menu), 0);
    }
}

void Cancel(TTracking& T) { T.Done = true; }

void Choose(TTracking& T, const TMenuItemRec& It) {
    T.Command = It.Id;
    T.Chosen = true;
    T.Done = true;
}

bool RegisterMenuClass() {
    WNDCLASS C{};
    if (GetClassInfo(nullptr, MenuClassName, &C)) return true;
    C.lpfnWndProc = [](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
        TLevel* L = LevelOf(Wnd);
        switch (Msg) {
            case WM_PAINT: {
                PAINTSTRUCT PS;
                const HDC DC = WParam ? reinterpret_cast<HDC>(WParam) : BeginPaint(Wnd, &PS);
                if (!DC) return 0;
                if (const TMenuRec* M = L ? FindMenu(L->Menu) : nullptr) {
                    TRect Client;
                    GetClientRect(Wnd, &Client);
                    PaintMenu(DC, Client, *M, L->Layout, L->Hot, Tracking->Fonts);
                }
                if (!WParam) EndPaint(Wnd, &PS);
                return 0;
            }
            case WM_ERASEBKGND: return 1;  // the paint covers everything
            case MN_GETHMENU: return L ? reinterpret_cast<LRESULT>(L->Menu) : 0;
            case WM_CAPTURECHANGED:
                // Someone else took the mouse: the menu gives up, as the platform's does.
                if (L && Tracking && !LevelOf(reinterpret_cast<HWND>(LParam))) Cancel(*Tracking);
                return 0;
            default: return DefWindowProc(Wnd, Msg, WParam, LParam);
        }
    };
    C.hbrBackground = reinterpret_cast<HANDLE>(uintptr_t(COLOR_MENU + 1));
    C.lpszClassName = MenuClassName;
    return RegisterClass(&C) != 0;
}

// Where a menu of Size goes for the point At, aligned by Flags and kept on the screen: past the
// right or bottom edge it flips to the other side of the point.
TPoint PlaceAtPoint(TPoint At, TSize Size, UINT Flags) {
    const int32_t SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
    int64_t X = At.X, Y = At.Y;
    if (Flags & TPM_RIGHTALIGN)
        X -= Size.cx;
    else if (Flags & TPM_CENTERALIGN)
        X -= Size.cx / 2;
    if (Flags & TPM_BOTTOMALIGN)
        Y -= Size.cy;
    else if (Flags & TPM_VCENTERALIGN)
        Y -= Size.cy / 2;
    if (X + Size.cx > SW) X = (Flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN)) ? SW - Size.cx : int64_t(At.X) - Size.cx;
    if (Y + Size.cy > SH) Y = (Flags & (TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) ? SH - Size.cy : int64_t(At.Y) - Size.cy;
    return TPoint{SaturatedCoord(std::max<int64_t>(X, 0)), SaturatedCoord(std::max<int64_t>(Y, 0))};
}

// A sub-menu opens to the right of its item (to the left when there is no room), its first item
// level with it, moved up where it would leave the screen.
TPoint PlaceBeside(const TRect& Parent, const TRect& Item, TSize Size) {
    const int32_t SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
    int64_t X = int64_t(Parent.Right) - Frame;
    if (X + Size.cx > SW) X = int64_t(Parent.Left) + Frame - Size.cx;
    int64_t Y = int64_t(Item.Top) - Frame;
    if (Y + Size.cy > SH) Y = int64_t(SH) - Size.cy;
    return TPoint{SaturatedCoord(std::max<int64_t>(X, 0)), SaturatedCoord(std::max<int64_t>(Y, 0))};
}

// Opens Menu as the next level: from the point the tracking began, or beside item Item of the
// innermost level. False when it has nothing to show or went away meanwhile.
bool Open(TTracking& T, HMENU Menu, int Item) {
    Notify(T, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Menu), MAKELPARAM(std::max(Item, 0), FALSE));
    if (T.Done || !IsWindow(T.Owner)) return false;
    const TMenuRec* M = FindMenu(Menu);
    if (!M || M->Items.empty() || !RegisterMenuClass()) return false;
    TLevel L;
    L.Menu = Menu;
    L.Layout = LayOut(*M, T.Fonts);
    const TSize Size{L.Layout.Width, L.Layout.Height};
    TPoint P = PlaceAtPoint(T.At, Size, T.Flags);
    if (!T.Levels.empty()) {
        const TLevel& Outer = T.Levels.back();
        if (Item < 0 || size_t(Item) >= Outer.Layout.Items.size()) return false;
        TRect Parent, ItemRect = Outer.Layout.Items[size_t(Item)];
        GetWindowRect(Outer.Wnd, &Parent);
        ItemRect.Top += Parent.Top;
        P = PlaceBeside(Parent, ItemRect, Size);
    }
    L.Wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, MenuClassName, "", WS_POPUP, P.X, P.Y, Size.cx, Size.cy,
                           T.Owner, nullptr, nullptr, nullptr);
    if (!L.Wnd) return false;
    T.Levels.push_back(std::move(L));
    ShowWindow(T.Levels.back().Wnd, SW_SHOWNA);
    return !T.Done;
}

const TMenuItemRec* ItemAt(const TLevel& L, int Item) {
    const TMenuRec* M = FindMenu(L.Menu);
    return M && Item >= 0 && size_t(Item) < M->Items.size() ? &M->Items[size_t(Item)] : nullptr;
}

// The first selectable item from From on in the direction Step (±1), going round; −1 for none.
int NextSelectable(const TLevel& L, int From, int Step) {
    const TMenuRec* M = FindMenu(L.Menu);
    if (!M || M->Items.empty()) return -1;
    const int N = int(M->Items.size());
    for (int K = 1; K <= N; ++K) {
        const int I = ((From + Step * K) % N + N) % N;
        if (M->Items[size_t(I)].Selectable()) return I;
    }
    return -1;
}

// Opens the sub-menu of item Item of level LevelIndex unless it is open already; with First, its
// first selectable item lights up.
void OpenSub(TTracking& T, size_t LevelIndex, int Item, bool First) {
    const TMenuItemRec* It = ItemAt(T.Levels[LevelIndex], Item);
    if (!It || !It->Selectable() || !(It->Flags & MF_POPUP)) return;
    const HMENU Sub = It->Sub;
    if (T.Levels.size() > LevelIndex + 1 && T.Levels[LevelIndex + 1].Menu == Sub) {
        CloseFrom(T, LevelIndex + 2);
    } else {
        CloseFrom(T, LevelIndex + 1);
        if (!Open(T, Sub, Item)) return;
    }
    if (First && T.Levels.size() == LevelIndex + 2)
        SetHot(T, LevelIndex + 1, NextSelectable(T.Levels.back(), -1, 1));
}

// Enter, an access key or a click on item Item of the innermost level: a sub-menu opens, any
// other enabled item is chosen.
void Activate(TTracking& T, int Item, bool FromKeyboard) {
    const size_t Li = T.Levels.size() - 1;
    const TMenuItemRec* It = ItemAt(T.Levels[Li], Item);
    if (!It || !It->Selectable()) return;
    if (It->Flags & MF_POPUP)
        OpenSub(T, Li, Item, FromKeyboard);
    else
        Choose(T, *It);
}

// ---- tracking: keyboard ----
// The code point at byte I; U+FFFD where the bytes are no UTF-8.
uint32_t CodePointAt(const std::string& S, size_t I) {
    const int N = Utf8SequenceLength(S.data() + I, S.size() - I);
    if (N <= 0) return 0xFFFD;
    if (N == 1) return uint8_t(S[I]);
    uint32_t V = uint8_t(S[I]) & (0x7Fu >> N);
    for (int K = 1; K < N; ++K) V = (V << 6) | (uint8_t(S[I + size_t(K)]) & 0x3F);
    return V;
}

// The access key of an item: the character after its first single '&', in lower case; 0 for none.
uint32_t AccessKey(const std::string& Text) {
    const std::string Caption = SplitText(Text).first;
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&') continue;
        if (Caption[I + 1] == '&') {
            ++I;
            continue;
        }
        return uint32_t(u_tolower(UChar32(CodePointAt(Caption, I + 1))));
    }
    return 0;
}

void KeyDown(TTracking& T, WPARAM Key) {
    const size_t Li = T.Levels.size() - 1;
    TLevel& L = T.Levels[Li];
    switch (Key) {
        case VK_DOWN: SetHot(T, Li, NextSelectable(L, L.Hot < 0 ? -1 : L.Hot, 1)); break;
        case VK_UP: SetHot(T, Li, NextSelectable(L, L.Hot < 0 ? 0 : L.Hot, -1)); break;
        case VK_HOME: SetHot(T, Li, NextSelectable(L, -1, 1)); break;
        case VK_END: SetHot(T, Li, NextSelectable(L, 0, -1)); break;
        case VK_RIGHT: OpenSub(T, Li, L.Hot, true); break;
        case VK_LEFT:
            if (Li > 0) CloseFrom(T, Li);
            break;
        case VK_ESCAPE:
            if (Li > 0)
                CloseFrom(T, Li);
            else
                Cancel(T);
            break;
        case VK_RETURN: Activate(T, L.Hot, true); break;
        case VK_F10: Cancel(T); break;
        default: break;
    }
}

// An access key: the one item that has it is activated; with several, the next of them lights.
void Char(TTracking& T, uint32_t Ch) {
    if (Ch < 0x20 || Ch == 0x7F) return;
    const size_t Li = T.Levels.size() - 1;
    const TLevel& L = T.Levels[Li];
    const TMenuRec* M = FindMenu(L.Menu);
    if (!M) return;
    const auto Key = uint32_t(u_tolower(UChar32(Ch)));
    std::vector<int> Matches;
    for (size_t I = 0; I < M->Items.size(); ++I)
        if (M->Items[I].Selectable() && AccessKey(M->Items[I].Text) == Key) Matches.push_back(int(I));
    if (Matches.empty()) {
        MessageBeep(MB_OK);
        return;
    }
    if (Matches.size() == 1) {
        SetHot(T, Li, Matches[0]);
        Activate(T, Matches[0], true);
        return;
    }
    const auto Next = std::upper_bound(Matches.begin(), Matches.end(), L.Hot);
    SetHot(T, Li, Next == Matches.end() ? Matches[0] : *Next);
}

// ---- tracking: mouse ----
// The innermost level whose window holds the screen point P and the item under it there
// (−1 for none); false when P is outside every level.
bool HitMenu(const TTracking& T, TPoint P, size_t& LevelIndex, int& Item) {
    for (size_t K = T.Levels.size(); K-- > 0;) {
        TRect R;
        if (!GetWindowRect(T.Levels[K].Wnd, &R) || P.X < R.Left || P.X >= R.Right || P.Y < R.Top || P.Y >= R.Bottom)
            continue;
        LevelIndex = K;
        Item = -1;
        const std::vector<TRect>& Items = T.Levels[K].Layout.Items;
        for (size_t I = 0; I < Items.size(); ++I) {
            const TRect& Ir = Items[I];
            if (P.X >= R.Left + Ir.Left && P.X < R.Left + Ir.Right && P.Y >= R.Top + Ir.Top && P.Y < R.Top + Ir.Bottom)
                Item = int(I);
        }
        return true;
    }
    return false;
}

void Mouse(TTracking& T, const MSG& M) {
    size_t Li = 0;
    int Item = -1;
    const bool Over = HitMenu(T, M.pt, Li, Item);
    const TMenuItemRec* It = Over ? ItemAt(T.Levels[Li], Item) : nullptr;
    const bool Selectable = It && It->Selectable();
    switch (M.message) {
        case WM_MOUSEMOVE:
            if (Selectable) {
                T.MouseUsed = true;
                // The level the pointer is in becomes the innermost unless it is the item whose
                // sub-menu is open; an item with a sub-menu opens it at once.
                if (!(T.Levels.size() > Li + 1 && T.Levels[Li].Hot == Item)) CloseFrom(T, Li + 1);
                SetHot(T, Li, Item);
                OpenSub(T, Li, Item, false);
            } else if (Over && T.Levels.size() == Li + 1) {
                SetHot(T, Li, -1);
            } else if (const TMenuItemRec* Lit = ItemAt(T.Levels.back(), T.Levels.back().Hot);
                       !Over && Lit && !(Lit->Flags & MF_POPUP)) {
                SetHot(T, T.Levels.size() - 1, -1);
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!Over) {
                Cancel(T);
                break;
            }
            T.MouseUsed = true;
            if (Selectable && (It->Flags & MF_POPUP)) {
                CloseFrom(T, Li + 1);
                SetHot(T, Li, Item);
                OpenSub(T, Li, Item, false);
            }
            break;
        case WM_RBUTTONUP:
            if (!(T.Flags & TPM_RIGHTBUTTON)) break;
            [[fallthrough]];
        case WM_LBUTTONUP:
            if (Selectable && T.MouseUsed && !(It->Flags & MF_POPUP)) Choose(T, *It);
            break;
        default: break;
    }
}

bool IsKeyboardMessage(UINT Msg) { return Msg >= WM_KEYDOWN && Msg <= WM_SYSCHAR; }
bool IsMouseMessage(UINT Msg) { return Msg >= WM_MOUSEMOVE && Msg <= WM_MOUSEWHEEL; }

// ---- the loop ----
bool StillShown(const TTracking& T) {
    if (!IsWindow(T.Owner)) return false;
    for (const TLevel& L : T.Levels)
        if (!IsWindow(L.Wnd) || !FindMenu(L.Menu)) return false;
    return !T.Levels.empty();
}

void Handle(TTracking& T, MSG& M) {
    if (IsKeyboardMessage(M.message)) {
        if (M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) {
            TranslateMessage(&M);
            KeyDown(T, M.wParam);
        } else if (M.message == WM_CHAR || M.message == WM_SYSCHAR) {
            Char(T, uint32_t(M.wParam));
        }
    } else if (IsMouseMessage(M.message)) {
        Mouse(T, M);
    } else {
        DispatchMessage(&M);
    }
}

void Loop(TTracking& T) {
    bool Idle = false;
    while (!T.Done && StillShown(T)) {
        MSG M{};
        if (!PeekMessage(&M, nullptr, 0, 0, PM_REMOVE)) {
            if (!Idle) {
                // Once per spell of nothing to do, before the loop waits.
                Idle = true;
                const HWND Inner = T.Levels.back().Wnd;
                if (IsWindow(T.Owner)) SendMessage(T.Owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(Inner));
                if (IdleHook() && !T.Done && StillShown(T)) IdleHook()(Inner);
                continue;
            }
            const BOOL Got = GetMessage(&M, nullptr, 0, 0);
            if (Got == -1) {  // headless with nothing more to come, or the display is gone
                Cancel(T);
                break;
            }
            if (Got == FALSE) M.message = WM_QUIT;
        }
        if (M.message == WM_QUIT) {
            PostQuitMessage(int(M.wParam));  // the application's loop still has to see it
            Cancel(T);
            break;
        }
        Idle = false;
        Handle(T, M);
    }
}

// Gives up the tracking state however TrackPopupMenu leaves.
class TTrackingScope {
public:
    explicit TTrackingScope(TTracking& T) : FT(T) { Tracking = &T; }
    ~TTrackingScope() {
        CloseFrom(FT, 0);
        User().MenuWindow = nullptr;
        Display().GrabInput(nullptr);
        if (FT.Fonts.Bold) DeleteObject(FT.Fonts.Bold);
        Tracking = nullptr;
    }
    TTrackingScope(const TTrackingScope&) = delete;
    TTrackingScope& operator=(const TTrackingScope&) = delete;

private:
    TTracking& FT;
};

bool HasDefaultItem(HMENU Menu) {
    const TMenuRec* M = FindMenu(Menu);
    if (!M) return false;
    for (const TMenuItemRec& It : M->Items)
        if ((It.Flags & MF_DEFAULT) || HasDefaultItem(It.Sub)) return true;
    return false;
}

HFONT BoldMenuFont() {
    LOGFONT F{};
    F.lfWeight = FW_BOLD;
    F.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(F.lfFaceName, "MS Sans Serif");
    return CreateFontIndirect(&F);
}

uintptr_t Track(HMENU Menu, UINT Flags, TPoint At, HWND Owner, bool& Chosen) {
    TTracking T;
    T.Owner = Owner;
    T.Flags = Flags;
    T.At = At;
    TTrackingScope Scope(T);
    if (IsWindow(Owner)) SendMessage(Owner, WM_ENTERMENULOOP, TRUE, 0);
    if (HasDefaultItem(Menu)) T.Fonts.Bold = BoldMenuFont();
    if (!T.Done && Open(T, Menu, -1)) {
        const HWND First = T.Levels.front().Wnd;
        SetCapture(First);
        User().MenuWindow = First;
        Display().GrabInput(First);
        Loop(T);
    }
    CloseFrom(T, 0);
    Notify(T, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (IsWindow(Owner)) SendMessage(Owner, WM_EXITMENULOOP, TRUE, 0);
    Chosen = T.Chosen;
    return T.Command;
}

}  // namespace

bool IsMenuWindow(const TWindow& W) { return W.Class && W.Class->Name == MenuClassName; }

// ---- context menus of DefWindowProc ----
bool DefContextMenu(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    const auto Ask = [Wnd](LPARAM At) { SendMessage(Wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Wnd), At); };
    switch (Msg) {
        case WM_RBUTTONUP: {
            TPoint P{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
            ClientToScreen(Wnd, &P);
            Ask(MAKELPARAM(P.X, P.Y));
            return true;
        }
        case WM_CONTEXTMENU:
            if (const HWND Parent = GetParent(Wnd)) SendMessage(Parent, WM_CONTEXTMENU, WParam, LParam);
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (WParam != WPARAM(VK_F10) || GetKeyState(VK_SHIFT) >= 0) return false;
            Ask(MAKELPARAM(-1, -1));
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (WParam != WPARAM(VK_APPS)) return false;
            Ask(MAKELPARAM(-1, -1));
            return true;
        default: return false;
    }
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- building menus ----
HMENU CreatePopupMenu() { return NewMenu(true); }
HMENU CreateMenu() { return NewMenu(false); }

BOOL IsMenu(HMENU Menu) { return FindMenu(Menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU Menu) {
    TMenuRec* M = FindMenu(Menu);
    if (!M) return FALSE;
    // A sub-menu destroyed on its own leaves its item in the menu that held it.
    if (TMenuRec* P = FindMenu(M->Parent)) {
        auto& Items = P->Items;
        Items.erase(std::remove_if(Items.begin(), Items.end(), [&](const TMenuItemRec& It) { return It.Sub == Menu; }),
                    Items.end());
        InvalidateShown(M->Parent);
    }
    DestroyTree(Menu);
    return TRUE;
}

BOOL InsertMenu(HMENU Menu, UINT Position, UINT Flags, uintptr_t Id, const char* Text) {
    TMenuRec* M = FindMenu(Menu);
    if (!M) return FALSE;
    // By command: before that item, in whichever menu holds it; after the last item when none is.
    size_t At = M->Items.size();
    TMenuRec* Where = M;
    HMENU Holder = Menu;
    if (Flags & MF_BYPOSITION) {
        At = std::min<size_t>(Position, M->Items.size());
    } else if (!Locate(Menu, Position, MF_BYCOMMAND, Where, At, &Holder)) {
        Where = M;
        At = M->Items.size();
        Holder = Menu;
    }
    TMenuItemRec It;
    It.Flags = Flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (Flags & MF_POPUP) {
        const auto Sub = reinterpret_cast<HMENU>(Id);
        if (!CanAttach(Holder, Sub)) return FALSE;
        It.Sub = Sub;
    } else {
        It.Id = Id;
    }
    if (!(Flags & MF_SEPARATOR) && Text) It.Text = Text;
    try {
        Where->Items.insert(Where->Items.begin() + ptrdiff_t(At), std::move(It));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (Flags & MF_POPUP) FindMenu(reinterpret_cast<HMENU>(Id))->Parent = Holder;
    InvalidateShown(Holder);
    return TRUE;
}

BOOL AppendMenu(HMENU Menu, UINT Flags, uintptr_t Id, const char* Text) {
    return InsertMenu(Menu, UINT(-1), Flags | MF_BYPOSITION, Id, Text);
}

namespace {
BOOL TakeItem(HMENU Menu, UINT Position, UINT Flags, bool DestroySub) {
    TMenuRec* Where = nullptr;
    size_t I = 0;
    HMENU Holder = nullptr;
    if (!Locate(Menu, Position, Flags, Where, I, &Holder)) return FALSE;
    const HMENU Sub = Where->Items[I].Sub;
    Where->Items.erase(Where->Items.begin() + ptrdiff_t(I));
    if (TMenuRec* S = FindMenu(Sub)) S->Parent = nullptr;
    if (DestroySub) DestroyTree(Sub);
    InvalidateShown(Holder);
    return TRUE;
}

// Changes the state bits Mask of an item to those of State; the previous ones, DWORD(−1) for no item.
DWORD ChangeState(HMENU Menu, UINT Item, UINT Flags, UINT Mask, UINT State) {
    TMenuRec* Where = nullptr;
    size_t I = 0;
    HMENU Holder = nullptr;
    if (!Locate(Menu, Item, Flags, Where, I, &Holder)) return DWORD(-1);
    UINT& F = Where->Items[I].Flags;
    const DWORD Before = F & Mask;
    F = (F & ~Mask) | (State & Mask);
    InvalidateShown(Holder);
    return Before;
}
}  // namespace

BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags) { return TakeItem(Menu, Position, Flags, true); }
BOOL RemoveMenu(HMENU Menu, UINT Position, UINT Flags) { return TakeItem(Menu, Position, Flags, false); }

// ---- reading and changing items ----
int GetMenuItemCount(HMENU Menu) {
    const TMenuRec* M = FindMenu(Menu);
    return M ? int(M->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU Menu, int Position) {
    const TMenuRec* M = FindMenu(Menu);
    if (!M || Position < 0 || size_t(Position) >= M->Items.size()) return UINT(-1);
    const TMenuItemRec& It = M->Items[size_t(Position)];
    return (It.Flags & MF_POPUP) ? UINT(-1) : UINT(It.Id);
}

HMENU GetSubMenu(HMENU Menu, int Position) {
    const TMenuRec* M = FindMenu(Menu);
    if (!M || Position < 0 || size_t(Position) >= M->Items.size()) return nullptr;
    return M->Items[size_t(Position)].Sub;
}

UINT GetMenuState(HMENU Menu, UINT Item, UINT Flags) {
    TMenuRec* Where = nullptr;
    size_t I = 0;
    if (!Locate(Menu, Item, Flags, Where, I)) return UINT(-1);
    const TMenuItemRec& It = Where->Items[I];
    const UINT State = It.Flags & (StateFlags | MF_POPUP | MF_SEPARATOR);
    // A sub-menu's item count rides in the high byte.
    if (const TMenuRec* S = FindMenu(It.Sub)) return State | (UINT(std::min<size_t>(S->Items.size(), 0xFF)) << 8);
    return State;
}

int GetMenuString(HMENU Menu, UINT Item, char* Buffer, int Size, UINT Flags) {
    TMenuRec* Where = nullptr;
    size_t I = 0;
    if (!Locate(Menu, Item, Flags, Where, I)) return 0;
    const std::string& T = Where->Items[I].Text;
    if (!Buffer || Size <= 0) return int(std::min<size_t>(T.size(), INT32_MAX));
    const size_t N = std::min(T.size(), size_t(Size) - 1);
    std::memcpy(Buffer, T.data(), N);
    Buffer[N] = '\0';
    return int(N);
}

DWORD EnableMenuItem(HMENU Menu, UINT Item, UINT Enable) {
    return ChangeState(Menu, Item, Enable & MF_BYPOSITION, MF_GRAYED | MF_DISABLED, Enable);
}

DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check) {
    return ChangeState(Menu, Item, Check & MF_BYPOSITION, MF_CHECKED, Check);
}

BOOL SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPosition) {
    TMenuRec* M = FindMenu(Menu);
    if (!M) return FALSE;
    size_t Index = M->Items.size();
    if (Item != UINT(-1)) {
        TMenuRec* Where = nullptr;
        if (!Locate(Menu, Item, ByPosition ? MF_BYPOSITION : MF_BYCOMMAND, Where, Index) || Where != M) return FALSE;
    }
    for (size_t I = 0; I < M->Items.size(); ++I)
        M->Items[I].Flags = I == Index ? (M->Items[I].Flags | MF_DEFAULT) : (M->Items[I].Flags & ~MF_DEFAULT);
    InvalidateShown(Menu);
    return TRUE;
}

BOOL GetMenuItemRect(HWND, HMENU Menu, UINT Position, TRect* Rect) {
    if (!Rect || !Tracking) return FALSE;
    for (const TLevel& L : Tracking->Levels) {
        if (L.Menu != Menu || Position >= L.Layout.Items.size()) continue;
        TRect W;
        if (!GetWindowRect(L.Wnd, &W)) return FALSE;
        const TRect& I = L.Layout.Items[Position];
        *Rect = TRect{W.Left + I.Left, W.Top + I.Top, W.Left + I.Right, W.Top + I.Bottom};
        return TRUE;
    }
    return FALSE;
}

// ---- tracking a popup ----
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int32_t X, int32_t Y, int, HWND Owner, const TRect*) {
    const TMenuRec* M = FindMenu(Menu);
    if (!M || M->Items.empty() || !IsWindow(Owner) || Tracking) return FALSE;
    bool Chosen = false;
    const uintptr_t Command = Track(Menu, Flags, TPoint{X, Y}, Owner, Chosen);
    if (Flags & TPM_RETURNCMD) return Chosen ? BOOL(Command) : FALSE;
    if (Chosen && !(Flags & TPM_NONOTIFY)) PostMessage(Owner, WM_COMMAND, MAKEWPARAM(int32_t(Command), 0), 0);
    return TRUE;
}

BOOL EndMenu() {
    if (!Tracking || Tracking->Done) return FALSE;
    Cancel(*Tracking);
    return TRUE;
}

// ---- test hooks ----
void Testing::SetMenuIdleHook(std::function<void(HWND MenuWindow)> Hook) { IdleHook() = std::move(Hook); }

size_t Testing::LiveMenus() { return Table().Menus.size(); }

}  // namespace Windows
