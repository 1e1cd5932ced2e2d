// Timers on the simulated clock: the order and moments they fire at, one WM_TIMER at most per
// timer, replacing and killing (inside a handler too), timers dying with their window, timer
// procedures and thread timers, where WM_TIMER stands among the other messages, and the caret's
// blink time. No test waits for real time: Testing::AdvanceClock fires what falls due.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

// (window, id, clock) of each timer that fired, through a window or a procedure.
using TFired = std::tuple<HWND, UINT_PTR, DWORD>;
std::vector<TFired> Fired;

void RecordingTimerProc(HWND Wnd, UINT Msg, UINT_PTR Id, DWORD) {
    EXPECT_EQ(Msg, WM_TIMER);
    Fired.emplace_back(Wnd, Id, detail::User().Clock);
}

class TimerTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        Fired.clear();
        TimersBefore = Testing::LiveTimers();
        Hook = [](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM) -> std::optional<LRESULT> {
            if (Msg != WM_TIMER) return std::nullopt;
            Fired.emplace_back(Wnd, UINT_PTR(WParam), detail::User().Clock);
            if (OnFire) OnFire(Wnd, UINT_PTR(WParam));
            return 0;
        };
        Start = detail::User().Clock;
    }
    void TearDown() override {
        OnFire = nullptr;
        for (HWND W : Made) DestroyWindow(W);
        Made.clear();
        KillTimer(nullptr, Thread);
        EXPECT_EQ(Testing::LiveTimers(), TimersBefore) << "timers outlived their windows";
        UserTest::TearDown();
    }
    // When each fired, in ms since the test began.
    TFired At(HWND Wnd, UINT_PTR Id, DWORD Ms) const { return {Wnd, Id, Start + Ms}; }

    static inline std::function<void(HWND, UINT_PTR)> OnFire;
    size_t TimersBefore = 0;
    DWORD Start = 0;
    UINT_PTR Thread = 0;
};

TEST_F(TimerTest, TimersFireAtTheirMomentsInOrderOnTheSimulatedClock) {
    const HWND A = Top(Rect(0, 0, 50, 50)), B = Top(Rect(60, 0, 110, 50));
    EXPECT_EQ(SetTimer(A, 1, 30, nullptr), 1u);
    EXPECT_EQ(SetTimer(A, 2, 50, nullptr), 2u);
    EXPECT_EQ(SetTimer(B, 1, 20, nullptr), 1u);
    Testing::ProcessPending();
    EXPECT_TRUE(Fired.empty()) << "nothing is due yet";
    Testing::AdvanceClock(100);
    // Due at one moment, the one set or fired longest ago goes first.
    EXPECT_EQ(Fired, (std::vector<TFired>{At(B, 1, 20), At(A, 1, 30), At(B, 1, 40), At(A, 2, 50), At(A, 1, 60),
                                          At(B, 1, 60), At(B, 1, 80), At(A, 1, 90), At(A, 2, 100), At(B, 1, 100)}));
    EXPECT_EQ(detail::User().Clock, Start + 100);
}

