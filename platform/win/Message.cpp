// Messages and the queue: sending, posting, taking messages in the platform's order, translating
// keystrokes, dispatching, and the test pump.
//
// Sections: the queue · sending and posting · taking messages · translating and dispatching ·
// the test pump.
//
// One queue for the process, in order of arrival: posted messages and input alike. WM_QUIT
// comes once it holds nothing more, WM_PAINT after that, for whichever window is still invalid,
// then WM_TIMER of a timer that is due (Timer.cpp).
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

bool ProcessPendingStalledFlag = false;

bool InRange(UINT Msg, UINT Min, UINT Max) { return (Min == 0 && Max == 0) || (Msg >= Min && Msg <= Max); }

}  // namespace

// ---- the queue ----
void Enqueue(TQueued Entry, bool AtFront) {
    TUserState& S = User();
    Entry.Seq = S.NextSeq++;
    if (AtFront)
        S.Queue.push_front(Entry);
    else
        S.Queue.push_back(Entry);
}

void PurgeQueue(HWND Wnd) {
    auto& Q = User().Queue;
    Q.erase(std::remove_if(Q.begin(), Q.end(), [&](const TQueued& E) { return E.Resolved && E.Msg.hwnd == Wnd; }),
            Q.end());
}

LRESULT CallProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWindow* W = LookupWindow(Wnd);
    if (!W) return 0;
    return W->Proc ? W->Proc(Wnd, Msg, WParam, LParam) : DefWindowProc(Wnd, Msg, WParam, LParam);
}

bool ProcessPendingStalled() { return ProcessPendingStalledFlag; }

namespace {

// ---- taking messages ----
// The next message passing the filters, in the platform's order; input entries are given their
// window on the way, in the order they happened.
bool TakeMessage(MSG* Out, HWND Wnd, UINT Min, UINT Max, bool Remove, bool AllowQuit) {
    TUserState& S = User();
    // An hWnd of -1 asks for messages posted to no window.
    const bool ThreadOnly = Wnd == reinterpret_cast<HWND>(intptr_t(-1));
    for (size_t I = 0; I < S.Queue.size();) {
        if (!S.Queue[I].Resolved) {
            if (!InRange(S.Queue[I].Msg.message, Min, Max)) {
                ++I;
                continue;
            }
            // Resolving may send WM_NCHITTEST, whose handler may post or take messages itself:
            // find the entry again by its number afterwards.
            TQueued E = S.Queue[I];
            const bool Keep = ResolveInput(E);
            E.Resolved = true;
            auto It = std::find_if(S.Queue.begin(), S.Queue.end(), [&](const TQueued& Q) { return Q.Seq == E.Seq; });
            if (It == S.Queue.end()) {
                I = std::min(I, S.Queue.size());
                continue;
            }
            I = size_t(It - S.Queue.begin());
            if (!Keep) {
                S.Queue.erase(It);
                continue;
            }
            *It = E;
        }
        const MSG& M = S.Queue[I].Msg;
        const bool WindowMatches = ThreadOnly ? M.hwnd == nullptr : (!Wnd || M.hwnd == Wnd);
        if (WindowMatches && InRange(M.message, Min, Max)) {
            *Out = M;
            if (Remove) S.Queue.erase(S.Queue.begin() + ptrdiff_t(I));
            return true;
        }
        ++I;
    }
    if (AllowQuit && S.QuitPending && InRange(WM_QUIT, Min, Max)) {
        *Out = MSG{nullptr, WM_QUIT, WPARAM(S.QuitCode), 0, S.Clock, S.Cursor};
        if (Remove) S.QuitPending = false;
        return true;
    }
    if (!ThreadOnly && InRange(WM_PAINT, Min, Max))
        if (HWND P = FindWindowToPaint(Wnd)) {
            *Out = MSG{P, WM_PAINT, 0, 0, S.Clock, S.Cursor};
            return true;  // stays until the window is valid
        }
    return InRange(WM_TIMER, Min, Max) && TakeTimer(Out, Wnd, Remove);
}

// Sleeps in the display until input comes or the next timer the filters pass is due; false when
// nothing can come (headless, or the display is gone).
bool Wait(HWND Wnd, UINT Min, UINT Max) {
    const int Timeout = InRange(WM_TIMER, Min, Max) ? UntilTimer(Wnd) : -1;
    return Display().WaitForEvents(Timeout) || Display().CanWait();
}

}  // namespace
}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- sending and posting ----
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) { return CallProc(Wnd, Msg, WParam, LParam); }

BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Wnd && !LookupWindow(Wnd)) return FALSE;
    TQueued E;
    E.Msg = MSG{Wnd, Msg, WParam, LParam, User().Clock, User().Cursor};
    Enqueue(E);
    return TRUE;
}

void PostQuitMessage(int ExitCode) {
    User().QuitPending = true;
    User().QuitCode = ExitCode;
}

BOOL GetMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax) {
    if (!Msg) return -1;
    for (;;) {
        if (TakeMessage(Msg, Wnd, FilterMin, FilterMax, true, true)) return Msg->message == WM_QUIT ? FALSE : TRUE;
        if (!Wait(Wnd, FilterMin, FilterMax)) return -1;  // headless: nothing will ever come
    }
}

BOOL WaitMessage() {
    for (;;) {
        MSG M;
        if (TakeMessage(&M, nullptr, 0, 0, false, true)) return TRUE;
        if (!Wait(nullptr, 0, 0)) return FALSE;
    }
}

BOOL PeekMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
    if (!Msg) return FALSE;
    const bool Remove = (RemoveMsg & PM_REMOVE) != 0;
    if (TakeMessage(Msg, Wnd, FilterMin, FilterMax, Remove, true)) return TRUE;
    if (Display().WaitForEvents(0) && TakeMessage(Msg, Wnd, FilterMin, FilterMax, Remove, true)) return TRUE;
    return FALSE;
}

// ---- translating and dispatching ----
BOOL TranslateMessage(const MSG* Msg) {
    if (!Msg) return FALSE;
    const UINT M = Msg->message;
    if (M != WM_KEYDOWN && M != WM_SYSKEYDOWN) return M == WM_KEYUP || M == WM_SYSKEYUP ? TRUE : FALSE;
    if (Msg->lParam & KeyCharQueued) return TRUE;  // its character is already on its way
    const auto Down = [](int VK) { return (User().KeyState[size_t(VK)] & 0x80) != 0; };
    const uint32_t Ch = CharForKey(int(Msg->wParam & 0xFF), Down(VK_SHIFT), Down(VK_CONTROL), Down(VK_MENU));
    if (Ch) {
        TQueued E;
        E.Msg = MSG{Msg->hwnd, M == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, WPARAM(Ch), Msg->lParam, Msg->time, Msg->pt};
        Enqueue(E, true);  // next in line, ahead of the key's release
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* Msg) {
    if (Msg && Msg->message == WM_TIMER && Msg->lParam) {
        // Only a live timer's own procedure is called: LParam may come from anyone's PostMessage.
        const auto Proc = reinterpret_cast<TIMERPROC>(Msg->lParam);
        if (IsTimerProc(Msg->hwnd, Msg->wParam, Proc)) Proc(Msg->hwnd, WM_TIMER, Msg->wParam, Msg->time);
        return 0;
    }
    if (!Msg || !LookupWindow(Msg->hwnd)) return 0;
    if (Msg->message == WM_PAINT) {
        PaintSequence(Msg->hwnd);
        return 0;
    }
    return CallProc(Msg->hwnd, Msg->message, Msg->wParam, Msg->lParam);
}

// ---- the test pump ----
namespace Testing {

int ProcessPending() {
    // A window whose WM_PAINT never validates it would be painted forever, as on the platform;
    // a test gives up on it after this many rounds, and on any loop after the hard limit.
    constexpr int PaintRounds = 1000;
    constexpr int HardLimit = 10'000'000;
    ProcessPendingStalledFlag = false;
    std::unordered_map<HWND, int> StillInvalid;
    int Count = 0;
    MSG M;
    for (;;) {
        if (!TakeMessage(&M, nullptr, 0, 0, true, false)) {
            if (Display().WaitForEvents(0)) continue;
            break;
        }
        if (M.message != WM_PAINT) TranslateMessage(&M);
        DispatchMessage(&M);
        ++Count;
        if (M.message == WM_PAINT) {
            const TWindow* W = LookupWindow(M.hwnd);
            if (W && NeedsPaint(*W) && ++StillInvalid[M.hwnd] >= PaintRounds) {
                std::fprintf(stderr,
                             "Testing::ProcessPending: window %p is still invalid after %d WM_PAINT rounds "
                             "(its handler never validates it); giving up\n",
                             static_cast<void*>(M.hwnd), PaintRounds);
                ProcessPendingStalledFlag = true;
                break;
            }
        }
        if (Count >= HardLimit) {
            std::fprintf(stderr, "Testing::ProcessPending: still busy after %d messages; giving up\n", HardLimit);
            ProcessPendingStalledFlag = true;
            break;
        }
    }
    return Count;
}

size_t LiveWindows() { return User().Windows.size(); }

}  // namespace Testing
}  // namespace Windows
