// TOrvixEdit on screen: the shape lists, every pixel of the frame against the layered paint,
// the state colours, the window region and what it does to the mouse, and the base control's
// messages (mouse enter and leave, focus changes, keyboard entry, erasing, the frame paint),
// and the same controls again after a trip through a form file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/vcl/Streaming.h"
#include "tests/edit/OrvixEditTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using QIVBmpUtils::TAARecords;
using QIVBmpUtils::TQIVBitmap;
using Windows::HRGN;

using OrvixPaintTest = OrvixFixture;

// A with B added; B is spent.
HRGN Union(HRGN A, HRGN B) {
    Windows::CombineRgn(A, A, B, Windows::RGN_OR);
    Windows::DeleteObject(B);
    return A;
}

bool Contains(const TRect& R, int32_t X, int32_t Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// The three lists are the builder's shapes: the outer one up to the shadow, the face inset by
// the border, the shadow moved by its size to the window's last column and row.
TEST_F(OrvixPaintTest, TheShapeListsFollowTheGeometry) {
    struct {
        const char* Name;
        int32_t W, H;
        uint8_t Border, Shadow, Round;
        bool TL, TR, BL, BR;
    } Cases[] = {
        {"defaults", 121, 21, 1, 1, 10, true, true, true, true},
        {"wide frame, two corners", 150, 30, 3, 2, 6, false, true, true, false},
        {"no shadow, square", 80, 24, 2, 0, 1, true, true, true, true},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        TCountingEdit* E = AddEdit({20, 20, 20 + K.W, 20 + K.H});
        E->SetBorderSize(K.Border);
        E->SetShadowSize(K.Shadow);
        E->SetCornerRound(K.Round);
        SetRounded(E, K.TL, K.TR, K.BL, K.BR);
        const int32_t W = K.W, H = K.H, B = K.Border, S = K.Shadow;
        TQIVBitmap Builder(1, 1);
        TAARecords Outer, Face, Shadow;
        Builder.BuildRegionData(0, 0, W - S + 1, H - S + 1, K.Round, K.TL, K.TR, K.BL, K.BR, Outer);
        Builder.BuildRegionData(B, B, W - B - S + 1, H - B - S + 1, K.Round, K.TL, K.TR, K.BL, K.BR, Face);
        if (S > 0) Builder.BuildRegionData(S, S, W + 1, H + 1, K.Round, K.TL, K.TR, K.BL, K.BR, Shadow);
        EXPECT_EQ(E->BorderRecords()->Rects, Outer.Rects);
        EXPECT_EQ(E->BorderRecords()->Points, Outer.Points);
        EXPECT_EQ(E->FaceRecords()->Rects, Face.Rects);
        EXPECT_EQ(E->FaceRecords()->Points, Face.Points);
        EXPECT_EQ(E->ShadowRecords()->Rects, Shadow.Rects);
        EXPECT_EQ(E->ShadowRecords()->Points, Shadow.Points);
        EXPECT_EQ(E->FrameBitmap()->Width, W);
        EXPECT_EQ(E->FrameBitmap()->Height, H);
        delete E;
    }
}

TEST_F(OrvixPaintTest, ADefaultControlPaintsBorderFaceBorderShadowDownItsMiddle) {
    TCountingEdit* E = AddEdit();  // 121 × 21, mouse away, not focused
    ASSERT_EQ(E->CurrentState(), E->Properties()->MouseAway());
    const auto Img = Capture();
    for (int32_t Y = 0; Y < 21; ++Y) {
        const TColor C = Y == 0 || Y == 19 ? clHighlightText : Y == 20 ? clBtnShadow : clWindow;
        EXPECT_EQ(E->FrameBitmap()->getPixel(60, Y), Argb(C)) << "surface row " << Y;
        EXPECT_EQ(At(Img, E, 60, Y), Argb(C)) << "screen row " << Y;
    }
    EXPECT_EQ(E->Color(), clWindow) << "the text area takes the face colour";
}

// Every pixel of the surface is the plain layered paint over the background (the parent's
// plaid, or BackColor), and every pixel of the window on screen is that surface inside the
// window region and the text area's face colour, and the parent's plaid outside the region.
// Past the default scheme (whose border and face are both white) the three colours differ.
TEST_F(OrvixPaintTest, EveryPixelIsTheLayeredPaintCutToTheRegion) {
    struct {
        const char* Name;
        TRect Bounds;
        std::function<void(TCountingEdit*)> Setup;
        std::function<void(TCountingEdit*)> Check;
    } Cases[] = {
        {"defaults", {20, 20, 141, 41}, nullptr, nullptr},
        {"hard steps", {20, 20, 141, 41}, [](TCountingEdit* E) { E->SetAntialiasMode(OrvixEdit::AMNone); }, nullptr},
        {"no border: the face is the outer shape", {20, 20, 141, 41}, [](TCountingEdit* E) { E->SetBorderSize(0); },
         [](TCountingEdit* E) {
             EXPECT_EQ(E->FaceRecords()->Rects, E->BorderRecords()->Rects);
             EXPECT_EQ(E->FaceRecords()->Points, E->BorderRecords()->Points);
         }},
        {"no shadow", {20, 20, 141, 41}, [](TCountingEdit* E) { E->SetShadowSize(0); },
         [](TCountingEdit* E) {
             EXPECT_TRUE(E->ShadowRecords()->Rects.empty());
             EXPECT_TRUE(E->ShadowRecords()->Points.empty());
         }},
        {"round 1 is square", {20, 20, 141, 41}, [](TCountingEdit* E) { E->SetCornerRound(1); },
         [](TCountingEdit* E) {
             // Each list covers exactly its shape's rectangle, with no edge runs.
             const struct {
                 const TAARecords* List;
                 TRect Shape;
             } Lists[] = {{E->BorderRecords(), {0, 0, 120, 20}}, {E->FaceRecords(), {1, 1, 119, 19}},
                          {E->ShadowRecords(), {1, 1, 121, 21}}};
             for (const auto& L : Lists) {
                 EXPECT_TRUE(L.List->Points.empty());
                 std::vector<bool> Covered(size_t(122 * 22));
                 bool Outside = false;
                 for (const TRect& R : L.List->Rects)
                     for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
                         for (int32_t X = R.Left; X < R.Right; ++X)
                             if (Contains(L.Shape, X, Y))
                                 Covered[size_t(Y * 122 + X)] = true;
                             else
                                 Outside = true;
                 EXPECT_FALSE(Outside);
                 EXPECT_EQ(std::count(Covered.begin(), Covered.end(), true), L.Shape.Width() * L.Shape.Height());
             }
         }},
        {"two corners, round 14", {20, 20, 141, 41},
         [](TCountingEdit* E) {
             E->SetCornerRound(14);
             E->Corners()->SetTopRight(false);
             E->Corners()->SetBottomLeft(false);
         },
         nullptr},
        {"opaque: BackColor in the corners", {20, 20, 141, 41},
         [](TCountingEdit* E) {
             E->SetBackColor(clYellow);
             E->SetTransparent(false);
             E->UpdateRegion(true);  // the region follows at the next geometry update
         },
         nullptr},
        {"large border and shadow", {30, 50, 230, 110},
         [](TCountingEdit* E) {
             E->SetBorderSize(6);
             E->SetShadowSize(5);
             E->SetCornerRound(24);
         },
         nullptr},
        {"large, hard steps", {30, 50, 230, 110},
         [](TCountingEdit* E) {
             E->SetBorderSize(6);
             E->SetShadowSize(5);
             E->SetCornerRound(24);
             E->SetAntialiasMode(OrvixEdit::AMNone);
         },
         nullptr},
        {"moved by 3: the background follows", {20, 20, 141, 41}, [](TCountingEdit* E) { E->SetLeft(E->Left() + 3); },
         nullptr},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        TCountingEdit* E = AddEdit(K.Bounds);
        if (&K != &Cases[0]) {
            E->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
            E->Properties()->MouseAway()->SetColor(TColor(0x00E0FFFF));
            E->Properties()->MouseAway()->SetShadow(TColor(0x00505050));
        }
        if (K.Setup) K.Setup(E);
        Application->ProcessMessages();
        if (K.Check) K.Check(E);
        ASSERT_EQ(E->CurrentState(), E->Properties()->MouseAway());
        const auto* Triple = E->CurrentState();
        const TArgb Back = Argb(E->BackColor());
        const TImage Expected = ExpectedFrame(E, Triple, [&](int32_t X, int32_t Y) {
            return E->Transparent() ? Plaid(E, X, Y) : Back;
        });
        const TQIVBitmap* Surface = E->FrameBitmap();
        ASSERT_EQ(Surface->Width, Expected.W);
        ASSERT_EQ(Surface->Height, Expected.H);
        const TArgb Fills[] = {Argb(Triple->Border()), Argb(Triple->Color()), Argb(Triple->Shadow())};
        int Wrong = 0, Blends = 0;
        for (int32_t Y = 0; Y < Expected.H; ++Y)
            for (int32_t X = 0; X < Expected.W; ++X) {
                const TArgb P = Surface->getPixel(X, Y);
                if (P != Expected(X, Y) && Wrong++ < 3)
                    ADD_FAILURE() << "surface (" << X << ", " << Y << "): " << std::hex << P << " instead of "
                                  << Expected(X, Y);
                const TArgb Bg = E->Transparent() ? Plaid(E, X, Y) : Back;
                if (P != Bg && P != Fills[0] && P != Fills[1] && P != Fills[2]) ++Blends;
            }
        EXPECT_EQ(Wrong, 0);
        const bool Runs = !E->BorderRecords()->Points.empty() || !E->FaceRecords()->Points.empty();
        if (E->AntialiasMode() == OrvixEdit::AMShape && Runs)
            EXPECT_GT(Blends, 0) << "anti-aliased edges blend";
        else
            EXPECT_EQ(Blends, 0) << "hard steps: every pixel is a fill colour or the background";

        TRgn Rgn;
        ASSERT_NE(Windows::GetWindowRgn(E->Handle(), Rgn), Windows::ERROR);
        const TRect Text = ClientInWindow(E);
        const auto Img = Capture();
        Wrong = 0;
        for (int32_t Y = 0; Y < Expected.H; ++Y)
            for (int32_t X = 0; X < Expected.W; ++X) {
                const TArgb Want = !Windows::PtInRegion(Rgn, X, Y) ? Plaid(E, X, Y)
                                   : Contains(Text, X, Y)         ? Argb(Triple->Color())
                                                                  : Expected(X, Y);
                if (At(Img, E, X, Y) != Want && Wrong++ < 3)
                    ADD_FAILURE() << "screen (" << X << ", " << Y << "): " << std::hex << At(Img, E, X, Y)
                                  << " instead of " << Want;
            }
        EXPECT_EQ(Wrong, 0);
        delete E;
    }
}

// Until its surface or a shape is asked for, a control paints its frame straight into the
// window; the screen must not tell the two ways apart, and the surface, when asked for at last,
// holds what it would have held. Two controls over the same plaid phase (64 pixels apart), one
// handed out its surface before the first paint; each case ends in what may come before the
// surface is read.
TEST_F(OrvixPaintTest, AFrameStraightIntoTheWindowLooksAndReadsAsOneComposedInTheSurface) {
    struct {
        const char* Name;
        std::function<void(TCountingEdit*)> Finish;
    } Cases[] = {
        {"read after the paints", [](TCountingEdit*) {}},
        {"a drawing step over the last paint", [](TCountingEdit* E) { E->doDrawShadow(); }},
        {"shapes rebuilt after the last paint", [](TCountingEdit* E) { E->SetCornerRound(3); }},
        {"resized after the last paint", [](TCountingEdit* E) { E->SetWidth(E->Width() + 9); }},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        TCountingEdit* Composed = AddEdit({16, 16, 176, 48}, false, "Composed");
        TCountingEdit* Direct = AddEdit({16, 80, 176, 112}, false, "Direct");
        ASSERT_NE(Composed->FrameBitmap(), nullptr);  // handed out: it composes in the surface
        const struct {
            const char* Name;
            std::function<void(TCountingEdit*)> Do;
        } Steps[] = {
            {"defaults", [](TCountingEdit*) {}},
            {"other colours",
             [](TCountingEdit* E) {
                 E->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
                 E->Properties()->MouseAway()->SetColor(TColor(0x00E0FFFF));
                 E->Invalidate();
             }},
            {"opaque, BackColor in the corners",
             [](TCountingEdit* E) {
                 E->SetBackColor(clYellow);
                 E->SetTransparent(false);
                 E->UpdateRegion(true);
             }},
            {"disabled, hard steps",
             [](TCountingEdit* E) {
                 E->SetEnabled(false);
                 E->SetAntialiasMode(OrvixEdit::AMNone);
             }},
            {"transparent again, wide border and shadow",
             [](TCountingEdit* E) {
                 E->SetEnabled(true);
                 E->SetAntialiasMode(OrvixEdit::AMShape);
                 E->SetTransparent(true);
                 E->SetBorderSize(4);
                 E->SetShadowSize(3);
                 E->SetCornerRound(18);
             }},
        };
        for (const auto& S : Steps) {
            SCOPED_TRACE(S.Name);
            S.Do(Composed);
            S.Do(Direct);
            Application->ProcessMessages();
            const auto Img = Capture();
            int Wrong = 0;
            for (int32_t Y = 0; Y < Direct->Height(); ++Y)
                for (int32_t X = 0; X < Direct->Width(); ++X)
                    if (At(Img, Direct, X, Y) != At(Img, Composed, X, Y) && Wrong++ < 3)
                        ADD_FAILURE() << "screen (" << X << ", " << Y << "): " << std::hex << At(Img, Direct, X, Y)
                                      << " straight in, " << At(Img, Composed, X, Y) << " composed and copied";
            ASSERT_EQ(Wrong, 0);
        }
        K.Finish(Composed);
        K.Finish(Direct);
        const TQIVBitmap* A = Composed->FrameBitmap();
        const TQIVBitmap* B = Direct->FrameBitmap();
        ASSERT_EQ(A->Width, B->Width);
        ASSERT_EQ(A->Height, B->Height);
        EXPECT_TRUE(std::equal(A->Bits, A->Bits + ptrdiff_t(A->Width) * A->Height, B->Bits)) << "the surfaces differ";
        delete Composed;
        delete Direct;
    }
}

// Edits that look alike paint from one resolution of their shapes; one of them changed in one
// property paints its own new shapes, and its twin its old ones.
TEST_F(OrvixPaintTest, AnEditChangedAmongEqualOnesPaintsItsOwnShapes) {
    const struct {
        const char* Name;
        std::function<void(TCountingEdit*)> Change;
    } Cases[] = {
        {"corner round", [](TCountingEdit* E) { E->SetCornerRound(4); }},
        {"border", [](TCountingEdit* E) { E->SetBorderSize(3); }},
        {"no shadow", [](TCountingEdit* E) { E->SetShadowSize(0); }},
        {"hard steps", [](TCountingEdit* E) { E->SetAntialiasMode(OrvixEdit::AMNone); }},
        {"a square corner", [](TCountingEdit* E) { E->Corners()->SetTopRight(false); }},
        {"wider", [](TCountingEdit* E) { E->SetWidth(E->Width() + 7); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCountingEdit* Edits[2];
        for (int I = 0; I < 2; ++I) {
            Edits[I] = AddEdit({16, 16 + 40 * I, 176, 48 + 40 * I}, false, "Edit" + std::to_string(I));
            Edits[I]->SetTransparent(false);
            Edits[I]->UpdateRegion(true);  // the window uncut, so the corners show BackColor
        }
        Application->ProcessMessages();
        C.Change(Edits[0]);
        Application->ProcessMessages();
        const auto Img = Capture();
        // Read after the capture: handing out the shapes changes how the next paint goes.
        for (TCountingEdit* E : Edits) {
            const TArgb Back = Argb(E->BackColor()), Face = Argb(E->CurrentState()->Color());
            const TRect Text = ClientInWindow(E);
            const TImage Expected = ExpectedFrame(E, E->CurrentState(), [&](int32_t, int32_t) { return Back; });
            int Wrong = 0;
            for (int32_t Y = 0; Y < Expected.H; ++Y)
                for (int32_t X = 0; X < Expected.W; ++X) {
                    const TArgb Want = Contains(Text, X, Y) ? Face : Expected(X, Y);
                    if (At(Img, E, X, Y) != Want && Wrong++ < 3)
                        ADD_FAILURE() << E->Name() << " (" << X << ", " << Y << "): " << std::hex << At(Img, E, X, Y)
                                      << " instead of " << Want;
                }
            EXPECT_EQ(Wrong, 0);
        }
        for (TCountingEdit* E : Edits) delete E;
    }
}

// The paint composes in one pass what its three drawing steps draw one after another, for
// both backgrounds, every geometry the setters allow and a repaint in another state.
TEST_F(OrvixPaintTest, TheOnePassFrameIsTheThreeDrawingSteps) {
    const struct {
        int32_t B, S, CR;
        bool Transparent, Runs, TopRight;
    } Cases[] = {{1, 1, 10, true, true, true},  {1, 1, 10, false, true, true}, {0, 0, 0, false, false, true},
                 {6, 5, 24, true, true, false}, {3, 0, 255, false, true, false}, {0, 4, 7, true, false, true}};
    for (const auto& K : Cases) {
        SCOPED_TRACE(testing::Message() << "B" << K.B << " S" << K.S << " CR" << K.CR << " transparent "
                                        << K.Transparent << " runs " << K.Runs);
        TCountingEdit* E = AddEdit({30, 50, 230, 110});
        E->SetBorderSize(uint8_t(K.B));
        E->SetShadowSize(uint8_t(K.S));
        E->SetCornerRound(uint8_t(K.CR));
        E->Corners()->SetTopRight(K.TopRight);
        E->SetAntialiasMode(K.Runs ? OrvixEdit::AMShape : OrvixEdit::AMNone);
        E->SetBackColor(clYellow);
        E->SetTransparent(K.Transparent);
        Application->ProcessMessages();
        TQIVBitmap* Surface = E->FrameBitmap();
        const size_t N = size_t(Surface->Width) * size_t(Surface->Height);
        TBitmap Target(200, 60);
        for (const bool Focused : {false, true}) {
            // Different leftovers each way: every pixel is painted again, by the parent or the frame.
            std::fill(Surface->Bits, Surface->Bits + N, 0xFFFF00FFu);
            E->doDrawEdit(Target.Canvas(), false, Focused, false, false, false, false, false);
            const std::vector<TArgb> OnePass(Surface->Bits, Surface->Bits + N);
            std::fill(Surface->Bits, Surface->Bits + N, 0xFF0000FFu);
            E->doDrawBackground();
            E->doDrawShadow();
            E->doDrawBorder();
            EXPECT_TRUE(std::equal(OnePass.begin(), OnePass.end(), Surface->Bits)) << "focused " << Focused;
        }
        delete E;
    }
}

// The triple a paint uses: disabled before focused before mouse over before mouse away, and
// the control's Color follows the chosen face.
TEST_F(OrvixPaintTest, ThePaintPicksDisabledThenFocusedThenMouseOverThenMouseAway) {
    TCountingEdit* E = AddEdit();
    auto* P = E->Properties();
    P->Disabled()->SetBorder(clRed);
    P->Disabled()->SetColor(clSilver);
    P->Focused()->SetBorder(clLime);
    P->Focused()->SetColor(clAqua);
    P->MouseOver()->SetBorder(clBlue);
    P->MouseOver()->SetColor(clYellow);
    P->MouseAway()->SetBorder(clMaroon);
    P->MouseAway()->SetColor(clWhite);
    TBitmap Target(121, 21);
    struct {
        bool Disabled, Focused, Over;
        TOrvixEdit::TEditProperty* Expected;
    } Cases[] = {
        {true, true, true, P->Disabled()},     {true, true, false, P->Disabled()}, {true, false, true, P->Disabled()},
        {true, false, false, P->Disabled()},   {false, true, true, P->Focused()},  {false, true, false, P->Focused()},
        {false, false, true, P->MouseOver()},  {false, false, false, P->MouseAway()},
    };
    for (const auto& K : Cases) {
        E->doDrawEdit(Target.Canvas(), false, K.Focused, false, K.Disabled, false, false, K.Over);
        const std::string What = std::string(K.Disabled ? "disabled " : "") + (K.Focused ? "focused " : "") +
                                 (K.Over ? "mouse over" : "");
        EXPECT_EQ(E->CurrentState(), K.Expected) << What;
        EXPECT_EQ(E->Color(), K.Expected->Color()) << What;
        EXPECT_EQ(Target.ScanLine(0)[60] & 0xFFFFFF, Argb(K.Expected->Border()) & 0xFFFFFF) << What;
        EXPECT_EQ(Target.ScanLine(10)[60] & 0xFFFFFF, Argb(K.Expected->Color()) & 0xFFFFFF) << What;
    }
}

// The same through the platform: the mouse, the focus and the enabled state reach the paint,
// always through the frame canvas bound to a DC only while the paint runs.
TEST_F(OrvixPaintTest, MouseFocusAndEnabledStateChooseTheColoursOnScreen) {
    TCountingEdit* E = AddEdit();
    TCountingEdit* Other = AddEdit({20, 60, 141, 81}, false, "Other");
    auto* P = E->Properties();
    P->Disabled()->SetBorder(clRed);
    P->Focused()->SetBorder(clLime);
    P->MouseOver()->SetBorder(clBlue);
    P->MouseAway()->SetBorder(clMaroon);
    const TPoint Middle = Screen(E, 60, 10), Away = Screen(E, 60, 150);
    struct {
        const char* Name;
        std::function<void()> Do;
        bool Focused, Disabled, Over;
        TColor Border;
    } Steps[] = {
        {"mouse away", [] {}, false, false, false, clMaroon},
        {"mouse over", [&] { Windows::Testing::MoveMouse(Middle.X, Middle.Y); }, false, false, true, clBlue},
        {"focused with the mouse over", [&] { E->SetFocus(); }, true, false, true, clLime},
        {"disabled", [&] { E->SetEnabled(false); }, false, true, true, clRed},
        {"enabled, focus elsewhere, mouse away",
         [&] {
             E->SetEnabled(true);
             Other->SetFocus();
             Windows::Testing::MoveMouse(Away.X, Away.Y);
         },
         false, false, false, clMaroon},
        {"focused, mouse away", [&] { E->SetFocus(); }, true, false, false, clLime},
    };
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Name);
        E->Invalidate();
        S.Do();
        Application->ProcessMessages();
        ASSERT_GT(E->N.Paints, 0);
        EXPECT_EQ(E->Last.IsFocused, S.Focused);
        EXPECT_EQ(E->Last.IsDisabled, S.Disabled);
        if (!S.Disabled) {
            EXPECT_EQ(E->Last.IsMouseOver, S.Over);
        }
        EXPECT_FALSE(E->Last.Reserved) << "the reserved flags are always false";
        EXPECT_TRUE(E->Last.OnFrameCanvas);
        EXPECT_FALSE(E->FrameCanvas()->HandleAllocated()) << "no DC between paints";
        EXPECT_EQ(At(Capture(), E, 60, 0), Argb(S.Border));
        E->Reset();
    }
}

// The frame lies outside the text area, which deep rounding or wide margins can leave empty:
// a repaint request still repaints the frame then.
TEST_F(OrvixPaintTest, ARepaintRequestRepaintsTheFrameAroundAnEmptyTextArea) {
    struct {
        const char* Name;
        std::function<void(TOrvixEdit*)> Empty;
    } Cases[] = {
        {"deep rounding", [](TOrvixEdit* E) { E->SetCornerRound(255); }},
        {"a wide left margin", [](TOrvixEdit* E) { E->Margins()->SetLeft(200); }},
        {"a deep top margin", [](TOrvixEdit* E) { E->Margins()->SetTop(40); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCountingEdit* E = AddEdit();
        C.Empty(E);
        Application->ProcessMessages();
        const TRect CR = ClientInWindow(E);
        ASSERT_TRUE(CR.Width() <= 0 || CR.Height() <= 0) << "the text area is empty";
        E->Reset();
        E->Properties()->MouseAway()->SetColor(clRed);  // the state on screen: a repaint request
        Application->ProcessMessages();
        EXPECT_EQ(E->N.Paints, 1);
        EXPECT_EQ(At(Capture(), E, 60, 10), Argb(clRed));
        delete E;
    }
}

// The run-time region for each combination of Transparent, shadow and rounding, against the
// region built by the same calls; the region follows the next resize.
TEST_F(OrvixPaintTest, TheWindowRegionFollowsTransparencyShadowAndRounding) {
    struct {
        const char* Name;
        bool Transparent;
        uint8_t Shadow, Round;
        bool TL, TR, BL, BR;
        std::function<HRGN(const TQIVBitmap&)> Expected;
    } Cases[] = {
        {"opaque: the whole window", false, 1, 10, true, true, true, true,
         [](const TQIVBitmap&) { return Windows::CreateRectRgn(-1, -1, 121, 21); }},
        {"no shadow, square", true, 0, 1, true, true, true, true,
         [](const TQIVBitmap&) { return Windows::CreateRectRgn(-1, -1, 123, 23); }},
        {"no shadow, rounded", true, 0, 10, true, true, true, true,
         [](const TQIVBitmap& B) { return B.BuildBorderRegion(-1, -1, 123, 23, 10, true, true, true, true); }},
        {"shadow, square", true, 1, 1, true, true, true, true,
         [](const TQIVBitmap&) {
             return Union(Windows::CreateRectRgn(-1, -1, 122, 22), Windows::CreateRectRgn(0, 0, 123, 23));
         }},
        {"shadow, rounded (the defaults)", true, 1, 10, true, true, true, true,
         [](const TQIVBitmap& B) {
             return Union(B.BuildBorderRegion(-1, -1, 122, 22, 10, true, true, true, true),
                          B.BuildBorderRegion(0, 0, 123, 23, 10, true, true, true, true));
         }},
        {"wide shadow, two corners", true, 3, 8, true, false, false, true,
         [](const TQIVBitmap& B) {
             return Union(B.BuildBorderRegion(-1, -1, 120, 20, 8, true, false, false, true),
                          B.BuildBorderRegion(2, 2, 123, 23, 8, true, false, false, true));
         }},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        TCountingEdit* E = AddEdit({20, 20, 120, 50});
        E->SetTransparent(K.Transparent);
        E->SetShadowSize(K.Shadow);
        E->SetCornerRound(K.Round);
        SetRounded(E, K.TL, K.TR, K.BL, K.BR);
        E->SetBounds(20, 20, 121, 21);
        TQIVBitmap Builder(1, 1);
        TRgn Want(K.Expected(Builder)), Got;
        ASSERT_NE(Windows::GetWindowRgn(E->Handle(), Got), Windows::ERROR);
        EXPECT_TRUE(Windows::EqualRgn(Got, Want));
        delete E;
    }
}

// Where the region cuts a corner away the parent is under the mouse: it gets the click and
// the focus stays where it was. The region reaches a unit beyond the shapes, so with the
// default rounding only the corners of the shadow's bounding box are cut inside the window.
TEST_F(OrvixPaintTest, AClickInACutAwayCornerReachesTheParent) {
    TCountingEdit* Other = AddEdit({20, 100, 141, 121}, false, "Other");
    std::vector<TPoint> FormDowns;
    F->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) { FormDowns.push_back({X, Y}); });
    struct {
        uint8_t Round;
        std::vector<TPoint> Cut;
    } Cases[] = {{10, {{120, 0}, {0, 20}}}, {20, {{0, 0}, {1, 1}, {120, 0}, {0, 20}, {120, 20}}}};
    for (const auto& K : Cases) {
        TCountingEdit* E = AddEdit();
        E->SetCornerRound(K.Round);
        Other->SetFocus();
        Application->ProcessMessages();
        E->Reset();
        TRgn R;
        ASSERT_NE(Windows::GetWindowRgn(E->Handle(), R), Windows::ERROR);
        for (const TPoint Corner : K.Cut) {
            SCOPED_TRACE(testing::Message() << "round " << int(K.Round) << ", corner " << Corner.X << ", " << Corner.Y);
            ASSERT_FALSE(Windows::PtInRegion(R, Corner.X, Corner.Y));
            const TPoint S = Screen(E, Corner.X, Corner.Y);
            EXPECT_EQ(Windows::WindowFromPoint(S), F->Handle());
            FormDowns.clear();
            Windows::Testing::Click(S.X, S.Y);
            Application->ProcessMessages();
            EXPECT_EQ(E->N.LButtonDowns, 0);
            ASSERT_EQ(FormDowns.size(), 1u);
            EXPECT_EQ(FormDowns[0], (TPoint{E->Left() + Corner.X, E->Top() + Corner.Y}));
            EXPECT_TRUE(Other->Focused());
        }
        ASSERT_TRUE(Windows::PtInRegion(R, 60, 10));
        const TPoint Inside = Screen(E, 60, 10);
        FormDowns.clear();
        Windows::Testing::Click(Inside.X, Inside.Y);
        Application->ProcessMessages();
        EXPECT_EQ(E->N.LButtonDowns, 1);
        EXPECT_TRUE(FormDowns.empty());
        EXPECT_TRUE(E->Focused());
        delete E;
    }
}

// A transparent control has its parent paint only the parent's client area into the surface;
// what lies beyond keeps what was there.
TEST_F(OrvixPaintTest, TheParentPaintsOnlyItsClientAreaBehindAControl) {
    F->SetOnPaint([this](TObject*) {
        F->Canvas()->Brush()->SetColor(clRed);
        F->Canvas()->FillRect({-1000, -1000, 5000, 5000});
    });
    TCountingEdit* E = AddEdit({F->ClientWidth() - 60, 20, F->ClientWidth() + 61, 41});
    E->Invalidate();
    Application->ProcessMessages();
    ASSERT_GT(E->N.Paints, 0);
    // Outside every shape: left of the rounded corner, inside the parent; right of the outer
    // shape above the shadow, beyond the parent's client area.
    EXPECT_EQ(E->FrameBitmap()->getPixel(0, 0), Argb(clRed));
    EXPECT_NE(E->FrameBitmap()->getPixel(120, 0), Argb(clRed));
}

// Entering and leaving repaint the control; at run time they set MouseInside and raise the
// events (with the control as sender), at design time they do neither.
TEST_F(OrvixPaintTest, MouseEnterAndLeaveRepaintAndNotifyOnlyAtRunTime) {
    TCountingEdit* E = AddEdit();
    TCountingEdit* Quiet = AddEdit({20, 60, 141, 81}, false, "Quiet");  // no handlers
    std::vector<std::string> Events;
    E->SetOnMouseEnter([&](TObject* S) { Events.push_back(S == E ? "enter" : "enter from another sender"); });
    E->SetOnMouseLeave([&](TObject* S) { Events.push_back(S == E ? "leave" : "leave from another sender"); });
    const TPoint In = Screen(E, 60, 10), InQuiet = Screen(Quiet, 60, 10), Out = Screen(E, 60, 200);
    const auto MoveTo = [](TPoint P) {
        Windows::Testing::MoveMouse(P.X, P.Y);
        Application->ProcessMessages();
    };

    MoveTo(In);
    EXPECT_TRUE(E->MouseInside());
    EXPECT_EQ(E->N.Invalidates, 1);
    EXPECT_EQ(E->N.Paints, 1);
    EXPECT_EQ(Events, (std::vector<std::string>{"enter"}));
    MoveTo(InQuiet);
    EXPECT_FALSE(E->MouseInside());
    EXPECT_TRUE(Quiet->MouseInside()) << "no handler needed";
    EXPECT_EQ(Quiet->N.Paints, 1);
    EXPECT_EQ(E->N.Invalidates, 2);
    EXPECT_EQ(E->N.Paints, 2);
    EXPECT_EQ(Events, (std::vector<std::string>{"enter", "leave"}));
    MoveTo(Out);
    EXPECT_FALSE(Quiet->MouseInside());

    E->SetDesigning(true);
    E->Reset();
    Events.clear();
    MoveTo(In);
    EXPECT_FALSE(E->MouseInside());
    MoveTo(Out);
    EXPECT_FALSE(E->MouseInside());
    EXPECT_EQ(E->N.Invalidates, 2);
    EXPECT_EQ(E->N.Paints, 2) << "entering and leaving repaint twice";
    EXPECT_TRUE(Events.empty());
}

// A focus change anywhere on the form repaints the control, even one that names another.
TEST_F(OrvixPaintTest, AFocusChangeNamingAnotherControlRepaintsThisOne) {
    TCountingEdit* E = AddEdit();
    TCountingEdit* A = AddEdit({20, 60, 141, 81}, false, "A");
    TCountingEdit* B = AddEdit({20, 100, 141, 121}, false, "B");
    A->SetFocus();
    Application->ProcessMessages();
    E->Reset();
    B->SetFocus();
    EXPECT_EQ(E->N.Invalidates, 1);
    EXPECT_EQ(E->N.Paints, 0) << "lazily";
    Application->ProcessMessages();
    EXPECT_EQ(E->N.Paints, 1);
    E->Reset();
    EXPECT_EQ(E->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(A)), 0);
    EXPECT_EQ(E->N.Invalidates, 1);
}

