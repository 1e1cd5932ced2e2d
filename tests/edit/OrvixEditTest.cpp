// TOrvixEdit: the text area inside the frame, what each setter updates, the clamping of border
// and shadow, the creation styles, and the control at design time and while loading.
#include <gtest/gtest.h>

#include <functional>

#include "tests/edit/OrvixEditTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using OrvixEdit::TAlignmentVert;
using Windows::HRGN;

TRect Offset(TRect R, int32_t DX, int32_t DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

using OrvixEditTest = OrvixFixture;

// The text area for a font 13 high, border 1, shadow 1 and margins 2 unless stated: the
// window's real client rectangle, and the control's answer to the query for its window
// rectangle in window coordinates and in its parent's.
TEST_F(OrvixEditTest, TheTextAreaSitsInsideFrameShadowMarginsAndHalfTheRounding) {
    struct {
        const char* Name;
        int32_t Height;  // 0: fitted to the font
        TAlignmentVert Vert;
        uint8_t CornerRound, MarginTop, MarginBottom;
        int32_t ExpectedHeight;
        TRect Text;
        uint8_t Border = 1, Shadow = 1;
    } Cases[] = {
        {"21 high, top", 21, OrvixEdit::avTop, 10, 2, 2, 21, {8, 3, 112, 17}},
        {"21 high, centre: an offset of 0 or 1 is dropped", 21, OrvixEdit::avCenter, 10, 2, 2, 21, {8, 3, 112, 17}},
        {"21 high, bottom", 21, OrvixEdit::avBottom, 10, 2, 2, 21, {8, 3, 112, 17}},
        {"30 high, top", 30, OrvixEdit::avTop, 10, 2, 2, 30, {8, 3, 112, 16}},
        {"30 high, centre", 30, OrvixEdit::avCenter, 10, 2, 2, 30, {8, 8, 112, 21}},
        {"30 high, bottom", 30, OrvixEdit::avBottom, 10, 2, 2, 30, {8, 13, 112, 26}},
        {"24 high, centre: the top offset stays, the bottom one goes", 24, OrvixEdit::avCenter, 10, 2, 2, 24, {8, 5, 112, 20}},
        {"26 high, centre: a bottom offset of 3 stays", 26, OrvixEdit::avCenter, 10, 2, 2, 26, {8, 6, 112, 19}},
        {"fitted", 0, OrvixEdit::avTop, 10, 2, 2, 20, {8, 3, 112, 16}},
        {"fitted, bottom", 0, OrvixEdit::avBottom, 10, 2, 2, 20, {8, 3, 112, 16}},
        {"fitted without top and bottom margins", 0, OrvixEdit::avTop, 10, 0, 0, 16, {8, 1, 112, 14}},
        {"fitted, border 2 and shadow 3", 0, OrvixEdit::avTop, 10, 2, 2, 24, {9, 4, 109, 17}, 2, 3},
        {"round 7 takes 3 more on each side", 21, OrvixEdit::avTop, 7, 2, 2, 21, {6, 3, 114, 17}},
        {"square corners", 21, OrvixEdit::avTop, 0, 2, 2, 21, {3, 3, 117, 17}},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        const bool Fitted = K.Height == 0;
        TCountingEdit* E = AddEdit({20, 20, 141, 20 + (Fitted ? 27 : K.Height)}, Fitted);
        E->SetBorderSize(K.Border);
        E->SetShadowSize(K.Shadow);
        E->SetCornerRound(K.CornerRound);
        E->Margins()->SetTop(K.MarginTop);
        E->Margins()->SetBottom(K.MarginBottom);
        E->SetAlignmentVert(K.Vert);
        EXPECT_EQ(E->Height(), K.ExpectedHeight);
        EXPECT_EQ(ClientInWindow(E), K.Text);

        TRect R{0, 0, E->Width(), E->Height()};
        EXPECT_EQ(E->Perform(Windows::WM_NCCALCSIZE, 0, reinterpret_cast<intptr_t>(&R)), 0);
        EXPECT_EQ(R, K.Text);
        Windows::NCCALCSIZE_PARAMS P{};
        P.rgrc[0] = E->BoundsRect();
        E->Perform(Windows::WM_NCCALCSIZE, 1, reinterpret_cast<intptr_t>(&P));
        EXPECT_EQ(P.rgrc[0], Offset(K.Text, E->Left(), E->Top()));
        // The spare height is the control's, whatever rectangle is proposed: 9 more rows
        // proposed move only the bottom edge.
        TRect Taller{0, 0, E->Width(), E->Height() + 9};
        E->Perform(Windows::WM_NCCALCSIZE, 0, reinterpret_cast<intptr_t>(&Taller));
        EXPECT_EQ(Taller, (TRect{K.Text.Left, K.Text.Top, K.Text.Right, K.Text.Bottom + 9}));
        delete E;
    }
}

// The size handler runs after the platform has taken the new size, so the text area follows
// the new height, not the old one.
TEST_F(OrvixEditTest, AResizeMovesTheTextAreaWithTheNewSize) {
    TCountingEdit* E = AddEdit();
    E->SetAlignmentVert(OrvixEdit::avCenter);
    struct {
        int32_t Width, Height;
        TRect Text;
    } Steps[] = {{121, 30, {8, 8, 112, 21}}, {121, 24, {8, 5, 112, 20}}, {121, 21, {8, 3, 112, 17}}, {200, 30, {8, 8, 191, 21}}};
    for (const auto& S : Steps) {
        E->Reset();
        E->SetBounds(20, 20, S.Width, S.Height);
        EXPECT_GE(E->N.WindowRgn, 1);
        EXPECT_EQ(ClientInWindow(E), S.Text) << S.Width << " x " << S.Height;
    }
}

// What each setter runs, seen from outside: a paint before it returns (Repaint), a paint due
// later (Invalidate, or a region applied with redraw), a frame round (a region applied),
// SetBounds (AdjustHeight), doSetWindowRgn, a new window. Fitted 121 × 20 control, idle.
TEST_F(OrvixEditTest, EachSetterRunsItsOwnUpdateAndEqualValuesRunNothing) {
    struct TTrigger {
        const char* Name;
        std::function<void(TCountingEdit*)> Change;
        bool PaintedNow, Pending, Region, Fitted, WindowRgn, Recreated;
    } Cases[] = {
        {"Alignment", [](TCountingEdit* E) { E->SetAlignment(taCenter); }, false, true, true, true, true, true},
        {"AlignmentVert", [](TCountingEdit* E) { E->SetAlignmentVert(OrvixEdit::avCenter); }, false, true, true, true, true, false},
        {"AntialiasMode", [](TCountingEdit* E) { E->SetAntialiasMode(OrvixEdit::AMNone); }, true, false, false, false, false, false},
        {"BackColor", [](TCountingEdit* E) { E->SetBackColor(clRed); }, false, true, false, false, false, false},
        // A new border or shadow width changes the height, and so the size handler runs too.
        {"BorderSize", [](TCountingEdit* E) { E->SetBorderSize(2); }, false, true, true, true, true, false},
        {"ShadowSize", [](TCountingEdit* E) { E->SetShadowSize(0); }, false, true, true, true, true, false},
        // Half of 11 is still 5: the text area stays, nothing else runs.
        {"CornerRound", [](TCountingEdit* E) { E->SetCornerRound(11); }, false, true, true, false, false, false},
        {"Transparent", [](TCountingEdit* E) { E->SetTransparent(false); }, false, true, false, false, false, false},
        {"Corners.TopLeft", [](TCountingEdit* E) { E->Corners()->SetTopLeft(false); }, false, true, true, true, true, false},
        {"Margins.Top", [](TCountingEdit* E) { E->Margins()->SetTop(4); }, false, true, true, true, true, false},
        {"MouseAway.Border, the triple on screen",
         [](TCountingEdit* E) { E->Properties()->MouseAway()->SetBorder(clRed); }, false, true, false, false, false, false},
        {"MouseAway.Color set to what it is", [](TCountingEdit* E) { E->Properties()->MouseAway()->SetColor(clWindow); },
         false, true, false, false, false, false},
        {"Focused.Border, a triple not on screen", [](TCountingEdit* E) { E->Properties()->Focused()->SetBorder(clRed); },
         false, false, false, false, false, false},
        // Objects are assigned into the held ones and always notify, even with equal values.
        {"Corners assigned", [](TCountingEdit* E) {
             TOrvixEdit::TEditCorners Same(nullptr);
             E->SetCorners(&Same);
         }, true, false, true, true, true, false},
        {"Margins assigned", [](TCountingEdit* E) {
             TOrvixEdit::TMargins Same(nullptr);
             E->SetMargins(&Same);
         }, false, true, true, true, false, false},
        {"Properties assigned", [](TCountingEdit* E) {
             TOrvixEdit::TEditProperties Same(nullptr);
             E->SetProperties(&Same);
         }, true, false, false, false, false, false},
        // Equal values.
        {"Alignment unchanged", [](TCountingEdit* E) { E->SetAlignment(taLeftJustify); }, false, false, false, false, false, false},
        {"AlignmentVert unchanged", [](TCountingEdit* E) { E->SetAlignmentVert(OrvixEdit::avTop); }, false, false, false, false, false, false},
        {"AntialiasMode unchanged", [](TCountingEdit* E) { E->SetAntialiasMode(OrvixEdit::AMShape); }, false, false, false, false, false, false},
        {"BackColor unchanged", [](TCountingEdit* E) { E->SetBackColor(clBtnFace); }, false, false, false, false, false, false},
        {"BorderSize unchanged", [](TCountingEdit* E) { E->SetBorderSize(1); }, false, false, false, false, false, false},
        {"ShadowSize unchanged", [](TCountingEdit* E) { E->SetShadowSize(1); }, false, false, false, false, false, false},
        {"CornerRound unchanged", [](TCountingEdit* E) { E->SetCornerRound(10); }, false, false, false, false, false, false},
        {"Transparent unchanged", [](TCountingEdit* E) { E->SetTransparent(true); }, false, false, false, false, false, false},
        {"Corners.TopLeft unchanged", [](TCountingEdit* E) { E->Corners()->SetTopLeft(true); }, false, false, false, false, false, false},
        {"Margins.Left unchanged", [](TCountingEdit* E) { E->Margins()->SetLeft(2); }, false, false, false, false, false, false},
        {"Properties.Focused assigned to itself",
         [](TCountingEdit* E) { E->Properties()->SetFocused(E->Properties()->Focused()); }, false, false, false, false, false, false},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        TCountingEdit* E = AddEdit(true);
        ASSERT_EQ(E->Height(), 20);
        ASSERT_FALSE(Windows::GetUpdateRect(E->Handle(), nullptr, false)) << "the control should be idle";
        const Windows::HWND Before = E->Handle();
        K.Change(E);
        EXPECT_EQ(E->N.Paints > 0, K.PaintedNow) << "painted before the setter returned";
        EXPECT_EQ(bool(Windows::GetUpdateRect(E->Handle(), nullptr, false)), K.Pending) << "a paint is due";
        EXPECT_EQ(E->N.FrameRounds > 0, K.Region) << "a region was applied";
        EXPECT_EQ(E->N.Bounds > 0, K.Fitted) << "the height was fitted";
        EXPECT_EQ(E->N.WindowRgn > 0, K.WindowRgn) << "doSetWindowRgn ran";
        EXPECT_EQ(E->Handle() != Before, K.Recreated) << "the window was made again";
        if (K.Pending) {
            const int Painted = E->N.Paints;
            Application->ProcessMessages();
            EXPECT_GT(E->N.Paints, Painted) << "the paint that was due came";
        }
        delete E;
    }
}

// The redraw flag of UpdateRegion reaches the platform: without it the region is applied and
// nothing is invalidated.
// A move is repainted even where the platform would keep the old pixels: a transparent
// control's background depends on where it is.
TEST_F(OrvixEditTest, AMoveAsksForARepaint) {
    TCountingEdit* E = AddEdit();
    Windows::SetWindowPos(E->Handle(), nullptr, 25, 22, 0, 0,
                          Windows::SWP_NOSIZE | Windows::SWP_NOZORDER | Windows::SWP_NOACTIVATE | Windows::SWP_NOREDRAW);
    EXPECT_EQ(E->Left(), 25);
    EXPECT_EQ(E->N.Invalidates, 1);
    EXPECT_TRUE(Windows::GetUpdateRect(E->Handle(), nullptr, false));
}

TEST_F(OrvixEditTest, UpdateRegionAsksForARedrawOnlyWhenTold) {
    TCountingEdit* E = AddEdit();
    E->UpdateRegion(false);
    EXPECT_EQ(E->N.FrameRounds, 1);
    EXPECT_FALSE(Windows::GetUpdateRect(E->Handle(), nullptr, false));
    E->UpdateRegion(true);
    EXPECT_EQ(E->N.FrameRounds, 2);
    EXPECT_TRUE(Windows::GetUpdateRect(E->Handle(), nullptr, false));
}

TEST_F(OrvixEditTest, BorderAndShadowAreClampedToHalfTheSmallerSide) {
    TCountingEdit* E = AddEdit();  // 121 × 21: at most 10
    E->SetBorderSize(50);
    EXPECT_EQ(E->BorderSize(), 10);
    E->Reset();
    E->SetBorderSize(50);
    EXPECT_EQ(E->BorderSize(), 10);
    EXPECT_GT(E->N.FrameRounds, 0) << "50 differs from the stored 10, so the updates run again";
    E->Reset();
    E->SetBorderSize(10);
    EXPECT_EQ(E->N.FrameRounds, 0);
    E->SetShadowSize(255);
    EXPECT_EQ(E->ShadowSize(), 10);
    E->SetBorderSize(4);
    E->SetShadowSize(3);
    EXPECT_EQ(E->BorderSize(), 4);
    EXPECT_EQ(E->ShadowSize(), 3);
}

// The limit follows the size at the next geometry update and is not given back on growing.
TEST_F(OrvixEditTest, NarrowingClampsBorderAndShadowAndWideningKeepsThemClamped) {
    TCountingEdit* E = AddEdit();
    E->SetBorderSize(5);
    E->SetShadowSize(4);
    struct {
        int32_t Width;
        uint8_t Border, Shadow;
    } Steps[] = {{7, 3, 3}, {121, 3, 3}, {1, 0, 0}, {121, 0, 0}};
    for (const auto& S : Steps) {
        E->SetWidth(S.Width);
        EXPECT_EQ(E->BorderSize(), S.Border) << "width " << S.Width;
        EXPECT_EQ(E->ShadowSize(), S.Shadow) << "width " << S.Width;
    }
}

// The alignment is a creation style: a change makes the window again, always multi-line, and
// the new window gets its region and keeps the text.
TEST_F(OrvixEditTest, AlignmentRecreatesTheWindowWithItsStyle) {
    TCountingEdit* E = AddEdit(true);
    E->SetText("abc");
    const auto Style = [&] { return Windows::DWORD(Windows::GetWindowLong(E->Handle(), Windows::GWL_STYLE)); };
    EXPECT_EQ(Style() & (Windows::ES_MULTILINE | Windows::ES_CENTER | Windows::ES_RIGHT), Windows::ES_MULTILINE);
    struct {
        TAlignment Alignment;
        Windows::DWORD Style;
    } Steps[] = {{taCenter, Windows::ES_CENTER}, {taRightJustify, Windows::ES_RIGHT}, {taLeftJustify, Windows::ES_LEFT}};
    for (const auto& S : Steps) {
        const Windows::HWND Before = E->Handle();
        E->SetAlignment(S.Alignment);
        EXPECT_NE(E->Handle(), Before);
        EXPECT_FALSE(Windows::IsWindow(Before));
        EXPECT_EQ(Style() & (Windows::ES_MULTILINE | Windows::ES_CENTER | Windows::ES_RIGHT),
                  Windows::ES_MULTILINE | S.Style)
            << "alignment " << int(S.Alignment);
        TRgn R;
        EXPECT_NE(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR) << "the new window is cut to shape";
        EXPECT_EQ(E->Text(), "abc");
        EXPECT_EQ(E->Height(), 20);
        EXPECT_EQ(ClientInWindow(E), (TRect{8, 3, 112, 16}));
    }
}

// At design time the designer shows a full rectangle: the frame is computed, the lists are
// built, no region is set; geometry setters still fit the height, doSetWindowRgn does not.
TEST_F(OrvixEditTest, AtDesignTimeTheFrameIsComputedButNoRegionIsSet) {
    auto* E = new TCountingEdit(F.get());
    E->SetName("Designed");
    E->SetDesigning(true);
    E->SetParent(F.get());
    E->SetBounds(20, 20, 121, 21);
    Application->ProcessMessages();
    TRgn R;
    EXPECT_EQ(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR);
    EXPECT_EQ(ClientInWindow(E), (TRect{8, 3, 112, 17}));
    EXPECT_FALSE(E->BorderRecords()->Rects.empty());
    EXPECT_FALSE(E->ShadowRecords()->Rects.empty());

    E->SetCornerRound(4);
    EXPECT_EQ(ClientInWindow(E), (TRect{5, 3, 115, 17})) << "the frame follows without a region";
    EXPECT_EQ(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR);
    // The redraw flag becomes an Invalidate (half of 5 is still 2: the text area stays put).
    E->Reset();
    E->SetCornerRound(5);
    EXPECT_EQ(E->N.FrameRounds, 1);
    EXPECT_EQ(E->N.Invalidates, 1);
    E->Reset();
    E->UpdateRegion(false);
    EXPECT_EQ(E->N.FrameRounds, 1);
    EXPECT_EQ(E->N.Invalidates, 0);

    E->SetAlignmentVert(OrvixEdit::avBottom);
    EXPECT_EQ(E->Height(), 21) << "doSetWindowRgn fits no height at design time";
    E->SetBorderSize(2);
    EXPECT_EQ(E->Height(), 1 + 13 + 2 * 2 + 2 + 2) << "a setter does";
}

// While a form is read, only the lists follow: no height fitting, no window, no region.
TEST_F(OrvixEditTest, WhileLoadingOnlyTheShapeListsAreRebuilt) {
    TCountingEdit* E = AddEdit(true);
    TRgn Before, After;
    ASSERT_NE(Windows::GetWindowRgn(E->Handle(), Before), Windows::ERROR);
    const auto Rects = E->BorderRecords()->Rects;
    E->Loading();
    E->SetCornerRound(2);
    E->SetBorderSize(3);
    E->Margins()->SetTop(6);
    EXPECT_NE(E->BorderRecords()->Rects, Rects);
    EXPECT_EQ(E->N.FrameRounds, 0);
    EXPECT_EQ(E->N.Bounds, 0);
    EXPECT_EQ(E->Height(), 20);
    Windows::GetWindowRgn(E->Handle(), After);
    EXPECT_TRUE(Windows::EqualRgn(Before, After));
    E->Loaded();
}

// Every window the control makes gets the fitted height and its region, and the control,
// freed with its form or on its own, leaves nothing behind (the fixture checks).
TEST_F(OrvixEditTest, ANewControlIsFittedAndCutToShapeWhenItsWindowIsMade) {
    auto* E = new TCountingEdit(F.get());
    E->SetBounds(10, 10, 150, 40);
    EXPECT_TRUE(E->BorderRecords()->Rects.empty()) << "construction builds no shape";
    EXPECT_EQ(E->CurrentState(), E->Properties()->MouseAway());
    E->SetParent(F.get());
    EXPECT_TRUE(E->HandleAllocated());
    EXPECT_EQ(E->Height(), 20);
    EXPECT_EQ(E->FrameBitmap()->Width, 150);
    EXPECT_EQ(E->FrameBitmap()->Height, 20);
    TRgn R;
    EXPECT_NE(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR);
    E->RecreateWnd();
    EXPECT_EQ(E->N.Creates, 2);
    EXPECT_GE(E->N.WindowRgn, 2);
    delete E;
    auto* Left = new TCountingEdit(F.get());
    Left->SetParent(F.get());  // freed with the form
}

}  // namespace
