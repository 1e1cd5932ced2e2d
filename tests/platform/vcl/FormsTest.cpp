// Forms: focus notifications, keyboard navigation, mouse enter/leave, painting into the
// form's own window and into a foreign DC, the application's loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/vcl/ExtCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TPoint;
using Windows::TRect;
using Lines = std::vector<std::string>;

// A form holding a container P with A inside, B beside it and a non-windowed G:
//   Form ── G, P ── A, B        (tab order P, A, B; P itself is no tab stop)
class FocusTest : public VclFixture {
protected:
    // Runs for each test. The log filter is set before the form exists, and the log is cleared
    // after the first ProcessMessages, so the focus changes caused by showing the form don't show
    // up in a test's expectations.
    void SetUp() override {
        VclFixture::SetUp();
        Log.Only = {CM_ENTER, CM_EXIT, CM_FOCUSCHANGED};
        F.reset(MakeForm(&Log));
        G = new TGraphicProbe(F.get(), F.get(), "G", &Log, {250, 150, 280, 180});
        P = new TProbe(F.get(), F.get(), "P", &Log, {10, 10, 150, 150});
        P->SetTabStop(false);
        A = new TProbe(F.get(), P, "A", &Log, {5, 5, 65, 25});
        B = new TProbe(F.get(), F.get(), "B", &Log, {160, 10, 220, 30});
        F->Show();
        Application->ProcessMessages();
        Log.Clear();
    }
    // The form goes first: it is a member, so without this reset it would outlive the base
    // fixture's TearDown.
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    // Builds the lines a focus change to To should leave: the form first, then G ahead of the
    // windowed controls, and each parent before its child, so A follows P and precedes B.
    static Lines Broadcast(const std::string& To) {
        const std::string S = ":CM_FOCUSCHANGED(" + To + ")";
        return {"Form" + S, "G" + S, "P" + S, "A" + S, "B" + S};
    }
    static Lines Join(Lines L, const Lines& More) {
        L.insert(L.end(), More.begin(), More.end());
        return L;
    }

    TLog Log;
    std::unique_ptr<TProbeForm> F;
    TGraphicProbe* G = nullptr;
    TProbe *P = nullptr, *A = nullptr, *B = nullptr;
};

TEST_F(FocusTest, ShowingTheFormFocusesTheFirstTabStop) {
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(F->ActiveControl(), A);
}

TEST_F(FocusTest, SetFocusExitsUpToTheCommonParentAndEntersDownFromIt) {
    // Only the parents that differ hear an exit or enter. A to B leaves both A and P, while A to P
    // leaves only A, since P already contains the focus. Focusing the control that has it already
    // logs nothing, not even the broadcast.
    struct {
        TProbe *From, *To;
        Lines Expected;
    } Cases[] = {
        {A, B, Join({"A:CM_EXIT", "P:CM_EXIT", "B:CM_ENTER"}, Broadcast("B"))},
        {B, A, Join({"B:CM_EXIT", "P:CM_ENTER", "A:CM_ENTER"}, Broadcast("A"))},
        {A, P, Join({"A:CM_EXIT"}, Broadcast("P"))},
        {P, A, Join({"A:CM_ENTER"}, Broadcast("A"))},
        {A, A, {}},
    };
    for (auto& K : Cases) {
        K.From->SetFocus();
        ASSERT_TRUE(K.From->Focused());
        // Drops what the move to From logged, so that the comparison sees the second move alone.
        Log.Clear();
        K.To->SetFocus();
        EXPECT_TRUE(K.To->Focused());
        EXPECT_EQ(F->ActiveControl(), K.To);
        EXPECT_EQ(Log.Lines, K.Expected) << K.From->Name() << " → " << K.To->Name();
    }
}

