// Text measuring and the placement of a caption and a glyph: the layout examples, measured
// with box test faces so that a caption of w characters is exactly w pixels wide.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "bmputils/QIVBmpUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

namespace {

using namespace QIVBmpUtils;
using Windows::TRect;
using Windows::Testing::LiveGdiObjects;

// Every character 1 pixel wide; cells 13 or 50 pixels high.
constexpr const char* Face13 = "QIV Fit 13";
constexpr const char* Face50 = "QIV Fit 50";

// In a face of one pixel per character the string's length is its width in pixels. Width must not
// be negative: the cast would turn -1 into the largest size_t and the string constructor would
// throw.
std::string Caption(int Width) { return std::string(size_t(Width), 'x'); }

class TextFit : public ::testing::Test {
protected:
    // Runs once, before the first test of this suite, so the faces are known by name before a font
    // asks for them. Suites outside the fixture don't get this and must register their own.
    static void SetUpTestSuite() {
        Windows::Testing::RegisterFixedFont(Face13, 1, 13, 0);
        Windows::Testing::RegisterFixedFont(Face50, 1, 50, 0);
    }
    void SetUp() override {
        Font13.SetName(Face13);
        Font50.SetName(Face50);
    }
    // Built anew for each test, so a font left selected by one test can't reach the next. The size
    // gives the surface a DC but doesn't bound the layouts, whose rectangles may reach far beyond
    // 120 by 80.
    TQIVBitmap Bmp{120, 80};
    Vcl::TFont Font13, Font50;
};

TEST_F(TextFit, FitTextPlacesTheMeasuredCaption) {
    struct TCase {
        const char* Name;
        std::string Text;
        bool Tall;  // the 50-pixel face
        ThAlign H;
        TvAlign V;
        bool WordWrap;
        TRect Rect, Want;
    };
    const TRect R{10, 20, 110, 60};
    // Centring with an odd remainder rounds outward, so the result can be a pixel larger than the
    // text. In the first case 100 - 41 leaves 59, the caption spans 39.5 to 80.5 and the rectangle
    // becomes 39 to 81; likewise 33.5 to 46.5 becomes 33 to 47. A caption set against an edge
    // keeps its exact size. The wrapped case breaks into two lines of three characters, so it is 3
    // wide and 2 * 13 = 26 high.
    const TCase Cases[] = {
        {"centre, middle", Caption(41), false, haCenter, vaMiddle, false, R, {39, 33, 81, 47}},
        {"right, bottom", Caption(41), false, haRight, vaBottom, false, R, {69, 47, 110, 60}},
        {"left, top", Caption(41), false, haLeft, vaTop, false, R, {10, 20, 51, 33}},
        {"too wide: cut at the right edge", Caption(150), false, haCenter, vaMiddle, false, R, {10, 33, 110, 47}},
        {"too high: cut at the bottom edge", Caption(41), true, haCenter, vaMiddle, false, R, {39, 20, 81, 60}},
        {"word wrap measures the broken lines", "xxx xxx", false, haLeft, vaTop, true, {0, 0, 5, 100}, {0, 0, 3, 26}},
        {"the whole 32-bit range", Caption(20), false, haCenter, vaMiddle, false, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         {-11, -7, 10, 6}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // FitText takes the bounds and returns the placement in the same rectangle, so it works on
        // a copy and the table stays const.
        TRect Rect = C.Rect;
        Bmp.FitText(C.Text, C.H, C.V, C.WordWrap, C.Tall ? &Font50 : &Font13, Rect);
        EXPECT_EQ(Rect, C.Want);
    }
}

TEST_F(TextFit, FitGlyphTextPlacesGlyphAndCaption) {
    struct TCase {
        const char* Name;
        TRect Rect;
        Windows::TPoint Glyph;
        // Counts only between a glyph and a caption that both exist. With the 0 by 0 glyph, GPLeft
        // puts the 30-pixel caption at (80 - 30) / 2 = 25; counting the gap of 4 would give 27.
        int32_t Spacing;
        std::string Text;
        TGlyphPosition Pos;
        // Moves glyph, gap and caption as one block, 16 + 4 + 20 = 40 pixels wide in the first
        // cases: in a width of 100 it starts at 30 when centred, 0 when left-justified and 60 when
        // right-justified. With GPRight the block stays centred whatever is passed.
        Vcl::TAlignment Align;
        TRect WantGlyph, WantText;
    };
    using Vcl::taCenter, Vcl::taLeftJustify, Vcl::taRightJustify;
    const TRect Wide{0, 0, 100, 40}, Tall{0, 0, 80, 60}, Mid{0, 0, 80, 40};
    // Beside a caption the glyph keeps its size, and too long a caption is cut at the rectangle:
    // 200 pixels end up as 20 to 100. With a blank caption the text rectangle is the whole input
    // and the glyph shrinks in proportion to fit: 12 by 9 in a width of 10 gets a height of 9 * 10
    // / 12 = 7.5, rounded to 8.
    const TCase Cases[] = {
        {"left, centred", Wide, {16, 16}, 4, Caption(20), GPLeft, taCenter, {30, 12, 46, 28}, {50, 13, 70, 27}},
        {"left, left-justified",
         Wide,
         {16, 16},
         4,
         Caption(20),
         GPLeft,
         taLeftJustify,
         {0, 12, 16, 28},
         {20, 13, 40, 27}},
        {"left, right-justified",
         Wide,
         {16, 16},
         4,
         Caption(20),
         GPLeft,
         taRightJustify,
         {60, 12, 76, 28},
         {80, 13, 100, 27}},
        {"right, centred", Wide, {16, 16}, 4, Caption(20), GPRight, taCenter, {54, 12, 70, 28}, {30, 13, 50, 27}},
        {"right ignores the alignment (left)",
         Wide,
         {16, 16},
         4,
         Caption(20),
         GPRight,
         taLeftJustify,
         {54, 12, 70, 28},
         {30, 13, 50, 27}},
        {"right ignores the alignment (right)",
         Wide,
         {16, 16},
         4,
         Caption(20),
         GPRight,
         taRightJustify,
         {54, 12, 70, 28},
         {30, 13, 50, 27}},
        {"top", Tall, {32, 32}, 2, Caption(30), GPTop, taCenter, {24, 6, 56, 38}, {25, 40, 55, 53}},
        {"bottom", Tall, {32, 32}, 2, Caption(30), GPBottom, taCenter, {24, 22, 56, 54}, {25, 7, 55, 20}},
        {"empty caption: a wide glyph shrinks to the width",
         {0, 0, 20, 40},
         {32, 16},
         4,
         "",
         GPLeft,
         taCenter,
         {0, 15, 20, 25},
         {0, 0, 20, 40}},
        {"empty caption: a glyph shrinks to the height",
         {0, 0, 100, 10},
         {16, 16},
         4,
         "",
         GPLeft,
         taCenter,
         {45, 0, 55, 10},
         {0, 0, 100, 10}},
        {"empty caption: scaled height rounds",
         {0, 0, 10, 100},
         {12, 9},
         4,
         "",
         GPTop,
         taCenter,
         {0, 46, 10, 54},
         {0, 0, 10, 100}},
        {"a caption of spaces is empty", Mid, {16, 16}, 4, "   ", GPLeft, taCenter, {32, 12, 48, 28}, Mid},
        {"zero-width rectangle",
         {10, 10, 10, 50},
         {16, 16},
         4,
         Caption(20),
         GPLeft,
         taCenter,
         {0, 0, 0, 0},
         {10, 10, 10, 50}},
        {"spacing pushes the caption out of a small rectangle",
         {0, 0, 40, 20},
         {16, 16},
         11,
         Caption(30),
         GPTop,
         taCenter,
         {12, -3, 28, 13},
         {5, 17, 35, 17}},
        {"no glyph, top", Mid, {0, 0}, 4, Caption(30), GPTop, taCenter, {40, 13, 40, 13}, {25, 13, 55, 26}},
        {"no glyph, left", Mid, {0, 0}, 4, Caption(30), GPLeft, taCenter, {25, 20, 25, 20}, {25, 13, 55, 27}},
        {"caption wider than the rectangle",
         Wide,
         {16, 16},
         4,
         Caption(200),
         GPLeft,
         taCenter,
         {0, 12, 16, 28},
         {20, 13, 100, 27}},
        {"glyph of no height wider than the rectangle",
         {0, 0, 20, 40},
         {30, 0},
         4,
         "",
         GPLeft,
         taCenter,
         {0, 20, 20, 20},
         {0, 0, 20, 40}},
        // Rectangles, glyphs and spacings from anywhere in the 32-bit range lay out exactly.
        {"left, over the whole range",
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         {16, 16},
         4,
         Caption(20),
         GPLeft,
         taCenter,
         {-21, -9, -5, 7},
         {-1, -7, 19, 6}},
        {"blank caption, as wide as the range", {INT_MIN, 0, INT_MAX, 10}, {16, 8}, 4, "", GPTop, taCenter, {-9, 1, 7, 9}, {INT_MIN, 0, INT_MAX, 10}},
        {"the widest spacing",
         Wide,
         {16, 16},
         INT_MAX,
         Caption(20),
         GPLeft,
         taCenter,
         {-1073741781, 12, -1073741765, 28},
         {-1073741681, 13, -1073741681, 27}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Both are pure outputs. Starting at -1 exposes a rectangle that was never written, which
        // matters for the case that expects a glyph of all zeros.
        TRect Text{-1, -1, -1, -1}, Glyph{-1, -1, -1, -1};
        // The text rectangle comes before the glyph's; both have the same type, so swapping them
        // would still compile.
        Bmp.FitGlyphText(C.Rect, C.Text, &Font13, C.Glyph, C.Spacing, C.Pos, taCenter, C.Align, false, Text, Glyph);
        EXPECT_EQ(Glyph, C.WantGlyph);
        EXPECT_EQ(Text, C.WantText);
    }
}

TEST_F(TextFit, CalcTextWidthMeasuresWithTheFont) {
    EXPECT_EQ(Bmp.CalcTextWidth("", &Font13), 0);
    EXPECT_EQ(Bmp.CalcTextWidth(Caption(37), &Font13), 37);
    // The string is UTF-8 with two-byte characters around the t, so five bytes make three
    // characters of one pixel each.
    EXPECT_EQ(Bmp.CalcTextWidth("\xC3\xA9t\xC3\xA9", &Font13), 3) << "characters, not bytes";
    Vcl::TFont Sans;
    Sans.SetName("DejaVu Sans");
    // No size is set, so the 16 pixels hold for this face at a TFont's default size.
    EXPECT_EQ(Bmp.CalcTextWidth("AV", &Sans), 16);
}

TEST_F(TextFit, TheFontStaysSelectedInTheSurface) {
    Bmp.CalcTextWidth("xx", &Font13);
    // SelectObject returns the object it displaces, which is how the test reads the surface's
    // current font. It also leaves the stock font selected, so the FitText below has to select
    // Font50 itself for the next check to pass.
    EXPECT_EQ(Windows::SelectObject(Bmp.DC, Windows::GetStockFont()),
              reinterpret_cast<Windows::HGDIOBJ>(Font13.Handle()));
    TRect R{0, 0, 50, 50};
    Bmp.FitText("xx", haLeft, vaTop, false, &Font50, R);
    EXPECT_EQ(Windows::SelectObject(Bmp.DC, Windows::GetStockFont()),
              reinterpret_cast<Windows::HGDIOBJ>(Font50.Handle()));

    // Without a font the surface measures with what its DC has selected.
    Windows::SelectObject(Bmp.DC, Font13.Handle());
    EXPECT_EQ(Bmp.CalcTextWidth(Caption(5), nullptr), 5);
    // Measuring without a font must leave the caller's selection in place.
    EXPECT_EQ(Windows::SelectObject(Bmp.DC, Windows::GetStockFont()),
              reinterpret_cast<Windows::HGDIOBJ>(Font13.Handle()));
}

TEST_F(TextFit, AnEmptySurfaceMeasuresThroughAScreenDc) {
    Font13.Handle();
    // Font13 has created its handle by now, so the measuring below adds only objects of its own.
    // Empty is still alive at the final count, so it may not hold a GDI object either.
    const size_t Live = LiveGdiObjects();
    TQIVBitmap Empty(0, 0);
    ASSERT_EQ(Empty.DC, nullptr);
    EXPECT_EQ(Empty.CalcTextWidth(Caption(12), &Font13), 12);
    TRect R{0, 0, 100, 40};
    Empty.FitText(Caption(20), haCenter, vaMiddle, false, &Font13, R);
    EXPECT_EQ(R, (TRect{40, 13, 60, 27}));
    EXPECT_EQ(LiveGdiObjects(), Live) << "the screen DC was released";
}

TEST(TextFitObjects, ChangingAFontThatASurfaceHoldsLeaksNothing) {
    // This suite doesn't use the fixture, so it registers the face itself.
    Windows::Testing::RegisterFixedFont(Face13, 1, 13, 0);
    const size_t Live = LiveGdiObjects();
    {
        // The block ends both lifetimes before the final count. The font is declared last and so
        // destroyed first, while the surface's DC still exists.
        TQIVBitmap Bmp(10, 10);
        Vcl::TFont Font;
        Font.SetName(Face13);
        Bmp.CalcTextWidth("x", &Font);
        Font.SetSize(20);  // the old handle is still selected in the surface's DC
        Bmp.CalcTextWidth("x", &Font);
    }
    EXPECT_EQ(LiveGdiObjects(), Live);
}

}  // namespace
