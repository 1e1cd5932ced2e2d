// Input and focus: hit testing, the mouse and keyboard input path, capture, focus, key state,
// and the input simulator tests drive it with.
//
// Sections: hit testing · characters of keys · the input path · resolving input · focus ·
// capture · key state and cursor · the simulator.
//
// Input is queued as it happens and given its window when it is taken from the queue (the
// focus window for keys; capture or hit testing for the mouse), as the platform does; the
// key state GetKeyState reports moves along with the input taken, so a handler of a keystroke
// sees the modifiers as they were when that key was pressed.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/win/Imm_p.h"
#include "platform/win/Menu.h"
#include "platform/win/User_p.h"
#include "platform/win/WinEvent.h"

namespace Windows::detail {
namespace {

constexpr DWORD DoubleClickTime = 500;  // ms
constexpr int32_t DoubleClickHalfSize = 2;  // the double-click rectangle is 4 × 4 pixels
constexpr DWORD InputStep = 10;  // simulated ms between two input events
constexpr UINT WM_MBUTTONDBLCLK_ = 0x0209;

// ---- hit testing ----
// Windows under P (screen coordinates) from the topmost, deepest one down to W itself, which
// contains P. A disabled window keeps the input from the windows inside it.
void Candidates(const TWindow& W, TPoint P, std::vector<HWND>& Out) {
    if (!(W.Style & WS_DISABLED)) {
        const TPoint C = ScreenClientOrigin(W);
        const TPoint InClient{P.X - C.X, P.Y - C.Y};
        if (InClient.X >= 0 && InClient.Y >= 0 && InClient.X < W.Client.Width() && InClient.Y < W.Client.Height())
        {
            const std::vector<TChildBox>& Boxes = ChildBoxesOf(W);
            const uint32_t* Near = nullptr;
            size_t Count = Boxes.size();
            const bool Filed = ChildrenNear(W, InClient, Near, Count);
            for (size_t K = 0; K < Count; ++K)
                if (const TWindow* CW = Boxes[Filed ? Near[K] : K].Window; ShapeHolds(*CW, InClient))
                    Candidates(*CW, P, Out);
        }
    }
    Out.push_back(W.Handle);
}

// The candidate lists of the hit tests under way: a WM_NCHITTEST handler may hit-test again.
// Kept, so that a hit test takes nothing from the heap once they have grown.
struct THitLists {
    std::deque<std::vector<HWND>> Lists;
    size_t Depth = 0;
};

THitLists& HitLists() {
    static THitLists* L = new THitLists;  // outlives the statics that may still send input
    return *L;
}

class TCandidateList {
public:
    TCandidateList() : Pool(HitLists()) {
        if (Pool.Lists.size() <= Pool.Depth) Pool.Lists.emplace_back();
        List = &Pool.Lists[Pool.Depth++];
        List->clear();
    }
    ~TCandidateList() { --Pool.Depth; }
    TCandidateList(const TCandidateList&) = delete;
    TCandidateList& operator=(const TCandidateList&) = delete;
    std::vector<HWND>& operator*() { return *List; }

private:
    THitLists& Pool;
    std::vector<HWND>* List;
};

}  // namespace

HWND HitTest(TPoint Screen, LRESULT* Hit) {
    TCandidateList Candidate;
    std::vector<HWND>& Under = *Candidate;
    for (HWND T : User().TopLevels)
        if (const TWindow* TW = LookupWindow(T); TW && ShapeHolds(*TW, Screen)) Candidates(*TW, Screen, Under);
    for (size_t I = 0; I < Under.size(); ++I) {
        const HWND H = Under[I];
        const TWindow* W = LookupWindow(H);
        if (!W) continue;
        if (W->Style & WS_DISABLED) {
            *Hit = HTNOWHERE;
            return H;
        }
        const LRESULT R = SendMessage(H, WM_NCHITTEST, 0, MAKELPARAM(Screen.X, Screen.Y));
        if (R == HTTRANSPARENT || !LookupWindow(H)) continue;
        *Hit = R;
        return H;
    }
    *Hit = HTNOWHERE;
    return nullptr;
}

// ---- characters of keys ----
uint32_t CharForKey(int VK, bool Shift, bool Ctrl, bool Alt) {
    if (Ctrl && Alt) return 0;
    if (VK >= 'A' && VK <= 'Z') {
        if (Ctrl) return uint32_t(VK - 'A' + 1);
        return uint32_t(Shift ? VK : VK + ('a' - 'A'));
    }
    if (VK >= '0' && VK <= '9') {
        if (Ctrl) return 0;
        return uint32_t(Shift ? ")!@#$%^&*("[VK - '0'] : VK);
    }
    if (VK >= 0x60 && VK <= 0x69) return Ctrl ? 0 : uint32_t('0' + VK - 0x60);  // numeric keypad
    switch (VK) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return Ctrl ? '\n' : '\r';
        case VK_BACK: return Ctrl ? 0x7F : 0x08;
        case VK_TAB: return Ctrl ? 0 : '\t';
        case VK_ESCAPE: return 0x1B;
        case 0x6A: return Ctrl ? 0 : '*';
        case 0x6B: return Ctrl ? 0 : '+';
        case 0x6D: return Ctrl ? 0 : '-';
        case 0x6E: return Ctrl ? 0 : '.';
        case 0x6F: return Ctrl ? 0 : '/';
        default: break;
    }
    // The punctuation keys of a US keyboard, plain and shifted.
    struct TOem {
        int VK;
        char Plain, Shifted, Control;
    };
    static constexpr TOem Oem[] = {{0xBA, ';', ':', 0},  {0xBB, '=', '+', 0},    {0xBC, ',', '<', 0},
                                   {0xBD, '-', '_', 0},  {0xBE, '.', '>', 0},    {0xBF, '/', '?', 0},
                                   {0xC0, '`', '~', 0},  {0xDB, '[', '{', 0x1B}, {0xDC, '\\', '|', 0x1C},
                                   {0xDD, ']', '}', 0x1D}, {0xDE, '\'', '"', 0}};
    for (const TOem& O : Oem)
        if (O.VK == VK) return uint32_t(uint8_t(Ctrl ? O.Control : Shift ? O.Shifted : O.Plain));
    return 0;
}

