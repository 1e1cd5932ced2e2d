// Focus, mouse capture, mouse and keyboard input of the USER stand-in, driven by its simulator.
//
// Sections: focus · mouse delivery · capture · double-clicks · keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exercises focus, capture, mouse and keyboard input by queueing simulated events and then
// checking what the fixture's recording procedure put into Log. A test makes its windows, clears
// Log, queues input through the Testing calls and runs ProcessPending, since queued input reaches
// a window only when it is pumped. SetFocus and SetCapture send their messages at once, so those
// tests read Log without pumping. FocusEvents and Chars reduce Log to plain values that compare as
// a whole, beside the fixture's Got, Across and Last. Log and Hook are shared by all windows, so
// the looping tests clear Log before each case acts.
struct TFocusEvent {
    HWND Wnd;
    UINT Msg;
    HWND Other;  // WParam: the window gaining (WM_KILLFOCUS) or losing (WM_SETFOCUS) the focus
    // Lets EXPECT_EQ compare whole vectors of events, so an extra, missing or reordered event
    // fails as much as a wrong handle.
    friend bool operator==(const TFocusEvent&, const TFocusEvent&) = default;
};

// Walks Log across all windows and keeps its order. That is what lets a test see the loss in one
// window come before the gain in another, which a list per window could not show.
std::vector<TFocusEvent> FocusEvents() {
    std::vector<TFocusEvent> R;
    for (const TEntry& E : Log)
        if (E.Msg == WM_SETFOCUS || E.Msg == WM_KILLFOCUS)
            R.push_back(TFocusEvent{E.Wnd, E.Msg, reinterpret_cast<HWND>(E.WParam)});
    return R;
}

// WM_CHAR and WM_SYSCHAR code points a window got.
std::vector<uint32_t> Chars(HWND W) {
    // WM_CHAR and WM_SYSCHAR end up in one list without a mark, so a test that must tell them
    // apart compares messages instead, as KeysWithModifiers does. A doubled character shows as an
    // extra element. 32 bits hold any code point whole, such as 0x1F600, which UTF-16 would split
    // in two.
    std::vector<uint32_t> R;
    for (const TEntry& E : Log)
        if (E.Wnd == W && (E.Msg == WM_CHAR || E.Msg == WM_SYSCHAR)) R.push_back(uint32_t(E.WParam));
    return R;
}

// ---- focus ----
TEST_F(UserTest, SetFocusTellsTheOldWindowThenTheNewOne) {
    const HWND P = Top(Rect(0, 0, 200, 200));
    const HWND A = Child(P, Rect(0, 0, 50, 50));
    const HWND B = Child(P, Rect(60, 0, 110, 50));
    // SetFocus answers with the previous holder. Null is right here because SetUp dropped the
    // focus and making a visible window is not expected to take it.
    EXPECT_EQ(SetFocus(A), nullptr);
    EXPECT_EQ(SetFocus(B), A);
    EXPECT_EQ(GetFocus(), B);
    EXPECT_EQ(SetFocus(B), B);  // no change, no messages
    // Three calls give three events. The first has no old window to tell and sends only the gain,
    // the second sends the loss before the gain, and the third changes nothing.
    EXPECT_EQ(FocusEvents(), (std::vector<TFocusEvent>{{A, WM_SETFOCUS, nullptr},
                                                       {A, WM_KILLFOCUS, B},
                                                       {B, WM_SETFOCUS, A}}));
    Log.clear();
    EXPECT_EQ(SetFocus(nullptr), B);
    EXPECT_EQ(FocusEvents(), (std::vector<TFocusEvent>{{B, WM_KILLFOCUS, nullptr}}));
    EXPECT_EQ(GetFocus(), nullptr);
}

// Covers a window disabled itself, one that is not visible, and an enabled one inside a disabled
// parent. A refusal returns null, which also means "nobody had the focus before", so the return
// value alone proves little. GetFocus still naming A and the absence of focus messages settle it.
TEST_F(UserTest, WindowsThatCannotTakeTheFocus) {
    const HWND P = Top(Rect(0, 0, 200, 200));
    const HWND A = Child(P, Rect(0, 0, 50, 50));
    const HWND Disabled = Child(P, Rect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE | WS_DISABLED);
    const HWND Hidden = Child(P, Rect(0, 0, 50, 50), WS_CHILD);
    const HWND InsideDisabled = Child(Disabled, Rect(0, 0, 10, 10));
    SetFocus(A);
    Log.clear();
    for (HWND H : {Disabled, Hidden, InsideDisabled}) {
        EXPECT_EQ(SetFocus(H), nullptr);
        EXPECT_EQ(GetFocus(), A);
    }
    EXPECT_THAT(FocusEvents(), IsEmpty());
}

