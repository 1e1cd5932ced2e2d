// Controls and windowed controls: windows on demand, painting order, recreation, properties
// that parents hand down, messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/ExtCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Windows::TRect;

using ControlsTest = VclFixture;

TEST_F(ControlsTest, HandleWithoutParentRaisesNamingTheControl) {
    TProbe C(nullptr, nullptr, "Edit1", nullptr);
    try {
        C.Handle();
        FAIL() << "a child control without a parent has no window to live in";
    } catch (const EInvalidOperation& E) {
        EXPECT_STREQ(E.what(), "Control 'Edit1' has no parent window");
    }
    // The failed call must leave no half-made window behind.
    EXPECT_FALSE(C.HandleAllocated());
}

TEST_F(ControlsTest, HandleCreatesTheParentsWindowsFirst) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* Panel = new TProbe(F.get(), F.get(), "Panel", nullptr, {5, 5, 200, 150});
    auto* Inner = new TProbe(F.get(), Panel, "Inner", nullptr, {7, 9, 50, 30});
    // Nothing has asked for the windows of the form or the panel yet, so this one call has to
    // create all three, outermost first.
    Windows::HWND H = Inner->Handle();
    ASSERT_TRUE(H);
    EXPECT_TRUE(F->HandleAllocated());
    EXPECT_EQ(Windows::GetParent(H), Panel->Handle());
    EXPECT_EQ(Windows::GetParent(Panel->Handle()), F->Handle());
    EXPECT_EQ(FindControl(H), Inner);
    TRect R;
    Windows::GetWindowRect(H, &R);
    const Windows::TPoint Origin = Panel->ClientToScreen({7, 9});
    // Bounds are left, top, right and bottom: 7, 9, 50, 30 make a window of 43 by 21, placed on
    // the screen from the panel's client origin.
    EXPECT_EQ(R, (TRect{Origin.X, Origin.Y, Origin.X + 43, Origin.Y + 21}));
}

TEST_F(ControlsTest, CreateParamsDescribeTheControl) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", nullptr, {3, 4, 33, 24});
    // Caption and enabled state are set before there is a window, so they can reach it only
    // through its creation.
    C->SetText("caption");
    C->SetEnabled(false);
    const Windows::DWORD Style = Windows::GetWindowLong(C->Handle(), Windows::GWL_STYLE);
    EXPECT_TRUE(Style & Windows::WS_CHILD);
    EXPECT_TRUE(Style & Windows::WS_CLIPSIBLINGS);
    EXPECT_TRUE(Style & Windows::WS_VISIBLE);
    EXPECT_TRUE(Style & Windows::WS_DISABLED);
    EXPECT_TRUE(Style & Windows::WS_TABSTOP);
    EXPECT_EQ(Windows::GetWindowTextString(C->Handle()), "caption");
    char Class[64] = {};
    Windows::GetClassName(C->Handle(), Class, sizeof Class);
    // The window class is called TCustomControl here, not after the probe's own class.
    EXPECT_STREQ(Class, "TCustomControl");
    // The form holds controls: it clips them out of its own painting.
    EXPECT_TRUE(Windows::GetWindowLong(F->Handle(), Windows::GWL_STYLE) & Windows::WS_CLIPCHILDREN);
    EXPECT_FALSE(Windows::GetWindowLong(F->Handle(), Windows::GWL_STYLE) & Windows::WS_CHILD);
}

// The window procedure of a native class, standing in for one a later unit registers.
Windows::LRESULT NativeProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM W, Windows::LPARAM L) {
    // The extra bit makes this answer recognizable, so the test can tell it from a reply by
    // DefWindowProc or by the control.
    if (Msg == Windows::WM_GETDLGCODE) return Windows::DLGC_WANTCHARS | 0x4000;
    return Windows::DefWindowProc(Wnd, Msg, W, L);
}

class TNativeControl : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        // The base class fills in the parameters first; only then is the native class laid over
        // them.
        CreateSubClass(Params, "QIVTESTNATIVE");
    }
};