// ---- the input path ----
namespace {

WPARAM MouseKeyState() {
    const TUserState& S = User();
    WPARAM K = 0;
    if (S.AsyncDown[VK_LBUTTON]) K |= MK_LBUTTON;
    if (S.AsyncDown[VK_RBUTTON]) K |= MK_RBUTTON;
    if (S.AsyncDown[0x04]) K |= MK_MBUTTON;
    if (S.AsyncDown[VK_SHIFT]) K |= MK_SHIFT;
    if (S.AsyncDown[VK_CONTROL]) K |= MK_CONTROL;
    return K;
}

int ButtonKey(int Button) { return Button == 1 ? VK_RBUTTON : Button == 2 ? 0x04 : VK_LBUTTON; }

void QueueInput(TEntryKind Kind, UINT Message, WPARAM WParam, LPARAM LParam, int Button = 0) {
    TUserState& S = User();
    S.Clock += InputStep;
    TQueued E;
    E.Kind = Kind;
    E.Resolved = false;
    E.Button = Button;
    E.Msg = MSG{nullptr, Message, WParam, LParam, S.Clock, S.Cursor};
    Enqueue(E);
}

void SetKeyState(int VK, bool Down) {
    if (VK <= 0 || VK > 0xFF) return;  // a keystroke without a key (typed text beyond ASCII)
    uint8_t& K = User().KeyState[size_t(VK & 0xFF)];
    if (Down && !(K & 0x80)) K ^= 1;  // the toggle flips on each press
    K = uint8_t(Down ? (K | 0x80) : (K & ~0x80));
}

}  // namespace

