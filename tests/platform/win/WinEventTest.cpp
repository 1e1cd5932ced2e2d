// Accessibility events: what the hooks get from the windows, the native edit's among them.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/win/Edit_p.h"
#include "platform/win/WinEvent.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

struct TEvent {
    DWORD Event;
    HWND Wnd;
    LONG Object;
    friend bool operator==(const TEvent&, const TEvent&) = default;
};
std::vector<TEvent> Events;
void Record(HWINEVENTHOOK, DWORD Event, HWND Wnd, LONG Object, LONG, DWORD, DWORD) {
    Events.push_back({Event, Wnd, Object});
}

void PrintTo(const TEvent& E, std::ostream* Os) { *Os << std::hex << E.Event << "/" << std::dec << E.Object; }

class WinEventTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(detail::RegisterEditClass());
        Hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Record, 0, 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(Hook, nullptr);
        Parent = Top(Rect(100, 100, 400, 200), WS_VISIBLE | WS_POPUP);
        Edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, Parent, nullptr, nullptr, nullptr);
        SetFocus(Edit);
        Testing::ProcessPending();
        Events.clear();
    }
    void TearDown() override {
        UnhookWinEvent(Hook);
        Events.clear();
        UserTest::TearDown();
    }
    // The edit's own events, its window's moves left out.
    static std::vector<TEvent> OfEdit(HWND Edit) {
        std::vector<TEvent> R;
        for (const TEvent& E : Events)
            if (E.Wnd == Edit && E.Object != OBJID_WINDOW) R.push_back(E);
        return R;
    }
    HWINEVENTHOOK Hook = nullptr;
    HWND Parent = nullptr, Edit = nullptr;
};

constexpr TEvent Value(HWND W) { return {EVENT_OBJECT_VALUECHANGE, W, OBJID_CLIENT}; }
constexpr TEvent Caret(HWND W) { return {EVENT_OBJECT_LOCATIONCHANGE, W, OBJID_CARET}; }
constexpr TEvent Selection(HWND W) { return {EVENT_OBJECT_TEXTSELECTIONCHANGED, W, OBJID_CLIENT}; }

// What a screen reader follows: the text first, then where the caret went, then the selection.
TEST_F(WinEventTest, TheEditRaisesTextCaretAndSelectionEventsInThatOrder) {
    enum TKind { V, C, S };
    const struct {
        const char* What;
        std::function<void(HWND)> Act;
        std::vector<TKind> Expected;
    } Cases[] = {
        {"typing a character", [](HWND) { Testing::TypeText("a"); }, {V, C}},
        {"a caret key", [](HWND) { Testing::PressKey(VK_LEFT); }, {C}},
        {"Shift+Right selects", [](HWND) { Testing::PressKey(VK_RIGHT, true); }, {C, S}},
        {"typing over a selection, the caret's offset kept", [](HWND) { Testing::TypeText("x"); }, {V, S}},
        {"Backspace", [](HWND) { Testing::PressKey(VK_BACK); }, {V, C}},
        {"setting the text, caret staying at 0", [](HWND W) { SetWindowText(W, "abc"); }, {V}},
        {"Home on the caret's place", [](HWND) { Testing::PressKey(VK_HOME); }, {}},
        {"selecting all by message", [](HWND W) { SendMessage(W, EM_SETSEL, 0, -1); }, {C, S}},
        {"the same selection again", [](HWND W) { SendMessage(W, EM_SETSEL, 0, -1); }, {}},
        {"clearing the selection", [](HWND W) { SendMessage(W, WM_CLEAR, 0, 0); }, {V, C, S}},
        {"a refused change (read-only)",
         [](HWND W) {
             SendMessage(W, EM_SETREADONLY, TRUE, 0);
             Testing::TypeText("z");
             Testing::ProcessPending();
             SendMessage(W, EM_SETREADONLY, FALSE, 0);
         },
         {}},
    };
    for (const auto& Case : Cases) {
        Events.clear();
        Case.Act(Edit);
        Testing::ProcessPending();
        std::vector<TEvent> Want;
        for (TKind K : Case.Expected) Want.push_back(K == V ? Value(Edit) : K == C ? Caret(Edit) : Selection(Edit));
        EXPECT_EQ(OfEdit(Edit), Want) << Case.What;
    }
}

TEST_F(WinEventTest, WindowsRaiseFocusMovesStateAndNames) {
    HWND Other = Child(Parent, Rect(10, 40, 60, 60));
    Events.clear();
    SetFocus(Other);
    MoveWindow(Other, 20, 40, 50, 20, FALSE);
    EnableWindow(Other, FALSE);
    ShowWindow(Other, SW_HIDE);
    SetWindowText(Parent, "Title");
    const std::vector<TEvent> Want = {{EVENT_OBJECT_FOCUS, Other, OBJID_CLIENT},
                                      {EVENT_OBJECT_LOCATIONCHANGE, Other, OBJID_WINDOW},
                                      {EVENT_OBJECT_STATECHANGE, Other, OBJID_WINDOW},
                                      {EVENT_OBJECT_HIDE, Other, OBJID_WINDOW},
                                      {EVENT_OBJECT_NAMECHANGE, Parent, OBJID_WINDOW}};
    std::vector<TEvent> Got;
    for (const TEvent& E : Events)
        if (E.Wnd == Other || E.Wnd == Parent) Got.push_back(E);
    EXPECT_EQ(Got, Want);
    DestroyWindow(Other);
}

// A hook that removes another one, or itself, while an event is delivered.
HWINEVENTHOOK Victim = nullptr;
int VictimCalls = 0, RangeCalls = 0;
void Remover(HWINEVENTHOOK Self, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    UnhookWinEvent(Victim);
    UnhookWinEvent(Self);
}
void CountVictim(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) { ++VictimCalls; }
void CountRange(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) { ++RangeCalls; }

TEST_F(WinEventTest, HooksSeeTheirRangeAndMayUnhookWhileCalled) {
    EXPECT_EQ(SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_CREATE, nullptr, CountRange, 0, 0, 0), nullptr)
        << "an empty range";
    EXPECT_EQ(SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, nullptr, 0, 0, 0), nullptr) << "no procedure";
    EXPECT_EQ(SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, CountRange, 0, 0, WINEVENT_SKIPOWNPROCESS), nullptr)
        << "a hook that would never be called";
    HWINEVENTHOOK Range =
        SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, CountRange, 0, 0, 0);
    HWINEVENTHOOK First = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Remover, 0, 0, 0);
    Victim = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, CountVictim, 0, 0, 0);
    Testing::TypeText("a");  // a value change, then a caret move
    Testing::ProcessPending();
    EXPECT_EQ(VictimCalls, 0) << "removed before its turn";
    EXPECT_EQ(RangeCalls, 1) << "the value change only";
    EXPECT_FALSE(UnhookWinEvent(First));
    EXPECT_FALSE(UnhookWinEvent(Victim));
    EXPECT_TRUE(UnhookWinEvent(Range));
    EXPECT_EQ(OfEdit(Edit), (std::vector<TEvent>{Value(Edit), Caret(Edit)})) << "the fixture's hook, set first, saw both";
}

}  // namespace
}  // namespace UserTests