TEST_F(ControlsTest, ControlOnANativeClassPassesWhatItLeavesToTheNativeProcedure) {
    Windows::WNDCLASS WC{};
    WC.lpfnWndProc = &NativeProc;
    WC.lpszClassName = "QIVTESTNATIVE";
    // The class must be registered before the control's window is created from it.
    ASSERT_TRUE(Windows::RegisterClass(&WC));
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TNativeControl(F.get());
    C->SetParent(F.get());
    C->SetBounds(0, 0, 40, 20);
    ASSERT_TRUE(C->Handle());
    // The native procedure is kept as the default one while the window itself calls StdWndProc. A
    // message reaches the control first, and what the control leaves unhandled goes on to
    // NativeProc.
    EXPECT_EQ(C->DefWndProc(), &NativeProc);
    EXPECT_EQ(Windows::GetWindowLongPtr(C->Handle(), Windows::GWLP_WNDPROC),
              reinterpret_cast<intptr_t>(&TWinControl::StdWndProc));
    EXPECT_EQ(C->Perform(Windows::WM_GETDLGCODE, 0, 0), Windows::DLGC_WANTCHARS | 0x4000);
    // The form frees the control and its window first, because a window class cannot be
    // unregistered while a window of it exists.
    F.reset();
    Windows::UnregisterClass("QIVTESTNATIVE", nullptr);
}

TEST_F(ControlsTest, PaintArrivesInThePlatformOrderLazilyOrAtOnce) {
    TLog Log;
    Log.Only = {Windows::WM_NCCALCSIZE, Windows::WM_NCPAINT, Windows::WM_ERASEBKGND, Windows::WM_PAINT};
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", &Log);
    F->Show();
    Application->ProcessMessages();
    ASSERT_FALSE(Log.Lines.empty());
    EXPECT_EQ(Log.Lines.front(), "C:WM_NCCALCSIZE");
    // Only the last three entries are compared, since showing the form may log more before them.
    // The min keeps the start of the range inside a log of fewer than three lines.
    std::vector<std::string> Tail(Log.Lines.end() - std::min<size_t>(3, Log.Lines.size()), Log.Lines.end());
    EXPECT_EQ(Tail, (std::vector<std::string>{"C:WM_NCPAINT", "C:WM_ERASEBKGND", "C:WM_PAINT"}));

    Log.Clear();
    // The frame is not part of this repaint, so no WM_NCPAINT is expected.
    C->Invalidate();
    EXPECT_TRUE(Log.Lines.empty()) << "Invalidate only marks the control";
    Application->ProcessMessages();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"C:WM_ERASEBKGND", "C:WM_PAINT"}));

    Log.Clear();
    C->Repaint();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"C:WM_ERASEBKGND", "C:WM_PAINT"})) << "Repaint paints before it returns";
    Log.Clear();
    // Repaint must also use up the pending paint; otherwise the control would be painted again
    // here.
    Application->ProcessMessages();
    EXPECT_TRUE(Log.Lines.empty());
}

// One starting state for the recreation test. Focus is set only in a case that is both visible and
// enabled, because a hidden or disabled window cannot hold it.
struct TRecreateCase {
    const char* Name;
    bool Visible, Enabled, Focus;
};

class RecreateTest : public VclFixture, public ::testing::WithParamInterface<TRecreateCase> {};