// However the focus moves from A to B, the controls hear it alike; only a click has the
// mouse button down while B enters.
TEST_F(FocusTest, EveryWayOfMovingTheFocusNotifiesInTheSameOrder) {
    // The two expectations differ only in the [down] mark on B's CM_ENTER. They are named locals
    // because the cases hold references to them, which must stay valid through the loop.
    const Lines Keyboard = Join({"A:CM_EXIT", "P:CM_EXIT", "B:CM_ENTER"}, Broadcast("B"));
    const Lines Mouse = Join({"A:CM_EXIT", "P:CM_EXIT", "B:CM_ENTER[down]"}, Broadcast("B"));
    struct {
        const char* How;
        std::function<void()> Move;
        const Lines& Expected;
    } Cases[] = {
        {"SetFocus", [&] { B->SetFocus(); }, Keyboard},
        {"platform focus", [&] { Windows::SetFocus(B->Handle()); }, Keyboard},
        {"Tab", [] { Windows::Testing::PressKey(Windows::VK_TAB); }, Keyboard},
        {"click",
         [&] {
             // Worked out when the move runs rather than when the table is built, and in screen
             // coordinates, which is what Click takes.
             const TPoint C = ScreenCentre(B);
             Windows::Testing::Click(C.X, C.Y);
         },
         Mouse},
    };
    for (auto& K : Cases) {
        // Each way starts from A with the queue drained; a message left over from the previous way
        // would otherwise land in this one's log.
        A->SetFocus();
        Application->ProcessMessages();
        Log.Clear();
        K.Move();
        // Key presses and clicks take effect only once the loop handles them. The direct SetFocus
        // calls go through the same step, so all four ways are compared at the same point.
        Application->ProcessMessages();
        EXPECT_TRUE(B->Focused()) << K.How;
        EXPECT_EQ(Log.Lines, K.Expected) << K.How;
        EXPECT_FALSE(B->ControlState().Contains(csLButtonDown)) << K.How << ": cleared on release";
    }
}

TEST_F(FocusTest, FreeingTheFocusedControlLeavesNoDanglingFocus) {
    B->SetFocus();
    // B is deleted directly although the form owns it, so the form has to drop it both as a child
    // and as active control. The platform focus falls back to the form's own window.
    delete B;
    B = nullptr;
    EXPECT_EQ(F->ActiveControl(), nullptr);
    EXPECT_EQ(Windows::GetFocus(), F->Handle());
    Log.Clear();
    A->SetFocus();
    // Nothing is exited here, because no control was active. The expected lines are spelled out
    // since Broadcast would add one for B, which no longer exists.
    EXPECT_EQ(Log.Lines, Join({"P:CM_ENTER", "A:CM_ENTER"}, Lines{"Form:CM_FOCUSCHANGED(A)", "G:CM_FOCUSCHANGED(A)",
                                                                  "P:CM_FOCUSCHANGED(A)", "A:CM_FOCUSCHANGED(A)"}));
}

TEST_F(FocusTest, ControlsThatCannotFocusRefuse) {
    F->Hide();
    // Caught by hand to check the message text; EXPECT_THROW, used below, checks only the type.
    try {
        A->SetFocus();
        FAIL() << "a control on a hidden form cannot take the focus";
    } catch (const EInvalidOperation& E) {
        EXPECT_STREQ(E.what(), "Cannot focus a disabled or invisible window");
    }
    // With the form visible again, B's own invisibility is the only reason left for it to refuse.
    F->Show();
    B->SetVisible(false);
    EXPECT_FALSE(B->CanFocus());
    EXPECT_THROW(B->SetFocus(), EInvalidOperation);
}

// Tab walks the tab order (not the creation order), wrapping around; Shift+Tab walks back. The
// Tab consumed as a dialog key makes no character, whichever loop delivers it.
struct TLoop {
    const char* Name;
    // A plain function pointer is enough, as the lambdas passed in capture nothing.
    void (*Run)();
};

class TabTest : public VclFixture, public ::testing::WithParamInterface<TLoop> {};