TEST_F(TimerTest, AtMostOneWmTimerWaitsPerTimerAndTheIntervalStartsOverWhenTaken) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    Testing::ProcessPending();  // painted: nothing else waits
    SetTimer(W, 7, 10, nullptr);
    detail::User().Clock += 95;  // a busy program: nine intervals pass without a look at the queue
    MSG M{};
    ASSERT_TRUE(PeekMessage(&M, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(M.message, WM_TIMER);
    EXPECT_EQ(M.hwnd, W);
    EXPECT_EQ(M.wParam, 7u);
    ASSERT_TRUE(PeekMessage(&M, nullptr, 0, 0, PM_NOREMOVE)) << "looking leaves it waiting";
    EXPECT_EQ(Testing::ProcessPending(), 1) << "one WM_TIMER for nine intervals";
    Testing::AdvanceClock(9);
    EXPECT_EQ(Fired.size(), 1u) << "the next interval counts from the one taken";
    Testing::AdvanceClock(1);
    EXPECT_EQ(Fired, (std::vector<TFired>{At(W, 7, 95), At(W, 7, 105)}));
    EXPECT_FALSE(PeekMessage(&M, nullptr, WM_KEYDOWN, WM_CHAR, PM_NOREMOVE)) << "outside the filter";
}

TEST_F(TimerTest, SettingAnIdAgainReplacesTheTimerAndKillingStopsIt) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    SetTimer(W, 1, 100, nullptr);
    Testing::AdvanceClock(60);
    SetTimer(W, 1, 100, nullptr);  // counts from now
    SetTimer(W, 2, 40, nullptr);
    Testing::AdvanceClock(140);
    EXPECT_EQ(Fired, (std::vector<TFired>{At(W, 2, 100), At(W, 2, 140), At(W, 1, 160), At(W, 2, 180)}));
    EXPECT_EQ(KillTimer(W, 2), TRUE);
    EXPECT_EQ(KillTimer(W, 2), FALSE) << "killed once";
    EXPECT_EQ(KillTimer(W, 3), FALSE) << "never set";
    Fired.clear();
    Testing::AdvanceClock(100);
    EXPECT_EQ(Fired, (std::vector<TFired>{At(W, 1, 260)}));
}

TEST_F(TimerTest, IntervalsAreClamped) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    const struct {
        UINT Asked, Runs;
    } Cases[] = {{0, USER_TIMER_MINIMUM}, {5, USER_TIMER_MINIMUM}, {10, 10}, {11, 11},
                 {0x80000000u, USER_TIMER_MAXIMUM}, {0xFFFFFFFFu, USER_TIMER_MAXIMUM}};
    for (const auto& C : Cases) {
        SetTimer(W, 1, C.Asked, nullptr);
        EXPECT_EQ(detail::UntilTimer(W), int(C.Runs)) << C.Asked;
    }
}

TEST_F(TimerTest, KillingInsideAHandlerStopsThatTimerAndOneDueWithIt) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    SetTimer(W, 1, 20, nullptr);
    SetTimer(W, 2, 20, nullptr);
    SetTimer(W, 3, 30, nullptr);
    OnFire = [](HWND Wnd, UINT_PTR Id) {
        if (Id == 1) {
            EXPECT_EQ(KillTimer(Wnd, 1), TRUE);
            EXPECT_EQ(KillTimer(Wnd, 2), TRUE) << "due at the same moment, not yet delivered";
        }
    };
    Testing::AdvanceClock(100);
    EXPECT_EQ(Fired, (std::vector<TFired>{At(W, 1, 20), At(W, 3, 30), At(W, 3, 60), At(W, 3, 90)}));
}

TEST_F(TimerTest, ATimerOfADestroyedWindowNeverFires) {
    const HWND W = Top(Rect(0, 0, 50, 50)), Kid = Child(W, Rect(0, 0, 10, 10));
    SetTimer(W, 1, 10, nullptr);
    SetTimer(Kid, 1, 10, &RecordingTimerProc);
    // One set while the window goes is gone with it too.
    OnFire = nullptr;
    Hook = [](HWND Wnd, UINT Msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (Msg == WM_DESTROY) SetTimer(Wnd, 9, 10, nullptr);
        if (Msg == WM_TIMER) Fired.emplace_back(Wnd, 0, 0);
        return std::nullopt;
    };
    Testing::AdvanceClock(5);
    DestroyWindow(W);
    Testing::AdvanceClock(100);
    EXPECT_TRUE(Fired.empty());
    EXPECT_EQ(Testing::LiveTimers(), TimersBefore);
    EXPECT_EQ(SetTimer(W, 1, 10, nullptr), 0u) << "no window, no timer";
    EXPECT_EQ(KillTimer(W, 1), FALSE);
}