TEST_P(RecreateTest, RecreateWndKeepsTheWindowState) {
    const TRecreateCase& K = GetParam();
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* Other = new TProbe(F.get(), F.get(), "Other", nullptr, {150, 10, 200, 30});
    auto* C = new TProbe(F.get(), F.get(), "C", nullptr, {12, 34, 92, 58});
    F->Show();
    Application->ProcessMessages();
    // The form is showing, so this text lives in the window about to be destroyed and has to be
    // carried over to the new one.
    C->SetText("kept text");
    if (K.Focus) C->SetFocus();
    C->SetVisible(K.Visible);
    C->SetEnabled(K.Enabled);
    // The handle is kept only as a value to compare with; after RecreateWnd it names no window.
    Windows::HWND Old = C->Handle();

    C->RecreateWnd();
    Windows::HWND New = C->Handle();
    EXPECT_NE(New, Old);
    EXPECT_FALSE(Windows::IsWindow(Old));
    EXPECT_EQ(Windows::GetWindowTextString(New), "kept text");
    EXPECT_EQ(C->Text(), "kept text");
    TRect R;
    Windows::GetWindowRect(New, &R);
    const Windows::TPoint Origin = F->ClientToScreen({12, 34});
    // The bounds 12, 34, 92, 58 give 80 by 24, measured from the form's client origin.
    EXPECT_EQ(R, (TRect{Origin.X, Origin.Y, Origin.X + 80, Origin.Y + 24}));
    EXPECT_EQ(C->BoundsRect(), (TRect{12, 34, 92, 58}));
    EXPECT_EQ(bool(Windows::IsWindowVisible(New)), K.Visible);
    EXPECT_EQ(bool(Windows::IsWindowEnabled(New)), K.Enabled);
    // Comparing with K.Focus checks both directions: a focused control gets the focus back, and an
    // unfocused one must not take it.
    EXPECT_EQ(Windows::GetFocus() == New, K.Focus);
    EXPECT_EQ(FindControl(New), C);
    // The old handle must also leave the lookup, or it would still lead to a live control.
    EXPECT_EQ(FindControl(Old), nullptr);
    (void)Other;
}

// The last argument names each instance after its case. GoogleTest wants such names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, RecreateTest,
                         ::testing::Values(TRecreateCase{"Focused", true, true, true},
                                           TRecreateCase{"Unfocused", true, true, false},
                                           TRecreateCase{"Hidden", false, true, false},
                                           TRecreateCase{"Disabled", true, false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlsTest, ParentFontIsFollowedUntilTheControlGetsAFontOfItsOwn) {
    TLog Log;
    Log.Only = {CM_FONTCHANGED, Windows::WM_SETFONT};
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", &Log);
    auto* G = new TGraphicProbe(F.get(), F.get(), "G", &Log, {0, 0, 5, 5});
    // Creates the window now, so that the font change below also has a window to send WM_SETFONT
    // to. G has none and logs only CM_FONTCHANGED.
    ASSERT_TRUE(C->Handle());
    EXPECT_TRUE(C->ParentFont());
    Log.Clear();

    // The form's font object is changed in place, without SetFont, and the children must still
    // hear of it.
    F->Font()->SetHeight(-17);
    EXPECT_EQ(C->Font()->Height(), -17);
    EXPECT_EQ(G->Font()->Height(), -17);
    EXPECT_TRUE(C->ParentFont()) << "following the parent keeps ParentFont";
    // The form tells its children in control order: the non-windowed ones first.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"G:CM_FONTCHANGED", "C:CM_FONTCHANGED", "C:WM_SETFONT"}));

    // Any change to the control's own font ends the following, even one that leaves the height
    // alone. C therefore stays at -17 while G goes on to -21.
    C->Font()->SetName("DejaVu Serif");
    EXPECT_FALSE(C->ParentFont());
    F->Font()->SetHeight(-21);
    EXPECT_EQ(C->Font()->Height(), -17);
    EXPECT_EQ(G->Font()->Height(), -21);

    // Turning the flag back on takes the parent's whole font at once, so the face name set above
    // is replaced as well.
    C->SetParentFont(true);
    EXPECT_EQ(C->Font()->Height(), -21);
    EXPECT_EQ(C->Font()->Name(), F->Font()->Name());

    // A control put on a parent takes the parent's font and colour at once.
    TFont Big;
    Big.SetHeight(-30);
    F->SetFont(&Big);
    F->SetColor(clLime);
    // The form is only the owner here. Owning a component hands down no font; that starts with
    // SetParent.
    auto* Late = new TProbe(F.get(), nullptr, "Late", nullptr);
    EXPECT_NE(Late->Font()->Height(), -30);
    Late->SetParent(F.get());
    EXPECT_EQ(Late->Font()->Height(), -30);
    EXPECT_EQ(Late->Color(), clLime);
}

TEST_F(ControlsTest, ColorAndCtl3DFollowTheParentLikeTheFont) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", nullptr);
    F->SetColor(clYellow);
    EXPECT_EQ(C->Color(), clYellow);
    // Setting a colour of its own ends the following, so the form's next change passes C by.
    C->SetColor(clRed);
    EXPECT_FALSE(C->ParentColor());
    F->SetColor(clAqua);
    EXPECT_EQ(C->Color(), clRed);
    C->SetParentColor(true);
    EXPECT_EQ(C->Color(), clAqua);

    F->SetCtl3D(false);
    EXPECT_FALSE(C->Ctl3D());
    C->SetCtl3D(true);
    EXPECT_FALSE(C->ParentCtl3D());
    // The form is already false at this point. Going to true and back makes real changes happen
    // after C stopped following, and C must keep its own true through both.
    F->SetCtl3D(true);
    F->SetCtl3D(false);
    EXPECT_TRUE(C->Ctl3D());
}