// The focus is expected to vanish rather than pass to the parent or a sibling, whether the act
// hits the window itself or its parent. Each case builds a fresh pair, because half of the acts
// destroy or disable windows for good.
TEST_F(UserTest, TheFocusGoesWhenItsWindowCannotKeepIt) {
    struct TCase {
        const char* Name;
        std::function<void(HWND Parent, HWND Focus)> Act;
    };
    const TCase Cases[] = {
        {"destroyed", [](HWND, HWND F) { DestroyWindow(F); }},
        {"parent destroyed", [](HWND P, HWND) { DestroyWindow(P); }},
        {"hidden", [](HWND, HWND F) { ShowWindow(F, SW_HIDE); }},
        {"parent hidden", [](HWND P, HWND) { ShowWindow(P, SW_HIDE); }},
        {"disabled", [](HWND, HWND F) { EnableWindow(F, FALSE); }},
        {"parent disabled", [](HWND P, HWND) { EnableWindow(P, FALSE); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const HWND P = Top(Rect(0, 0, 100, 100));
        const HWND F = Child(P, Rect(0, 0, 50, 50));
        SetFocus(F);
        Log.clear();
        C.Act(P, F);
        EXPECT_EQ(GetFocus(), nullptr);
        ASSERT_FALSE(Log.empty());
        // Even when the act was on the parent, the event belongs to F, and its null partner says
        // that no window gains the focus.
        EXPECT_EQ(FocusEvents(), (std::vector<TFocusEvent>{{F, WM_KILLFOCUS, nullptr}}));
        // WM_KILLFOCUS comes before the window goes.
        const std::vector<UINT> Got = UserTest::Got(F, {WM_KILLFOCUS, WM_DESTROY, WM_ENABLE});
        EXPECT_EQ(Got.front(), WM_KILLFOCUS);
        // In the "parent destroyed" case P is stale by now and the call merely returns FALSE. The
        // same happens in TearDown, which goes through Made without asking what still exists.
        DestroyWindow(P);
    }
}

// ---- mouse delivery ----
TEST_F(UserTest, MouseMessagesGoToTheWindowUnderTheCursor) {
    // A plain WS_POPUP has no frame, so P's client area starts at (100, 100) and the last move, to
    // (200, 200), arrives as (100, 100). A's border lies inside A's own rectangle and takes one
    // pixel from each side.
    const HWND P = Top(Rect(100, 100, 300, 300), WS_VISIBLE | WS_POPUP);
    const HWND A = Child(P, Rect(10, 10, 60, 60), WS_CHILD | WS_VISIBLE | WS_BORDER);
    Testing::ProcessPending();
    Log.clear();
    Testing::MoveMouse(120, 130);
    Testing::MouseDown(0);
    Testing::MoveMouse(125, 131);
    Testing::MouseUp(0);
    Testing::MoveMouse(200, 200);
    Testing::ProcessPending();
    EXPECT_THAT(Got(A, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
                ElementsAre(WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP));
    // A's client area starts at (111, 111) on the screen.
    EXPECT_EQ(Last(A, WM_LBUTTONDOWN)->LParam, MAKELPARAM(9, 19));
    EXPECT_EQ(Last(A, WM_LBUTTONDOWN)->WParam, MK_LBUTTON);
    EXPECT_EQ(Last(A, WM_MOUSEMOVE)->WParam, MK_LBUTTON) << "moved with the button held";
    EXPECT_EQ(Last(A, WM_LBUTTONUP)->WParam, 0u);
    EXPECT_THAT(Got(P, {WM_MOUSEMOVE}), ElementsAre(WM_MOUSEMOVE));
    EXPECT_EQ(Last(P, WM_MOUSEMOVE)->LParam, MAKELPARAM(100, 100));
    EXPECT_EQ(detail::User().MouseWindow, P);
    TPoint C;
    GetCursorPos(&C);
    EXPECT_EQ(C, Point(200, 200));
    EXPECT_THAT(Got(A, {WM_SETFOCUS}), IsEmpty()) << "a press does not move the focus by itself";

    // On A's border: the non-client area, no client mouse message.
    Log.clear();
    // A begins at x = 110 and its client area at 111, so this x falls on the one-pixel left
    // border.
    Testing::Click(110, 140);
    Testing::ProcessPending();
    EXPECT_THAT(Got(nullptr, {WM_LBUTTONDOWN}), IsEmpty());
    EXPECT_EQ(Got(A, {WM_NCHITTEST}).size(), 3u) << "asked for the move, the press and the release";
}

// Glass covers Below exactly and lies above it, yet its HTTRANSPARENT answer passes the point on
// to Below. Disabled works the other way: WindowFromPoint names it, even where its enabled child
// InDisabled lies under the point, but a click there reaches neither of them, nor the parent.
TEST_F(UserTest, TransparentAndDisabledWindowsInTheWay) {
    const HWND P = Top(Rect(0, 0, 200, 200), WS_VISIBLE | WS_POPUP);
    const HWND Below = Child(P, Rect(10, 10, 100, 100));
    const HWND Glass = Child(P, Rect(10, 10, 100, 100));
    const HWND Disabled = Child(P, Rect(120, 10, 180, 100), WS_CHILD | WS_VISIBLE | WS_DISABLED);
    const HWND InDisabled = Child(Disabled, Rect(0, 0, 30, 30));
    Hook = [&](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_NCHITTEST && H == Glass) return HTTRANSPARENT;
        return std::nullopt;
    };
    EXPECT_EQ(WindowFromPoint(Point(50, 50)), Below);
    EXPECT_EQ(WindowFromPoint(Point(125, 15)), Disabled);
    Log.clear();
    Testing::Click(50, 50);
    Testing::Click(125, 15);
    Testing::ProcessPending();
    EXPECT_THAT(Across({WM_LBUTTONDOWN}), ElementsAre(std::pair(Below, WM_LBUTTONDOWN)))
        << "the disabled window swallowed its click";
    const std::initializer_list<UINT> Mouse = {WM_NCHITTEST, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_THAT(Got(InDisabled, Mouse), IsEmpty());
    EXPECT_THAT(Got(Disabled, Mouse), IsEmpty());
}

// With many children the hit test looks only at those filed near the point: the answers stay
// the topmost shape under it, through overlaps, window regions, hidden children and moves.
TEST_F(UserTest, HitTestingAmongManyChildren) {
    // P has no frame and sits at the origin, so client and screen coordinates agree and the child
    // rectangles can be read directly as probe points.
    const HWND P = Top(Rect(0, 0, 420, 420), WS_VISIBLE | WS_POPUP);
    std::vector<HWND> Cell;  // 8 × 6 children of 40 × 40, 50 apart
    for (int I = 0; I < 48; ++I)
        Cell.push_back(Child(P, Rect(I % 8 * 50, I / 8 * 50, I % 8 * 50 + 40, I / 8 * 50 + 40)));
    const HWND Over = Child(P, Rect(30, 10, 70, 30));  // on top of cells 0 and 1
    // The region passes to the window, so it is not deleted here. With an ellipse of 40 on a
    // 40-pixel cell the shape is about a circle: its centre (120, 20) hits the cell, while (101,
    // 1), one pixel in from the cell's corner, falls through to P.
    SetWindowRgn(Cell[2], CreateRoundRectRgn(0, 0, 41, 41, 40, 40), FALSE);
    ShowWindow(Cell[3], SW_HIDE);
    const HWND Grand = Child(Cell[5], Rect(10, 10, 20, 20));
    const HWND Edge = Child(P, Rect(400, 400, 440, 440));  // partly outside the parent
    struct TCase {
        const char* Name;
        TPoint At;
        HWND Want;
    };
    const auto Check = [](const std::vector<TCase>& Cases) {
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            EXPECT_EQ(WindowFromPoint(C.At), C.Want);
        }
    };
    Check({
        {"a cell", Point(375, 275), Cell[47]},
        {"between cells", Point(45, 45), P},
        {"the child on top, over cell 0", Point(35, 15), Over},
        {"the child on top, over cell 1", Point(65, 25), Over},
        {"cell 1 beside it", Point(65, 35), Cell[1]},
        {"inside the round region", Point(120, 20), Cell[2]},
        {"the round region's corner", Point(101, 1), P},
        {"a hidden cell", Point(170, 20), P},
        {"a grandchild", Point(265, 15), Grand},
        {"its parent around it", Point(255, 5), Cell[5]},
        {"partly outside, inside", Point(405, 405), Edge},
        {"outside the parent", Point(430, 430), nullptr},
    });
    // Every corner pixel of every plain cell, whichever grid cells it falls in.
    for (int I = 4; I < 48; ++I) {
        // Cells 0 to 3 are left out because Over covers part of the first two, the third has a
        // region and the fourth is hidden. Cell 47 gives 47 % 8 = 7 and 47 / 8 = 5, so its corners
        // run from (350, 250) to (389, 289). Grand, inside cell 5, touches no corner.
        const int32_t X = I % 8 * 50, Y = I / 8 * 50;
        for (const TPoint Corner : {Point(X, Y), Point(X + 39, Y), Point(X, Y + 39), Point(X + 39, Y + 39)}) {
            SCOPED_TRACE(testing::Message() << "cell " << I << " at " << Corner.X << ", " << Corner.Y);
            EXPECT_EQ(WindowFromPoint(Corner), Cell[size_t(I)]);
        }
    }
    // SWP_NOSIZE makes the two zeros after the position meaningless. Both the move and the showing
    // have to reach the hit test's lookup: a stale entry would still find cell 4 at (220, 20) or
    // miss cell 3.
    SetWindowPos(Cell[4], nullptr, 120, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(Cell[3], SW_SHOWNA);
    Check({
        {"where the moved cell was", Point(220, 20), P},
        {"where it went", Point(125, 405), Cell[4]},
        {"the cell shown again", Point(170, 20), Cell[3]},
    });
}

// ---- capture ----
TEST_F(UserTest, CaptureTakesTheMouseWhereverItIs) {
    const HWND P = Top(Rect(0, 0, 200, 200), WS_VISIBLE | WS_POPUP);
    const HWND A = Child(P, Rect(10, 10, 50, 50));
    const HWND B = Child(P, Rect(100, 100, 150, 150));
    Testing::ProcessPending();
    EXPECT_EQ(SetCapture(A), nullptr);
    EXPECT_EQ(GetCapture(), A);
    Log.clear();
    Testing::MoveMouse(120, 130);  // over B
    Testing::MouseDown(0);
    Testing::MoveMouse(500, 500);  // off every window
    Testing::MouseUp(0);
    Testing::ProcessPending();
    EXPECT_THAT(Got(B, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}), IsEmpty());
    EXPECT_THAT(Got(A, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
                ElementsAre(WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP));
    // The point is relative to the client area of the capturing window and is not limited to it:
    // 500 - 10 = 490, far outside a window 40 pixels wide.
    EXPECT_EQ(Last(A, WM_LBUTTONUP)->LParam, MAKELPARAM(490, 490));

    Log.clear();
    // The window losing the capture is told who takes it, in LParam. ReleaseCapture below has no
    // successor to name, so B gets 0.
    EXPECT_EQ(SetCapture(B), A);
    ASSERT_NE(Last(A, WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(Last(A, WM_CAPTURECHANGED)->LParam, reinterpret_cast<LPARAM>(B));
    EXPECT_TRUE(ReleaseCapture());
    ASSERT_NE(Last(B, WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(Last(B, WM_CAPTURECHANGED)->LParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    SetCapture(B);
    // Destroying the holder must free the capture. If it stayed with the dead handle, the click at
    // (20, 20) would never reach A by the ordinary hit test.
    DestroyWindow(B);
    EXPECT_EQ(GetCapture(), nullptr);
    Log.clear();
    Testing::Click(20, 20);
    Testing::ProcessPending();
    EXPECT_THAT(Got(A, {WM_LBUTTONDOWN}), ElementsAre(WM_LBUTTONDOWN));
}

// ---- double-clicks ----
TEST_F(UserTest, DoubleClicks) {
    // Want lists left-button messages only, so the presses of button 1 in the last case do not
    // show there; their effect is that the next left press is a plain one.
    struct TCase {
        const char* Name;
        const char* Class;
        std::function<void()> Act;
        std::vector<UINT> Want;
    };
    const UINT Down = WM_LBUTTONDOWN, Up = WM_LBUTTONUP, Dbl = WM_LBUTTONDBLCLK;
    const TCase Cases[] = {
        {"DoubleClick", "UTDbl", [] { Testing::DoubleClick(50, 50); }, {Down, Up, Dbl, Up}},
        {"class without CS_DBLCLKS", "UT", [] { Testing::DoubleClick(50, 50); }, {Down, Up, Down, Up}},
        {"two separate clicks", "UTDbl", [] {
             // Two calls of Click never pair up, although a bare MouseDown after a Click does in
             // the next case. A test that wants a double-click calls DoubleClick or presses by
             // hand.
             Testing::Click(50, 50);
             Testing::Click(50, 50);
         }, {Down, Up, Down, Up}},
        {"quick presses within the distance", "UTDbl", [] {
             Testing::Click(50, 50);
             // Two pixels off on each axis still pairs; the next case moves three on one axis and
             // does not.
             Testing::MoveMouse(52, 48);
             Testing::MouseDown();
             Testing::MouseUp();
         }, {Down, Up, Dbl, Up}},
        {"too far apart", "UTDbl", [] {
             Testing::Click(50, 50);
             Testing::MoveMouse(53, 50);
             Testing::MouseDown();
             Testing::MouseUp();
         }, {Down, Up, Down, Up}},
        {"too slow", "UTDbl", [] {
             Testing::Click(50, 50);
             // An advance of exactly 500 on the simulated clock is already too much.
             Testing::AdvanceClock(500);
             Testing::MouseDown();
             Testing::MouseUp();
         }, {Down, Up, Down, Up}},
        {"a third press starts over", "UTDbl", [] {
             Testing::DoubleClick(50, 50);
             // The double-click used up the earlier press, so this one starts a new sequence
             // although time and place would fit.
             Testing::MouseDown();
             Testing::MouseUp();
         }, {Down, Up, Dbl, Up, Down, Up}},
        {"another button in between", "UTDbl", [] {
             Testing::Click(50, 50);
             Testing::MouseDown(1);
             Testing::MouseUp(1);
             Testing::MouseDown();
             Testing::MouseUp();
         }, {Down, Up, Down, Up}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const HWND W = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP, C.Class);
        Testing::ProcessPending();
        Log.clear();
        C.Act();
        Testing::ProcessPending();
        EXPECT_EQ(Got(W, {Down, Up, Dbl}), C.Want);
        DestroyWindow(W);
    }
}

// ---- keyboard ----
TEST_F(UserTest, TypedTextArrivesAsCodePoints) {
    const HWND W = Top(Rect(0, 0, 10, 10));
    SetFocus(W);
    Log.clear();
    Testing::TypeText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80Z\xFF");  // a é € 😀 Z, and a stray byte
    Testing::ProcessPending();
    EXPECT_THAT(Chars(W), ElementsAre(0x61u, 0xE9u, 0x20ACu, 0x1F600u, 0x5Au, 0xFFFDu))
        << "one WM_CHAR each, none doubled by TranslateMessage";
    std::vector<WPARAM> Downs;
    for (const TEntry& E : Log)
        if (E.Msg == WM_KEYDOWN) Downs.push_back(E.WParam);
    // Only characters with a key of their own carry a key code, 'a' arriving as the key 'A'. The
    // others still get a key-down, with code 0.
    EXPECT_THAT(Downs, ElementsAre(WPARAM('A'), 0u, 0u, 0u, WPARAM('Z'), 0u));
    EXPECT_THAT(Got(W, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}).size(), 18u);
}

// Checks message order, character translation and the key state seen inside a handler. The state
// has to be sampled in Hook while the keystroke is handled, since by the end of ProcessPending the
// modifiers are up again.
TEST_F(UserTest, KeysWithModifiers) {
    const HWND W = Top(Rect(0, 0, 10, 10));
    SetFocus(W);
    std::vector<bool> CtrlDownAtA;
    Hook = [&](HWND, UINT M, WPARAM WP, LPARAM) -> std::optional<LRESULT> {
        // Key-downs of the modifiers themselves are skipped, so each case records exactly one
        // sample. A negative GetKeyState means that the key is down.
        if ((M == WM_KEYDOWN || M == WM_SYSKEYDOWN) && WP != VK_CONTROL && WP != VK_SHIFT && WP != VK_MENU)
            CtrlDownAtA.push_back(GetKeyState(VK_CONTROL) < 0);
        return std::nullopt;
    };
    struct TCase {
        const char* Name;
        int VK;
        bool Shift, Ctrl, Alt;
        std::vector<std::pair<UINT, WPARAM>> Want;
    };
    // Ctrl is pressed before Shift and released after it. Ctrl+A still yields a character, the
    // control code 1; Alt turns the whole sequence into the WM_SYS forms; Left and End give no
    // character at all.
    const TCase Cases[] = {
        {"Ctrl+A", 'A', false, true, false,
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 1}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_CONTROL}}},
        {"Shift+1", '1', true, false, false,
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, '1'}, {WM_KEYUP, VK_SHIFT}}},
        {"Alt+F", 'F', false, false, true,
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}, {WM_SYSKEYUP, 'F'}, {WM_SYSKEYUP, VK_MENU}}},
        {"Left", VK_LEFT, false, false, false, {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}},
        {"Ctrl+Shift+End", VK_END, true, true, false,
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_END}, {WM_KEYUP, VK_END},
          {WM_KEYUP, VK_SHIFT}, {WM_KEYUP, VK_CONTROL}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        CtrlDownAtA.clear();
        Testing::PressKey(C.VK, C.Shift, C.Ctrl, C.Alt);
        Testing::ProcessPending();
        std::vector<std::pair<UINT, WPARAM>> Got;
        for (const TEntry& E : Log)
            if (E.Wnd == W && E.Msg >= WM_KEYDOWN && E.Msg <= WM_SYSCHAR) Got.emplace_back(E.Msg, E.WParam);
        EXPECT_EQ(Got, C.Want);
        EXPECT_THAT(CtrlDownAtA, ElementsAre(C.Ctrl)) << "the key state as of that keystroke";
        EXPECT_GE(GetKeyState(VK_CONTROL), 0);
        EXPECT_GE(GetKeyState(VK_SHIFT), 0);
        EXPECT_GE(GetKeyState(VK_MENU), 0);
    }
}