// Entering with the keyboard selects the whole text (the platform's edit leaves that to a
// multi-line control); entering with a click does not; nor does anything without AutoSelect.
TEST_F(OrvixPaintTest, TabSelectsAllTheTextAndAClickDoesNot) {
    TCountingEdit* A = AddEdit({20, 20, 141, 41}, false, "A");
    TCountingEdit* B = AddEdit({20, 60, 141, 81}, false, "B");
    A->SetText("alpha");
    B->SetText("bravo beta");
    A->SetFocus();
    Application->ProcessMessages();
    Windows::Testing::PressKey(Windows::VK_TAB);
    Application->ProcessMessages();
    ASSERT_TRUE(B->Focused());
    EXPECT_EQ(B->SelStart(), 0);
    EXPECT_EQ(B->SelLength(), 10);
    const TRect Text = ClientInWindow(A);
    const TPoint P = Screen(A, Text.Left + 2 * FixedAdvance, Text.Top + 5);
    Windows::Testing::Click(P.X, P.Y);
    Application->ProcessMessages();
    ASSERT_TRUE(A->Focused());
    EXPECT_EQ(A->SelLength(), 0);

    // The entry itself, with the button down and without.
    A->SetSelStart(1);
    A->SetControlState(A->ControlState() + csLButtonDown);
    A->Perform(CM_ENTER, 0, 0);
    EXPECT_EQ(A->SelLength(), 0);
    A->SetControlState(A->ControlState() - csLButtonDown);
    A->Perform(CM_ENTER, 0, 0);
    EXPECT_EQ(A->SelStart(), 0);
    EXPECT_EQ(A->SelLength(), 5);

    B->SetAutoSelect(false);
    B->SetSelStart(3);
    Windows::Testing::PressKey(Windows::VK_TAB);
    Application->ProcessMessages();
    ASSERT_TRUE(B->Focused());
    EXPECT_EQ(B->SelLength(), 0);
}

