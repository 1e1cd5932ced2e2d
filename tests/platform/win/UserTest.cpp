// Windows, messages, painting, window DCs, regions and the display of the USER stand-in.
//
// Sections: creation · client area · position, size and z-order · painting order · paint DCs
// and backgrounds · window DCs · window regions · the queue · window data · destruction and
// stale handles · the display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/win/Png.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---- creation ----
TEST_F(UserTest, CreationSendsItsMessagesInOrder) {
    // The rectangle is given by its edges, so (10, 10)-(110, 60) makes a window 100 wide and 50
    // high. Top also notes the handle in Made, and TearDown destroys it from there.
    const HWND W = Top(Rect(10, 10, 110, 60), WS_VISIBLE);
    ASSERT_TRUE(W);
    // The local vector shares its name with the fixture's method, so the method has to be called
    // as UserTest::Got from here on.
    const std::vector<UINT> Got = UserTest::Got(W);
    // This has to be an ASSERT: the next check builds a range up to begin() + 6, which would run
    // past the end of a shorter vector.
    ASSERT_GE(Got.size(), 6u);
    // Only the first six messages are pinned. Whatever a visible window gets after WM_SHOWWINDOW
    // is left open, unlike the hidden window below, whose whole list must match.
    EXPECT_THAT(std::vector<UINT>(Got.begin(), Got.begin() + 6),
                ElementsAre(WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW));
    EXPECT_TRUE(IsWindowVisible(W));
    // WM_SIZE carries the client size, width in the low word and height in the high one. Without a
    // border or caption the client area is the whole window, hence 100 by 50. Last returns a
    // pointer into Log, so it is read before the log is cleared.
    EXPECT_EQ(Last(W, WM_SIZE)->LParam, MAKELPARAM(100, 50));

    Log.clear();
    const HWND Hidden = Top(Rect(0, 0, 10, 10), 0);
    EXPECT_THAT(UserTest::Got(Hidden), ElementsAre(WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE));
    EXPECT_FALSE(IsWindowVisible(Hidden));
}

