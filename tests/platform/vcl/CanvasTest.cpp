// Colours, pens, brushes, canvases and bitmaps.
#include <gtest/gtest.h>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/FaultInjection.h"

namespace {

using namespace Vcl;
using Windows::TRect;

// The default build stands in for version 7 (flag 0xFF); builds for 4 to 6 use 0x80.
TEST(Colors, SystemColoursCarryTheBuildsFlag) {
    const uint32_t Flag = QIV_HOST_VERSION >= 7 ? 0xFF000000u : 0x80000000u;
    // SystemColorFlag is a bare byte. Shifted by 24 it lands in the top byte, leaving the low byte
    // for the system colour's index.
    EXPECT_EQ(SystemColorFlag << 24, Flag);
    struct {
        TColor Color;
        uint32_t Value;
    } Cases[] = {{clScrollBar, Flag | 0x00},  {clWindow, Flag | 0x05},    {clWindowText, Flag | 0x08},
                 {clHighlight, Flag | 0x0D},  {clBtnFace, Flag | 0x0F},   {cl3DDkShadow, Flag | 0x15},
                 {clInfoBk, Flag | 0x18},     {clMenuBar, Flag | 0x1E},   {clSystemColor, Flag},
                 {clNone, 0x1FFFFFFF},        {clDefault, 0x20000000},    {clRed, 0x000000FF},
                 {clMoneyGreen, 0x00C0DCC0}};
    // clNone, clDefault, clRed and clMoneyGreen are compared without the flag, so they must keep
    // the same value whichever flag the build uses.
    for (auto& K : Cases) EXPECT_EQ(uint32_t(K.Color), K.Value);
    EXPECT_EQ(ColorToRGB(clBtnFace), Windows::GetSysColor(Windows::COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clInfoBk), Windows::GetSysColor(Windows::COLOR_INFOBK));
    // A plain colour passes through ColorToRGB unchanged, while the two flagged ones above are
    // looked up in the system's table.
    EXPECT_EQ(ColorToRGB(clTeal), 0x808000u);
}

TEST(PenBrush, ChangesFireOnceAndAssignCopies) {
    TPen P;
    int Changes = 0;
    P.SetOnChange([&](TObject*) { ++Changes; });
    P.SetWidth(3);
    // Setting the value already held must not notify. The first width and the colour each count
    // once, this repeat does not, hence 2.
    P.SetWidth(3);
    P.SetColor(clRed);
    EXPECT_EQ(Changes, 2);
    TPen Q;
    Q.Assign(&P);
    EXPECT_EQ(Q.Width(), 3);
    EXPECT_EQ(Q.Color(), clRed);

    TBrush B;
    B.SetStyle(bsClear);
    // The order matters: the style is cleared first so that setting the colour has something to
    // undo. Code that wants a coloured but clear brush has to set bsClear last.
    B.SetColor(clBlue);
    EXPECT_EQ(B.Style(), bsSolid) << "a colour makes a clear brush solid";
    try {
        B.Assign(&P);
        FAIL() << "a pen is no brush";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TPen to a TBrush");
    }
}

// A 40 × 30 bitmap and a fixed test font: every character a box 6 wide and 10 high above the
// baseline in a cell 7 wide and 13 high.
class CanvasTest : public ::testing::Test {
protected:
    // The arguments are cell width 7, ascent 10 and descent 3, which gives the cell height of 13
    // that the text tests rely on.
    static void SetUpTestSuite() { Windows::Testing::RegisterFixedFont("QIVCanvasFixed", 7, 10, 3); }
    void SetUp() override {
        // Counted before the bitmap exists, so that TearDown also notices a DC, bitmap, pen, brush
        // or font that the bitmap or its canvas fails to give back.
        Gdi0 = Windows::Testing::LiveGdiObjects();
        Bmp = std::make_unique<TBitmap>(40, 30);
        C = Bmp->Canvas();
        C->Font()->SetName("QIVCanvasFixed");
    }
    void TearDown() override {
        // C points at the canvas that belongs to Bmp, so it is dropped before the bitmap goes. The
        // bitmap must be gone before the count, or its own objects would show up as left behind.
        C = nullptr;
        Bmp.reset();
        EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0);
    }
    // The mask drops the top byte, so comparisons look at the colour only. ScanLine checks Y, but
    // X indexes the row directly and must stay below the bitmap's width of 40.
    uint32_t Px(int32_t X, int32_t Y) const { return Bmp->ScanLine(Y)[X] & 0xFFFFFF; }
    // A row as characters: '.' untouched, 'b' background, 'f' foreground, '?' anything else.
    std::string Row(int32_t Y, int32_t X0, int32_t X1, uint32_t Fore, uint32_t Back) const {
        std::string S;
        for (int32_t X = X0; X < X1; ++X) {
            const uint32_t P = Px(X, Y);
            // Zero is tested first, so a pixel painted black reads as untouched. Tests that expect
            // no background pass 0 as Back, which can then never produce a 'b'.
            S += P == 0 ? '.' : P == Fore ? 'f' : P == Back ? 'b' : '?';
        }
        return S;
    }
    size_t Gdi0 = 0;
    std::unique_ptr<TBitmap> Bmp;
    TCanvas* C = nullptr;
};