TEST_F(UserTest, RawKeysAreTranslatedByTheMessageLoop) {
    const HWND W = Top(Rect(0, 0, 10, 10));
    SetFocus(W);
    Log.clear();
    Testing::KeyDown(VK_SHIFT);
    Testing::KeyDown('B');
    Testing::KeyUp('B');
    Testing::KeyUp(VK_SHIFT);
    Testing::KeyDown('B');
    Testing::KeyUp('B');
    Testing::KeyDown(VK_RETURN);
    Testing::KeyUp(VK_RETURN);
    Testing::ProcessPending();
    EXPECT_THAT(Chars(W), ElementsAre(uint32_t('B'), uint32_t('b'), uint32_t('\r')));
    // The character comes right after its key-down, ahead of the key-up already queued.
    const std::vector<UINT> Got = UserTest::Got(W, {WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    // These are Shift down, B down, the character and B up. Shift's own key-down produces no
    // character.
    EXPECT_THAT(std::vector<UINT>(Got.begin(), Got.begin() + 4), ElementsAre(WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP));

    // GetKeyState follows the keys taken from the queue, not those still in it.
    Testing::KeyDown(VK_CONTROL);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    Testing::ProcessPending();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    Testing::KeyUp(VK_CONTROL);
    Testing::ProcessPending();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

// The click and the text are both queued before anything is pumped, while A still has the focus. B
// gets the letters only because the target of a keystroke is chosen when it is taken from the
// queue, after the click's handler has moved the focus.
TEST_F(UserTest, TypingReachesTheWindowAClickFocused) {
    const HWND P = Top(Rect(0, 0, 200, 100), WS_VISIBLE | WS_POPUP);
    const HWND A = Child(P, Rect(0, 0, 100, 100));
    const HWND B = Child(P, Rect(100, 0, 200, 100));
    Hook = [](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_LBUTTONDOWN) SetFocus(H);  // as an edit control does
        return std::nullopt;
    };
    Testing::ProcessPending();
    SetFocus(A);
    Log.clear();
    Testing::Click(150, 50);
    Testing::TypeText("hi");
    Testing::ProcessPending();
    EXPECT_THAT(Chars(B), ElementsAre(uint32_t('h'), uint32_t('i')));
    EXPECT_THAT(Chars(A), IsEmpty());

    // Without a focus window, keystrokes go nowhere.
    SetFocus(nullptr);
    Log.clear();
    Testing::TypeText("x");
    Testing::ProcessPending();
    EXPECT_THAT(Got(nullptr, {WM_CHAR, WM_KEYDOWN}), IsEmpty());
}

}  // namespace
}  // namespace UserTests