// The frame covers the whole window: erasing answers 1 and erases nothing, the system never
// draws a frame, it only asks for a repaint.
TEST_F(OrvixPaintTest, ErasingAndTheSystemFramePaintNothing) {
    TCountingEdit* E = AddEdit();
    TBitmap Target(121, 21);
    Target.Canvas()->Brush()->SetColor(clFuchsia);
    Target.Canvas()->FillRect({0, 0, 121, 21});
    EXPECT_EQ(E->Perform(Windows::WM_ERASEBKGND, reinterpret_cast<uintptr_t>(Target.Canvas()->Handle()), 0), 1);
    for (int32_t Y = 0; Y < 21; Y += 5)
        for (int32_t X = 0; X < 121; X += 10) ASSERT_EQ(Target.ScanLine(Y)[X] & 0xFFFFFF, Argb(clFuchsia) & 0xFFFFFF);

    const auto Before = Capture();
    EXPECT_EQ(E->Perform(Windows::WM_NCPAINT, 1, 0), 0);
    EXPECT_EQ(E->N.Invalidates, 1);
    EXPECT_EQ(E->N.Paints, 0);
    EXPECT_EQ(Capture().Pixels, Before.Pixels) << "nothing drawn by the frame paint itself";
}

// One paint: the frame goes over the whole window first, then the platform's edit draws the
// text into the text area over the face, clipped to it.
TEST_F(OrvixPaintTest, TheTextIsPaintedOverTheFaceInsideTheTextArea) {
    TCountingEdit* E = AddEdit();
    E->SetText("HIHIHIHIHIHIHIHIHIHI");  // longer than the text area
    Application->ProcessMessages();
    const auto Img = Capture();
    const TRect Text = ClientInWindow(E);
    const TArgb Ink = Argb(clWindowText);
    int InkInside = 0, InkOutside = 0, InkInSurface = 0;
    for (int32_t Y = 0; Y < E->Height(); ++Y)
        for (int32_t X = 0; X < E->Width(); ++X) {
            if (At(Img, E, X, Y) == Ink) ++(Contains(Text, X, Y) ? InkInside : InkOutside);
            if (E->FrameBitmap()->getPixel(X, Y) == Ink) ++InkInSurface;
        }
    EXPECT_GT(InkInside, 0);
    EXPECT_EQ(InkOutside, 0) << "the text stays inside the text area";
    EXPECT_EQ(InkInSurface, 0) << "the text is not part of the frame";
    EXPECT_EQ(At(Img, E, 60, 0), Argb(clHighlightText)) << "the frame is still there";
    EXPECT_EQ(At(Img, E, 60, 20), Argb(clBtnShadow));
}