// The DIB keeps red in the high byte, whereas a TColor keeps it in the low one: clRed is 0x0000FF
// but reads back as 0xFF0000.
constexpr uint32_t Red = 0xFF0000, White = 0xFFFFFF, Blue = 0x0000FF;  // as the DIB holds them

// Lines, figures and polygons go through the GDI calls with the canvas's pen and brush selected
// for the call only (the fixture checks none is left behind); a styled pen's gaps take the brush.
TEST_F(CanvasTest, LinesFiguresAndPolygonsDrawWithThePenAndBrush) {
    C->Pen()->SetColor(clRed);
    C->MoveTo(1, 1);
    // Pixels 1 to 4 are painted and the pen position moves to 5, so a following LineTo starts on
    // the pixel this one left out.
    C->LineTo(5, 1);
    EXPECT_EQ(Row(1, 0, 8, Red, 0), ".ffff...") << "the end point is not drawn";
    EXPECT_EQ(C->PenPos(), (Windows::TPoint{5, 1}));

    C->Pen()->SetStyle(psDot);
    C->Brush()->SetColor(clBlue);
    C->MoveTo(0, 3);
    C->LineTo(8, 3);
    EXPECT_EQ(Row(3, 0, 8, Red, Blue), "fffbbbff") << "gaps in the brush colour";
    C->Brush()->SetStyle(bsClear);
    C->MoveTo(0, 4);
    C->LineTo(8, 4);
    EXPECT_EQ(Row(4, 0, 8, Red, Blue), "fff...ff") << "a clear brush leaves the gaps";

    C->Pen()->SetStyle(psClear);
    C->Brush()->SetStyle(bsSolid);
    // The slanted edge runs along x + y = 10. In row 6 the centres lie at y = 6.5, so the edge is
    // at 3.5 and centres 0.5, 1.5 and 2.5 are inside. In row 8 it is at 1.5, leaving one. In row 9
    // it passes through centre 0.5, which does not count.
    C->Polygon({{0, 6}, {4, 6}, {0, 10}});
    // Pixels whose centres are inside: three of the top row, one of the row before the tip.
    EXPECT_EQ(Row(6, 0, 6, Red, Blue), "bbb...");
    EXPECT_EQ(Row(8, 0, 6, Red, Blue), "b.....");
    EXPECT_EQ(Row(9, 0, 6, Red, Blue), "......");
    C->Brush()->SetStyle(bsClear);
    // The pen is still psClear from the polygon step, so neither outline nor fill is left. Row 15
    // crosses the middle of the ellipse, where either would be visible.
    C->Ellipse(10, 10, 20, 20);
    EXPECT_EQ(Row(15, 8, 22, Red, Blue), "..............") << "no pen and no brush: nothing";

    // Starts empty, because DT_CALCRECT grows it from its top left corner: two cells of 7 take the
    // right edge from 3 to 17, and one line of 13 takes the bottom from 4 to 17. The return value
    // is the height.
    TRect R{3, 4, 3, 4};
    EXPECT_EQ(C->TextRect(R, "ab", Windows::DT_CALCRECT | Windows::DT_SINGLELINE), 13);
    EXPECT_EQ(R, (TRect{3, 4, 17, 17}));
    EXPECT_EQ(Row(10, 3, 17, Red, Blue), "..............") << "measuring draws nothing";
}

