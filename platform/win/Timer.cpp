// Timers: SetTimer and KillTimer, the clock they count on, the WM_TIMER the queue makes of them,
// and the caret's blink time.
//
// Sections: the clock · finding timers · what the queue asks · setting and killing · the caret's
// blink time · counting.
//
// A timer is no queued message: the queue asks the timers when it holds nothing else, so a timer
// never has more than one WM_TIMER waiting, and one killed never delivers another.
#include <algorithm>
#include <chrono>
#include <new>

#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

// Taken modulo 2^32, as the platform's tick count wraps: positive while Due lies ahead.
int32_t Ahead(DWORD Due, DWORD Now) { return int32_t(Due - Now); }

bool IsThreadFilter(HWND Wnd) { return Wnd == reinterpret_cast<HWND>(intptr_t(-1)); }

// ---- finding timers ----
std::vector<TTimerEntry>::iterator FindTimer(HWND Wnd, UINT_PTR Id) {
    auto& T = User().Timers;
    return std::find_if(T.begin(), T.end(), [&](const TTimerEntry& E) { return E.Wnd == Wnd && E.Id == Id; });
}

// The passing timer due first (ties: the one set or fired longest ago); end when none passes.
std::vector<TTimerEntry>::iterator FirstDue(HWND Wnd, DWORD Now) {
    auto& T = User().Timers;
    auto Best = T.end();
    for (auto It = T.begin(); It != T.end(); ++It) {
        if (!TimerPasses(*It, Wnd)) continue;
        if (Best == T.end()) {
            Best = It;
            continue;
        }
        const int32_t A = Ahead(It->Due, Now), B = Ahead(Best->Due, Now);
        if (A < B || (A == B && It->Seq < Best->Seq)) Best = It;
    }
    return Best;
}

}  // namespace

// ---- the clock ----
DWORD TimerClock() {
    if (!Display().RealClock()) return User().Clock;
    using namespace std::chrono;
    return DWORD(uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}

// ---- what the queue asks ----
bool TimerPasses(const TTimerEntry& T, HWND Wnd) {
    if (IsThreadFilter(Wnd)) return T.Wnd == nullptr;
    return !Wnd || T.Wnd == Wnd;
}

bool TakeTimer(MSG* Out, HWND Wnd, bool Remove) {
    TUserState& S = User();
    const DWORD Now = TimerClock();
    const auto It = FirstDue(Wnd, Now);
    if (It == S.Timers.end() || Ahead(It->Due, Now) > 0) return false;
    *Out = MSG{It->Wnd, WM_TIMER, It->Id, reinterpret_cast<LPARAM>(It->Proc), S.Clock, S.Cursor};
    if (Remove) {
        It->Due = Now + It->Interval;
        It->Seq = S.NextTimerSeq++;
    }
    return true;
}

int UntilTimer(HWND Wnd) {
    const DWORD Now = TimerClock();
    const auto It = FirstDue(Wnd, Now);
    if (It == User().Timers.end()) return -1;
    return std::max(Ahead(It->Due, Now), 0);
}

bool IsTimerProc(HWND Wnd, UINT_PTR Id, TIMERPROC Proc) {
    const auto It = FindTimer(Wnd, Id);
    return It != User().Timers.end() && It->Proc == Proc;
}

void KillTimersOf(HWND Wnd) {
    auto& T = User().Timers;
    T.erase(std::remove_if(T.begin(), T.end(), [&](const TTimerEntry& E) { return E.Wnd == Wnd; }), T.end());
}

void RestartTimers() {
    const DWORD Now = TimerClock();
    for (TTimerEntry& T : User().Timers) T.Due = Now + T.Interval;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- setting and killing ----
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC TimerFunc) {
    TUserState& S = User();
    if (Wnd && !LookupWindow(Wnd)) return 0;
    auto It = FindTimer(Wnd, IDEvent);
    if (It == S.Timers.end() && !Wnd) {
        // A thread timer of an id no thread timer has: the id is ours to choose.
        while (S.NextThreadTimer == 0 || FindTimer(nullptr, S.NextThreadTimer) != S.Timers.end()) ++S.NextThreadTimer;
        IDEvent = S.NextThreadTimer++;
    }
    TTimerEntry T;
    T.Wnd = Wnd;
    T.Id = IDEvent;
    T.Interval = std::clamp(Elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    T.Proc = TimerFunc;
    T.Due = TimerClock() + T.Interval;
    T.Seq = S.NextTimerSeq++;
    if (It != S.Timers.end()) {
        *It = T;
    } else {
        try {
            S.Timers.push_back(T);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return IDEvent ? IDEvent : 1;
}

BOOL KillTimer(HWND Wnd, UINT_PTR IDEvent) {
    const auto It = FindTimer(Wnd, IDEvent);
    if (It == User().Timers.end()) return FALSE;
    User().Timers.erase(It);
    return TRUE;
}

// ---- the caret's blink time ----
UINT GetCaretBlinkTime() { return User().CaretBlinkTime; }

BOOL SetCaretBlinkTime(UINT MSeconds) {
    if (MSeconds == 0) return FALSE;
    User().CaretBlinkTime = MSeconds;
    return TRUE;
}

// ---- counting ----
size_t Testing::LiveTimers() { return User().Timers.size(); }

}  // namespace Windows