// The text area is the face colour after every paint: where the face's fill covers it, the
// platform's edit is handed the null brush and fills nothing; elsewhere, and when the text goes
// into a DC of its own, it fills the area itself.
TEST_F(OrvixPaintTest, TheTextAreaIsFilledOnlyWhereTheFaceLeavesIt) {
    class TBrushWatch : public TCountingEdit {
    public:
        using TCountingEdit::TCountingEdit;
        int Null = 0, Solid = 0;  // colour answers, by brush
        void WndProc(TMessage& M) override {
            TCountingEdit::WndProc(M);
            if (M.Msg == CN_CTLCOLOREDIT || M.Msg == CN_CTLCOLORSTATIC)
                ++(M.Result == reinterpret_cast<intptr_t>(Windows::GetStockObject(Windows::NULL_BRUSH)) ? Null : Solid);
        }
    };
    struct {
        const char* Name;
        TRect Bounds;
        std::function<void(TBrushWatch*)> Setup;
        bool FaceCovers;
    } Cases[] = {
        {"defaults", {20, 20, 141, 41}, nullptr, true},
        {"opaque, hard steps, border 4", {20, 20, 181, 61},
         [](TBrushWatch* E) {
             E->SetTransparent(false);
             E->SetAntialiasMode(OrvixEdit::AMNone);
             E->SetBorderSize(4);
         },
         true},
        {"disabled", {20, 20, 141, 41}, [](TBrushWatch* E) { E->SetEnabled(false); }, true},
        {"no margins, round 40: the text area reaches the curve", {20, 20, 141, 41},
         [](TBrushWatch* E) {
             E->Margins()->SetLeft(0);
             E->Margins()->SetTop(0);
             E->Margins()->SetRight(0);
             E->Margins()->SetBottom(0);
             E->SetCornerRound(40);
         },
         true},
        {"the face's rectangles gone: the border shows where the text area was", {20, 20, 141, 41},
         [](TBrushWatch* E) { E->FaceRecords()->Rects.clear(); }, false},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* E = new TBrushWatch(F.get());
        E->SetText("");
        E->SetAutoSize(false);
        E->SetBounds(K.Bounds.Left, K.Bounds.Top, K.Bounds.Width(), K.Bounds.Height());
        E->SetParent(F.get());
        E->Properties()->MouseAway()->SetColor(TColor(0x00E0FFFF));
        E->Properties()->Disabled()->SetColor(TColor(0x00D0E0F0));
        if (K.Setup) K.Setup(E);
        Application->ProcessMessages();
        E->Null = E->Solid = 0;
        E->Repaint();
        EXPECT_EQ(E->Null, K.FaceCovers ? 1 : 0);
        EXPECT_EQ(E->Solid, K.FaceCovers ? 0 : 1);
        const TArgb Face = Argb(E->CurrentState()->Color());
        const TRect Text = ClientInWindow(E);
        ASSERT_FALSE(Text.Right <= Text.Left || Text.Bottom <= Text.Top);
        const auto Img = Capture();
        int Wrong = 0;
        for (int32_t Y = Text.Top; Y < Text.Bottom; ++Y)
            for (int32_t X = Text.Left; X < Text.Right; ++X)
                if (At(Img, E, X, Y) != Face && Wrong++ < 3)
                    ADD_FAILURE() << "(" << X << ", " << Y << "): " << std::hex << At(Img, E, X, Y);
        EXPECT_EQ(Wrong, 0);

        // The text into a DC of its own: the frame goes to the window, the area is filled here.
        TBitmap Target(Text.Width(), Text.Height());
        Target.Canvas()->Brush()->SetColor(clFuchsia);
        Target.Canvas()->FillRect({0, 0, Text.Width(), Text.Height()});
        E->Null = E->Solid = 0;
        E->Perform(Windows::WM_PAINT, reinterpret_cast<uintptr_t>(Target.Canvas()->Handle()), 0);
        EXPECT_EQ(E->Null, 0);
        for (int32_t Y = 0; Y < Text.Height(); ++Y)
            for (int32_t X = 0; X < Text.Width(); ++X)
                ASSERT_EQ(Target.ScanLine(Y)[X] & 0xFFFFFF, Face & 0xFFFFFF) << "(" << X << ", " << Y << ")";
        delete E;
    }
}