TEST_F(CanvasTest, FillRectFillsHalfOpenWithTheBrush) {
    C->Brush()->SetColor(clRed);
    // Right and bottom are exclusive: columns 2 to 5 and rows 3 to 4 are filled.
    C->FillRect({2, 3, 6, 5});
    EXPECT_EQ(Row(2, 0, 8, Red, 0), "........");
    EXPECT_EQ(Row(3, 0, 8, Red, 0), "..ffff..");
    EXPECT_EQ(Row(4, 0, 8, Red, 0), "..ffff..");
    EXPECT_EQ(Row(5, 0, 8, Red, 0), "........");
    C->Brush()->SetStyle(bsClear);
    C->FillRect({0, 0, 40, 30});
    EXPECT_EQ(Row(2, 0, 8, Red, 0), "........") << "a clear brush fills nothing";
}

TEST_F(CanvasTest, RectangleOutlinesWithThePenInsideAndFillsWithTheBrush) {
    C->Pen()->SetColor(clBlue);
    C->Pen()->SetWidth(2);
    C->Brush()->SetColor(clRed);
    // The figure covers columns 1 to 8 and rows 1 to 7. The 2 pixel pen stays within that, taking
    // two pixels on each side, so the brush gets columns 3 to 6 and rows 3 to 5. Here 'f' is the
    // pen and 'b' the brush.
    C->Rectangle(1, 1, 9, 8);
    EXPECT_EQ(Row(0, 0, 10, Blue, Red), "..........");
    EXPECT_EQ(Row(1, 0, 10, Blue, Red), ".ffffffff.");
    EXPECT_EQ(Row(2, 0, 10, Blue, Red), ".ffffffff.");
    EXPECT_EQ(Row(3, 0, 10, Blue, Red), ".ffbbbbff.");
    EXPECT_EQ(Row(5, 0, 10, Blue, Red), ".ffbbbbff.");
    EXPECT_EQ(Row(6, 0, 10, Blue, Red), ".ffffffff.");
    EXPECT_EQ(Row(7, 0, 10, Blue, Red), ".ffffffff.");
    EXPECT_EQ(Row(8, 0, 10, Blue, Red), "..........");
    // Without an outline the platform fills one pixel less to the right and below.
    C->Pen()->SetStyle(psClear);
    C->Rectangle(20, 20, 24, 23);
    EXPECT_EQ(Row(21, 19, 25, Blue, Red), ".bbb..");
    EXPECT_EQ(Row(22, 19, 25, Blue, Red), "......");
}

TEST_F(CanvasTest, TextOutSelectsTheFontAndPaintsTheCellWithTheBrush) {
    C->Font()->SetColor(clRed);
    C->Brush()->SetColor(clWhite);
    // The point is the cell's top left corner, not the baseline. Glyph boxes take rows 2 to 11 and
    // the descent rows 12 to 14. Each cell is 6 columns of ink and one of background, from column
    // 3 to 16.
    C->TextOut(3, 2, "ab");
    EXPECT_EQ(Row(1, 0, 20, Red, White), "....................");
    for (int32_t Y = 2; Y < 12; ++Y) EXPECT_EQ(Row(Y, 0, 20, Red, White), "...ffffffbffffffb...") << "row " << Y;
    for (int32_t Y = 12; Y < 15; ++Y) EXPECT_EQ(Row(Y, 0, 20, Red, White), "...bbbbbbbbbbbbbb...") << "row " << Y;
    EXPECT_EQ(Row(15, 0, 20, Red, White), "....................");
    EXPECT_EQ(C->TextWidth("abc"), 21);
    EXPECT_EQ(C->TextHeight("abc"), 13);

    C->Brush()->SetStyle(bsClear);
    C->TextOut(3, 16, "ab");
    EXPECT_EQ(Row(16, 0, 20, Red, White), "...ffffff.ffffff....") << "a clear brush leaves the gaps";
    // Row 27 lies in the descent of this text (rows 26 to 28), which a solid brush would have
    // painted.
    EXPECT_EQ(Row(27, 0, 20, Red, White), "....................");
}

TEST_F(CanvasTest, TextRectClipsToItsRectangle) {
    C->Font()->SetColor(clRed);
    C->Brush()->SetColor(clWhite);
    // The text starts at (4, 1), above the rectangle, so its first row is cut off. In row 3 the
    // brush fills columns 2 and 3 before the text, 'a' takes 4 to 9, a gap follows at 10, and 'b'
    // is cut after column 11.
    C->TextRect({2, 2, 12, 6}, 4, 1, "abc");
    EXPECT_EQ(Row(1, 0, 14, Red, White), "..............");
    EXPECT_EQ(Row(3, 0, 14, Red, White), "..bbffffffbf..");
    EXPECT_EQ(Row(6, 0, 14, Red, White), "..............");
}