void InputMouseMove(TPoint Screen) {
    User().Cursor = Screen;
    QueueInput(TEntryKind::MouseMove, WM_MOUSEMOVE, MouseKeyState(), 0);
}

void InputMouseButton(int Button, bool Down) {
    Button = std::clamp(Button, 0, 2);
    User().AsyncDown[size_t(ButtonKey(Button))] = Down;
    static constexpr UINT DownMsg[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT UpMsg[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    QueueInput(Down ? TEntryKind::MouseDown : TEntryKind::MouseUp, Down ? DownMsg[Button] : UpMsg[Button],
               MouseKeyState(), 0, Button);
}

void InputKey(int VirtKey, bool Down, bool Marked) {
    TUserState& S = User();
    const size_t VK = size_t(VirtKey & 0xFF);
    const bool WasDown = VK != 0 && S.AsyncDown[VK];
    if (VK != 0) S.AsyncDown[VK] = Down;
    // Alt makes system keystrokes, Alt itself included, unless Ctrl is held as well; so does
    // F10, the key of the menu bar.
    const bool Sys = S.AsyncDown[VK_MENU] || VirtKey == VK_MENU || VirtKey == VK_F10 ? !S.AsyncDown[VK_CONTROL] : false;
    LPARAM L = 1;
    if (S.AsyncDown[VK_MENU] || VirtKey == VK_MENU) L |= LPARAM(1) << 29;
    if (WasDown) L |= LPARAM(1) << 30;
    if (!Down) L |= LPARAM(1) << 30 | LPARAM(uint32_t(1) << 31);
    if (Marked) L |= KeyCharQueued;
    const UINT M = Down ? (Sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (Sys ? WM_SYSKEYUP : WM_KEYUP);
    QueueInput(TEntryKind::Key, M, WPARAM(VirtKey), L);
}

void InputChar(uint32_t CodePoint, bool Sys) {
    QueueInput(TEntryKind::Key, Sys ? WM_SYSCHAR : WM_CHAR, WPARAM(CodePoint), 1 | KeyCharQueued);
}

// ---- resolving input ----
bool ResolveInput(TQueued& E) {
    TUserState& S = User();
    MSG& M = E.Msg;
    if (E.Kind == TEntryKind::Key) {
        if (M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) SetKeyState(int(M.wParam), true);
        if (M.message == WM_KEYUP || M.message == WM_SYSKEYUP) SetKeyState(int(M.wParam), false);
        M.hwnd = S.MenuWindow ? S.MenuWindow : S.Focus;
        if (M.message == WM_KEYDOWN && !S.MenuWindow && ImeTakesKey(M.hwnd, int(M.wParam))) M.wParam = VK_PROCESSKEY;
        return M.hwnd != nullptr;  // no focus: the keystroke goes nowhere
    }
    if (E.Kind == TEntryKind::Posted) return true;

    if (E.Kind == TEntryKind::MouseDown) SetKeyState(ButtonKey(E.Button), true);
    if (E.Kind == TEntryKind::MouseUp) SetKeyState(ButtonKey(E.Button), false);
    HWND Target = S.Capture;
    if (Target && !LookupWindow(Target)) Target = S.Capture = nullptr;
    if (!Target) {
        LRESULT Hit = HTNOWHERE;
        const HWND Under = HitTest(M.pt, &Hit);
        S.MouseWindow = Under;
        if (Under) SetCursorForInput(Under, Hit, M.message, M.pt);
        const TWindow* UW = LookupWindow(Under);
        // A disabled window swallows it; the non-client area has no client mouse messages.
        if (!UW || (UW->Style & WS_DISABLED) || Hit != HTCLIENT) return false;
        Target = Under;
    } else {
        S.MouseWindow = Target;
    }
    const TWindow* W = LookupWindow(Target);
    if (!W) return false;
    if (E.Kind == TEntryKind::MouseDown) {
        const TLastClick& L = S.LastClick;
        const bool Double = (W->Class->Info.style & CS_DBLCLKS) && L.Wnd == Target && L.Button == E.Button &&
                            M.time - L.Time <= DoubleClickTime && std::abs(M.pt.X - L.Pt.X) <= DoubleClickHalfSize &&
                            std::abs(M.pt.Y - L.Pt.Y) <= DoubleClickHalfSize;
        if (Double) {
            static constexpr UINT DblMsg[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK_};
            M.message = DblMsg[E.Button];
            S.LastClick = TLastClick{};  // a third press starts over
        } else {
            S.LastClick = TLastClick{Target, E.Button, M.time, M.pt};
        }
    }
    const TPoint C = ScreenClientOrigin(*W);
    M.hwnd = Target;
    M.lParam = MAKELPARAM(M.pt.X - C.X, M.pt.Y - C.Y);
    return true;
}

// ---- focus ----
void LoseFocusWithin(HWND Wnd) {
    TUserState& S = User();
    if (!S.Focus || !IsAncestorOrSelf(Wnd, S.Focus)) return;
    const HWND Old = S.Focus;
    S.Focus = nullptr;
    SendMessage(Old, WM_KILLFOCUS, 0, 0);
}

void LoseCaptureWithin(HWND Wnd) {
    TUserState& S = User();
    if (S.Capture && IsAncestorOrSelf(Wnd, S.Capture)) ReleaseCapture();
}

void ForgetMouseWindow(HWND Wnd) {
    if (User().MouseWindow == Wnd) User().MouseWindow = nullptr;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

HWND SetFocus(HWND Wnd) {
    TUserState& S = User();
    const HWND Old = S.Focus;
    if (Wnd) {
        TWindow* W = LookupWindow(Wnd);
        if (!W || W->Destroying || !IsVisibleChain(*W)) return nullptr;
        for (const TWindow* A = W; A; A = LookupWindow(A->Parent))
            if (A->Style & WS_DISABLED) return nullptr;  // neither it nor anything inside a disabled window
        if (Wnd == Old) return Old;
    } else if (!Old) {
        return nullptr;
    }
    if (Old) {
        ImeFocusLeaving(Old);
        if (S.Focus != Old) return Old;
        SendMessage(Old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Wnd), 0);
        // The handler moved the focus itself, or the new window went away meanwhile.
        if (S.Focus != Old) return Old;
        if (Wnd && !LookupWindow(Wnd)) {
            S.Focus = nullptr;
            return Old;
        }
    }
    S.Focus = Wnd;
    ImeFocusEntered(Wnd);
    if (Wnd && S.Focus == Wnd) SendMessage(Wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(LookupWindow(Old) ? Old : nullptr), 0);
    if (Wnd && S.Focus == Wnd) NotifyWinEvent(EVENT_OBJECT_FOCUS, Wnd, OBJID_CLIENT, CHILDID_SELF);
    return Old;
}

HWND GetFocus() { return User().Focus; }

// ---- capture ----
HWND SetCapture(HWND Wnd) {
    TUserState& S = User();
    const HWND Old = S.Capture;
    if (Wnd && !LookupWindow(Wnd)) return nullptr;
    if (Wnd == Old) return Old;
    S.Capture = Wnd;
    if (Old) SendMessage(Old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Wnd));
    return Old;
}

BOOL ReleaseCapture() {
    TUserState& S = User();
    const HWND Old = S.Capture;
    S.Capture = nullptr;
    if (Old) SendMessage(Old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return User().Capture; }

// ---- key state and cursor ----
int16_t GetKeyState(int VirtKey) {
    const uint8_t K = User().KeyState[size_t(VirtKey & 0xFF)];
    return int16_t(((K & 0x80) ? 0x8000 : 0) | (K & 1));
}

BOOL GetCursorPos(TPoint* P) {
    if (!P) return FALSE;
    *P = User().Cursor;
    return TRUE;
}

// ---- the simulator ----
namespace Testing {

void MoveMouse(int32_t ScreenX, int32_t ScreenY) { InputMouseMove(TPoint{ScreenX, ScreenY}); }
void MouseDown(int Button) { InputMouseButton(Button, true); }
void MouseUp(int Button) { InputMouseButton(Button, false); }

void Click(int32_t ScreenX, int32_t ScreenY, int Button) {
    // A click on its own: never the second half of a double-click. Only the message times move,
    // so what was queued before stays queued.
    User().Clock += DoubleClickTime + 1;
    MoveMouse(ScreenX, ScreenY);
    MouseDown(Button);
    MouseUp(Button);
}

void DoubleClick(int32_t ScreenX, int32_t ScreenY) {
    Click(ScreenX, ScreenY, 0);
    MouseDown(0);
    MouseUp(0);
}

void AdvanceClock(uint32_t Milliseconds) {
    TUserState& S = User();
    if (Display().RealClock()) {
        S.Clock += Milliseconds;
        return;
    }
    DWORD Left = Milliseconds;
    for (;;) {
        const int Next = UntilTimer(nullptr);
        if (Next < 0 || DWORD(Next) > Left) break;
        S.Clock += DWORD(Next);
        Left -= DWORD(Next);
        ProcessPending();
        // A timer still due after the queue ran dry is held up (a window that never validates):
        // no more of them fire in this call.
        if (UntilTimer(nullptr) == 0) break;
    }
    S.Clock += Left;
}

void KeyDown(int VirtKey) { InputKey(VirtKey, true); }
void KeyUp(int VirtKey) { InputKey(VirtKey, false); }

void PressKey(int VirtKey, bool Shift, bool Ctrl, bool Alt) {
    if (Ctrl) InputKey(VK_CONTROL, true, true);
    if (Shift) InputKey(VK_SHIFT, true, true);
    if (Alt) InputKey(VK_MENU, true, true);
    InputKey(VirtKey, true, true);
    if (const uint32_t Ch = CharForKey(VirtKey, Shift, Ctrl, Alt)) InputChar(Ch, Alt && !Ctrl);
    InputKey(VirtKey, false, true);
    if (Alt) InputKey(VK_MENU, false, true);
    if (Shift) InputKey(VK_SHIFT, false, true);
    if (Ctrl) InputKey(VK_CONTROL, false, true);
}

void TypeText(const std::string& Utf8) {
    const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
    const auto* End = P + Utf8.size();
    while (P < End) {
        // One code point; a malformed sequence types U+FFFD for its first byte.
        uint32_t Cp = 0xFFFD;
        size_t N = 1;
        const unsigned char B = *P;
        const size_t Need = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
        if (Need == 1) {
            Cp = B;
        } else if (Need && size_t(End - P) >= Need) {
            uint32_t V = B & (0x7F >> Need);
            bool Ok = true;
            for (size_t I = 1; I < Need; ++I) {
                Ok = Ok && (P[I] & 0xC0) == 0x80;
                V = (V << 6) | (P[I] & 0x3F);
            }
            static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (Ok && V >= Least[Need] && V <= 0x10FFFF && (V < 0xD800 || V > 0xDFFF)) {
                Cp = V;
                N = Need;
            }
        }
        P += N;
        const int VK = Cp >= 'a' && Cp <= 'z' ? int(Cp - 'a' + 'A')
                       : (Cp >= 'A' && Cp <= 'Z') || (Cp >= '0' && Cp <= '9') ? int(Cp)
                                                                              : 0;
        InputKey(VK, true, true);
        InputChar(Cp);
        InputKey(VK, false, true);
    }
}

}  // namespace Testing
}  // namespace Windows
