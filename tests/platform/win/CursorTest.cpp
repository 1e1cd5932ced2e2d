// Cursors of the USER stand-in: the shared cursors, WM_SETCURSOR as mouse input sends it, and
// DefWindowProc's answer to it, driven by the simulator.
//
// Sections: loading and setting · WM_SETCURSOR from input · DefWindowProc's answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/Edit_p.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A class whose client area shows the I-beam, as the native edit's does.
void RegisterBeamClass() {
    static const bool Done = [] {
        WNDCLASS C{};
        C.lpfnWndProc = RecordingProc;
        C.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        C.hbrBackground = reinterpret_cast<HANDLE>(uintptr_t(COLOR_WINDOW + 1));
        C.lpszClassName = "UTBeam";
        return RegisterClass(&C) != 0;
    }();
    ASSERT_TRUE(Done);
}

HCURSOR Predefined(const char* Id) { return LoadCursor(nullptr, Id); }

class CursorTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        RegisterBeamClass();
        SetCursor(Predefined(IDC_ARROW));
    }
    // Moves the pointer there and handles what follows; the cursor it ends with.
    static HCURSOR After(int32_t X, int32_t Y) {
        Testing::MoveMouse(X, Y);
        Testing::ProcessPending();
        return GetCursor();
    }
    // The WM_SETCURSOR messages Wnd got: (WParam, hit-test code, mouse message).
    static std::vector<std::tuple<HWND, LRESULT, UINT>> SetCursorsTo(HWND Wnd) {
        std::vector<std::tuple<HWND, LRESULT, UINT>> R;
        for (const TEntry& E : Log)
            if (E.Wnd == Wnd && E.Msg == WM_SETCURSOR)
                R.emplace_back(reinterpret_cast<HWND>(E.WParam), int16_t(LOWORD(uintptr_t(E.LParam))),
                               HIWORD(uintptr_t(E.LParam)));
        return R;
    }
};

// ---- loading and setting ----
TEST_F(CursorTest, PredefinedAndThemeCursorsAreSharedByTheirLook) {
    const char* const Ids[] = {IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,   IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE,
                               IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND,
                               IDC_APPSTARTING, IDC_HELP};
    std::vector<HCURSOR> Seen;
    for (const char* Id : Ids) {
        const HCURSOR C = Predefined(Id);
        ASSERT_NE(C, nullptr) << reinterpret_cast<uintptr_t>(Id);
        EXPECT_EQ(Predefined(Id), C) << "the same handle each time";
        EXPECT_THAT(Seen, ::testing::Not(::testing::Contains(C))) << "a look of its own";
        Seen.push_back(C);
    }
    EXPECT_EQ(Predefined(IDC_SIZE), Predefined(IDC_SIZEALL)) << "the obsolete ids show their successors";
    EXPECT_EQ(Predefined(IDC_ICON), Predefined(IDC_ARROW));
    EXPECT_EQ(LoadThemeCursor("text"), Predefined(IDC_IBEAM));
    EXPECT_EQ(LoadThemeCursor("pointer"), Predefined(IDC_HAND));
    EXPECT_EQ(LoadThemeCursor("col-resize"), LoadThemeCursor("col-resize"));
    EXPECT_STREQ(detail::CursorLook(LoadThemeCursor("col-resize")), "col-resize");

    // What names no cursor the stand-in has.
    int Module = 0;
    EXPECT_EQ(LoadCursor(&Module, IDC_ARROW), nullptr) << "a module's own cursors: none";
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(32517)), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, "ARROW"), nullptr);
    EXPECT_EQ(LoadThemeCursor(""), nullptr);
    EXPECT_EQ(LoadThemeCursor(nullptr), nullptr);

    WNDCLASS Edit{};
    ASSERT_TRUE(detail::RegisterEditClass());
    ASSERT_TRUE(GetClassInfo(nullptr, detail::EditClassName, &Edit));
    EXPECT_EQ(Edit.hCursor, Predefined(IDC_IBEAM)) << "the native edit shows the I-beam over its text";
}