TEST_F(CanvasTest, AFontChangedWhileSelectedDrawsWithTheNewFont) {
    Windows::Testing::RegisterFixedFont("QIVCanvasWide", 11, 10, 3);
    // Measuring first gets the old font selected into the DC. Only then does the change of name
    // test that the canvas selects again: 2 × 7 = 14 becomes 2 × 11 = 22.
    EXPECT_EQ(C->TextWidth("ab"), 14);
    C->Font()->SetName("QIVCanvasWide");
    EXPECT_EQ(C->TextWidth("ab"), 22);
}

TEST_F(CanvasTest, DrawCopiesABitmapAtItsOwnSize) {
    TBitmap Small(3, 2);
    Small.Canvas()->Brush()->SetColor(clBlue);
    Small.Canvas()->FillRect({0, 0, 3, 2});
    C->Draw(5, 6, &Small);
    EXPECT_EQ(Row(5, 4, 9, Blue, 0), ".....");
    EXPECT_EQ(Row(6, 4, 9, Blue, 0), ".fff.");
    EXPECT_EQ(Row(7, 4, 9, Blue, 0), ".fff.");
    EXPECT_EQ(Row(8, 4, 9, Blue, 0), ".....");
    TBitmap Empty;
    C->Draw(0, 0, &Empty);  // nothing to draw
    C->Draw(0, 0, nullptr);
}

TEST_F(CanvasTest, ACanvasWithoutADeviceContextRefusesToDraw) {
    TCanvas Bare;
    try {
        Bare.FillRect({0, 0, 1, 1});
        FAIL() << "nothing to draw on";
    } catch (const EInvalidOperation& E) {
        EXPECT_STREQ(E.what(), "Canvas does not allow drawing");
    }
}

TEST(Bitmap, ResizingKeepsWhatTheSizesShare) {
    const size_t Gdi0 = Windows::Testing::LiveGdiObjects();
    {
        TBitmap B(4, 3);
        B.ScanLine(1)[2] = 0xFF123456;
        B.ScanLine(2)[3] = 0xFF654321;
        // Narrower but taller: the pixel at column 2, row 1 lies in both sizes and survives, the
        // one at column 3 is cut off, and the added rows start as zero.
        B.SetSize(3, 5);
        EXPECT_EQ(B.Width(), 3);
        EXPECT_EQ(B.Height(), 5);
        EXPECT_EQ(B.ScanLine(1)[2], 0xFF123456u);
        EXPECT_EQ(B.ScanLine(4)[2], 0u);
        try {
            B.ScanLine(5);
            FAIL() << "row 5 of 5";
        } catch (const EInvalidGraphicOperation& E) {
            EXPECT_STREQ(E.what(), "Scan line index out of range");
        }
        TBitmap Copy;
        Copy.Assign(&B);
        EXPECT_EQ(Copy.Width(), 3);
        EXPECT_EQ(Copy.ScanLine(1)[2], 0xFF123456u);
        TFont Font;
        EXPECT_THROW(Copy.Assign(&Font), EConvertError);
        // Emptying B also gives up its handle. Copy keeps its width of 3, as the last check in
        // this block shows, so it does not depend on B after Assign.
        B.SetSize(0, 0);
        EXPECT_TRUE(B.Empty());
        EXPECT_FALSE(B.HandleAllocated());
        Windows::SetDIBSectionLimit(1024);
        EXPECT_THROW(Copy.SetSize(1000, 1000), EOutOfResources);
        // The limit is set by a free function rather than on one bitmap, so it has to be raised
        // again before other tests create theirs.
        Windows::SetDIBSectionLimit(uint64_t(1) << 30);
        EXPECT_EQ(Copy.Width(), 3) << "a refused size leaves the bitmap as it was";
    }
    EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0);
}