TEST_F(TimerTest, ProceduresAndThreadTimersAreCalledByDispatchMessage) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    SetTimer(W, 4, 30, &RecordingTimerProc);
    Thread = SetTimer(nullptr, 0, 20, &RecordingTimerProc);
    ASSERT_NE(Thread, 0u);
    const UINT_PTR Other = SetTimer(nullptr, 12345, 1000, &RecordingTimerProc);  // an id no thread timer has
    EXPECT_NE(Other, 0u);
    EXPECT_NE(Other, Thread);
    EXPECT_EQ(SetTimer(nullptr, Other, 25, &RecordingTimerProc), Other) << "its own id replaces it";
    Testing::AdvanceClock(50);
    EXPECT_EQ(Fired, (std::vector<TFired>{At(nullptr, Thread, 20), At(nullptr, Other, 25), At(W, 4, 30),
                                          At(nullptr, Thread, 40), At(nullptr, Other, 50)}));
    EXPECT_TRUE(Got(W, {WM_TIMER}).empty()) << "a procedure's WM_TIMER does not reach the window";
    EXPECT_EQ(KillTimer(nullptr, Other), TRUE);

    // Thread messages only (−1) take the thread timer; a window's filter takes its own.
    detail::User().Clock += 100;
    MSG M{};
    ASSERT_TRUE(PeekMessage(&M, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(M.hwnd, nullptr);
    EXPECT_EQ(M.wParam, Thread);
    ASSERT_TRUE(PeekMessage(&M, W, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(M.hwnd, W);
    EXPECT_EQ(M.lParam, reinterpret_cast<LPARAM>(&RecordingTimerProc));

    // A WM_TIMER anyone can post calls a procedure only while it is a live timer's.
    Testing::ProcessPending();
    Fired.clear();
    const auto Proc = reinterpret_cast<LPARAM>(&RecordingTimerProc);
    PostMessage(W, WM_TIMER, 4, Proc);  // W's timer 4 has it
    PostMessage(W, WM_TIMER, 5, Proc);  // W has no timer 5
    Testing::ProcessPending();
    EXPECT_EQ(Fired, (std::vector<TFired>{{W, 4, detail::User().Clock}}));
    KillTimer(W, 4);
    PostMessage(W, WM_TIMER, 4, Proc);
    Testing::ProcessPending();
    EXPECT_EQ(Fired.size(), 1u) << "killed: its procedure is no timer's";
}

TEST_F(TimerTest, WmTimerComesAfterPostedMessagesAndPaintingAndGetMessageDoesNotWait) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    Testing::ProcessPending();
    Log.clear();
    SetTimer(W, 1, 10, nullptr);
    detail::User().Clock += 10;
    InvalidateRect(W, nullptr, FALSE);
    PostMessage(W, WM_USER, 0, 0);
    MSG M{};
    std::vector<UINT> Order;
    for (int I = 0; I < 3 && GetMessage(&M, nullptr, 0, 0) > 0; ++I) {
        Order.push_back(M.message);
        DispatchMessage(&M);
    }
    EXPECT_EQ(Order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
    EXPECT_EQ(GetMessage(&M, nullptr, 0, 0), -1) << "headless, the next interval is never waited for";
    EXPECT_EQ(WaitMessage(), FALSE);
    PostMessage(W, WM_USER, 0, 0);
    EXPECT_EQ(WaitMessage(), TRUE) << "one is there";
    Testing::ProcessPending();
}

TEST_F(TimerTest, TheCaretBlinkTimeCanBeSetButNotToZero) {
    const UINT Saved = GetCaretBlinkTime();
    EXPECT_EQ(Saved, 530u);
    EXPECT_EQ(SetCaretBlinkTime(0), FALSE);
    EXPECT_EQ(GetCaretBlinkTime(), Saved);
    EXPECT_EQ(SetCaretBlinkTime(INFINITE), TRUE);
    EXPECT_EQ(GetCaretBlinkTime(), INFINITE);
    SetCaretBlinkTime(Saved);
}

}  // namespace
}  // namespace UserTests