TEST_F(CursorTest, SetCursorKeepsTheLastKnownCursorAndGivesThePreviousOne) {
    const HCURSOR Arrow = Predefined(IDC_ARROW), Wait = Predefined(IDC_WAIT);
    EXPECT_EQ(SetCursor(Wait), Arrow);
    EXPECT_EQ(GetCursor(), Wait);
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(uintptr_t(0xBAD0))), nullptr) << "no such cursor";
    EXPECT_EQ(GetCursor(), Wait) << "an unknown handle changes nothing";
    EXPECT_EQ(SetCursor(nullptr), Wait);
    EXPECT_EQ(GetCursor(), nullptr) << "no pointer shown";
    EXPECT_EQ(SetCursor(Arrow), nullptr);
}

// ---- WM_SETCURSOR from input ----
TEST_F(CursorTest, MouseInputAsksTheWindowUnderThePointerUnlessCaptured) {
    const HWND P = Top(Rect(100, 100, 300, 300), WS_VISIBLE | WS_POPUP);
    const HWND A = Child(P, Rect(10, 10, 60, 60), WS_CHILD | WS_VISIBLE | WS_BORDER);
    const HWND Off = Child(P, Rect(100, 10, 150, 60), WS_CHILD | WS_VISIBLE | WS_DISABLED);
    Testing::ProcessPending();
    Log.clear();
    Testing::MoveMouse(120, 130);  // A's client area
    Testing::MouseDown(0);
    Testing::MouseUp(0);
    Testing::MoveMouse(110, 130);  // A's border
    Testing::MoveMouse(210, 130);  // the disabled window
    Testing::MouseDown(0);
    Testing::MouseUp(0);
    Testing::ProcessPending();
    EXPECT_THAT(SetCursorsTo(A), ElementsAre(std::tuple(A, HTCLIENT, WM_MOUSEMOVE), std::tuple(A, HTCLIENT, WM_LBUTTONDOWN),
                                             std::tuple(A, HTCLIENT, WM_LBUTTONUP), std::tuple(A, HTBORDER, WM_MOUSEMOVE)));
    EXPECT_THAT(SetCursorsTo(Off), IsEmpty()) << "a disabled child's mouse input is its parent's";
    // DefWindowProc asked the parent first, on A's behalf; then the parent was asked for itself.
    EXPECT_THAT(SetCursorsTo(P), ElementsAre(std::tuple(A, HTCLIENT, WM_MOUSEMOVE), std::tuple(A, HTCLIENT, WM_LBUTTONDOWN),
                                             std::tuple(A, HTCLIENT, WM_LBUTTONUP), std::tuple(A, HTBORDER, WM_MOUSEMOVE),
                                             std::tuple(P, HTCLIENT, WM_MOUSEMOVE), std::tuple(P, HTCLIENT, WM_LBUTTONDOWN),
                                             std::tuple(P, HTCLIENT, WM_LBUTTONUP)));

    Log.clear();
    SetCapture(A);
    Testing::MoveMouse(220, 130);
    Testing::MouseDown(0);
    Testing::MouseUp(0);
    Testing::ProcessPending();
    ReleaseCapture();
    EXPECT_THAT(Got(nullptr, {WM_SETCURSOR}), IsEmpty()) << "the captured mouse asks nobody";
    EXPECT_THAT(Got(A, {WM_MOUSEMOVE}), ElementsAre(WM_MOUSEMOVE));
}