// Each platform refusal on the way to a bitmap raises the class library's out-of-resources
// error and leaves the bitmap as it was, pixels included, with nothing left behind.
TEST(Bitmap, ARefusedResourceRaisesAndLeavesTheBitmapAsItWas) {
    using Windows::Testing::TResource;
    const size_t Gdi0 = Windows::Testing::LiveGdiObjects();
    for (TResource Kind : {TResource::DIBSection, TResource::DC, TResource::Selection}) {
        SCOPED_TRACE(Windows::Testing::ResourceName(Kind));
        // Makes the next request for this kind of resource fail, so it must be armed directly
        // before the call under test and after every object the test needs itself.
        Windows::Testing::FailNth(Kind, 1);
        EXPECT_THROW(TBitmap(4, 3), EOutOfResources);
        Windows::Testing::StopFailing();
        // The constructor threw, so no destructor will run for that bitmap. Whatever it had
        // obtained before the refusal must already be released.
        EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0);

        TBitmap B(4, 3);
        B.ScanLine(1)[2] = 0xFF123456;
        const size_t Held = Windows::Testing::LiveGdiObjects();
        Windows::Testing::FailNth(Kind, 1);
        // The lambda turns the exception into a flag, because not every kind is expected to raise
        // and the checks below depend on which happened.
        const bool Raised = [&] {
            try {
                B.SetSize(6, 5);
            } catch (const EOutOfResources& E) {
                EXPECT_STREQ(E.what(), SOutOfResources);
                return true;
            }
            return false;
        }();
        // A resize keeps its DC: only a bitmap and its selection can fail it.
        EXPECT_EQ(Raised, Kind != TResource::DC);
        // For the DC kind the resize never used up the armed failure. Left armed, it would hit the
        // next DC that is created.
        Windows::Testing::StopFailing();
        // Holds in both outcomes: a successful resize replaces the old bitmap instead of adding
        // one, and a refused one gives back what it took.
        EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Held);
        EXPECT_EQ(B.Width(), Raised ? 4 : 6);
        EXPECT_EQ(B.ScanLine(1)[2], 0xFF123456u);
        B.Canvas()->Brush()->SetColor(clRed);
        B.Canvas()->FillRect({0, 0, 1, 1});
        // Compared with the top byte included, unlike the fixture's Px: a fill through the canvas
        // is expected to leave 0xFF there.
        EXPECT_EQ(B.ScanLine(0)[0], 0xFFFF0000u) << "the canvas draws into the bitmap";
    }
    EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Gdi0);
}

// A control canvas borrows a DC it is given, and takes one from the window otherwise.
TEST(ControlCanvas, BorrowsAGivenDCAndReleasesOnlyItsOwn) {
    TBitmap Target(5, 5);
    // F is the owner of Box, so deleting F also frees the paint box and its canvas. F itself has
    // no owner, so each way out of the test has to delete it.
    auto* F = new TForm(nullptr);
    auto* Box = new TPaintBox(F);
    Box->SetParent(F);
    Box->SetBounds(10, 10, 20, 20);
    auto* Canvas = static_cast<TControlCanvas*>(Box->Canvas());
    Windows::HDC Given = Target.Canvas()->Handle();
    Canvas->SetHandle(Given);
    Canvas->SetHandle(nullptr);
    // SaveDC succeeds only on a live DC, so this shows that detaching the canvas did not release
    // or delete the bitmap's DC.
    EXPECT_TRUE(Windows::SaveDC(Given)) << "a borrowed DC stays its owner's";

    Windows::HDC Probe = Windows::GetDC(F->Handle());
    if (!Probe) {
        delete F;
        GTEST_SKIP() << "the window system hands out no window DCs yet";
    }
    Windows::ReleaseDC(F->Handle(), Probe);
    F->SetBounds(100, 100, 200, 150);
    F->Show();
    // Lets the paints queued by Show run now, so that they do not cover the fill below.
    Windows::Testing::ProcessPending();
    EXPECT_TRUE(Canvas->Handle()) << "taken from the parent's window";
    Canvas->Brush()->SetColor(clRed);
    // Coordinates are relative to the paint box: (-5, -5) would be (5, 5) on the form, and only
    // the form's pixels 10 to 29 in each direction may turn red.
    Canvas->FillRect({-5, -5, 100, 100});  // clipped to the paint box, which sits at (10, 10)
    Canvas->FreeHandle();
    EXPECT_FALSE(Canvas->HandleAllocated());
    TRect CR;
    Windows::GetClientRectInWindow(F->Handle(), &CR);
    const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
    // The capture covers the whole window including its frame, so the client area's offset is
    // added to let the checks use client coordinates.
    auto At = [&](int32_t X, int32_t Y) { return Img.At(CR.Left + X, CR.Top + Y) & 0xFFFFFF; };
    EXPECT_EQ(At(10, 10), Red);
    EXPECT_EQ(At(29, 29), Red);
    EXPECT_NE(At(9, 10), Red);
    EXPECT_NE(At(30, 29), Red);
    delete F;
}

}  // namespace
