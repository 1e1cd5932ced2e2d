// The native button window class: push buttons, check boxes, radio buttons, group boxes.
//
// Sections: state · clicking · painting · the window procedure · drawing shared with the class
// library · registration.
//
// The mouse: a press captures the mouse and shows the button pushed while the pointer stays on
// it; the release on it clicks. The keyboard: Space pushes, its release clicks. A click of an
// automatic kind changes the check first, then the parent hears BN_CLICKED.
#include "platform/win/Button.h"

#include <algorithm>
#include <unordered_map>

#include "platform/win/Button_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/WinEvent.h"

namespace Windows {

namespace {

// ---- state ----
struct TButtonState {
    // One of BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE (0 to 2); SetCheck keeps it in that
    // range.
    WPARAM Check = BST_UNCHECKED;
    bool Pushed = false;    // shown pushed (the mouse held on it, Space down, BM_SETSTATE)
    bool Tracking = false;  // the mouse was pressed on it and is captured
    bool SpaceDown = false;
    bool Focused = false;
    // The handle from WM_SETFONT, kept as given: the button selects it while painting and never
    // deletes it.
    HFONT Font = nullptr;
};

// The map is allocated once and never freed, so a window destroyed while the program's statics are
// torn down still finds it. References to an entry survive the insertion of others and end when
// WM_NCDESTROY erases it.
std::unordered_map<HWND, TButtonState>& Buttons() {
    static auto* M = new std::unordered_map<HWND, TButtonState>;
    return *M;
}

// A missing entry is created with default values, so code that must notice a destroyed button uses
// find instead, as ButtonDown does.
TButtonState& StateOf(HWND Wnd) { return Buttons()[Wnd]; }

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongPtr(Wnd, GWL_STYLE)); }
DWORD KindOf(HWND Wnd) { return StyleOf(Wnd) & BS_TYPEMASK; }

bool IsCheckKind(DWORD Kind) {
    return Kind == BS_CHECKBOX || Kind == BS_AUTOCHECKBOX || Kind == BS_3STATE || Kind == BS_AUTO3STATE;
}
bool IsRadioKind(DWORD Kind) { return Kind == BS_RADIOBUTTON || Kind == BS_AUTORADIOBUTTON; }
// Owner-drawn buttons count as push buttons here, which decides their WM_CTLCOLORBTN message and
// their dialog code.
bool IsPushKind(DWORD Kind) { return Kind == BS_PUSHBUTTON || Kind == BS_DEFPUSHBUTTON || Kind == BS_OWNERDRAW; }

// The low word carries the id and the high word the code: id 5 with BN_SETFOCUS (6) gives
// 0x00060005. SendMessage runs the parent's handler before returning, and that handler may destroy
// the button.
void Notify(HWND Wnd, WORD Code) {
    if (!IsWindow(Wnd)) return;
    const HWND Parent = GetParent(Wnd);
    if (!Parent) return;
    const auto Id = int32_t(GetWindowLongPtr(Wnd, GWLP_ID));
    SendMessage(Parent, WM_COMMAND, MAKEWPARAM(Id, Code), reinterpret_cast<LPARAM>(Wnd));
}

void Redraw(HWND Wnd) { InvalidateRect(Wnd, nullptr, TRUE); }

// Setting the same value again does nothing, so mouse moves within the button and repeated Space
// presses cause no repaint.
void SetPushed(HWND Wnd, TButtonState& B, bool Value) {
    if (B.Pushed == Value) return;
    B.Pushed = Value;
    Redraw(Wnd);
}

// Kinds without a check ignore the call. Indeterminate becomes checked unless the kind has three
// states, and values above 2 become checked too: 2 sent to a plain check box stores 1. The repaint
// and the accessibility event follow only a real change.
void SetCheck(HWND Wnd, TButtonState& B, WPARAM Value) {
    const DWORD Kind = KindOf(Wnd);
    if (!IsCheckKind(Kind) && !IsRadioKind(Kind)) return;
    if (Value == BST_INDETERMINATE && Kind != BS_3STATE && Kind != BS_AUTO3STATE) Value = BST_CHECKED;
    if (Value > BST_INDETERMINATE) Value = BST_CHECKED;
    if (B.Check == Value) return;
    B.Check = Value;
    Redraw(Wnd);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Wnd, OBJID_CLIENT, CHILDID_SELF);
}