TEST_P(TabTest, TabAndShiftTabWalkTheTabOrder) {
    // Both logs are declared before the form and so are destroyed after it; the probes hold
    // pointers to them. Log would also record a stray WM_CHAR from Tab, and Keys takes over for
    // the last part of the test.
    TLog Log, Keys;
    Log.Only = {CM_ENTER, Windows::WM_CHAR};
    Keys.Only = {Windows::WM_KEYDOWN, Windows::WM_CHAR};
    std::unique_ptr<TProbeForm> F(MakeForm(&Log));
    auto* T1 = new TProbe(F.get(), F.get(), "T1", &Log, {10, 10, 60, 30});
    auto* T2 = new TProbe(F.get(), F.get(), "T2", &Log, {10, 40, 60, 60});
    auto* T3 = new TProbe(F.get(), F.get(), "T3", &Log, {10, 70, 60, 90});
    auto* NoStop = new TProbe(F.get(), F.get(), "NoStop", &Log, {10, 100, 60, 120});
    NoStop->SetTabStop(false);
    // Moving T3 to index 1 pushes T2 from 1 to 2, so tab order and creation order now differ and
    // the walk shows which one is followed.
    T3->SetTabOrder(1);  // T1, T3, T2, NoStop
    EXPECT_EQ(T2->TabOrder(), 2);
    F->Show();
    GetParam().Run();
    ASSERT_TRUE(T1->Focused());
    // The walk starts at T1: forward to T3, T2 and round to T1, then back round to T2, T3 and T1.
    // NoStop comes last in the order but is skipped in both directions.
    struct {
        bool Shift;
        TProbe* Then;
    } Steps[] = {{false, T3}, {false, T2}, {false, T1}, {true, T2}, {true, T3}, {true, T1}};
    for (auto& S : Steps) {
        Log.Clear();
        Windows::Testing::PressKey(Windows::VK_TAB, S.Shift);
        GetParam().Run();
        EXPECT_TRUE(S.Then->Focused()) << (S.Shift ? "Shift+Tab" : "Tab") << " should reach " << S.Then->Name();
        EXPECT_EQ(Log.Lines, Lines{S.Then->Name() + ":CM_ENTER"}) << "no button down, no character";
    }
    // A control that wants Tab gets it as a key and a character instead.
    T1->Log = &Keys;
    // By answering DLGC_WANTTAB, T1 keeps Tab from being used for navigation: the focus stays put
    // and the key goes on to produce its character.
    T1->DlgCode = Windows::DLGC_WANTTAB;
    Windows::Testing::PressKey(Windows::VK_TAB);
    GetParam().Run();
    EXPECT_TRUE(T1->Focused());
    EXPECT_EQ(Keys.Lines, (Lines{"T1:WM_KEYDOWN", "T1:WM_CHAR"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, TabTest,
                         ::testing::Values(TLoop{"Application", [] { Application->ProcessMessages(); }},
                                           TLoop{"Platform", [] { Windows::Testing::ProcessPending(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Form ── W1 (windowed), G (non-windowed), R (windowed, round window region)
class MouseTrackTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Log.Only = {CM_MOUSEENTER, CM_MOUSELEAVE};
        F.reset(MakeForm(&Log));
        W1 = new TProbe(F.get(), F.get(), "W1", &Log, {10, 10, 60, 40});
        G = new TGraphicProbe(F.get(), F.get(), "G", &Log, {70, 10, 120, 40});
        R = new TProbe(F.get(), F.get(), "R", &Log, {130, 10, 190, 70});
        F->Show();
        // R is 60 by 60 and the region is nearly a circle of radius 30 about its centre. Point (2,
        // 2) is about 40 pixels from (30, 30) and so outside it, while (30, 30) itself is inside.
        Windows::SetWindowRgn(R->Handle(), Windows::CreateRoundRectRgn(0, 0, 61, 61, 60, 60), true);
        Application->ProcessMessages();
        Log.Clear();
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    // Moves the mouse to a point given in Over's coordinates and returns what that move alone
    // logged. Over only supplies the coordinates: the control entered can be another one, as with
    // the cut corner of R.
    Lines MoveTo(TControl* Over, TPoint Local) {
        Log.Clear();
        const TPoint P = Over->ClientToScreen(Local);
        Windows::Testing::MoveMouse(P.X, P.Y);
        Application->ProcessMessages();
        return Log.Lines;
    }

    TLog Log;
    std::unique_ptr<TProbeForm> F;
    TProbe *W1 = nullptr, *R = nullptr;
    TGraphicProbe* G = nullptr;
};

TEST_F(MouseTrackTest, CrossingControlsLeavesTheOldOneAndEntersTheNewOne) {
    EXPECT_EQ(MoveTo(W1, {25, 15}), Lines{"W1:CM_MOUSEENTER(W1)"});
    EXPECT_EQ(MoveTo(W1, {26, 15}), Lines{}) << "moving within a control is no crossing";
    EXPECT_EQ(MoveTo(G, {25, 15}), (Lines{"W1:CM_MOUSELEAVE(W1)", "G:CM_MOUSEENTER(G)"}));
    // The corner of R's region is cut away: there the form is under the mouse.
    EXPECT_EQ(MoveTo(R, {2, 2}), (Lines{"G:CM_MOUSELEAVE(G)", "Form:CM_MOUSEENTER(Form)"}));
    EXPECT_EQ(MoveTo(R, {30, 30}), (Lines{"Form:CM_MOUSELEAVE(Form)", "R:CM_MOUSEENTER(R)"}));
    Log.Clear();
    Windows::Testing::MoveMouse(1200, 950);  // onto no window of the application
    Application->ProcessMessages();
    EXPECT_EQ(Log.Lines, Lines{"R:CM_MOUSELEAVE(R)"});
    EXPECT_EQ(Application->MouseControl(), nullptr);
}

TEST_F(MouseTrackTest, AControlWhoseWindowGoesIsLeft) {
    MoveTo(G, {5, 5});
    ASSERT_EQ(Application->MouseControl(), G);
    // Recreating the window of a sibling must not disturb the tracking of G, which is drawn in the
    // form's window and depends on that one alone.
    W1->RecreateWnd();
    EXPECT_EQ(Application->MouseControl(), G);
    Log.Clear();
    // The log is checked without running the loop, so the leave has to arrive while the window is
    // being destroyed.
    F->DestroyHandle();  // G's parent window goes
    EXPECT_EQ(Log.Lines, Lines{"G:CM_MOUSELEAVE(G)"});
    EXPECT_EQ(Application->MouseControl(), nullptr);
}

TEST_F(MouseTrackTest, FreeingTheControlUnderTheMouseForgetsIt) {
    MoveTo(W1, {5, 5});
    ASSERT_EQ(Application->MouseControl(), W1);
    delete W1;
    W1 = nullptr;
    EXPECT_EQ(Application->MouseControl(), nullptr);
    // With the form gone too, a further mouse move must be handled without reaching for either
    // freed control. TearDown's own reset then finds an empty pointer.
    F.reset();
    Windows::Testing::MoveMouse(1, 1);
    Application->ProcessMessages();
}

// Form (colour C) ── OnPaint fills (20,20)-(60,60) red; a paint box at (100,20) 40×40 fills
// itself blue; a shape at (160,20) 40×40, black pen 2 wide, green brush.
class FormPaintTest : public VclFixture {
protected:
    // Its three colour channels all differ, so a mix-up of red and blue on the way to the screen
    // would change the pixel.
    static constexpr TColor FormColor = 0x00336699;
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        F->SetColor(FormColor);
        F->SetOnPaint([this](TObject*) {
            F->Canvas()->Brush()->SetColor(clRed);
            F->Canvas()->FillRect({20, 20, 60, 60});
        });
        // The form owns the box and the shape and frees them, so plain pointers suffice, and the
        // handler may capture Box because it lives no longer than the box does.
        auto* Box = new TPaintBox(F.get());
        Box->SetParent(F.get());
        Box->SetBounds(100, 20, 40, 40);
        Box->SetOnPaint([Box](TObject*) {
            Box->Canvas()->Brush()->SetColor(clBlue);
            // The box's canvas has its origin at the box's corner: its ClientRect, starting at (0,
            // 0), lands at (100, 20) on the form.
            Box->Canvas()->FillRect(Box->ClientRect());
        });
        auto* Shape = new TShape(F.get());
        Shape->SetParent(F.get());
        Shape->SetBounds(160, 20, 40, 40);
        // A 2 wide pen covers the outer two pixels on each side, x 160-161 and 198-199, and leaves
        // 162 to 197 for the brush. The probes at (161, 58), (162, 22) and (197, 57) sit on either
        // side of that edge.
        Shape->Pen()->SetWidth(2);
        Shape->Brush()->SetColor(clGreen);
        F->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    // Where the pixels of the form's client point (X, Y) are in its captured window.
    uint32_t ClientPixel(const Windows::TScreenImage& Img, int32_t X, int32_t Y) {
        TRect CR;
        // The capture covers the whole window, frame included, so the client area starts at an
        // offset that must be added.
        Windows::GetClientRectInWindow(F->Handle(), &CR);
        return Img.At(CR.Left + X, CR.Top + Y);
    }
    std::unique_ptr<TProbeForm> F;
};

TEST_F(FormPaintTest, FormPaintsItsColourThenOnPaintThenItsGraphicChildren) {
    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    // Right and bottom edges are exclusive: (59, 59) is the last red pixel and (60, 60) is form
    // colour again, just as the box ends at x 139 and (140, 20) is background.
    struct {
        TPoint At;
        TColor Expected;
    } Probes[] = {{{5, 5}, FormColor},     {{30, 30}, clRed},      {{59, 59}, clRed},     {{60, 60}, FormColor},
                  {{100, 20}, clBlue},     {{139, 59}, clBlue},    {{140, 20}, FormColor}, {{160, 20}, clBlack},
                  {{161, 58}, clBlack},    {{162, 22}, clGreen},   {{197, 57}, clGreen},  {{250, 150}, FormColor}};
    for (auto& P : Probes)
        EXPECT_EQ(ClientPixel(Img, P.At.X, P.At.Y), Argb(P.Expected)) << "at " << P.At.X << "," << P.At.Y;
}

// What a transparent child does to get the background behind it: it has its parent paint,
// shifted by its own position and clipped to the parent's client area, into its surface.
TEST_F(FormPaintTest, FormPaintsTheSameIntoAForeignDC) {
    const TRect Child{90, 10, 190, 70};
    TBitmap Surface(Child.Width(), Child.Height());
    Windows::HDC DC = Surface.Canvas()->Handle();
    const int Saved = Windows::SaveDC(DC);
    // Form point (90, 10) now falls on the surface's (0, 0), so the paint box's corner at (100,
    // 20) lands at (10, 10). The clip is set after this because its rectangle is given in the
    // shifted coordinates, where (0, 0) is the form's client corner.
    Windows::SetViewportOrgEx(DC, -Child.Left, -Child.Top, nullptr);
    Windows::IntersectClipRect(DC, 0, 0, F->ClientWidth(), F->ClientHeight());
    // Erasing comes first, as it lays down the form colour that OnPaint and the graphic children
    // then draw over. Both messages carry the DC in WParam, so the output goes there instead of to
    // the window.
    F->Perform(Windows::WM_ERASEBKGND, reinterpret_cast<Windows::WPARAM>(DC), 0);
    F->Perform(Windows::WM_PAINT, reinterpret_cast<Windows::WPARAM>(DC), 0);
    Windows::RestoreDC(DC, Saved);

    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    // Mismatches are counted so that a failure gives one number, not up to 6000 messages for the
    // 100 by 60 pixels. The mask leaves the alpha byte out of the comparison.
    int Mismatches = 0;
    for (int32_t Y = 0; Y < Child.Height(); ++Y)
        for (int32_t X = 0; X < Child.Width(); ++X)
            if ((Surface.ScanLine(Y)[X] & 0xFFFFFF) != (ClientPixel(Img, Child.Left + X, Child.Top + Y) & 0xFFFFFF))
                ++Mismatches;
    EXPECT_EQ(Mismatches, 0);
    // Fixed spots on top of the comparison, which two equally blank pictures would also pass.
    // ScanLine takes the row first, then the column.
    EXPECT_EQ(Surface.ScanLine(20)[20] & 0xFFFFFF, Argb(clBlue) & 0xFFFFFF) << "the paint box at (110, 30)";
    EXPECT_EQ(Surface.ScanLine(40)[80] & 0xFFFFFF, Argb(clGreen) & 0xFFFFFF) << "the shape at (170, 50)";
    EXPECT_EQ(Surface.ScanLine(2)[2] & 0xFFFFFF, Argb(FormColor) & 0xFFFFFF);
}

TEST_F(VclFixture, TwoOverlappingChildWindowsOnAFormMakeAScreenshot) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    F->SetCaption("Overlap");
    auto* Under = new TProbe(F.get(), F.get(), "Under", nullptr, {20, 20, 160, 110});
    // The two overlap in x 100-160, y 60-110 of the form. Over's (5, 5) is form point (105, 65),
    // inside the overlap, while its (150, 80) is (250, 140), clear of Under.
    auto* Over = new TProbe(F.get(), F.get(), "Over", nullptr, {100, 60, 260, 150});
    Under->Fill = clNavy;
    Over->Fill = clYellow;
    Over->HandleNeeded();  // made first, yet Under's window must go below it
    F->Show();
    Application->ProcessMessages();

    const Windows::TScreenImage Screen = Windows::CaptureScreen();
    auto At = [&](TControl* C, int32_t X, int32_t Y) {
        const TPoint P = C->ClientToScreen({X, Y});
        return Screen.At(P.X, P.Y);
    };
    EXPECT_EQ(At(Under, 10, 10), Argb(clNavy));
    EXPECT_EQ(At(Over, 150, 80), Argb(clYellow));
    EXPECT_EQ(At(Over, 5, 5), Argb(clYellow)) << "the later control lies on top";
    EXPECT_EQ(At(F.get(), 5, 5), Argb(clBtnFace));
    // The picture is saved only when the variable names a directory; without it the test still
    // checks the pixels.
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        EXPECT_TRUE(Windows::SaveScreenshot((std::filesystem::path(Dir) / "vcl_form_overlap.png").string()));
    }
    Under->BringToFront();
    Application->ProcessMessages();
    // Needs a new capture: Screen still holds the picture from before the reorder.
    EXPECT_EQ(Windows::CaptureScreen().At(Over->ClientToScreen({5, 5}).X, Over->ClientToScreen({5, 5}).Y), Argb(clNavy));
    // Index 1 is the last of the two children, so the topmost control stands at the end of the
    // list.
    EXPECT_EQ(F->Controls(1), Under) << "the control list follows the z-order";
}

class TCountingForm : public TForm {
public:
    explicit TCountingForm(TComponent* Owner) : TForm(Owner) {
        // The handler is attached in the constructor, so it is in place when creation is announced
        // afterwards. Created already has its 0 by then, as member initialisers run before the
        // constructor body.
        SetOnCreate([this](TObject*) { ++Created; });
    }
    int Created = 0;
};

TEST_F(VclFixture, ApplicationRunsUntilTheMainFormCloses) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    TCountingForm* Main = nullptr;
    Application->CreateForm(Main);
    ASSERT_TRUE(Main);
    EXPECT_EQ(Application->MainForm(), Main);
    EXPECT_EQ(Main->Owner(), Application);
    EXPECT_EQ(Main->Created, 1);
    // CreateForm has already triggered OnCreate; this second call must leave the count at 1.
    Main->AfterConstruction();
    EXPECT_EQ(Main->Created, 1) << "OnCreate fires once";
    bool Shown = false;
    Main->SetOnShow([&](TObject*) {
        Shown = true;
        // Posted, not sent, so the close waits in the queue until Run's loop picks it up after the
        // form is shown. It is what makes Run return.
        Windows::PostMessage(Main->Handle(), Windows::WM_CLOSE, 0, 0);
    });
    Application->Run();
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(Application->Terminated());
    // The form survives the end of Run. Deleting it must also clear the application's MainForm,
    // which would otherwise point at freed memory.
    delete Main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(VclFixture, AFormClosedWithCaFreeIsFreedOnceItsMessagesAreHandled) {
    // A bare pointer, since the form frees itself through caFree and a unique_ptr would delete it
    // a second time. F must not be used after ProcessMessages below.
    auto* F = MakeForm();
    bool Destroyed = false;
    F->SetOnDestroy([&](TObject*) { Destroyed = true; });
    F->SetOnClose([](TObject*, TCloseAction& Action) { Action = caFree; });
    F->Show();
    F->Close();
    // Close only schedules the freeing, so code still running inside the form's handlers keeps a
    // live object; the loop does the rest.
    EXPECT_FALSE(Destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(Destroyed);
}

TEST_F(VclFixture, AFormRefusingToCloseStays) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    F->SetOnCloseQuery([](TObject*, bool& CanClose) { CanClose = false; });
    F->Show();
    F->Close();
    EXPECT_TRUE(F->Visible());
    // With the veto removed the same form closes normally. Here closing only hides it: the object
    // stays with the unique_ptr, and both its Visible and the platform window report hidden.
    F->SetOnCloseQuery(nullptr);
    F->Close();
    EXPECT_FALSE(F->Visible());
    EXPECT_FALSE(Windows::IsWindowVisible(F->Handle()));
}

}  // namespace