// A form file written and read back gives the same controls on screen, pixel for pixel: the
// appearance objects, the geometry and the region all come back, and the new windows are
// fitted and cut as the old ones were.
TEST_F(OrvixPaintTest, ControlsReadBackFromAFormFileLookTheSame) {
    F->SetName("Form1");
    TCountingEdit* Round = AddEdit({10, 10, 131, 31}, true, "Round");
    Round->Margins()->SetLeft(1);
    Round->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
    Round->Properties()->MouseAway()->SetShadow(clGray);
    Round->SetBorderSize(3);
    Round->SetShadowSize(2);
    Round->SetCornerRound(14);
    Round->Corners()->SetBottomRight(false);
    Round->SetText("Read back");
    // Builds before host version 6 do not store AutoSize: there the copy fits its height too.
    TCountingEdit* Opaque = AddEdit({10, 60, 171, 96}, QIV_HOST_VERSION < 6, "Opaque");
    Opaque->SetAlignmentVert(OrvixEdit::avBottom);
    Opaque->SetAntialiasMode(OrvixEdit::AMNone);
    Opaque->SetBackColor(TColor(0x00336699));
    Opaque->SetTransparent(false);
    Opaque->UpdateRegion(true);
    Opaque->SetText("Opaque");
    for (TCountingEdit* E : {Round, Opaque}) E->SetTabStop(false);  // nothing takes the focus on showing
    Application->ProcessMessages();
    const std::string Text = WriteComponentText(F.get());

    std::unique_ptr<TForm> Copy(new TForm(nullptr));
    PaintPlaid(Copy.get());
    ReadComponentText(Text, Copy.get());
    Copy->Show();
    Application->ProcessMessages();
    const auto Original = Capture(), Again = Windows::CaptureWindow(Copy->Handle());
    for (TCountingEdit* E : {Round, Opaque}) {
        SCOPED_TRACE(E->Name());
        auto* R = dynamic_cast<TOrvixEdit*>(Copy->FindComponent(E->Name()));
        ASSERT_TRUE(R);
        ASSERT_TRUE(R->HandleAllocated());
        EXPECT_EQ(R->BoundsRect(), E->BoundsRect());
        EXPECT_EQ(ClientInWindow(R), ClientInWindow(E));
        TRgn Want, Got;
        Windows::GetWindowRgn(E->Handle(), Want);
        ASSERT_NE(Windows::GetWindowRgn(R->Handle(), Got), Windows::ERROR);
        EXPECT_TRUE(Windows::EqualRgn(Got, Want));
        int Wrong = 0;
        for (int32_t Y = 0; Y < E->Height(); ++Y)
            for (int32_t X = 0; X < E->Width(); ++X)
                if (At(Again, R, X, Y) != At(Original, E, X, Y) && Wrong++ < 3)
                    ADD_FAILURE() << "(" << X << ", " << Y << "): " << std::hex << At(Again, R, X, Y) << " instead of "
                                  << At(Original, E, X, Y);
        EXPECT_EQ(Wrong, 0);
    }
}