// ---- clicking ----
// The siblings from the group's first (the nearest one at or before Wnd with WS_GROUP) to the
// next group's start, in the order they were made: a new child goes on top of its siblings, so
// that is from the bottom up.
std::vector<HWND> GroupOf(HWND Wnd) {
    // With siblings A, B, C, D in creation order and WS_GROUP on A and D, asking for C walks back
    // to A and forward to D, giving A, B, C. Without any WS_GROUP the whole list is one group.
    std::vector<HWND> All;
    for (HWND H = GetWindow(Wnd, GW_HWNDLAST); H; H = GetWindow(H, GW_HWNDPREV)) All.push_back(H);
    const auto At = std::find(All.begin(), All.end(), Wnd);
    if (At == All.end()) return {Wnd};
    auto First = At;
    while (First != All.begin() && !(StyleOf(*First) & WS_GROUP)) --First;
    // The search starts after Wnd, so its own WS_GROUP doesn't end the group it opens.
    auto Last = At + 1;
    while (Last != All.end() && !(StyleOf(*Last) & WS_GROUP)) ++Last;
    return {First, Last};
}

// Kinds that aren't automatic keep their check and merely notify; changing it is left to the
// parent.
void Click(HWND Wnd) {
    TButtonState& B = StateOf(Wnd);
    switch (KindOf(Wnd)) {
        case BS_AUTOCHECKBOX: SetCheck(Wnd, B, B.Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
        // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
        case BS_AUTO3STATE: SetCheck(Wnd, B, (B.Check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
            // The others are cleared before this one is set, so the group doesn't pass through a
            // state with two checked by this click. The message lets each sibling update its own
            // state and repaint.
            for (HWND H : GroupOf(Wnd))
                if (H != Wnd && KindOf(H) == BS_AUTORADIOBUTTON) SendMessage(H, BM_SETCHECK, BST_UNCHECKED, 0);
            SetCheck(Wnd, B, BST_CHECKED);
            break;
        default: break;
    }
    // Comes last for two reasons: the parent can already read the new check, and B isn't used
    // after a handler that may have destroyed the button.
    Notify(Wnd, BN_CLICKED);
}

// Right and bottom edges are outside: in a button 75 wide, X 74 hits and 75 misses. The
// coordinates are signed, since a captured mouse left of or above the window reports negative
// ones.
bool PointIn(HWND Wnd, LPARAM LParam) {
    TRect R;
    GetClientRect(Wnd, &R);
    const int32_t X = GET_X_LPARAM(LParam), Y = GET_Y_LPARAM(LParam);
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// Focusing may run the parent's handlers, which may even destroy the button: its state is
// looked up again after.
LRESULT ButtonDown(HWND Wnd) {
    if (KindOf(Wnd) == BS_GROUPBOX) return 0;
    if (GetFocus() != Wnd) SetFocus(Wnd);
    const auto It = Buttons().find(Wnd);
    if (It == Buttons().end() || !IsWindow(Wnd)) return 0;
    // Mouse moves, the release and a loss of capture all act on the press only while this is set.
    It->second.Tracking = true;
    SetCapture(Wnd);
    SetPushed(Wnd, It->second, true);
    return 0;
}

// A release without a press that began here is ignored.
LRESULT ButtonUp(HWND Wnd, TButtonState& B, LPARAM LParam) {
    if (!B.Tracking) return 0;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes back to this window and must
    // find no press to abandon.
    B.Tracking = false;
    // Read before SetPushed clears the flag. Both the shown state and the release point must agree
    // for a click.
    const bool On = B.Pushed && PointIn(Wnd, LParam);
    SetPushed(Wnd, B, false);
    if (GetCapture() == Wnd) ReleaseCapture();
    if (On) Click(Wnd);
    return 0;
}

// ---- painting ----
// The colours the parent chooses (WM_CTLCOLORBTN / WM_CTLCOLORSTATIC), else the button face's.
HBRUSH Colours(HWND Wnd, HDC DC) {
    // Defaults go into the DC before the parent is asked, so the parent's handler can replace
    // them. A null reply falls back to the face brush.
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
    HBRUSH Brush = nullptr;
    if (const HWND Parent = GetParent(Wnd))
        Brush = reinterpret_cast<HBRUSH>(SendMessage(Parent, IsPushKind(KindOf(Wnd)) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)));
    return Brush ? Brush : GetSysColorBrush(COLOR_BTNFACE);
}

using detail::DrawButtonCaption;
// Sizes of 96 DPI scaled to the screen's: the box, the gaps, the frame of the default.
using detail::ScaledForDC;

// Measuring and drawing a caption both use this, so the focus rectangle in PaintCheck matches the
// drawn lines.
UINT TextFormat(HWND Wnd) {
    return DT_VCENTER | (StyleOf(Wnd) & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE);
}

void PaintPush(HWND Wnd, const TButtonState& B, HDC DC, TRect R, bool Enabled) {
    const int32_t One = detail::PixelScaleForDC(DC);
    if (KindOf(Wnd) == BS_DEFPUSHBUTTON) {  // the default's dark frame around the bevel
        // Draws one-pixel frames, each inside the last: one at 96 DPI, two at 192. R shrinks with
        // them, so the bevel and caption stay inside.
        for (int32_t I = 0; I < One; ++I) {
            FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
            R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
        }
    }
    TRect Face = R;
    DrawFrameControl(DC, &Face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (B.Pushed ? DFCS_PUSHED : 0) | (Enabled ? 0 : DFCS_INACTIVE));
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
    // The caption moves right and down with the pushed face; the focus rectangle stays put.
    const int32_t Shift = B.Pushed ? One : 0;
    const std::string Text = GetWindowTextString(Wnd);
    DrawButtonCaption(DC, Text, {R.Left + Shift, R.Top + Shift, R.Right + Shift, R.Bottom + Shift},
                      DT_CENTER | TextFormat(Wnd), Enabled);
    if (B.Focused) {
        const int32_t In = ScaledForDC(DC, 3);
        const TRect F{R.Left + In, R.Top + In, R.Right - In, R.Bottom - In};
        DrawFocusRect(DC, &F);
    }
}

// The box (or circle) at the side, the caption beside it, the focus around the caption.
void PaintCheck(HWND Wnd, const TButtonState& B, HDC DC, const TRect& R, bool Enabled) {
    const DWORD Kind = KindOf(Wnd);
    const bool Radio = IsRadioKind(Kind);
    // At 192 DPI a check box is 26 pixels with a gap of 8; a radio circle is 24.
    const int32_t Box = ScaledForDC(DC, Radio ? 12 : 13), Gap = ScaledForDC(DC, 4);
    const bool BoxRight = StyleOf(Wnd) & BS_LEFTTEXT;
    // Centres the box: a height of 20 and a box of 13 leave 3 pixels above it.
    const int32_t Top = R.Top + (R.Height() - Box) / 2;
    TRect BoxRect = BoxRight ? TRect{R.Right - Box, Top, R.Right, Top + Box} : TRect{R.Left, Top, R.Left + Box, Top + Box};
    UINT State = Radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (B.Check == BST_CHECKED) State |= DFCS_CHECKED;
    // Drawn as checked in the three-state style, which needs both flags.
    if (B.Check == BST_INDETERMINATE) State |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (B.Pushed) State |= DFCS_PUSHED;
    if (!Enabled) State |= DFCS_INACTIVE;
    DrawFrameControl(DC, &BoxRect, DFC_BUTTON, State);
    const TRect Text = BoxRight ? TRect{R.Left, R.Top, R.Right - Box - Gap, R.Bottom}
                                : TRect{R.Left + Box + Gap, R.Top, R.Right, R.Bottom};
    const std::string Caption = GetWindowTextString(Wnd);
    DrawButtonCaption(DC, Caption, Text, TextFormat(Wnd) | (BoxRight ? DT_RIGHT : DT_LEFT), Enabled);
    if (B.Focused && !Caption.empty()) {
        // Measures in a copy, as DT_CALCRECT overwrites the rectangle. At 96 DPI, in a 100 by 20
        // check box with the box at the left, the text starts at 17; a caption of 40 by 16 gives a
        // focus rectangle of {16, 1, 58, 19}. The sizes are capped to the text area and the
        // outline to the client area.
        TRect M = Text;
        DrawTextA(DC, Caption.c_str(), int(Caption.size()), &M, TextFormat(Wnd) | DT_CALCRECT);
        const int32_t W = std::min(M.Width(), Text.Width()), H = std::min(M.Height(), Text.Height());
        const int32_t L = BoxRight ? Text.Right - W : Text.Left, T = Text.Top + (Text.Height() - H) / 2;
        const TRect F{std::max(L - 1, R.Left), std::max(T - 1, R.Top), std::min(L + W + 1, R.Right),
                      std::min(T + H + 1, R.Bottom)};
        DrawFocusRect(DC, &F);
    }
}

// An owner-drawn button: the parent draws it (WM_DRAWITEM).
void PaintOwnerDrawn(HWND Wnd, const TButtonState& B, HDC DC, const TRect& R, bool Enabled) {
    const HWND Parent = GetParent(Wnd);
    if (!Parent) return;
    DRAWITEMSTRUCT D{};
    D.CtlType = ODT_BUTTON;
    D.CtlID = UINT(GetWindowLongPtr(Wnd, GWLP_ID));
    D.itemAction = ODA_DRAWENTIRE;
    D.itemState = (B.Pushed ? ODS_SELECTED : 0) | (B.Focused ? ODS_FOCUS : 0) | (Enabled ? 0 : ODS_DISABLED);
    D.hwndItem = Wnd;
    D.hDC = DC;
    D.rcItem = R;
    // D lives on this stack frame; SendMessage returns only when the parent has finished with it.
    // The background isn't filled beforehand, so the parent must cover the whole rectangle.
    SendMessage(Parent, WM_DRAWITEM, D.CtlID, reinterpret_cast<LPARAM>(&D));
}

void Paint(HWND Wnd, HDC DC) {
    // The DC may belong to the caller of WM_PAINT, so the font, colours and background mode set
    // below are undone by RestoreDC.
    const int Saved = SaveDC(DC);
    TRect Client;
    GetClientRect(Wnd, &Client);
    const DWORD Kind = KindOf(Wnd);
    const bool Enabled = IsWindowEnabled(Wnd);
    // A copy, not a reference: the messages to the parent below may destroy the button and erase
    // its entry.
    const TButtonState B = StateOf(Wnd);
    if (B.Font) SelectObject(DC, B.Font);
    const HBRUSH Back = Colours(Wnd, DC);
    // Asking for the colours ran the parent's code, so the window may be gone by now; the DC is
    // still restored.
    if (IsWindow(Wnd)) {
        if (Kind == BS_OWNERDRAW) {
            PaintOwnerDrawn(Wnd, B, DC, Client, Enabled);
        } else {
            // WM_ERASEBKGND erases nothing, so without this fill old pixels would show around the
            // caption.
            FillRect(DC, &Client, Back);
            if (IsPushKind(Kind))
                PaintPush(Wnd, B, DC, Client, Enabled);
            else if (Kind == BS_GROUPBOX)
                detail::DrawGroupFrame(DC, GetWindowTextString(Wnd), Client, Back, Enabled);
            else
                PaintCheck(Wnd, B, DC, Client, Enabled);
        }
    }
    RestoreDC(DC, Saved);
}

LRESULT PaintMessage(HWND Wnd, WPARAM WParam) {
    // A DC in WParam means painting into the caller's target, with no BeginPaint or EndPaint.
    // Otherwise the pair also validates the update region, without which WM_PAINT would keep
    // coming.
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

// ---- the window procedure ----
LRESULT DlgCode(HWND Wnd) {
    // The dialog manager uses these codes to move the default frame between push buttons and to
    // treat radio buttons as a group. Check boxes get plain DLGC_BUTTON, and a group box counts as
    // static text.
    const DWORD Kind = KindOf(Wnd);
    if (Kind == BS_GROUPBOX) return DLGC_STATIC;
    if (Kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (IsPushKind(Kind)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadioKind(Kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

// B refers to the entry in the map, so changes last beyond the message.
LRESULT Handle(HWND Wnd, TButtonState& B, UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_GETDLGCODE: return DlgCode(Wnd);
        case BM_GETCHECK: return LRESULT(B.Check);
        case BM_SETCHECK: SetCheck(Wnd, B, WParam); return 0;
        // The check sits in the low two bits with the flags above: checked (1) and focused (8)
        // reads 9.
        case BM_GETSTATE: return LRESULT(B.Check | (B.Pushed ? BST_PUSHED : 0) | (B.Focused ? BST_FOCUS : 0));
        case BM_SETSTATE: SetPushed(Wnd, B, WParam != 0); return 0;
        case BM_SETSTYLE: {
            const DWORD S = StyleOf(Wnd);
            // Only the low 16 bits, the button's own styles, are replaced; window styles such as
            // WS_GROUP stay. 0x50010000 with BS_DEFPUSHBUTTON (1) becomes 0x50010001.
            SetWindowLongPtr(Wnd, GWL_STYLE, intptr_t((S & ~DWORD(0xFFFF)) | (DWORD(WParam) & 0xFFFF)));
            if (LParam) Redraw(Wnd);
            return 0;
        }
        case BM_CLICK:
            // Clicks at once, without showing the button pushed or taking the focus. Disabled
            // buttons and group boxes ignore it.
            if (IsWindowEnabled(Wnd) && KindOf(Wnd) != BS_GROUPBOX) Click(Wnd);
            return 0;
        case WM_SETFONT:
            B.Font = reinterpret_cast<HFONT>(WParam);
            if (LParam) Redraw(Wnd);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(B.Font);
        case WM_SETTEXT: {
            // The new text must be stored before the repaint is requested, and the default
            // procedure's result is passed on.
            const LRESULT R = DefWindowProc(Wnd, Msg, WParam, LParam);
            Redraw(Wnd);
            return R;
        }
        // GetKeyState is negative while the left button is held, so focus gained by a mouse press
        // doesn't choose a radio button; the release does that through ButtonUp.
        case WM_SETFOCUS:
            B.Focused = true;
            Redraw(Wnd);
            if (StyleOf(Wnd) & BS_NOTIFY) Notify(Wnd, BN_SETFOCUS);
            // A radio button the keyboard reaches is chosen by it.
            if (IsRadioKind(KindOf(Wnd)) && B.Check == BST_UNCHECKED && GetKeyState(VK_LBUTTON) >= 0) Click(Wnd);
            return 0;
        case WM_KILLFOCUS:
            B.Focused = false;
            // Forgetting Space here means that a release arriving after the focus has returned
            // doesn't click.
            B.SpaceDown = false;
            if (B.Tracking && GetCapture() == Wnd) ReleaseCapture();
            B.Tracking = false;
            SetPushed(Wnd, B, false);
            Redraw(Wnd);
            if (StyleOf(Wnd) & BS_NOTIFY) Notify(Wnd, BN_KILLFOCUS);
            return 0;
        case WM_ENABLE: Redraw(Wnd); return 0;
        case WM_CAPTURECHANGED:
            // LParam is the window gaining the capture. If it is another one, or none, the press
            // is abandoned without a click.
            if (reinterpret_cast<HWND>(LParam) != Wnd && B.Tracking) {
                B.Tracking = false;
                SetPushed(Wnd, B, false);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            // The second press of a double click also falls through as an ordinary press, so two
            // quick clicks toggle a check box twice.
            if ((StyleOf(Wnd) & BS_NOTIFY) || IsRadioKind(KindOf(Wnd)) || KindOf(Wnd) == BS_OWNERDRAW)
                Notify(Wnd, BN_DOUBLECLICKED);
            [[fallthrough]];
        case WM_LBUTTONDOWN: return ButtonDown(Wnd);
        case WM_MOUSEMOVE:
            // Dragging off the button releases its look and dragging back pushes it again, while
            // Tracking stays set.
            if (B.Tracking) SetPushed(Wnd, B, PointIn(Wnd, LParam));
            return 0;
        case WM_LBUTTONUP: return ButtonUp(Wnd, B, LParam);
        case WM_KEYDOWN:
            // SpaceDown ties the later key release to a press seen here, so a Space pressed in
            // another window doesn't click on release.
            if (WParam == WPARAM(VK_SPACE) && KindOf(Wnd) != BS_GROUPBOX) {
                B.SpaceDown = true;
                SetPushed(Wnd, B, true);
            }
            return 0;
        case WM_KEYUP:
            if (WParam == WPARAM(VK_SPACE) && B.SpaceDown) {
                B.SpaceDown = false;
                // The look may have been released since the press, for instance by BM_SETSTATE
                // with 0; then the key release doesn't click.
                const bool Was = B.Pushed;
                SetPushed(Wnd, B, false);
                if (Was) Click(Wnd);
            }
            return 0;
        case WM_ERASEBKGND: return 1;  // the paint fills the background itself
        case WM_PAINT: return PaintMessage(Wnd, WParam);
        default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

}  // namespace

LRESULT ButtonWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Starts from fresh state, so a reused handle value doesn't inherit anything from an earlier
    // window.
    if (Msg == WM_NCCREATE) Buttons()[Wnd] = TButtonState{};
    if (Msg == WM_NCDESTROY) {
        // Erased here and returned directly: going on to StateOf would create the entry again.
        Buttons().erase(Wnd);
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    // Keeps StateOf from adding an entry for a handle that is no longer a window.
    if (!IsWindow(Wnd)) return 0;
    return Handle(Wnd, StateOf(Wnd), Msg, WParam, LParam);
}


// ---- drawing shared with the class library ----
namespace detail {

// Rounds to the nearest pixel for positive values: 3 at 144 DPI is (432 + 48) / 96 = 5. The
// product is taken in 64 bits so it can't overflow.
int32_t ScaledForDC(HDC DC, int32_t Value) { return int32_t((int64_t(Value) * GetDeviceCaps(DC, LOGPIXELSY) + 48) / 96); }

// Rounds down, unlike ScaledForDC, and is at least 1: 144 DPI gives 1, 192 gives 2. Thin lines
// therefore never vanish.
int32_t PixelScaleForDC(HDC DC) { return std::max(1, GetDeviceCaps(DC, LOGPIXELSY) / 96); }

// The caption in the DC's text colour; disabled, embossed in the 3-D colours instead.
void DrawButtonCaption(HDC DC, const std::string& Text, TRect R, UINT Format, bool Enabled) {
    // Lets the face or the filled background show between the letters.
    SetBkMode(DC, TRANSPARENT);
    if (!Enabled) {
        // The light copy goes first, one pixel right and down, so the shadow copy covers it except
        // at its lower right edges. The DC's text colour is put back afterwards.
        const COLORREF Was = SetTextColor(DC, GetSysColor(COLOR_3DHIGHLIGHT));
        TRect Lit{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
        DrawTextA(DC, Text.c_str(), int(Text.size()), &Lit, Format);
        SetTextColor(DC, GetSysColor(COLOR_3DSHADOW));
        DrawTextA(DC, Text.c_str(), int(Text.size()), &R, Format);
        SetTextColor(DC, Was);
        return;
    }
    DrawTextA(DC, Text.c_str(), int(Text.size()), &R, Format);
}

// An etched frame from the caption's middle down, the caption over it at the top left.
void DrawGroupFrame(HDC DC, const std::string& Caption, const TRect& R, HBRUSH Back, bool Enabled) {
    TEXTMETRIC M{};
    GetTextMetricsA(DC, &M);
    // With a text height of 16 the top line runs 8 pixels down, through the middle of the caption.
    TRect Frame{R.Left, R.Top + M.tmHeight / 2, R.Right, R.Bottom};
    DrawEdge(DC, &Frame, EDGE_ETCHED, BF_RECT);
    if (Caption.empty()) return;
    const int32_t In = ScaledForDC(DC, 8), Pad = ScaledForDC(DC, 2);
    TRect T{R.Left + In, R.Top, R.Right - In, R.Top + M.tmHeight};
    // Shrinks T to the caption's size; the next line keeps a long caption from passing the right
    // inset.
    DrawTextA(DC, Caption.c_str(), int(Caption.size()), &T, DT_SINGLELINE | DT_CALCRECT);
    T.Right = std::min(T.Right, R.Right - In);
    const TRect Behind{T.Left - Pad, T.Top, T.Right + Pad, T.Bottom};
    // Covers the frame's line behind the caption plus a little padding, so it must come after
    // DrawEdge and before the text.
    FillRect(DC, &Behind, Back);
    DrawButtonCaption(DC, Caption, T, DT_SINGLELINE | DT_LEFT, Enabled);
}

}  // namespace detail

// ---- registration ----
bool RegisterButtonClass() {
    WNDCLASS C{};
    // A class that is already registered counts as success, so calling this again is harmless.
    if (GetClassInfo(nullptr, ButtonClassName, &C)) return true;
    // Without this style the window gets no WM_LBUTTONDBLCLK, and BN_DOUBLECLICKED would never be
    // sent for real double clicks.
    C.style = CS_DBLCLKS;
    C.lpfnWndProc = &ButtonWndProc;
    C.hCursor = LoadCursor(nullptr, IDC_ARROW);
    C.lpszClassName = ButtonClassName;
    return RegisterClass(&C) != 0;
}

}  // namespace Windows