TEST_F(ControlsTest, EnabledSendsEnabledChangedAndDisablesTheWindow) {
    TLog Log;
    Log.Only = {CM_ENABLEDCHANGED, CM_EXIT};
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", &Log);
    // D writes to the same log, so a CM_EXIT or CM_ENABLEDCHANGED sent to the wrong control would
    // show up.
    auto* D = new TProbe(F.get(), F.get(), "D", &Log, {100, 10, 150, 30});
    F->Show();
    C->SetFocus();
    Log.Clear();
    // The control starts out enabled, so this call changes nothing.
    C->SetEnabled(true);
    EXPECT_TRUE(Log.Lines.empty()) << "an unchanged value sends nothing";
    C->SetEnabled(false);
    // Logged as they arrive: the handler of CM_ENABLEDCHANGED takes the focus away.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"C:CM_ENABLEDCHANGED", "C:CM_EXIT"}));
    EXPECT_FALSE(Windows::IsWindowEnabled(C->Handle()));
    EXPECT_FALSE(C->Focused());
    EXPECT_FALSE(C->CanFocus());
    Log.Clear();
    C->SetEnabled(true);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"C:CM_ENABLEDCHANGED"}));
    EXPECT_TRUE(Windows::IsWindowEnabled(C->Handle()));
    (void)D;
}

TEST_F(ControlsTest, TextLivesInTheWindowWhileThereIsOne) {
    TLog Log;
    Log.Only = {CM_TEXTCHANGED};
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", &Log);
    EXPECT_EQ(C->Text(), "C") << "a control whose caption follows its name starts with it";
    Log.Clear();
    // The text still equals the old name, so it is taken to follow the name and changes with it.
    C->SetName("Renamed");
    EXPECT_EQ(C->Text(), "Renamed");
    C->SetText("before");
    EXPECT_FALSE(C->HandleAllocated());
    C->HandleNeeded();
    EXPECT_EQ(Windows::GetWindowTextString(C->Handle()), "before");
    // Goes past the control straight to the window; Text must read the window and not a copy kept
    // from earlier.
    Windows::SetWindowText(C->Handle(), "set on the window");
    EXPECT_EQ(C->Text(), "set on the window");
    C->SetText("set on the control");
    EXPECT_EQ(Windows::GetWindowTextString(C->Handle()), "set on the control");
    // The three entries belong to the rename, "before" and "set on the control". Text put directly
    // on the window adds none.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Renamed:CM_TEXTCHANGED", "Renamed:CM_TEXTCHANGED",
                                                   "Renamed:CM_TEXTCHANGED"}));
    C->SetName("Again");
    EXPECT_EQ(C->Text(), "set on the control") << "a caption of its own stays";
}