TEST_F(UserTest, RefusedCreationLeavesNothingBehind) {
    // Each case names the message to refuse, the answer that refuses it, and what must follow. A
    // window refused at WM_CREATE gets both destruction messages; one refused at WM_NCCREATE gets
    // WM_NCDESTROY alone.
    struct TCase {
        const char* Name;
        UINT Refuse;
        LRESULT Answer;
        std::vector<UINT> Tail;  // what the window got after the refusal
    };
    const TCase Cases[] = {
        {"WM_CREATE -1", WM_CREATE, -1, {WM_DESTROY, WM_NCDESTROY}},
        {"WM_NCCREATE FALSE", WM_NCCREATE, FALSE, {WM_NCDESTROY}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        // The hook holds a reference to the loop's case, so it must not run once the loop is over.
        // TearDown clears Hook before it destroys windows for this reason.
        Hook = [&](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (M == C.Refuse) return C.Answer;
            return std::nullopt;
        };
        // The count is taken inside the loop, just before the attempt, so each case is measured by
        // itself and a window left by one case does not blur the next.
        const size_t Before = Testing::LiveWindows();
        EXPECT_EQ(Top(Rect(0, 0, 50, 50)), nullptr);
        EXPECT_EQ(Testing::LiveWindows(), Before);
        ASSERT_FALSE(Log.empty());
        // Creation returned null, so the refused window's handle can be had only from the log. The
        // log was cleared just before, so its first entry belongs to that window.
        const HWND W = Log.front().Wnd;
        std::vector<UINT> Got = UserTest::Got(W);
        const auto At = std::find(Got.begin(), Got.end(), C.Refuse);
        ASSERT_NE(At, Got.end());
        // Everything after the refused message must equal Tail exactly. For the first case the
        // window got WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, and then WM_DESTROY and WM_NCDESTROY,
        // which are the two compared here.
        EXPECT_EQ(std::vector<UINT>(At + 1, Got.end()), C.Tail);
        EXPECT_FALSE(IsWindow(W));
    }
}

TEST_F(UserTest, CreationNeedsAKnownClassAndAParentForAChild) {
    EXPECT_EQ(Top(Rect(0, 0, 10, 10), 0, "NoSuchClass"), nullptr);
    // CreateWindowEx is called directly because Child wants a parent to be passed and Top is meant
    // for top-level windows. The null parent is the only thing wrong with this call.
    EXPECT_EQ(CreateWindowEx(0, "UT", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    const HWND Stale = Top(Rect(0, 0, 10, 10), 0);
    // Stale remains in Made after this. TearDown will call DestroyWindow on it again, which just
    // fails for a handle whose window is gone.
    DestroyWindow(Stale);
    EXPECT_EQ(Child(Stale, Rect(0, 0, 5, 5)), nullptr);
}

TEST_F(UserTest, ClassRegistration) {
    WNDCLASS C{};
    C.lpfnWndProc = RecordingProc;
    C.lpszClassName = "ut";  // class names ignore case
    // The fixture has registered "UT" already, so "ut" counts as a duplicate and the result is 0.
    // The same structure with a new name succeeds next, which shows the name was the reason.
    EXPECT_EQ(RegisterClass(&C), 0);
    C.lpszClassName = "UTTemp";
    EXPECT_NE(RegisterClass(&C), 0);
    WNDCLASS Info{};
    // The lookup uses another case than the registration, and the name that comes back is spelled
    // as it was registered.
    ASSERT_TRUE(GetClassInfo(nullptr, "uttemp", &Info));
    EXPECT_STREQ(Info.lpszClassName, "UTTemp");
    EXPECT_EQ(Info.lpfnWndProc, &RecordingProc);
    const HWND W = Top(Rect(0, 0, 10, 10), 0, "UTTemp");
    EXPECT_FALSE(UnregisterClass("UTTemp", nullptr));  // a window of it still exists
    // The window has to go before the class can. The class itself must be gone by the end of the
    // test too, because registrations outlast a test and a repeated run would fail at the first
    // RegisterClass of "UTTemp".
    DestroyWindow(W);
    EXPECT_TRUE(UnregisterClass("UTTemp", nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, "UTTemp", &Info));
    C.lpfnWndProc = nullptr;
    // The name is free again at this point, so the missing window procedure is what makes this
    // registration fail.
    EXPECT_EQ(RegisterClass(&C), 0);
}

// ---- client area ----
TEST_F(UserTest, DefaultClientAreaFollowsTheStyle) {
    struct TCase {
        const char* Name;
        bool TopLevel;
        DWORD Style, ExStyle;
        TRect Client;  // of a 100 × 80 window, window coordinates
    };
    // A border takes 1 pixel a side and a client edge 2, so both together take 3. A top-level
    // caption window has a 4 pixel frame and a 20 pixel caption below its top edge: 100 × 80
    // becomes left 4, top 4 + 20 = 24, right 100 - 4 = 96, bottom 80 - 4 = 76. On a child the same
    // style counts as a plain border.
    const TCase Cases[] = {
        {"plain child", false, 0, 0, Rect(0, 0, 100, 80)},
        {"border", false, WS_BORDER, 0, Rect(1, 1, 99, 79)},
        {"client edge", false, 0, WS_EX_CLIENTEDGE, Rect(2, 2, 98, 78)},
        {"border and client edge", false, WS_BORDER, WS_EX_CLIENTEDGE, Rect(3, 3, 97, 77)},
        {"caption on a child: a border", false, WS_CAPTION, 0, Rect(1, 1, 99, 79)},
        {"caption on a top-level window", true, WS_CAPTION, 0, Rect(4, 24, 96, 76)},
        {"plain top-level window", true, WS_POPUP, 0, Rect(0, 0, 100, 80)},
    };
    const HWND Parent = Top(Rect(0, 0, 300, 300), 0);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The top-level cases bypass Top, which passes no extended style and would collect the
        // handle in Made. Child adds WS_CHILD itself, so the table's child cases leave it out.
        const HWND W = C.TopLevel ? CreateWindowEx(C.ExStyle, "UT", "", C.Style, 0, 0, 100, 80, nullptr, nullptr,
                                                   nullptr, nullptr)
                                  : Child(Parent, Rect(0, 0, 100, 80), C.Style, "UT", C.ExStyle);
        TRect R;
        ASSERT_TRUE(GetClientRectInWindow(W, &R));
        EXPECT_EQ(R, C.Client);
        // GetClientRect gives the same area moved to the origin. For the top-level caption case
        // that is 92 × 52.
        GetClientRect(W, &R);
        EXPECT_EQ(R, Rect(0, 0, C.Client.Width(), C.Client.Height()));
        // Each window is destroyed by hand, since the top-level ones are not in Made and would
        // show up as leaks in TearDown.
        DestroyWindow(W);
    }
}

TEST_F(UserTest, TheWindowsOwnNcCalcSizeAnswerSetsTheClientArea) {
    // The parent is made before the hook is set, so its own client area is not inset and starts at
    // screen (100, 100).
    const HWND Parent = Top(Rect(100, 100, 400, 400), WS_VISIBLE | WS_POPUP);
    Hook = [](HWND, UINT M, WPARAM WP, LPARAM LP) -> std::optional<LRESULT> {
        // LPARAM points to an NCCALCSIZE_PARAMS only when WPARAM is nonzero. For the other form
        // the cast below would be wrong, so it goes to DefWindowProc.
        if (M != WM_NCCALCSIZE || !WP) return std::nullopt;
        TRect& R = reinterpret_cast<NCCALCSIZE_PARAMS*>(LP)->rgrc[0];
        // rgrc[0] comes in as the window rectangle and goes out as the client rectangle. The
        // window is 100 × 50, so its client area becomes (5, 7)-(97, 48) in window coordinates,
        // which is 92 × 41.
        R = Rect(R.Left + 5, R.Top + 7, R.Right - 3, R.Bottom - 2);
        // Answering here keeps DefWindowProc from being called after the hook, so the rectangle
        // written above is the one that counts.
        return 0;
    };
    const HWND W = Child(Parent, Rect(10, 20, 110, 70));
    TRect R;
    GetClientRectInWindow(W, &R);
    EXPECT_EQ(R, Rect(5, 7, 97, 48));
    EXPECT_EQ(Last(W, WM_SIZE)->LParam, MAKELPARAM(92, 41));
    EXPECT_EQ(Last(W, WM_MOVE)->LParam, MAKELPARAM(15, 27));  // the client area's origin in the parent
    TPoint P{0, 0};
    ClientToScreen(W, &P);
    EXPECT_EQ(P, Point(100 + 10 + 5, 100 + 20 + 7));

    Log.clear();
    // The position is the same and only the size changes, yet the hook is asked again. For 50 × 30
    // the client area ends at 50 - 3 = 47 and 30 - 2 = 28.
    MoveWindow(W, 10, 20, 50, 30, TRUE);
    EXPECT_THAT(Got(W, {WM_NCCALCSIZE, WM_SIZE}), ElementsAre(WM_NCCALCSIZE, WM_SIZE));
    GetClientRectInWindow(W, &R);
    EXPECT_EQ(R, Rect(5, 7, 47, 28));
}

// ---- position, size and z-order ----
TEST_F(UserTest, SetWindowPosSendsWhatApplies) {
    const HWND Parent = Top(Rect(0, 0, 300, 300));
    const HWND W = Child(Parent, Rect(10, 10, 60, 60));
    struct TCase {
        const char* Name;
        int32_t X, Y, Cx, Cy;
        UINT Flags;
        std::vector<UINT> Want;
    };
    const UINT Changing = WM_WINDOWPOSCHANGING, Changed = WM_WINDOWPOSCHANGED;
    // The cases run on one window and build on each other. WM_NCCALCSIZE comes when the size
    // changes or SWP_FRAMECHANGED asks for it, WM_SIZE and WM_MOVE only for a change that took
    // place, and WM_WINDOWPOSCHANGED in every case. Coordinates of 0 are fillers that the NOMOVE
    // and NOSIZE flags cancel.
    const TCase Cases[] = {
        {"move and size", 20, 30, 80, 90, SWP_NOZORDER, {Changing, WM_NCCALCSIZE, Changed, WM_SIZE, WM_MOVE}},
        {"move only", 25, 35, 0, 0, SWP_NOZORDER | SWP_NOSIZE, {Changing, Changed, WM_MOVE}},
        {"size only", 0, 0, 40, 40, SWP_NOZORDER | SWP_NOMOVE, {Changing, WM_NCCALCSIZE, Changed, WM_SIZE}},
        {"frame changed", 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED,
         {Changing, WM_NCCALCSIZE, Changed}},
        {"nothing", 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, {Changing, Changed}},
        {"no changing", 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOSENDCHANGING, {Changed}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        ASSERT_TRUE(SetWindowPos(W, nullptr, C.X, C.Y, C.Cx, C.Cy, C.Flags));
        // The filter keeps the five messages under test, in the order they came, so painting or
        // other traffic cannot upset the comparison.
        EXPECT_EQ(Got(W, {Changing, WM_NCCALCSIZE, Changed, WM_SIZE, WM_MOVE}), C.Want);
    }
    TRect R;
    GetWindowRect(W, &R);
    // This is the sum of the cases: the second left the window at (25, 35), the third made it 40 ×
    // 40, and the rest changed neither. Had a filler zero been applied, it would show here.
    EXPECT_EQ(R, Rect(25, 35, 65, 75));
}

TEST_F(UserTest, PointsAndRectanglesAtTheEndsOfTheRangeSaturate) {
    const HWND Parent = Top(Rect(100, 100, 400, 400));
    // The parent's client area starts at (100, 100) and the child sits at (10, 10) in it, so the
    // offset between client and screen coordinates is 110 both ways.
    const HWND W = Child(Parent, Rect(10, 10, 60, 60));
    struct TCase {
        const char* Name;
        BOOL (*Map)(HWND, TPoint*);
        TPoint In, Want;
    };
    // Adding 110 to INT32_MAX or to INT32_MAX - 1 would overflow, so both stop at INT32_MAX.
    // Taking 110 from INT32_MIN or INT32_MIN + 1 stops at INT32_MIN in the same way.
    const TCase Cases[] = {
        {"to screen past the top", ClientToScreen, {INT32_MAX, INT32_MAX - 1}, {INT32_MAX, INT32_MAX}},
        {"to client past the bottom", ScreenToClient, {INT32_MIN, INT32_MIN + 1}, {INT32_MIN, INT32_MIN}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPoint P = C.In;
        ASSERT_TRUE(C.Map(W, &P));
        EXPECT_EQ(P, C.Want);
    }
    // X and Y are limited separately: X is at the top and sticks there, while Y at the bottom has
    // room and moves up by 110. The second point shows that an ordinary one in the same array is
    // not affected.
    TPoint Pts[] = {{INT32_MAX, INT32_MIN}, {5, 6}};
    MapWindowPoints(W, nullptr, Pts, 2);
    TPoint Origin{0, 0};
    ClientToScreen(W, &Origin);
    EXPECT_EQ(Pts[0], (TPoint{INT32_MAX, INT32_MIN + Origin.Y}));
    EXPECT_EQ(Pts[1], (TPoint{5 + Origin.X, 6 + Origin.Y}));
    // Right minus left is INT32_MAX - INT32_MIN, too large for 32 bits, so the width stops at
    // INT32_MAX. The height is the opposite difference and stops at INT32_MIN.
    EXPECT_EQ((TRect{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}).Width(), INT32_MAX);
    EXPECT_EQ((TRect{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}).Height(), INT32_MIN);
}

TEST_F(UserTest, WindowPosChangingCanAlterTheMove) {
    Hook = [](HWND, UINT M, WPARAM, LPARAM LP) -> std::optional<LRESULT> {
        // The structure is changed in place and the hook then returns nullopt, so the message
        // still reaches DefWindowProc. SetWindowPos has to read the size back after sending this
        // message.
        if (M == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(LP)->cx = 33;
        return std::nullopt;
    };
    const HWND W = Top(Rect(0, 0, 10, 10), 0);
    SetWindowPos(W, nullptr, 5, 5, 100, 100, SWP_NOZORDER);
    TRect R;
    GetWindowRect(W, &R);
    // The position asked for stays, the width is the hook's 33 and the height the caller's 100:
    // right is 5 + 33 = 38, bottom 5 + 100 = 105.
    EXPECT_EQ(R, Rect(5, 5, 38, 105));
}

TEST_F(UserTest, ResizingInvalidatesUnlessNoRedraw) {
    const HWND Parent = Top(Rect(0, 0, 300, 300));
    const HWND W = Child(Parent, Rect(10, 10, 60, 60));
    // New windows start out invalid. Painting them first means that any update rectangle seen
    // later comes from the SetWindowPos calls.
    Testing::ProcessPending();
    SetWindowPos(W, nullptr, 0, 0, 70, 70, SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
    EXPECT_FALSE(GetUpdateRect(W, nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(Parent, nullptr, FALSE));

    SetWindowPos(W, nullptr, 0, 0, 40, 40, SWP_NOZORDER | SWP_NOMOVE);
    TRect R;
    EXPECT_TRUE(GetUpdateRect(W, &R, FALSE));
    // A resized window is invalid as a whole, not only where it changed.
    EXPECT_EQ(R, Rect(0, 0, 40, 40));
    // The parent repaints what the shrunk child no longer covers, and only that.
    ASSERT_TRUE(GetUpdateRect(Parent, &R, FALSE));
    // GetUpdateRect gives a bounding box. The child shrank from (10, 10)-(80, 80) to (10, 10)-(50,
    // 50), and the L-shaped strip it left has the old rectangle as its box.
    EXPECT_EQ(R, Rect(10, 10, 80, 80));
    Log.clear();
    Testing::ProcessPending();
    EXPECT_THAT(Got(W, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), ElementsAre(WM_NCPAINT, WM_ERASEBKGND, WM_PAINT));
}

TEST_F(UserTest, ZOrderOfSiblings) {
    const HWND Parent = Top(Rect(0, 0, 300, 300));
    const HWND A = Child(Parent, Rect(0, 0, 50, 50));
    const HWND B = Child(Parent, Rect(20, 20, 70, 70));
    const HWND C = Child(Parent, Rect(40, 40, 90, 90));
    // The walk starts at the topmost child and goes down with GW_HWNDNEXT, so the first element is
    // the top of the z-order.
    auto Order = [&] {
        std::vector<HWND> R;
        for (HWND H = GetWindow(Parent, GW_CHILD); H; H = GetWindow(H, GW_HWNDNEXT)) R.push_back(H);
        return R;
    };
    EXPECT_THAT(Order(), ElementsAre(C, B, A));  // a new child goes on top
    const UINT Flags = SWP_NOMOVE | SWP_NOSIZE;
    // The creation's invalid areas are painted away, so that the update rectangle read below is
    // due to the change of order alone.
    Testing::ProcessPending();
    SetWindowPos(A, HWND_TOP, 0, 0, 0, 0, Flags);
    EXPECT_THAT(Order(), ElementsAre(A, C, B));
    // A rose over B: A repaints the overlap.
    TRect R;
    ASSERT_TRUE(GetUpdateRect(A, &R, FALSE));
    // A covers (0, 0)-(50, 50) and B (20, 20)-(70, 70), which share (20, 20)-(50, 50). A's overlap
    // with C starts at (40, 40) and lies inside that, so it does not widen the box.
    EXPECT_EQ(R, Rect(20, 20, 50, 50));
    SetWindowPos(A, HWND_BOTTOM, 0, 0, 0, 0, Flags);
    EXPECT_THAT(Order(), ElementsAre(C, B, A));
    // The second argument is the window to go behind, so C lands directly below B. The checks that
    // follow all read the resulting order B, C, A from different ends.
    SetWindowPos(C, B, 0, 0, 0, 0, Flags);
    EXPECT_THAT(Order(), ElementsAre(B, C, A));
    EXPECT_EQ(GetWindow(A, GW_HWNDFIRST), B);
    EXPECT_EQ(GetWindow(B, GW_HWNDLAST), A);
    EXPECT_EQ(GetWindow(C, GW_HWNDPREV), B);
    EXPECT_EQ(GetTopWindow(Parent), B);
    EXPECT_EQ(GetParent(A), Parent);
    EXPECT_EQ(GetAncestorRoot(A), Parent);
}

// ---- painting order ----
TEST_F(UserTest, PaintingIsLazyAndInThePlatformsOrder) {
    const HWND W = Top(Rect(0, 0, 100, 100));
    const std::initializer_list<UINT> Paint = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT};
    EXPECT_THAT(Got(W, Paint), IsEmpty()) << "nothing paints before the queue runs";
    Testing::ProcessPending();
    EXPECT_THAT(Got(W, Paint), ElementsAre(WM_NCPAINT, WM_ERASEBKGND, WM_PAINT));

    struct TCase {
        const char* Name;
        std::function<void()> Invalidate;
        std::vector<UINT> Want;
    };
    // Every case starts from a window with nothing invalid, because the previous one ended with
    // ProcessPending. A changed frame brings the background with it, whereas RDW_FRAME without
    // RDW_ERASE brings only the frame and WM_PAINT.
    const TCase Cases[] = {
        {"InvalidateRect with erase", [&] { InvalidateRect(W, nullptr, TRUE); }, {WM_ERASEBKGND, WM_PAINT}},
        {"InvalidateRect without erase", [&] { InvalidateRect(W, nullptr, FALSE); }, {WM_PAINT}},
        {"RedrawWindow frame", [&] { RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); },
         {WM_NCPAINT, WM_PAINT}},
        {"frame changed", [&] { SetWindowPos(W, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED); },
         {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}},
        {"invalidated then validated", [&] {
             InvalidateRect(W, nullptr, TRUE);
             // Validating the whole window also drops the erase that InvalidateRect had asked for,
             // so not even WM_ERASEBKGND is left to send.
             ValidateRect(W, nullptr);
         }, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        C.Invalidate();
        // Invalidating only marks the window. The messages are sent when the queue runs on the
        // next line.
        EXPECT_THAT(Got(W, Paint), IsEmpty());
        Testing::ProcessPending();
        EXPECT_EQ(Got(W, Paint), C.Want);
    }
}

// However windows were invalidated, the queue paints them parents first, siblings topmost
// first, and none under a hidden window; with a few windows or with many.
TEST_F(UserTest, TheQueuePaintsInvalidWindowsInTreeOrder) {
    const HWND P = Top(Rect(0, 0, 300, 300), WS_VISIBLE);
    std::vector<HWND> Kids;  // Kids[0] is the bottom one: each new child goes on top
    // The children are 15 wide and 20 apart, so none covers another and the order they paint in
    // comes from the tree, not from overlaps.
    for (int I = 0; I < 12; ++I) Kids.push_back(Child(P, Rect(I * 20, 0, I * 20 + 15, 15)));
    const HWND Grand = Child(Kids[0], Rect(1, 1, 5, 5));
    const HWND Hidden = Child(P, Rect(0, 100, 50, 150), WS_CHILD);
    // UnderHidden has WS_VISIBLE itself; it is its parent that keeps it from painting.
    const HWND UnderHidden = Child(Hidden, Rect(1, 1, 5, 5));
    Testing::ProcessPending();
    struct TCase {
        const char* Name;
        std::vector<HWND> Invalidate;
        std::vector<HWND> Want;
    };
    // Want is the tree walked from the top, each parent before its children. Grand belongs to
    // Kids[0], the lowest sibling, and so comes last of all in the large case although it is
    // invalidated first there.
    const TCase Cases[] = {
        {"a child and its parent", {Grand, Kids[0]}, {Kids[0], Grand}},
        {"siblings", {Kids[1], Kids[5], Kids[3]}, {Kids[5], Kids[3], Kids[1]}},
        {"parent last", {Kids[2], P}, {P, Kids[2]}},
        {"under a hidden window", {UnderHidden, Kids[4]}, {Kids[4]}},
        {"many",
         {Grand, Kids[0], Kids[1], Kids[2], Kids[3], Kids[4], Kids[5], Kids[6], Kids[7], Kids[8], Kids[9]},
         {Kids[9], Kids[8], Kids[7], Kids[6], Kids[5], Kids[4], Kids[3], Kids[2], Kids[1], Kids[0], Grand}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        // RDW_NOCHILDREN keeps the invalidation to the window named. Without it, invalidating P
        // would make its children paint as well and the lists would no longer match.
        for (HWND W : C.Invalidate) RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        Testing::ProcessPending();
        std::vector<HWND> Painted;
        // One entry is made for each WM_PAINT, so a window painted twice would stand in the list
        // twice and fail the comparison.
        for (const auto& [W, M] : Across({WM_PAINT})) Painted.push_back(W);
        EXPECT_EQ(Painted, C.Want);
    }
    Log.clear();
    // UnderHidden was invalidated in the loop above while it could not paint. That state has to
    // survive until its parent is shown, and it must come after the parent.
    ShowWindow(Hidden, SW_SHOWNA);
    Testing::ProcessPending();
    std::vector<HWND> Painted;
    for (const auto& [W, M] : Across({WM_PAINT})) Painted.push_back(W);
    EXPECT_EQ(Painted, (std::vector<HWND>{Hidden, UnderHidden})) << "painted once shown, as invalidated before";
}

TEST_F(UserTest, UpdateWindowPaintsAtOnceParentsBeforeChildren) {
    const HWND P = Top(Rect(0, 0, 200, 200));
    const HWND A = Child(P, Rect(10, 10, 60, 60), WS_CHILD | WS_VISIBLE | WS_BORDER);
    const HWND B = Child(A, Rect(5, 5, 20, 20));
    Testing::ProcessPending();
    Log.clear();
    InvalidateRect(P, nullptr, TRUE);  // no WS_CLIPCHILDREN: the children repaint too
    EXPECT_THAT(Got(nullptr, {WM_PAINT}), IsEmpty());
    // UpdateWindow sends the paint messages before it returns, without any run of the queue.
    UpdateWindow(P);
    EXPECT_THAT(Across({WM_PAINT}),
                ElementsAre(std::pair(P, WM_PAINT), std::pair(A, WM_PAINT), std::pair(B, WM_PAINT)));
    // A's frame lay in the parent's invalid area, so it comes first; B has none.
    EXPECT_THAT(Got(A, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), ElementsAre(WM_NCPAINT, WM_ERASEBKGND, WM_PAINT));
    EXPECT_THAT(Got(B, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), ElementsAre(WM_ERASEBKGND, WM_PAINT));
    Log.clear();
    // ProcessPending returns how many messages it handled, so 0 means that UpdateWindow left
    // nothing invalid.
    EXPECT_EQ(Testing::ProcessPending(), 0);

    // The queue paints in the same order.
    InvalidateRect(B, nullptr, FALSE);
    // B was invalidated first, and P's invalidation reaches it again. B must still paint last and
    // only once.
    InvalidateRect(P, nullptr, FALSE);
    Testing::ProcessPending();
    EXPECT_THAT(Across({WM_PAINT}),
                ElementsAre(std::pair(P, WM_PAINT), std::pair(A, WM_PAINT), std::pair(B, WM_PAINT)));
}

// UpdateWindow paints the invalid windows of its own tree only, each once and in tree order,
// though their handlers invalidate windows painted already and move others meanwhile.
TEST_F(UserTest, UpdateWindowPaintsItsOwnTreeEachWindowOnce) {
    const HWND P = Top(Rect(0, 0, 400, 200), WS_VISIBLE | WS_POPUP);
    // WS_CLIPCHILDREN on A and B keeps an InvalidateRect of either from spreading to its children,
    // so every invalid window below was marked on purpose.
    const HWND A = Child(P, Rect(0, 0, 190, 190), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND B = Child(P, Rect(200, 0, 390, 190), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    std::vector<HWND> InA, InB;  // the last one made is the topmost
    for (int I = 0; I < 12; ++I) InA.push_back(Child(A, Rect(I * 15, 0, I * 15 + 10, 10)));
    for (int I = 0; I < 12; ++I) InB.push_back(Child(B, Rect(I * 15, 0, I * 15 + 10, 10)));
    Testing::ProcessPending();
    // The order here is the reverse of the wanted one: B's children before A's, the lowest first,
    // and A itself at the very end.
    for (HWND W : InB) InvalidateRect(W, nullptr, FALSE);
    for (HWND W : InA) InvalidateRect(W, nullptr, FALSE);
    InvalidateRect(A, nullptr, FALSE);
    bool Once = true;
    Hook = [&](HWND H, UINT M, WPARAM WP, LPARAM LP) -> std::optional<LRESULT> {
        if (M != WM_PAINT || !Once) return std::nullopt;
        // The window is validated first and invalidated afterwards. The other way round,
        // DefWindowProc would wipe out the new invalid area. Returning 0 below matters as well,
        // because nullopt would lead to a second DefWindowProc call that validates the window
        // again.
        DefWindowProc(H, M, WP, LP);
        // Children paint from InA[11] down, so A and the children 11 to 9 are done when InA[8]
        // gets its turn. Invalidating A or InA[8] now must not bring either back within this
        // UpdateWindow.
        if (H == InA[8]) {  // invalidates a window painted before it, and itself
            InvalidateRect(A, nullptr, FALSE);
            InvalidateRect(H, nullptr, FALSE);
        }
        if (H == InA[6]) {  // moves one still to come
            // InA[2] is still waiting when it moves from (30, 0) to (30, 100). It must neither be
            // lost nor painted twice.
            SetWindowPos(InA[2], nullptr, 30, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            // The hook does its part only once. If it went on, InA[8] would invalidate itself at
            // every paint and the queue run below would not settle.
            Once = false;
        }
        return 0;
    };
    Log.clear();
    UpdateWindow(A);
    std::vector<HWND> Want{A};
    // Creation order is bottom to top, so the reversed vector is the order in which siblings
    // paint.
    Want.insert(Want.end(), InA.rbegin(), InA.rend());
    std::vector<HWND> Painted;
    for (const auto& [W, M] : Across({WM_PAINT})) Painted.push_back(W);
    EXPECT_EQ(Painted, Want);
    // B's tree, and what was invalidated meanwhile, are left to the queue; B lies above A.
    Log.clear();
    Testing::ProcessPending();
    Want.assign(InB.rbegin(), InB.rend());
    // A and InA[8] were invalidated after their turn and so wait for the queue. InA[2] is not
    // among them, because it was painted by UpdateWindow after its move.
    Want.insert(Want.end(), {A, InA[8]});
    Painted.clear();
    for (const auto& [W, M] : Across({WM_PAINT})) Painted.push_back(W);
    EXPECT_EQ(Painted, Want);
}

TEST_F(UserTest, RedrawWindowErasesNowOrValidates) {
    const HWND W = Top(Rect(0, 0, 50, 50));
    Testing::ProcessPending();
    Log.clear();
    const std::initializer_list<UINT> Paint = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT};
    // RDW_ERASENOW sends the frame and erase messages during the call but leaves WM_PAINT pending.
    RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
    EXPECT_THAT(Got(W, Paint), ElementsAre(WM_NCPAINT, WM_ERASEBKGND)) << "frame and background at once";
    Testing::ProcessPending();
    // The log has not been cleared in between, so this list covers both steps and shows that frame
    // and background are not done a second time.
    EXPECT_THAT(Got(W, Paint), ElementsAre(WM_NCPAINT, WM_ERASEBKGND, WM_PAINT));

    Log.clear();
    RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    // Validation alone concerns the paint area; RDW_NOFRAME and RDW_NOERASE are there to cancel
    // the pending frame and erase too. The handled count of 0 shows that nothing remained.
    RedrawWindow(W, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE);
    EXPECT_EQ(Testing::ProcessPending(), 0);
    EXPECT_THAT(Got(W, Paint), IsEmpty());

    // Part of it validated: the rest still paints, clipped to what is left.
    const TRect Left = Rect(0, 0, 20, 50);
    InvalidateRect(W, nullptr, FALSE);
    ValidateRect(W, &Left);
    TRect R;
    ASSERT_TRUE(GetUpdateRect(W, &R, FALSE));
    // Taking the left 20 columns out of the 50 × 50 client area leaves a plain rectangle, so the
    // box is exact here.
    EXPECT_EQ(R, Rect(20, 0, 50, 50));
}

TEST_F(UserTest, ClipChildrenKeepsAParentsInvalidationToItself) {
    const HWND P = Top(Rect(0, 0, 200, 200), WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND A = Child(P, Rect(10, 10, 60, 60));
    Testing::ProcessPending();
    InvalidateRect(P, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(A, nullptr, FALSE));
    // RDW_ALLCHILDREN overrides the parent's WS_CLIPCHILDREN, which kept A out of the
    // InvalidateRect above.
    RedrawWindow(P, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(GetUpdateRect(A, nullptr, FALSE));
    Log.clear();
    RedrawWindow(P, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    // The null handle counts the paint messages of all windows. A single one therefore means that
    // P painted and A, still invalid, was passed over.
    EXPECT_THAT(Got(nullptr, {WM_PAINT}), ElementsAre(WM_PAINT));
    EXPECT_TRUE(GetUpdateRect(A, nullptr, FALSE));
}

TEST_F(UserTest, AWindowThatNeverValidatesDoesNotHangTheTestPump) {
    Hook = [](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Without BeginPaint or DefWindowProc the update region stays, so the window is due for
        // WM_PAINT again as soon as it has handled one.
        if (M == WM_PAINT) return 0;  // paints nothing, validates nothing
        return std::nullopt;
    };
    const HWND W = Top(Rect(0, 0, 20, 20));
    const int Handled = Testing::ProcessPending();
    EXPECT_TRUE(detail::ProcessPendingStalled());
    // The pump gives up after about a thousand messages. The upper bound proves it stopped soon
    // after, and the flag tells this apart from a queue that ran empty.
    EXPECT_GE(Handled, 1000);
    EXPECT_LT(Handled, 1100);
    // With the hook gone, DefWindowProc validates the window, and the next run both ends normally
    // and resets the stalled flag.
    Hook = nullptr;
    Testing::ProcessPending();
    EXPECT_FALSE(detail::ProcessPendingStalled());
    EXPECT_FALSE(GetUpdateRect(W, nullptr, FALSE));
}

// ---- paint DCs and backgrounds ----
TEST_F(UserTest, BeginPaintClipsToTheUpdateRegionAndValidatesIt) {
    // "UTBare" has no background brush, so pixels that nobody draws stay 0 in the window's store.
    // The pixel loop below relies on that.
    const HWND W = Top(Rect(0, 0, 40, 40), WS_VISIBLE | WS_POPUP, "UTBare");
    Testing::ProcessPending();
    PAINTSTRUCT Seen{};
    int ErasesInsideBeginPaint = 0;
    Hook = [&](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M != WM_PAINT) return std::nullopt;
        // RecordingProc logs a message before it calls the hook, so the difference between the two
        // counts is exactly the erases sent during BeginPaint.
        const size_t Before = Got(H, {WM_ERASEBKGND}).size();
        HDC DC = BeginPaint(H, &Seen);
        ErasesInsideBeginPaint = int(Got(H, {WM_ERASEBKGND}).size() - Before);
        // The source is as large as the window, not as the update area. Only the paint DC's
        // clipping can keep the red inside.
        TSolid S(40, 40, Red);
        BitBlt(DC, 0, 0, 40, 40, S.DC, 0, 0, SRCCOPY);
        EndPaint(H, &Seen);
        return 0;
    };
    const TRect R = Rect(5, 6, 15, 20);
    InvalidateRect(W, &R, TRUE);
    Testing::ProcessPending();
    EXPECT_EQ(Seen.rcPaint, R);
    EXPECT_EQ(ErasesInsideBeginPaint, 0) << "the erase came before WM_PAINT, not again";
    EXPECT_TRUE(Seen.fErase) << "a class without a brush leaves the background unerased";
    EXPECT_FALSE(GetUpdateRect(W, nullptr, FALSE));
    const TScreenImage Img = CaptureWindow(W);
    for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 40; ++X) {
            const bool Inside = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
            // ASSERT stops at the first wrong pixel and names it, where EXPECT could report up to
            // 1600 of them.
            ASSERT_EQ(Img.At(X, Y), Inside ? Red : 0u) << X << "," << Y;
        }

    // Sent directly, WM_PAINT's BeginPaint erases what is still due.
    Log.clear();
    InvalidateRect(W, nullptr, TRUE);
    // A directly sent WM_PAINT skips the queue, which would have sent the erase beforehand.
    // BeginPaint finds the erase still due and sends it, so the count rises to 1.
    SendMessage(W, WM_PAINT, 0, 0);
    EXPECT_EQ(ErasesInsideBeginPaint, 1);
}

TEST_F(UserTest, DefaultBackgroundAndFrame) {
    const HWND P = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP);
    const HWND Bordered = Child(P, Rect(10, 10, 40, 40), WS_CHILD | WS_VISIBLE | WS_BORDER, "UTNavy");
    const HWND Edged = Child(P, Rect(50, 10, 80, 40), WS_CHILD | WS_VISIBLE, "UTNavy", WS_EX_CLIENTEDGE);
    Testing::ProcessPending();
    // P has no frame, so positions in its client area and in the picture are the same. A child's
    // right and bottom edges are exclusive: the last column of (10, 10)-(40, 40) is 39.
    const TScreenImage Img = CaptureWindow(P);
    EXPECT_EQ(Img.At(5, 5), White);     // the parent's class brush
    EXPECT_EQ(Img.At(10, 10), Black);   // WS_BORDER in COLOR_WINDOWFRAME
    EXPECT_EQ(Img.At(39, 25), Black);
    EXPECT_EQ(Img.At(11, 11), Navy);    // the child's class brush
    EXPECT_EQ(Img.At(50, 10), 0xFF808080u);  // client edge: shadow outside at the top left,
    EXPECT_EQ(Img.At(79, 39), White);        // highlight at the bottom right,
    EXPECT_EQ(Img.At(51, 11), Black);        // dark shadow inside
    EXPECT_EQ(Img.At(52, 12), Navy);
    (void)Bordered;
    (void)Edged;
}

TEST_F(UserTest, CaptionBarCarriesTheWindowText) {
    const HWND W = Top(Rect(0, 0, 200, 100), WS_VISIBLE | WS_CAPTION, "UT", "Caption");
    Testing::ProcessPending();
    TScreenImage Img = CaptureWindow(W);
    EXPECT_EQ(Img.At(150, 10), Navy);  // the bar, clear of the text
    EXPECT_EQ(Img.At(100, 60), White);  // the client area
    // The lambda holds Img by reference, so after the new capture below it counts in the new
    // picture. The area scanned is the caption bar's left part, rows 4 to 23, where every pixel
    // that is not navy belongs to the text.
    auto TextPixels = [&] {
        int N = 0;
        for (int32_t Y = 4; Y < 24; ++Y)
            for (int32_t X = 4; X < 100; ++X) N += Img.At(X, Y) != Navy;
        return N;
    };
    // The bound is low on purpose: it proves that text was drawn without tying the test to the
    // shape of the glyphs.
    EXPECT_GT(TextPixels(), 10);
    SetWindowText(W, "");
    Testing::ProcessPending();
    Img = CaptureWindow(W);
    EXPECT_EQ(TextPixels(), 0) << "a new text repaints the caption";
}

TEST_F(UserTest, EraseWithADcInWParamFillsThatDc) {
    // The window is hidden and has never painted; all that is wanted of it is its class brush,
    // used on the DC that WPARAM hands over.
    const HWND W = Top(Rect(0, 0, 8, 8), 0, "UTNavy");
    TSolid Target(8, 8, Red);
    EXPECT_EQ(SendMessage(W, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target.DC), 0), 1);
    // The first and the last of the 64 pixels stand for the whole 8 × 8 area.
    EXPECT_EQ(Target.Bits[0], Navy);
    EXPECT_EQ(Target.Bits[63], Navy);
    TSolid Untouched(8, 8, Red);
    const HWND Bare = Top(Rect(0, 0, 8, 8), 0, "UTBare");
    EXPECT_EQ(SendMessage(Bare, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Untouched.DC), 0), 0) << "no brush: not erased";
    EXPECT_EQ(Untouched.Bits[0], Red);
}

// ---- window DCs ----
TEST_F(UserTest, WindowDcsDrawAtTheWindowsPlaceInTheBackingStore) {
    const HWND P = Top(Rect(300, 200, 400, 300), WS_VISIBLE | WS_POPUP | WS_BORDER, "UTBare");
    const HWND A = Child(P, Rect(10, 20, 40, 50), WS_CHILD | WS_VISIBLE | WS_BORDER, "UTBare");
    Testing::ProcessPending();
    TSolid S(4, 4, Red);
    // The second argument chooses the DC's origin and reach: false gives the client area, true the
    // whole window with its frame.
    HDC Client = detail::GetWindowDCFor(A, false);
    HDC Whole = detail::GetWindowDCFor(A, true);
    BitBlt(Client, 0, 0, 1, 1, S.DC, 0, 0, SRCCOPY);
    BitBlt(Whole, 0, 0, 1, 1, S.DC, 0, 0, SRCCOPY);
    // Client position (-1, 5) is A's left border. In P's picture that is x = 12 - 1 = 11 and y =
    // 22 + 5 = 27, the pixel checked to be black below.
    BitBlt(Client, -1, 5, 1, 1, S.DC, 0, 0, SRCCOPY);  // the client DC cannot reach the frame
    const TScreenImage Img = CaptureWindow(P);
    // P's client area starts at (1, 1), A at (11, 21), A's client area at (12, 22).
    EXPECT_EQ(Img.At(12, 22), Red);
    EXPECT_EQ(Img.At(11, 21), Red);
    EXPECT_EQ(Img.At(11, 27), Black) << "A's border, as WM_NCPAINT left it";
    TRect Box;
    EXPECT_EQ(GetClipBox(Whole, &Box), SIMPLEREGION);
    EXPECT_EQ(Box, Rect(0, 0, 30, 30));
    EXPECT_EQ(GetClipBox(Client, &Box), SIMPLEREGION);
    // A is 30 × 30 with a 1 pixel border, so its client DC reaches 28 × 28, measured from the
    // client area's own corner.
    EXPECT_EQ(Box, Rect(0, 0, 28, 28));
    EXPECT_TRUE(detail::ReleaseWindowDC(A, Client));
    // A release for the wrong window fails and leaves the DC alive, which is why the correct
    // release on the next line still succeeds, and a second one does not.
    EXPECT_FALSE(detail::ReleaseWindowDC(P, Whole)) << "released for the wrong window";
    EXPECT_TRUE(detail::ReleaseWindowDC(A, Whole));
    EXPECT_FALSE(detail::ReleaseWindowDC(A, Whole));
}

// A top-level window past the pixel-buffer limit keeps working without a store, and its capture
// is empty instead of a buffer of its size: the limit is CreateDIBSection's, to the byte.
TEST_F(UserTest, AWindowPastThePixelLimitHasNoStoreAndGivesNoPicture) {
    const uint64_t Saved = GetDIBSectionLimit();
    // The limit is 40,000 bytes, just what 100 × 100 pixels of four bytes need. One more column
    // takes 40,400 bytes and is over it.
    SetDIBSectionLimit(100 * 100 * 4);
    const HWND Fits = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP, "UTBare");
    const HWND Past = Top(Rect(0, 0, 101, 100), WS_VISIBLE | WS_POPUP, "UTBare");
    Testing::ProcessPending();
    const TScreenImage A = CaptureWindow(Fits), B = CaptureWindow(Past);
    EXPECT_EQ(A.Pixels.size(), 100u * 100u);
    EXPECT_TRUE(B.Pixels.empty() && B.Width == 0 && B.Height == 0);
    // The limit is shared by the whole process and must be put back. An ASSERT that failed above
    // this line would leave the test early and pass the small limit on to later tests.
    SetDIBSectionLimit(Saved);
    // 8 GiB of pixels under the default limit.
    const HWND Huge = Top(Rect(0, 0, 46341, 46341), WS_VISIBLE | WS_POPUP, "UTBare");
    Testing::ProcessPending();
    // 46341 squared is 2,147,488,281, just over INT32_MAX, so even the number of pixels does not
    // fit a signed 32-bit value, let alone the number of bytes.
    EXPECT_TRUE(CaptureWindow(Huge).Pixels.empty());
    EXPECT_TRUE(IsWindowVisible(Huge));
}

TEST_F(UserTest, WindowDcsCannotPaintOverWhatCoversThem) {
    // P (bordered) holds A, with B above it overlapping A's right half; A also reaches out of
    // P's client area.
    const HWND P = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP | WS_BORDER, "UTBare");
    const HWND A = Child(P, Rect(60, 10, 120, 50), WS_CHILD | WS_VISIBLE, "UTBare");
    const HWND B = Child(P, Rect(80, 0, 90, 80), WS_CHILD | WS_VISIBLE, "UTBare");
    Testing::ProcessPending();
    // B is painted first and A after it, so green can only survive at B's place if A's DC leaves B
    // out.
    PaintWhole(B, Green);
    PaintWhole(A, Red);
    const TScreenImage Img = CaptureWindow(P);
    EXPECT_EQ(Img.At(61 + 5, 11 + 5), Red);
    EXPECT_EQ(Img.At(85, 20), Green) << "B is above A";
    // In P's picture A starts at x = 61 and B covers 81 to 90. Column 95 is the part of A to the
    // right of B, and column 99 is P's border, which A's rectangle would reach if it were not cut
    // off.
    EXPECT_EQ(Img.At(95, 20), Red);
    EXPECT_EQ(Img.At(99, 20), Black) << "P's border is outside its client area";
    EXPECT_EQ(Img.At(0, 0), Black);

    // Without WS_CLIPCHILDREN the parent paints over its children; with it, around them.
    PaintWhole(P, White);
    EXPECT_EQ(CaptureWindow(P).At(85, 20), White);
    // The style is changed on the existing window and has to count for the next DC. B is then
    // painted green again, because the white fill above went over it.
    SetWindowLongPtr(P, GWL_STYLE, GetWindowLongPtr(P, GWL_STYLE) | WS_CLIPCHILDREN);
    PaintWhole(B, Green);
    PaintWhole(P, Black);
    EXPECT_EQ(CaptureWindow(P).At(85, 20), Green);
    EXPECT_EQ(CaptureWindow(P).At(30, 30), Black);

    // A hidden window's DC touches nothing.
    ShowWindow(B, SW_HIDE);
    HDC DC = detail::GetWindowDCFor(B, true);
    TRect Box;
    // A hidden window still gets a DC, but with an empty clip region. It has to be released like
    // any other, or TearDown reports it as leaked.
    EXPECT_EQ(GetClipBox(DC, &Box), NULLREGION);
    detail::ReleaseWindowDC(B, DC);
}

// A window's DC leaves out the siblings above it as they are now: each change to a sibling
// after a DC was computed shows in the next one.
TEST_F(UserTest, WindowDcsFollowTheSiblingsAboveThem) {
    const HWND P = Top(Rect(0, 0, 200, 100), WS_VISIBLE | WS_POPUP, "UTBare");
    const HWND A = Child(P, Rect(10, 10, 60, 60), WS_CHILD | WS_VISIBLE, "UTBare");
    // B is not const because the steps below destroy it and put a new window in its place. The
    // steps capture it by reference and so act on whichever window it names at that time.
    HWND B = Child(P, Rect(40, 10, 90, 60), WS_CHILD | WS_VISIBLE, "UTBare");  // above A
    Testing::ProcessPending();
    // A spans x 10 to 60 in P and B starts at 40, so 30 of A's 50 columns stay free. Both
    // rectangles are in A's own window coordinates.
    const TRect Covered = Rect(0, 0, 30, 50), Free = Rect(0, 0, 50, 50);
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        TRect Expected;  // A's clip box
        int Type = SIMPLEREGION;
    };
    // The steps run in order and each starts from what the last one left. Narrowed to x 50 to 60,
    // B covers A's last 10 columns and leaves 40. The later sibling covers A's first 10; once its
    // region keeps only the top 25 rows, an L shape is left, whose box is all of A and whose type
    // is COMPLEXREGION.
    const TStep Steps[] = {
        {"B above A", [] {}, Covered},
        {"B moved away", [&] { SetWindowPos(B, nullptr, 100, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, Free},
        {"B moved back", [&] { SetWindowPos(B, nullptr, 40, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, Covered},
        {"B narrowed", [&] { SetWindowPos(B, nullptr, 50, 10, 10, 50, SWP_NOZORDER); }, Rect(0, 0, 40, 50)},
        {"B widened", [&] { SetWindowPos(B, nullptr, 40, 10, 50, 50, SWP_NOZORDER); }, Covered},
        {"B hidden", [&] { ShowWindow(B, SW_HIDE); }, Free},
        {"B shown", [&] { ShowWindow(B, SW_SHOWNA); }, Covered},
        {"B below A", [&] { SetWindowPos(B, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, Free},
        {"B on top", [&] { SetWindowPos(B, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, Covered},
        {"B destroyed", [&] { DestroyWindow(B); }, Free},
        {"a new sibling over A's left part",
         [&] { B = Child(P, Rect(0, 10, 20, 60), WS_CHILD | WS_VISIBLE, "UTBare"); }, Rect(10, 0, 50, 50)},
        {"its style without WS_VISIBLE",
         [&] { SetWindowLongPtr(B, GWL_STYLE, GetWindowLongPtr(B, GWL_STYLE) & ~intptr_t(WS_VISIBLE)); }, Free},
        {"and with it again",
         [&] { SetWindowLongPtr(B, GWL_STYLE, GetWindowLongPtr(B, GWL_STYLE) | intptr_t(WS_VISIBLE)); },
         Rect(10, 0, 50, 50)},
        {"its window region only its top half", [&] { SetWindowRgn(B, CreateRectRgn(0, 0, 20, 25), FALSE); },
         Rect(0, 0, 50, 50), COMPLEXREGION},
        {"A's own window region clear of it", [&] { SetWindowRgn(A, CreateRectRgn(20, 0, 50, 50), FALSE); },
         Rect(20, 0, 50, 50)},
        {"A's window region taken away", [&] { SetWindowRgn(A, nullptr, FALSE); }, Rect(0, 0, 50, 50),
         COMPLEXREGION},
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Name);
        S.Do();
        // Every step gets a new DC and releases it, so a clip region remembered from the step
        // before would show as a wrong box.
        HDC DC = detail::GetWindowDCFor(A, true);
        TRect Box;
        EXPECT_EQ(GetClipBox(DC, &Box), S.Type);
        EXPECT_EQ(Box, S.Expected);
        detail::ReleaseWindowDC(A, DC);
    }
}

TEST_F(UserTest, OutstandingDcsFollowTheWindow) {
    const HWND P = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP, "UTBare");
    const HWND A = Child(P, Rect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, "UTBare");
    // This one DC is kept through the move of A, the resize of P and the destruction of A; it is
    // never fetched again.
    HDC DC = detail::GetWindowDCFor(A, true);
    MoveWindow(A, 50, 50, 20, 20, FALSE);
    TSolid S(20, 20, Red);
    BitBlt(DC, 0, 0, 20, 20, S.DC, 0, 0, SRCCOPY);
    // A now covers (50, 50) to (70, 70), so (69, 69) is its last pixel. Its old place must still
    // be 0, as nothing was drawn there.
    EXPECT_EQ(CaptureWindow(P).At(69, 69), Red);
    EXPECT_EQ(CaptureWindow(P).At(5, 5), 0u);
    // The top-level store is recreated on resize; the DC draws into the new one.
    MoveWindow(P, 0, 0, 200, 200, FALSE);
    BitBlt(DC, 0, 0, 20, 20, S.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(CaptureWindow(P).Width, 200);
    EXPECT_EQ(CaptureWindow(P).At(50, 50), Red);
    DestroyWindow(A);
    // Destroying the window freed its DC; drawing into the stale handle is refused quietly.
    EXPECT_FALSE(BitBlt(DC, 0, 0, 20, 20, S.DC, 0, 0, SRCCOPY));
    EXPECT_FALSE(detail::ReleaseWindowDC(A, DC));
}

// ---- window regions ----
TEST_F(UserTest, SetWindowRgnRecomputesTheFrame) {
    // A control that moves its text area in when it has a region.
    Hook = [](HWND H, UINT M, WPARAM WP, LPARAM LP) -> std::optional<LRESULT> {
        if (M != WM_NCCALCSIZE || !WP) return std::nullopt;
        // GetWindowRgn copies into a region the caller owns, so an empty one is made to receive
        // the copy and deleted again. It returns ERROR when the window has no region, and that
        // decides between an inset of 1 and of 4.
        HRGN Probe = CreateRectRgn(0, 0, 0, 0);
        const int Inset = GetWindowRgn(H, Probe) == ERROR ? 1 : 4;
        DeleteObject(Probe);
        TRect& R = reinterpret_cast<NCCALCSIZE_PARAMS*>(LP)->rgrc[0];
        R = Rect(R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset);
        return 0;
    };
    const HWND P = Top(Rect(0, 0, 100, 100));
    const HWND W = Child(P, Rect(10, 10, 50, 40));
    Testing::ProcessPending();
    TRect R;
    GetClientRectInWindow(W, &R);
    EXPECT_EQ(R, Rect(1, 1, 39, 29));
    Log.clear();
    const size_t Gdi = Testing::LiveGdiObjects();
    // On success the window owns the region, so the caller must not delete it. W is 40 × 30, and
    // the hook, asked again, now insets by 4: the client area becomes (4, 4)-(36, 26).
    ASSERT_EQ(SetWindowRgn(W, CreateRoundRectRgn(0, 0, 41, 31, 10, 10), TRUE), 1);
    EXPECT_EQ(Testing::LiveGdiObjects(), Gdi) << "the window took the region over";
    EXPECT_THAT(Got(W, {WM_NCCALCSIZE}), ElementsAre(WM_NCCALCSIZE));
    GetClientRectInWindow(W, &R);
    EXPECT_EQ(R, Rect(4, 4, 36, 26));
    EXPECT_TRUE(GetUpdateRect(W, nullptr, FALSE));
    Testing::ProcessPending();
    EXPECT_THAT(Got(W, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), ElementsAre(WM_NCPAINT, WM_ERASEBKGND, WM_PAINT));

    HRGN Copy = CreateRectRgn(0, 0, 0, 0);
    // The copy is compared with a region built anew from the same numbers, because the original
    // handle belongs to the window now.
    EXPECT_EQ(GetWindowRgn(W, Copy), COMPLEXREGION);
    HRGN Want = CreateRoundRectRgn(0, 0, 41, 31, 10, 10);
    EXPECT_TRUE(EqualRgn(Copy, Want));
    DeleteObject(Want);
    // Removing it without redraw: a frame round, nothing invalid.
    EXPECT_EQ(SetWindowRgn(W, nullptr, FALSE), 1);
    EXPECT_EQ(GetWindowRgn(W, Copy), ERROR);
    GetClientRectInWindow(W, &R);
    EXPECT_EQ(R, Rect(1, 1, 39, 29));
    EXPECT_FALSE(GetUpdateRect(W, nullptr, FALSE));
    DeleteObject(Copy);
    HRGN Deleted = CreateRectRgn(0, 0, 5, 5);
    DeleteObject(Deleted);
    // A deleted region is refused with 0, so the result of SetWindowRgn tells the caller whether
    // ownership passed.
    EXPECT_EQ(SetWindowRgn(W, Deleted, TRUE), 0);
}

TEST_F(UserTest, TheWindowRegionClipsPaintingAndHitTesting) {
    const HWND P = Top(Rect(100, 100, 300, 300), WS_VISIBLE | WS_POPUP);
    const HWND W = Child(P, Rect(20, 20, 80, 80));
    const HWND Inner = Child(W, Rect(0, 0, 60, 60));  // a child covering all of W, clipped by W's region
    SetWindowRgn(W, CreateRoundRectRgn(0, 0, 61, 61, 30, 30), TRUE);
    Testing::ProcessPending();
    // PaintWhole asks to fill the full rectangle. The corners stay white only because W's region
    // cuts both its own DC and that of the child inside it.
    PaintWhole(W, Red);
    PaintWhole(Inner, Green);
    const TScreenImage Img = CaptureWindow(P);
    EXPECT_EQ(Img.At(20, 20), White) << "the cut-away corner keeps the parent's pixels";
    EXPECT_EQ(Img.At(79, 79), White);
    EXPECT_EQ(Img.At(50, 50), Green);
    EXPECT_EQ(Img.At(50, 20), Green);

    // A click in the corner reaches the parent; in the middle, the innermost child.
    EXPECT_EQ(WindowFromPoint(Point(121, 121)), P);
    // Screen (150, 150) is the middle of W, and the search goes on down to Inner.
    // ChildWindowFromPoint below takes P's client coordinates and looks at direct children only,
    // so it answers W for the same place.
    EXPECT_EQ(WindowFromPoint(Point(150, 150)), Inner);
    EXPECT_EQ(ChildWindowFromPoint(P, Point(21, 21)), P);
    EXPECT_EQ(ChildWindowFromPoint(P, Point(50, 50)), W);
    Log.clear();
    // Screen (121, 121) is pixel (1, 1) of W, in the corner its region cuts away. The click
    // therefore goes to P, in whose client area it lies at 121 - 100 = 21.
    Testing::Click(121, 121);
    Testing::Click(150, 150);
    Testing::ProcessPending();
    EXPECT_THAT(Across({WM_LBUTTONDOWN}), ElementsAre(std::pair(P, WM_LBUTTONDOWN), std::pair(Inner, WM_LBUTTONDOWN)));
    EXPECT_EQ(Last(P, WM_LBUTTONDOWN)->LParam, MAKELPARAM(21, 21));
}

TEST_F(UserTest, ChangingTheRegionRepaintsWhatItUncovers) {
    const HWND P = Top(Rect(0, 0, 100, 100), WS_VISIBLE | WS_POPUP);
    const HWND W = Child(P, Rect(10, 10, 50, 50));
    Testing::ProcessPending();
    SetWindowRgn(W, CreateRectRgn(0, 0, 20, 20), TRUE);
    TRect R;
    ASSERT_TRUE(GetUpdateRect(P, &R, FALSE));
    // The window keeps the top left 20 × 20 of its 40 × 40 pixels. The uncovered part is an L
    // shape, and its box is the window's full old rectangle.
    EXPECT_EQ(R, Rect(10, 10, 50, 50));
    // The parent repaints only what the window no longer covers.
    auto ParentInvalidAt = [&](int32_t X, int32_t Y) {
        // The box cannot show the hole in the L, so the update region itself is asked, point by
        // point, in P's client coordinates.
        return pixman_region32_contains_point(detail::LookupWindow(P)->Update.get(), X, Y, nullptr) != 0;
    };
    EXPECT_FALSE(ParentInvalidAt(15, 15));
    EXPECT_TRUE(ParentInvalidAt(40, 15));
    EXPECT_TRUE(ParentInvalidAt(15, 40));
    EXPECT_FALSE(ParentInvalidAt(60, 60));
}

// ---- the queue ----
TEST_F(UserTest, PostedMessagesAndInputKeepTheirOrderAndPaintComesLast) {
    const HWND W = Top(Rect(0, 0, 100, 100));
    PostMessage(W, WM_USER, 1, 0);
    Testing::MoveMouse(50, 50);
    PostMessage(W, WM_USER + 1, 2, 0);
    // Nothing has been delivered yet, so clearing the log loses none of the posted messages. The
    // WM_PAINT expected last has been due since the window was made.
    Log.clear();
    Testing::ProcessPending();
    EXPECT_THAT(Got(W, {WM_USER, WM_MOUSEMOVE, WM_USER + 1, WM_PAINT}),
                ElementsAre(WM_USER, WM_MOUSEMOVE, WM_USER + 1, WM_PAINT));
}

TEST_F(UserTest, PeekMessageFiltersAndGetMessageEnds) {
    // Both windows are hidden, so no WM_PAINT can turn up among the messages counted here.
    const HWND A = Top(Rect(0, 0, 10, 10), 0);
    const HWND B = Top(Rect(0, 0, 10, 10), 0);
    PostMessage(A, WM_USER, 1, 0);
    PostMessage(B, WM_USER + 5, 2, 0);
    PostMessage(A, WM_USER + 9, 3, 0);
    PostMessage(nullptr, WM_USER + 2, 4, 0);
    MSG M;
    // The window filter passes over A's earlier message, and PM_NOREMOVE leaves B's in the queue,
    // where the GetMessage loop finds it later.
    ASSERT_TRUE(PeekMessage(&M, B, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(M.wParam, 2u);
    // The range from WM_USER + 6 to WM_USER + 10 fits only the third message, although two older
    // ones are waiting. Once it is removed, the same filter finds nothing more.
    ASSERT_TRUE(PeekMessage(&M, nullptr, WM_USER + 6, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(M.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&M, A, WM_USER + 6, WM_USER + 10, PM_REMOVE));
    // The window handle -1 asks for messages posted to no window at all, which is the fourth one.
    ASSERT_TRUE(PeekMessage(&M, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(M.wParam, 4u);
    PostQuitMessage(7);
    // Messages 1 and 2 are left. The loop ends at the 0 that GetMessage returns for WM_QUIT, and
    // its test for > 0 would end it at -1 as well.
    std::vector<WPARAM> Order;
    while (GetMessage(&M, nullptr, 0, 0) > 0) Order.push_back(M.wParam);
    EXPECT_THAT(Order, ElementsAre(1u, 2u)) << "WM_QUIT once the posted messages are out";
    EXPECT_EQ(M.message, WM_QUIT);
    EXPECT_EQ(M.wParam, 7u);
    EXPECT_EQ(GetMessage(&M, nullptr, 0, 0), -1) << "headless and empty: no waiting forever";
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t(0x7777772)), WM_USER, 0, 0));
}

TEST_F(UserTest, SendMessageNestsAndReturnsTheAnswer) {
    // The hook captures Other by reference because it is already in place while both windows are
    // being created. Other is filled in before the first WM_USER is sent.
    HWND Other = nullptr;
    Hook = [&](HWND H, UINT M, WPARAM WP, LPARAM) -> std::optional<LRESULT> {
        // The outer 4 is sent on as 5, Other answers 5 + 1 = 6, and the outer handler returns 6 *
        // 10 = 60. The added 1 is there only if the inner message really reached Other.
        if (M == WM_USER) return LRESULT(SendMessage(Other, WM_USER + 1, WP + 1, 0) * 10);
        if (M == WM_USER + 1) return LRESULT(WP) + (H == Other ? 1 : 0);
        return std::nullopt;
    };
    const HWND W = Top(Rect(0, 0, 10, 10), 0);
    Other = Top(Rect(0, 0, 10, 10), 0);
    EXPECT_EQ(SendMessage(W, WM_USER, 4, 0), 60);
}

// ---- window data ----
TEST_F(UserTest, WindowLongsTextAndSubclassing) {
    const HWND P = Top(Rect(0, 0, 50, 50), 0);
    // For a child window the menu argument carries its identifier, read back below as GWLP_ID.
    const HWND W = CreateWindowEx(WS_EX_CLIENTEDGE, "UT", "Grüße", WS_CHILD | WS_BORDER | ES_RIGHT | ES_READONLY, 0, 0,
                                  20, 20, P, reinterpret_cast<HANDLE>(intptr_t(42)), nullptr, nullptr);
    EXPECT_EQ(DWORD(GetWindowLong(W, GWL_STYLE)), WS_CHILD | WS_BORDER | ES_RIGHT | ES_READONLY);
    EXPECT_EQ(DWORD(GetWindowLong(W, GWL_EXSTYLE)), WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetWindowLongPtr(W, GWLP_ID), 42);
    EXPECT_EQ(SetWindowLongPtr(W, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(W, GWLP_USERDATA), 1234);
    EXPECT_EQ(SetWindowLongPtr(W, 8, 99), 0);  // the class's extra bytes
    // The classes are registered with 16 extra bytes. A value of eight bytes at offset 8 just
    // fits, while at offset 9 it would end at 17, so that read gives 0.
    EXPECT_EQ(GetWindowLongPtr(W, 8), 99);
    EXPECT_EQ(GetWindowLongPtr(W, 9), 0) << "past the extra bytes";

    EXPECT_EQ(GetWindowTextString(W), "Grüße");
    // Lengths are in bytes of UTF-8: five letters, two of which take two bytes each, make 7.
    EXPECT_EQ(GetWindowTextLength(W), 7);
    char Small[4];
    EXPECT_EQ(GetWindowText(W, Small, sizeof Small), 3);
    // Three bytes and the terminator fill the buffer. The cut falls inside the third letter, whose
    // first byte alone is copied.
    EXPECT_STREQ(Small, "Gr\xC3");
    SetWindowText(W, "abc");
    EXPECT_EQ(GetWindowTextString(W), "abc");
    char Name[8];
    EXPECT_EQ(GetClassName(W, Name, sizeof Name), 2);
    EXPECT_STREQ(Name, "UT");

    // Subclassing: a new procedure that passes the rest on to the old one.
    static WNDPROC Old = nullptr;
    // The procedure below must be a lambda without captures to become a plain function pointer, so
    // what it uses has to be static. That also keeps both alive in TearDown, when the window is
    // destroyed with the subclass still on it.
    static std::vector<UINT> SeenBySub;
    SeenBySub.clear();
    Old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(W, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+[](HWND H, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        SeenBySub.push_back(M);
        if (M == WM_USER) return 77;
        return CallWindowProc(Old, H, M, WP, LP);
    })));
    // SetWindowLongPtr returns the procedure it replaced, and the new one needs that value to pass
    // messages on.
    EXPECT_EQ(Old, &RecordingProc);
    Log.clear();
    EXPECT_EQ(SendMessage(W, WM_USER, 0, 0), 77);
    EXPECT_EQ(SendMessage(W, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_THAT(SeenBySub, ElementsAre(WM_USER, WM_GETTEXTLENGTH));
    // WM_USER was answered by the subclass and never reached RecordingProc; only the message
    // passed on is in the log.
    EXPECT_THAT(Got(W), ElementsAre(WM_GETTEXTLENGTH));
    EXPECT_EQ(SetWindowLongPtr(W, GWLP_WNDPROC, 0), 0) << "a window always has a procedure";
}

TEST_F(UserTest, ShowEnableAndParent) {
    const HWND P = Top(Rect(0, 0, 100, 100), 0);
    const HWND W = Child(P, Rect(0, 0, 10, 10));
    EXPECT_FALSE(IsWindowVisible(W)) << "its parent is hidden";
    // ShowWindow returns whether the window was visible before, so the first call gives FALSE and
    // the second TRUE, though both show it.
    EXPECT_FALSE(ShowWindow(P, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(W));
    EXPECT_TRUE(ShowWindow(P, SW_SHOW));
    Log.clear();
    EXPECT_FALSE(EnableWindow(W, FALSE));
    // EnableWindow returns whether the window was disabled before the call. This second call
    // changes nothing, which is why three calls produce only two WM_ENABLE messages.
    EXPECT_TRUE(EnableWindow(W, FALSE));
    EXPECT_FALSE(IsWindowEnabled(W));
    EXPECT_TRUE(EnableWindow(W, TRUE));
    EXPECT_THAT(Got(W, {WM_ENABLE}), ElementsAre(WM_ENABLE, WM_ENABLE));

    const HWND Q = Top(Rect(200, 0, 300, 100));
    EXPECT_EQ(SetParent(W, Q), P);
    EXPECT_EQ(GetParent(W), Q);
    EXPECT_EQ(GetWindow(P, GW_CHILD), nullptr);
    EXPECT_EQ(SetParent(Q, W), nullptr) << "a window cannot go inside its own child";
    TRect R;
    GetWindowRect(W, &R);
    // The child keeps its position relative to the parent, so (0, 0) in P becomes (0, 0) in Q, at
    // screen x = 200.
    EXPECT_EQ(R, Rect(200, 0, 210, 10));
    TPoint Pts[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(W, P, Pts, 2);
    // Point (5, 5) in W is (205, 5) on the screen, and P's client area starts at the screen's
    // origin.
    EXPECT_EQ(Pts[1], Point(205, 5));
}

// ---- destruction and stale handles ----
TEST_F(UserTest, DestroyWindowGoesChildrenFirst) {
    const HWND P = Top(Rect(0, 0, 100, 100));
    const HWND A = Child(P, Rect(0, 0, 50, 50));
    const HWND A1 = Child(A, Rect(0, 0, 10, 10));
    const HWND B = Child(P, Rect(50, 50, 90, 90));
    SetWindowRgn(A1, CreateRectRgn(0, 0, 5, 5), TRUE);
    // The DC and the region set above are left for DestroyWindow to free. If it missed either,
    // TearDown's count of GDI objects would be off.
    HDC Forgotten = detail::GetWindowDCFor(A1, false);  // never released by its user
    PostMessage(A, WM_USER, 0, 0);
    Log.clear();
    ASSERT_TRUE(DestroyWindow(P));
    // Siblings go from the topmost down, so B comes before A, and each window gets both of its
    // messages only after its children have had theirs: A1, then A, then P.
    EXPECT_THAT(Across({WM_DESTROY, WM_NCDESTROY}),
                ElementsAre(std::pair(B, WM_DESTROY), std::pair(B, WM_NCDESTROY), std::pair(A1, WM_DESTROY),
                            std::pair(A1, WM_NCDESTROY), std::pair(A, WM_DESTROY), std::pair(A, WM_NCDESTROY),
                            std::pair(P, WM_DESTROY), std::pair(P, WM_NCDESTROY)));
    for (HWND H : {P, A, A1, B}) EXPECT_FALSE(IsWindow(H));
    EXPECT_FALSE(DestroyWindow(P));
    Log.clear();
    Testing::ProcessPending();
    EXPECT_THAT(Log, IsEmpty()) << "what was posted to a destroyed window went with it";
    EXPECT_FALSE(DeleteDC(Forgotten));
}

// Owned top-level windows go before their owner, however many of them went before by themselves.
TEST_F(UserTest, DestroyWindowTakesTheOwnedWindowsThatAreLeftFirst) {
    const HWND Owner = Top(Rect(0, 0, 100, 100));
    const auto Owned = [&] {
        // Without WS_CHILD the window passed as parent becomes the owner. These windows are not in
        // Made, so they rely on their owner's destruction to be cleaned up.
        return CreateWindowEx(0, "UT", "", 0, 0, 0, 10, 10, Owner, nullptr, nullptr, nullptr);
    };
    const HWND Early = Owned(), Kept = Owned(), Late = Owned();
    ASSERT_EQ(GetWindow(Kept, GW_OWNER), Owner);
    const HWND Other = Top(Rect(0, 0, 10, 10));
    const HWND OthersOwned = CreateWindowEx(0, "UT", "", 0, 0, 0, 10, 10, Other, nullptr, nullptr, nullptr);
    EXPECT_TRUE(DestroyWindow(Early));
    // The first and the last of the three are taken out by themselves, so the owner must find the
    // one in the middle and must not trip over the two that are gone.
    EXPECT_TRUE(DestroyWindow(Late));
    Log.clear();
    ASSERT_TRUE(DestroyWindow(Owner));
    EXPECT_THAT(Across({WM_NCDESTROY}), ElementsAre(std::pair(Kept, WM_NCDESTROY), std::pair(Owner, WM_NCDESTROY)));
    EXPECT_TRUE(IsWindow(OthersOwned)) << "another owner's window stays";
    DestroyWindow(Other);
    EXPECT_FALSE(IsWindow(OthersOwned));
}

TEST_F(UserTest, DestroyingFromItsOwnHandlers) {
    HWND Self = nullptr;
    Hook = [&](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_USER) {
            DestroyWindow(H);
            // The window no longer exists when the handler returns, yet its answer still has to
            // reach the sender, as the 5 below shows.
            return 5;
        }
        if (M == WM_DESTROY) {
            // WM_DESTROY is sent from within DestroyWindow. A nested call has to fail instead of
            // starting the destruction over.
            EXPECT_FALSE(DestroyWindow(H)) << "already on its way";
        }
        // Self stays null until V has been made, so the WM_SIZE sent during creation does not
        // destroy the window too early.
        if (M == WM_SIZE && H == Self) DestroyWindow(H);
        return std::nullopt;
    };
    const HWND W = Top(Rect(0, 0, 10, 10));
    EXPECT_EQ(SendMessage(W, WM_USER, 0, 0), 5);
    EXPECT_FALSE(IsWindow(W));
    const HWND V = Top(Rect(0, 0, 10, 10), 0);
    Self = V;
    // V is destroyed by the WM_SIZE this call sends. SetWindowPos must cope with the window
    // vanishing midway and still reports success.
    EXPECT_TRUE(SetWindowPos(V, nullptr, 0, 0, 30, 30, SWP_NOZORDER | SWP_NOMOVE));
    EXPECT_FALSE(IsWindow(V));
}

TEST_F(UserTest, StaleAndUnknownHandlesFail) {
    const HWND Gone = Top(Rect(0, 0, 10, 10));
    DestroyWindow(Gone);
    TRect R;
    TPoint P;
    PAINTSTRUCT PS;
    HRGN Rgn = CreateRectRgn(0, 0, 1, 1);
    // One handle was valid once and two never were. Every call must fail by its return value
    // alone, for both kinds.
    for (HWND H : {Gone, reinterpret_cast<HWND>(uintptr_t(0x10)), reinterpret_cast<HWND>(uintptr_t(0x7FFFFFF2))}) {
        EXPECT_FALSE(IsWindow(H));
        EXPECT_EQ(SendMessage(H, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(H, WM_USER, 0, 0));
        EXPECT_FALSE(SetWindowPos(H, nullptr, 0, 0, 1, 1, 0));
        EXPECT_FALSE(MoveWindow(H, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(GetWindowRect(H, &R));
        EXPECT_FALSE(GetClientRect(H, &R));
        EXPECT_FALSE(ClientToScreen(H, &P));
        EXPECT_EQ(GetWindowLongPtr(H, GWL_STYLE), 0);
        EXPECT_EQ(SetWindowLongPtr(H, GWLP_USERDATA, 1), 0);
        EXPECT_FALSE(ShowWindow(H, SW_SHOW));
        EXPECT_FALSE(EnableWindow(H, FALSE));
        EXPECT_FALSE(InvalidateRect(H, nullptr, TRUE));
        EXPECT_FALSE(ValidateRect(H, nullptr));
        EXPECT_FALSE(UpdateWindow(H));
        EXPECT_FALSE(RedrawWindow(H, nullptr, nullptr, RDW_INVALIDATE));
        EXPECT_EQ(BeginPaint(H, &PS), nullptr);
        // The region passed is null, so the refused call leaves no region behind that someone
        // would have to delete.
        EXPECT_EQ(SetWindowRgn(H, nullptr, TRUE), 0);
        EXPECT_EQ(GetWindowRgn(H, Rgn), ERROR);
        EXPECT_EQ(detail::GetWindowDCFor(H, true), nullptr);
        EXPECT_EQ(SetFocus(H), nullptr);
        EXPECT_EQ(SetCapture(H), nullptr);
        EXPECT_EQ(GetParent(H), nullptr);
        EXPECT_EQ(SetParent(H, nullptr), nullptr);
        EXPECT_EQ(GetWindowTextString(H), "");
        EXPECT_FALSE(DestroyWindow(H));
        EXPECT_TRUE(CaptureWindow(H).Pixels.empty());
    }
    DeleteObject(Rgn);
}

// ---- the display ----
TEST_F(UserTest, ScreenshotComposesTopLevelWindowsInZOrder) {
    const HWND Back = Top(Rect(300, 250, 500, 400), WS_VISIBLE | WS_POPUP, "UTNavy");
    const HWND Form = Top(Rect(50, 40, 350, 290), WS_VISIBLE | WS_CAPTION, "UT", "Two children");
    // The trailing underscore keeps the handle from hiding the colour constant Red, which the hook
    // below uses alongside it.
    const HWND Red_ = Child(Form, Rect(20, 20, 140, 120), WS_CHILD | WS_VISIBLE | WS_BORDER, "UTBare");
    const HWND Green_ = Child(Form, Rect(90, 70, 220, 190), WS_CHILD | WS_VISIBLE | WS_BORDER, "UTBare");
    const HWND Round = Top(Rect(600, 100, 700, 200), WS_VISIBLE | WS_POPUP, "UTNavy");
    SetWindowRgn(Round, CreateRoundRectRgn(0, 0, 101, 101, 60, 60), TRUE);
    Hook = [&](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M != WM_PAINT || (H != Red_ && H != Green_)) return std::nullopt;
        PAINTSTRUCT PS;
        HDC DC = BeginPaint(H, &PS);
        // The source is larger than either child, and BitBlt relies on the paint DC's clipping to
        // keep the colour inside the borders and clear of the sibling above.
        TSolid S(200, 200, H == Red_ ? Red : Green);
        BitBlt(DC, 0, 0, 200, 200, S.DC, 0, 0, SRCCOPY);
        EndPaint(H, &PS);
        return 0;
    };
    Testing::ProcessPending();
    const TScreenImage Img = CaptureScreen();
    ASSERT_EQ(Img.Width, 1280);
    ASSERT_EQ(Img.Height, 1024);
    // The form's client area starts at (54, 64).
    EXPECT_EQ(Img.At(10, 10), Desktop);
    EXPECT_EQ(Img.At(200, 50), Navy) << "the caption bar";
    EXPECT_EQ(Img.At(54 + 50, 64 + 50), Red);
    // In the form's client area the red child spans (20, 20)-(140, 120) and the green one (90,
    // 70)-(220, 190). Point (120, 100) lies in both, so the colour tells which is on top.
    EXPECT_EQ(Img.At(54 + 120, 64 + 100), Green) << "the newer child is on top";
    EXPECT_EQ(Img.At(54 + 20, 64 + 20), Black) << "the red child's border";
    EXPECT_EQ(Img.At(54 + 250, 64 + 50), White) << "the form's own background";
    EXPECT_EQ(Img.At(340, 280), White) << "the form is above the navy window";
    EXPECT_EQ(Img.At(450, 350), Navy);
    EXPECT_EQ(Img.At(601, 101), Desktop) << "a cut-away corner shows the desktop";
    EXPECT_EQ(Img.At(650, 150), Navy);

    // The picture is written only when the environment variable names a directory; without it the
    // test leaves no file behind.
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        const std::string Path = (std::filesystem::path(Dir) / "user_screenshot.png").string();
        EXPECT_TRUE(SaveScreenshot(Path));
        EXPECT_GT(std::filesystem::file_size(Path), 1000u);
    }
    SetScreenSize(400, 300);
    EXPECT_EQ(CaptureScreen().Width, 400);
    // The screen size is shared state, so it is set back for the checks below and for later tests.
    SetScreenSize(1280, 1024);
    ShowWindow(Form, SW_HIDE);
    EXPECT_EQ(CaptureScreen().At(54 + 50, 64 + 50), Desktop);
    // CaptureWindow counts from the window's own corner, so the form's position (50, 40) is
    // subtracted to hit the same pixel as before. The screen no longer shows it, but the hidden
    // window's pixels are kept.
    EXPECT_EQ(CaptureWindow(Form).At(54 + 50 - 50, 64 + 50 - 40), Red) << "its store stays";
    (void)Back;
}

}  // namespace
}  // namespace UserTests