// ---- DefWindowProc's answer ----
// Each case moves the pointer from the arrow to a place and expects a cursor there.
TEST_F(CursorTest, DefWindowProcShowsTheClassCursorInTheClientAreaAndArrowsElsewhere) {
    const HWND P = Top(Rect(100, 100, 400, 300), WS_VISIBLE | WS_POPUP);
    const HWND Beam = Child(P, Rect(10, 10, 110, 60), WS_CHILD | WS_VISIBLE | WS_BORDER, "UTBeam");
    const HWND Plain = Child(P, Rect(150, 10, 250, 60));  // its class has no cursor
    const HWND Sizing = Child(P, Rect(10, 100, 110, 150));
    LRESULT SizingHit = HTCLIENT;
    bool ParentDecides = false;
    Hook = [&](HWND H, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_NCHITTEST && H == Sizing) return SizingHit;
        if (M == WM_SETCURSOR && H == P && ParentDecides) {
            SetCursor(Predefined(IDC_HAND));
            return TRUE;
        }
        return std::nullopt;
    };
    Testing::ProcessPending();
    const struct {
        const char* Where;
        int32_t X, Y;
        LRESULT Hit;  // what Sizing answers to WM_NCHITTEST
        bool ParentDecides;
        HCURSOR Before, Want;
    } Cases[] = {
        {"a class cursor in the client area", 150, 130, HTCLIENT, false, Predefined(IDC_ARROW), Predefined(IDC_IBEAM)},
        {"the border of that window", 110, 130, HTCLIENT, false, Predefined(IDC_IBEAM), Predefined(IDC_ARROW)},
        {"no class cursor: left as it is", 300, 130, HTCLIENT, false, Predefined(IDC_WAIT), Predefined(IDC_WAIT)},
        {"the parent answers TRUE first", 150, 130, HTCLIENT, true, Predefined(IDC_ARROW), Predefined(IDC_HAND)},
        {"left and right borders", 150, 220, HTLEFT, false, Predefined(IDC_ARROW), Predefined(IDC_SIZEWE)},
        {"top and bottom borders", 150, 220, HTBOTTOM, false, Predefined(IDC_ARROW), Predefined(IDC_SIZENS)},
        {"top left and bottom right", 150, 220, HTBOTTOMRIGHT, false, Predefined(IDC_ARROW), Predefined(IDC_SIZENWSE)},
        {"top right and bottom left", 150, 220, HTTOPRIGHT, false, Predefined(IDC_ARROW), Predefined(IDC_SIZENESW)},
        {"a caption", 150, 220, HTCAPTION, false, Predefined(IDC_WAIT), Predefined(IDC_ARROW)},
        {"nowhere", 150, 220, HTNOWHERE, false, Predefined(IDC_WAIT), Predefined(IDC_ARROW)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Where);
        SizingHit = C.Hit;
        ParentDecides = C.ParentDecides;
        After(1000, 1000);  // off every window: nothing asked
        SetCursor(C.Before);
        EXPECT_EQ(After(C.X, C.Y), C.Want);
    }
    EXPECT_EQ(SendMessage(Plain, WM_SETCURSOR, reinterpret_cast<WPARAM>(Plain), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), FALSE);
    EXPECT_EQ(SendMessage(Beam, WM_SETCURSOR, reinterpret_cast<WPARAM>(Beam), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(SendMessage(P, WM_SETCURSOR, reinterpret_cast<WPARAM>(Beam), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), FALSE)
        << "asked on a child's behalf, the parent leaves the look to the child";
}

// A disabled child leaves the look to its parent, without a sound; a disabled top-level window
// (one a modal window keeps from input) shows the arrow and beeps at each press.
TEST_F(CursorTest, DisabledWindowsShowTheirParentsCursorOrTheArrowWithABeep) {
    const HWND P = Top(Rect(100, 100, 300, 300), WS_VISIBLE | WS_POPUP);
    Child(P, Rect(10, 10, 60, 60), WS_CHILD | WS_VISIBLE | WS_DISABLED, "UTBeam");
    const HWND Blocked = Top(Rect(400, 100, 500, 200), WS_VISIBLE | WS_POPUP | WS_DISABLED, "UTBeam");
    Testing::ProcessPending();
    const size_t Beeps = Testing::Beeps();
    SetCursor(Predefined(IDC_WAIT));
    EXPECT_EQ(After(120, 130), Predefined(IDC_WAIT)) << "not the child's I-beam: its parent's class has no cursor";
    Testing::Click(120, 130);
    Testing::ProcessPending();
    EXPECT_EQ(Testing::Beeps(), Beeps);

    EXPECT_EQ(After(450, 150), Predefined(IDC_ARROW)) << "not the class's I-beam: it takes no input";
    EXPECT_THAT(SetCursorsTo(Blocked), ::testing::Contains(std::tuple(Blocked, HTERROR, WM_MOUSEMOVE)));
    EXPECT_EQ(Testing::Beeps(), Beeps) << "moving over it is no refused action";
    Testing::Click(450, 150);
    Testing::Click(451, 150, 1);
    Testing::ProcessPending();
    EXPECT_EQ(Testing::Beeps() - Beeps, 2u);
}

}  // namespace
}  // namespace UserTests