TEST_F(ControlsTest, ChildrenAreListedNonWindowedFirstAndFreedWithTheirParent) {
    // A raw pointer, because the test deletes the form itself. The children get no owner, so only
    // their parent can free them.
    auto* F = MakeForm();
    auto* A = new TProbe(nullptr, F, "A", nullptr);
    auto* G = new TGraphicProbe(nullptr, F, "G", nullptr, {0, 0, 5, 5});
    auto* B = new TProbe(nullptr, A, "B", nullptr);
    ASSERT_EQ(F->ControlCount(), 2);
    // G was made after A but is listed before it, as it has no window.
    EXPECT_EQ(F->Controls(0), G);
    EXPECT_EQ(F->Controls(1), A);
    // B sits inside A, so the search goes through all levels and not just the direct children.
    EXPECT_TRUE(F->ContainsControl(B));
    EXPECT_FALSE(A->ContainsControl(G));
    // B is a child of A, so this would close a circle of parents.
    EXPECT_THROW(A->SetParent(B), EInvalidOperation);
    EXPECT_THROW(F->Controls(2), EListError);
    B->HandleNeeded();
    delete A;  // takes B and B's window with it
    ASSERT_EQ(F->ControlCount(), 1);
    delete F;  // frees G, which nobody owns
}

// Bounds from outside may lie anywhere in the 32-bit range: a control without a window keeps
// them, a window takes them clamped into the window system's range, and painting, invalidating
// and mapping points over them never overflow.
TEST_F(ControlsTest, BoundsAtTheEndsOfTheRangeAreKeptOrClampedAndNeverOverflow) {
    constexpr int32_t Max = Windows::MaxWindowCoord;
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", nullptr);
    auto* G = new TGraphicProbe(F.get(), F.get(), "G", nullptr, {0, 0, 5, 5});
    auto* S = new TShape(F.get());
    S->SetShape(stSquare);
    S->SetParent(F.get());
    // An edit has a frame, so its width is more than its client width; the checks at the end of
    // the test use that.
    auto* E = new TEdit(F.get());
    E->SetParent(F.get());
    F->Show();
    Run();
    struct Case {
        int32_t L, T, W, H;
    } Cases[] = {
        {20, 20, INT32_MAX, 24},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN + 1, INT32_MIN, INT32_MIN, INT32_MIN},
        {-1, -7, INT32_MAX, INT32_MIN},
        {INT32_MAX, 5, INT32_MIN, 1},
    };
    // Adds in 64 bits and then clamps, so 20 + INT32_MAX gives INT32_MAX where a 32-bit sum would
    // overflow.
    auto Sum = [](int32_t A, int32_t B) { return int32_t(std::clamp<int64_t>(int64_t(A) + B, INT32_MIN, INT32_MAX)); };
    for (const Case& K : Cases) {
        const std::string At = std::to_string(K.L) + "," + std::to_string(K.T) + "," + std::to_string(K.W) + "," +
                               std::to_string(K.H);
        for (TControl* X : {static_cast<TControl*>(G), static_cast<TControl*>(S)}) {
            X->SetBounds(K.L, K.T, K.W, K.H);
            EXPECT_EQ(X->BoundsRect(), (TRect{K.L, K.T, Sum(K.L, K.W), Sum(K.T, K.H)})) << At;
            // The width cannot be worked out from the rectangle. With left and width both
            // INT32_MAX the right edge is clamped to INT32_MAX as well, and the difference would
            // be 0.
            EXPECT_EQ(X->Width(), K.W) << At;
        }
        C->SetBounds(K.L, K.T, K.W, K.H);
        // A window's position is held within -Max to Max and its size within 0 to Max. In the
        // third case the left edge becomes -Max and the width 0, so the right edge is -Max too.
        const int32_t L = std::clamp(K.L, -Max, Max), T = std::clamp(K.T, -Max, Max);
        EXPECT_EQ(C->BoundsRect(), (TRect{L, T, L + std::clamp(K.W, 0, Max), T + std::clamp(K.H, 0, Max)})) << At;
        TRect R;
        Windows::GetWindowRect(C->Handle(), &R);
        EXPECT_EQ(R.Width(), C->Width()) << At;
        const Windows::TPoint Origin = G->ClientOrigin();
        EXPECT_EQ(Origin, (Windows::TPoint{Sum(F->ClientOrigin().X, K.L), Sum(F->ClientOrigin().Y, K.T)})) << At;
        // Each step clamps by itself: the origin is already a clamped sum when the point is added
        // to it.
        EXPECT_EQ(G->ClientToScreen({INT32_MAX, INT32_MIN}), (Windows::TPoint{Sum(INT32_MAX, Origin.X), Sum(INT32_MIN, Origin.Y)}))
            << At;
        Run();  // paints the form with its children at the far ends
    }
    E->SetClientWidth(INT32_MAX);
    EXPECT_EQ(E->Width(), Max) << "the frame and the client width add up beyond the range";
    // The distance between these edges is 4294967294, which does not fit in 32 bits, so it must be
    // clamped before it is stored as a width.
    E->SetBoundsRect({INT32_MIN + 1, 0, INT32_MAX, 10});
    EXPECT_EQ(E->Left(), -Max);
    EXPECT_EQ(E->Width(), Max);
}