// A system colour in the other host versions' encoding (high byte 0x80 or 0xFF) is the same
// colour on screen: an edit whose defaults are re-given in it paints like one with this
// build's, so every build shows the same.
TEST_F(OrvixPaintTest, TheOtherHostVersionsSystemColourEncodingPaintsTheSame) {
    const uint32_t Other = (QIV_HOST_VERSION >= 7 ? 0x80u : 0xFFu) << 24;
    auto Recode = [&](TColor C) { return TColor(Other | (uint32_t(C) & 0xFFu)); };
    TCountingEdit* Own = AddEdit({16, 16, 137, 40}, false, "Own");
    TCountingEdit* Recoded = AddEdit({176, 16, 297, 40}, false, "Recoded");  // the plaid repeats every 8
    for (TCountingEdit* E : {Own, Recoded}) E->SetTransparent(false);
    ASSERT_LT(Recoded->BackColor(), 0) << "the default is a system colour";
    Recoded->SetBackColor(Recode(Recoded->BackColor()));
    for (OrvixEdit::TEditProperty* P : {Recoded->Properties()->Disabled(), Recoded->Properties()->Focused(),
                             Recoded->Properties()->MouseAway(), Recoded->Properties()->MouseOver()}) {
        P->SetBorder(Recode(P->Border()));
        P->SetColor(Recode(P->Color()));
        P->SetShadow(Recode(P->Shadow()));
    }
    EXPECT_NE(Recoded->BackColor(), Own->BackColor());
    Application->ProcessMessages();
    const auto Img = Capture();
    int Wrong = 0;
    for (int32_t Y = 0; Y < Own->Height(); ++Y)
        for (int32_t X = 0; X < Own->Width(); ++X)
            if (At(Img, Recoded, X, Y) != At(Img, Own, X, Y) && Wrong++ < 3)
                ADD_FAILURE() << "(" << X << ", " << Y << "): " << std::hex << At(Img, Recoded, X, Y) << " instead of "
                              << At(Img, Own, X, Y);
    EXPECT_EQ(Wrong, 0);
}

}  // namespace