TEST_F(ControlsTest, MouseEventsComeFromTheMouseMessages) {
    std::unique_ptr<TProbeForm> F(MakeForm());
    auto* C = new TProbe(F.get(), F.get(), "C", nullptr, {10, 10, 110, 60});
    auto* G = new TGraphicProbe(F.get(), F.get(), "G", nullptr, {150, 10, 200, 60});
    std::vector<std::string> Events;
    // Builds a handler that logs lines such as "C:down(0,5,7)": control, event, button and
    // position. The label is captured by value because the handler outlives this call, while the
    // event list is shared by reference.
    auto Mouse = [&](const char* What) {
        return [&Events, What](TObject* S, TMouseButton B, TShiftState Shift, int32_t X, int32_t Y) {
            Events.push_back(std::string(static_cast<TControl*>(S)->Name()) + ":" + What + "(" + std::to_string(B) +
                             "," + std::to_string(X) + "," + std::to_string(Y) + (Shift.Contains(ssDouble) ? ",dbl" : "") +
                             ")");
        };
    };
    for (TControl* X : {static_cast<TControl*>(C), static_cast<TControl*>(G)}) {
        X->SetOnMouseDown(Mouse("down"));
        X->SetOnMouseUp(Mouse("up"));
        X->SetOnClick([&Events](TObject* S) { Events.push_back(static_cast<TControl*>(S)->Name() + ":click"); });
        X->SetOnDblClick([&Events](TObject* S) { Events.push_back(static_cast<TControl*>(S)->Name() + ":dblclick"); });
    }
    bool DownDuringPress = false;
    // Moves also arrive before the press, so the flag is collected with "or" and needs just one
    // move that sees the button down.
    C->SetOnMouseMove([&](TObject*, TShiftState, int32_t, int32_t) {
        DownDuringPress = DownDuringPress || C->ControlState().Contains(csLButtonDown);
    });
    F->Show();
    Application->ProcessMessages();

    const Windows::TPoint P = C->ClientToScreen({5, 7});
    Windows::Testing::MoveMouse(P.X, P.Y);
    Windows::Testing::MouseDown();
    // The one-pixel move during the press is why the release reads 6,7 where the press read 5,7.
    Windows::Testing::MoveMouse(P.X + 1, P.Y);
    Windows::Testing::MouseUp();
    const Windows::TPoint Q = G->ClientToScreen({3, 4});
    // G has no window, so the mouse messages go to the form, which must hand them on in G's own
    // coordinates.
    Windows::Testing::Click(Q.X, Q.Y);
    Application->ProcessMessages();
    // The click is reported before the button-up event of the same press.
    EXPECT_EQ(Events, (std::vector<std::string>{"C:down(0,5,7)", "C:click", "C:up(0,6,7)", "G:down(0,3,4)",
                                                "G:click", "G:up(0,3,4)"}));
    EXPECT_TRUE(DownDuringPress);
    EXPECT_FALSE(C->ControlState().Contains(csLButtonDown));
    EXPECT_FALSE(C->MouseCapture());

    Events.clear();
    Windows::Testing::DoubleClick(Q.X, Q.Y);
    Application->ProcessMessages();
    // The first click gives entries 0 to 2: down, click and up. The second press then starts with
    // the double click at 3 and its down event at 4. The assertion guards those two lookups.
    ASSERT_GE(Events.size(), 5u);
    EXPECT_EQ(Events[3], "G:dblclick");
    EXPECT_EQ(Events[4], "G:down(0,3,4,dbl)");
}

}  // namespace
