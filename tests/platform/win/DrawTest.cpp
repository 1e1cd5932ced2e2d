// The drawing calls of the GDI/USER stand-in checked against small pixel pictures: lines, figures,
// polygons, single pixels, scaled copies, 3-D edges, frames, focus rectangles and frame controls.
//
// Sections: helpers · pens and lines · figures · polygons · pixels · scaled copies · edges and
// frames · focus rectangles · frame controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/Png.h"
#include "platform/win/User.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;
using Windows::Testing::LiveGdiObjects;

// ---- helpers ----
// One letter per colour in the pictures below; '.' is the background the DIB starts with.
struct TInk {
    char Letter;
    uint32_t Pixel;  // 0xAARRGGBB as stored
};
// Picture and Paint both search this table, so letters and pixel values must stay unique: with a
// duplicate, the later entry would win. The alpha byte is part of the match, so a drawing call has
// to leave FF there for its pixels to get a letter.
constexpr TInk Inks[] = {
    {'.', 0xFF00FF00}, {'W', 0xFFFFFFFF}, {'g', 0xFFC0C0C0}, {'s', 0xFF808080},
    {'k', 0xFF000000}, {'r', 0xFFFF0000}, {'b', 0xFF0000FF}, {'y', 0xFFFFFF00},
};
// Must equal the pixel of the '.' entry, or an untouched DIB would no longer read as dots.
constexpr uint32_t Background = 0xFF00FF00;
// COLORREFs (0x00BBGGRR) of the inks above.
constexpr COLORREF Red = 0x0000FF, Blue = 0xFF0000, Yellow = 0x00FFFF;

using TPicture = std::vector<std::string>;

// A test bitmap that is compared as text. It starts in the background colour, and its DC still has
// the default pen, brush and modes, which several tests below draw with on purpose.
struct TDib : WinTest::TTestDib {
    TDib(int32_t AW, int32_t AH) : TTestDib(AW, AH) { Fill(Background); }
    TPicture Picture() const {
        // A pixel whose value is in no table entry stays '?', so a wrong shade or a wrong alpha
        // byte fails the comparison instead of passing for a near colour.
        TPicture P(size_t(H), std::string(size_t(W), '?'));
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (const TInk& I : Inks)
                    if (At(X, Y) == I.Pixel) P[size_t(Y)][size_t(X)] = I.Letter;
        return P;
    }
    // Paints a picture in, for sources of copies.
    void Paint(const TPicture& P) {
        // The picture needs at least H rows of W letters, since the indexes are not checked.
        // Pixels are addressed row by row from the top, W to a row; a letter that is not in the
        // table leaves its pixel as it was.
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (const TInk& I : Inks)
                    if (P[size_t(Y)][size_t(X)] == I.Letter) Bits[size_t(Y) * W + X] = I.Pixel;
    }
    // Writes the bitmap as a PNG for looking at, but only if QIV_TEST_OUTPUT names a directory.
    // Without the variable nothing happens; with it, a failed write fails the test.
    void Save(const std::string& Name) const {
        if (const char* Dir = std::getenv("QIV_TEST_OUTPUT"))
            EXPECT_TRUE(SavePixelsAsPng(std::string(Dir) + "/" + Name + ".png", Bits, W, H, W));
    }
};

// Each pixel of the picture as a Factor × Factor block: what a drawing scaled for 192 DPI shows.
TPicture Scaled(const TPicture& P, int Factor) {
    // Widens each row first and then repeats it: with Factor 2 the row "kW" becomes "kkWW", twice.
    TPicture Out;
    for (const std::string& Row : P) {
        std::string Wide;
        for (char C : Row) Wide.append(size_t(Factor), C);
        for (int I = 0; I < Factor; ++I) Out.push_back(Wide);
    }
    return Out;
}

// A pen selected for the test's length, deleted at the end.
struct TPenIn {
    // Declare it after the TDib whose DC it uses: locals are destroyed in reverse order, so the
    // pen is taken out while the DC still exists.
    TPenIn(HDC ADC, int Style, int Width, COLORREF Color) : DC(ADC), Pen(CreatePen(Style, Width, Color)) {
        Old = SelectObject(DC, Pen);
    }
    ~TPenIn() {
        // The earlier pen goes back first, because GDI does not delete a pen that is still
        // selected into a DC.
        SelectObject(DC, Old);
        DeleteObject(Pen);
    }
    // A copy would restore the old pen and delete this one a second time.
    TPenIn(const TPenIn&) = delete;
    TPenIn& operator=(const TPenIn&) = delete;
    HDC DC;
    HPEN Pen;
    HGDIOBJ Old;
};

// The same arrangement for a solid brush. A test may select another brush on top of it; the
// destructor puts Old back whatever is selected by then, so the own brush is free to be deleted.
struct TBrushIn {
    TBrushIn(HDC ADC, COLORREF Color) : DC(ADC), Brush(CreateSolidBrush(Color)) { Old = SelectObject(DC, Brush); }
    ~TBrushIn() {
        SelectObject(DC, Old);
        DeleteObject(Brush);
    }
    TBrushIn(const TBrushIn&) = delete;
    TBrushIn& operator=(const TBrushIn&) = delete;
    HDC DC;
    HBRUSH Brush;
    HGDIOBJ Old;
};

// ---- pens and lines ----
TEST(Lines, LineToStopsShortOfItsEndAndMovesThePosition) {
    struct TCase {
        const char* Name;
        TPoint From, To;
        TPicture Want;
    };
    // The pixel at To is left out in each direction: from (5,2) to (1,2) columns 5 to 2 are drawn.
    // In the shallow case y rises a third per column, 0, 0.33, 0.67, 1, 1.33, 1.67, and the
    // nearest rows are 0, 0, 1, 1, 1, 2.
    const TCase Cases[] = {
        {"horizontal", {1, 1}, {5, 1}, {"......", ".kkkk.", "......", "......"}},
        {"right to left", {5, 2}, {1, 2}, {"......", "......", "..kkkk", "......"}},
        {"vertical", {0, 0}, {0, 3}, {"k.....", "k.....", "k.....", "......"}},
        {"diagonal", {0, 0}, {3, 3}, {"k.....", ".k....", "..k...", "......"}},
        {"shallow: one pixel per column", {0, 0}, {6, 2}, {"kk....", "..kkk.", ".....k", "......"}},
        {"a point draws nothing", {2, 2}, {2, 2}, {"......", "......", "......", "......"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(6, 4);
        TPoint Old{-1, -1};
        ASSERT_TRUE(MoveToEx(D.DC, C.From.X, C.From.Y, &Old));
        ASSERT_TRUE(LineTo(D.DC, C.To.X, C.To.Y));
        EXPECT_EQ(D.Picture(), C.Want);
        // MoveToEx hands back the position it replaces, so this second move is how the test reads
        // where LineTo ended.
        ASSERT_TRUE(MoveToEx(D.DC, 0, 0, &Old));
        EXPECT_EQ(Old, C.To) << "LineTo leaves the current position at its end";
    }
}

TEST(Lines, PenStylesColoursAndWidths) {
    struct TCase {
        const char* Name;
        int Style, Width;
        int BkMode;
        TPicture Want;
    };
    // The 26 columns hold one full run of 24 and the first two pixels of the next, which shows
    // that a pattern starts again. Dash dot is 9 on, 6 off, 3 on, 6 off; dash dot dot is 9 on,
    // then 3 off and 3 on by turns. The dot pattern repeats every 6 and so fits into 24 as well.
    const TCase Cases[] = {
        {"solid in the pen's colour", PS_SOLID, 1, TRANSPARENT, {"rrrrrrrrrrrrrrrrrrrrrrrrrr", ".........................."}},
        {"dots: three on, three off", PS_DOT, 1, TRANSPARENT, {"rrr...rrr...rrr...rrr...rr", ".........................."}},
        {"dashes: eighteen on, six off", PS_DASH, 1, TRANSPARENT,
         {"rrrrrrrrrrrrrrrrrr......rr", ".........................."}},
        {"dash dot", PS_DASHDOT, 1, TRANSPARENT, {"rrrrrrrrr......rrr......rr", ".........................."}},
        {"dash dot dot", PS_DASHDOTDOT, 1, TRANSPARENT, {"rrrrrrrrr...rrr...rrr...rr", ".........................."}},
        {"opaque gaps take the background colour", PS_DOT, 1, OPAQUE, {"rrryyyrrryyyrrryyyrrryyyrr", ".........................."}},
        {"a null pen draws nothing", PS_NULL, 1, TRANSPARENT, {"..........................", ".........................."}},
        {"width 0 is one pixel", PS_SOLID, 0, TRANSPARENT, {"rrrrrrrrrrrrrrrrrrrrrrrrrr", ".........................."}},
        // A nib two wide covers its row and the one above.
        {"wide styled pens draw solid", PS_DOT, 2, TRANSPARENT, {"rrrrrrrrrrrrrrrrrrrrrrrrrr", ".........................."}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(26, 2);
        TPenIn Pen(D.DC, C.Style, C.Width, Red);
        SetBkMode(D.DC, C.BkMode);
        // Yellow is set for the transparent cases too, so a gap wrongly filled with the background
        // colour would show up in them.
        SetBkColor(D.DC, Yellow);
        MoveToEx(D.DC, 0, 0, nullptr);
        ASSERT_TRUE(LineTo(D.DC, 26, 0));
        TPicture Want = C.Want;
        Want[0].resize(26);
        EXPECT_EQ(D.Picture(), Want);
    }
}

// The nib of 5 covers columns 1 to 5 when centred on column 3, and one column less on each side in
// its top and bottom rows. The last centre is column 5, not 6, because the end point is left out
// for wide pens too; that gives columns 1 to 7 in the middle rows and 2 to 6 in the outer ones.
TEST(Lines, WidePenIsARoundNibCentredOnTheLine) {
    TDib D(9, 7);
    TPenIn Pen(D.DC, PS_SOLID, 5, Red);
    MoveToEx(D.DC, 3, 3, nullptr);
    LineTo(D.DC, 6, 3);
    EXPECT_EQ(D.Picture(), (TPicture{".........", "..rrrrr..", ".rrrrrrr.", ".rrrrrrr.", ".rrrrrrr.", "..rrrrr..",
                                     "........."}));
}

// Corner points are drawn because each following segment starts on them; just the very last point,
// (0,3), stays blank.
TEST(Lines, PolylineDrawsEachSegmentButTheLastPointAndKeepsThePosition) {
    TDib D(5, 4);
    const TPoint Pts[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    // This position is not a point of the polyline, so reading it back afterwards shows that
    // Polyline neither used nor moved it.
    MoveToEx(D.DC, 4, 1, nullptr);
    ASSERT_TRUE(Polyline(D.DC, Pts, 4));
    EXPECT_EQ(D.Picture(), (TPicture{"kkkk.", "...k.", "...k.", ".kkk."}));
    TPoint Pos{};
    MoveToEx(D.DC, 0, 0, &Pos);
    EXPECT_EQ(Pos, (TPoint{4, 1}));
    // One point makes no segment and counts as a failure, as does a missing array.
    EXPECT_FALSE(Polyline(D.DC, Pts, 1));
    EXPECT_FALSE(Polyline(D.DC, nullptr, 3));
}

TEST(Pens, SelectionStockPensAndLifetime) {
    TDib D(2, 2);
    // The count is taken with the DIB already made, so that the comparison further down concerns
    // the pen alone.
    const size_t WithDib = LiveGdiObjects();
    HPEN P = CreatePen(PS_SOLID, 1, Red);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(SelectObject(D.DC, P), GetStockObject(BLACK_PEN)) << "a DC starts with the black pen";
    // SelectObject returns the object it replaces. Getting P back here also means P is no longer
    // selected, which the DeleteObject below needs.
    EXPECT_EQ(SelectObject(D.DC, GetStockObject(WHITE_PEN)), reinterpret_cast<HGDIOBJ>(P));
    MoveToEx(D.DC, 0, 0, nullptr);
    LineTo(D.DC, 2, 0);
    EXPECT_EQ(D.Picture(), (TPicture{"WW", ".."}));
    EXPECT_TRUE(DeleteObject(P));
    EXPECT_EQ(LiveGdiObjects(), WithDib);
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_PEN))) << "stock pens stay";
    EXPECT_EQ(CreatePen(7, 1, 0), nullptr) << "an unknown style";
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_FALSE(MoveToEx(nullptr, 1, 1, nullptr));
}

// ---- figures ----
TEST(Figures, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    struct TCase {
        const char* Name;
        int PenStyle, PenWidth;
        bool NullBrush;
        TPicture Want;
    };
    // Right and bottom are exclusive: (1,1,6,5) is 5 columns by 4 rows. An inside frame of 2 takes
    // rows 1-2 and 3-4, so no brush shows; a centred pen of 3 also covers row 0, row 5 and the
    // outer columns. Counted round from the top left corner, the dotted ring of 14 pixels goes 3
    // on, 3 off, 3 on, 3 off, 2 on, and those last two meet the first three.
    const TCase Cases[] = {
        {"pen outline, brush inside", PS_SOLID, 1, false,
         {".......", ".rrrrr.", ".rbbbr.", ".rbbbr.", ".rrrrr.", "......."}},
        {"without a pen the inside stops a pixel short", PS_NULL, 1, false,
         {".......", ".bbbb..", ".bbbb..", ".bbbb..", ".......", "......."}},
        {"a null brush leaves the inside", PS_SOLID, 1, true,
         {".......", ".rrrrr.", ".r...r.", ".r...r.", ".rrrrr.", "......."}},
        {"inside frame: a wide pen stays within", PS_INSIDEFRAME, 2, false,
         {".......", ".rrrrr.", ".rrrrr.", ".rrrrr.", ".rrrrr.", "......."}},
        {"a wide pen is centred on the edge, a pixel outside", PS_SOLID, 3, false,
         {"rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr", "rrrrrrr"}},
        // The pattern runs on round the corners; its gaps show what was there, not the brush.
        {"a dotted outline", PS_DOT, 1, false, {".......", ".rrr...", ".rbbb..", ".rbbbr.", "....rr.", "......."}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(7, 6);
        TPenIn Pen(D.DC, C.PenStyle, C.PenWidth, Red);
        TBrushIn Brush(D.DC, Blue);
        // Replaces the blue brush for this case; the guard above still restores the DC's first
        // brush at the end.
        if (C.NullBrush) SelectObject(D.DC, GetStockObject(NULL_BRUSH));
        // A new DC is opaque, which would fill the gaps of the dotted outline with the background
        // colour.
        SetBkMode(D.DC, TRANSPARENT);
        ASSERT_TRUE(Rectangle(D.DC, 1, 1, 6, 5));
        EXPECT_EQ(D.Picture(), C.Want);
    }
}

TEST(Figures, CornersGiveTheSameFigureAndClipLimitsIt) {
    TDib D(7, 6), E(7, 6);
    // E keeps its default brush, so the equal pictures also rely on a new DC starting with the
    // white one.
    SelectObject(D.DC, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(Rectangle(D.DC, 6, 5, 1, 1)) << "corners in any order";
    Rectangle(E.DC, 1, 1, 6, 5);
    EXPECT_EQ(D.Picture(), E.Picture());

    TDib C(7, 6);
    // The order matters. The clip is set while the origin is still (0,0) and stays on device
    // columns and rows 0 to 2 when the origin moves. The rectangle then starts at device (1,1),
    // which leaves the four pixels of columns 1-2 and rows 1-2. With the two calls swapped the
    // clip would reach column 3.
    IntersectClipRect(C.DC, 0, 0, 3, 3);
    SetViewportOrgEx(C.DC, 1, 0, nullptr);
    Rectangle(C.DC, 0, 1, 5, 5);
    EXPECT_EQ(C.Picture(), (TPicture{".......", ".kk....", ".kW....", ".......", ".......", "......."}));
}

TEST(Figures, EllipseIsSymmetricTouchesItsBoxAndFillsInside) {
    TDib D(12, 12);
    TBrushIn Brush(D.DC, Blue);
    ASSERT_TRUE(Ellipse(D.DC, 0, 0, 12, 12));
    const TPicture Want{
        "....kkkk....", "..kkbbbbkk..", ".kbbbbbbbbk.", ".kbbbbbbbbk.", "kbbbbbbbbbbk", "kbbbbbbbbbbk",
        "kbbbbbbbbbbk", "kbbbbbbbbbbk", ".kbbbbbbbbk.", ".kbbbbbbbbk.", "..kkbbbbkk..", "....kkkk....",
    };
    EXPECT_EQ(D.Picture(), Want);

    // A wide flat one: every row and column of its box is reached, mirror-symmetric both ways.
    TDib F(31, 7);
    // Width and height are odd, so there is a single middle row, 3, and it has to touch both ends
    // of the box, columns 0 and 30.
    Ellipse(F.DC, 0, 0, 31, 7);
    const TPicture P = F.Picture();
    for (int32_t Y = 0; Y < 7; ++Y) {
        EXPECT_NE(P[size_t(Y)].find('k'), std::string::npos) << "row " << Y;
        EXPECT_EQ(P[size_t(Y)], std::string(P[size_t(Y)].rbegin(), P[size_t(Y)].rend())) << "row " << Y;
        EXPECT_EQ(P[size_t(Y)], P[size_t(6 - Y)]) << "row " << Y;
    }
    EXPECT_EQ(P[3][0], 'k');
    EXPECT_EQ(P[3][30], 'k');
}

// Draws each figure twice, solid and dotted. The solid outline serves as a mask: the dotted one
// may put ink on it and nowhere else.
TEST(Figures, AStyledPenDashesTheOutlineOfRoundFigures) {
    for (bool Round : {true, false}) {
        SCOPED_TRACE(Round ? "ellipse" : "rounded rectangle");
        TDib Solid(14, 12), Dotted(14, 12);
        // Both figures fill the same 14 × 12 box; the rounded rectangle has corner ellipses of 6 ×
        // 6.
        auto Draw = [&](TDib& D) { return Round ? Ellipse(D.DC, 0, 0, 14, 12) : RoundRect(D.DC, 0, 0, 14, 12, 6, 6); };
        SelectObject(Solid.DC, GetStockObject(NULL_BRUSH));
        // No pen is selected here, so the outline comes from the DC's default black pen, which is
        // the colour InRing looks for.
        Draw(Solid);
        TPenIn Pen(Dotted.DC, PS_DOT, 1, Red);
        SelectObject(Dotted.DC, GetStockObject(NULL_BRUSH));
        SetBkMode(Dotted.DC, TRANSPARENT);
        ASSERT_TRUE(Draw(Dotted));
        int Ring = 0, On = 0;
        for (int32_t Y = 0; Y < 12; ++Y)
            for (int32_t X = 0; X < 14; ++X) {
                const bool InRing = Solid.At(X, Y) == 0xFF000000;
                const bool Drawn = Dotted.At(X, Y) == 0xFFFF0000;
                // Off the ring the dotted bitmap must still be background. On the ring both are
                // allowed, as the gaps are transparent.
                EXPECT_TRUE(InRing || Dotted.At(X, Y) == Background) << "off the outline at " << X << "," << Y;
                Ring += InRing;
                On += Drawn;
            }
        // Three on, three off along the outline.
        EXPECT_GT(On, Ring * 2 / 5);
        // About half the ring should be drawn, with some room because the pattern need not come
        // out even where the outline closes. For a ring of 40 pixels the bounds accept 17 to 23.
        EXPECT_LT(On, Ring * 3 / 5);
    }
}

TEST(Figures, RoundRectCutsOnlyItsCorners) {
    // A 4 × 4 corner ellipse is so small that it costs each corner a single pixel. Pen and brush
    // are the DC's defaults, black and white.
    TDib D(10, 7);
    ASSERT_TRUE(RoundRect(D.DC, 0, 0, 10, 7, 4, 4));
    const TPicture Want{
        ".kkkkkkkk.", "kWWWWWWWWk", "kWWWWWWWWk", "kWWWWWWWWk", "kWWWWWWWWk", "kWWWWWWWWk", ".kkkkkkkk.",
    };
    EXPECT_EQ(D.Picture(), Want);
    TDib E(10, 7), R(10, 7);
    RoundRect(E.DC, 0, 0, 10, 7, 0, 0);
    Rectangle(R.DC, 0, 0, 10, 7);
    EXPECT_EQ(E.Picture(), R.Picture()) << "no corner ellipse: a rectangle";
}

// Bounds from outside may lie anywhere in the 32-bit range: what is drawn is the visible part,
// found without walking the rest.
TEST(Figures, AsLargeAsTheCoordinatesGoTheyDrawTheirVisiblePart) {
    // The distance from -Far to Far is 4,000,000,000, more than a 32-bit signed integer holds, so
    // a width computed in 32 bits would overflow.
    constexpr int32_t Far = 2000000000;
    TDib D(5, 4);
    TBrushIn Brush(D.DC, Blue);
    // The bitmap lies at the centre of the ellipse, with the outline about two thousand million
    // pixels away, so just the brush is visible.
    ASSERT_TRUE(Ellipse(D.DC, -Far, -Far, Far, Far));
    EXPECT_EQ(D.Picture(), (TPicture{"bbbbb", "bbbbb", "bbbbb", "bbbbb"}));
    D.Fill(Background);
    // The corner ellipses reach 1,000,000,000 pixels in from each side, and columns 0 to 4 lie on
    // the straight part of the top edge between them.
    ASSERT_TRUE(RoundRect(D.DC, -Far, 1, Far, Far, Far, Far));
    EXPECT_EQ(D.Picture()[0], ".....");
    EXPECT_EQ(D.Picture()[1], "kkkkk") << "the top of the outline";
    D.Fill(Background);
    // The first line runs along row 1, the second is the diagonal through (0,0), (1,1), (2,2) and
    // (3,3). Their start and end are far off the bitmap, yet the visible pixels must be exact.
    MoveToEx(D.DC, -Far, 1, nullptr);
    ASSERT_TRUE(LineTo(D.DC, Far, 1));
    MoveToEx(D.DC, -Far, -Far, nullptr);
    ASSERT_TRUE(LineTo(D.DC, Far, Far));
    EXPECT_EQ(D.Picture(), (TPicture{"k....", "kkkkk", "..k..", "...k."}));
    // The right-angled triangle holds the points with x at least y, so each row of the picture
    // starts one column later than the row above.
    const TPoint Huge[] = {{-Far, -Far}, {Far, -Far}, {Far, Far}};
    D.Fill(Background);
    SelectObject(D.DC, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Polygon(D.DC, Huge, 3));
    // Centres on the left edge (the diagonal) are inside, as the fill rule has it.
    EXPECT_EQ(D.Picture(), (TPicture{"bbbbb", ".bbbb", "..bbb", "...bb"}));

    TRect R{-Far, -Far, Far, Far};
    EXPECT_TRUE(DrawEdge(D.DC, &R, EDGE_RAISED, BF_RECT | BF_MIDDLE));
    EXPECT_EQ(D.Picture()[0], "ggggg") << "the face of the middle";
    // The state bits mean different things for different types. These calls just have to return
    // successfully for a huge rectangle; their pixels are not compared, and the copy below paints
    // over them.
    for (UINT Type : {DFC_BUTTON, DFC_SCROLL, DFC_CAPTION, DFC_MENU})
        for (UINT State : {DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONRADIO | DFCS_CHECKED, DFCS_BUTTONPUSH, 0u})
            EXPECT_TRUE(DrawFrameControl(D.DC, &R, Type, State));
    EXPECT_TRUE(DrawFocusRect(D.DC, &R));
    TDib Src(1, 1);
    Src.Paint({"r"});
    // The destination ends at -Far + Far + 10 = 10 in both directions, so the one red source pixel
    // covers the whole bitmap.
    ASSERT_TRUE(StretchBlt(D.DC, -Far, -Far, Far + 10, Far + 10, Src.DC, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(D.Picture(), (TPicture{"rrrrr", "rrrrr", "rrrrr", "rrrrr"}));
}

// ---- polygons ----
TEST(Polygons, FillEvenOddAndOutlineClosed) {
    TDib D(7, 6);
    TBrushIn Brush(D.DC, Blue);
    SelectObject(D.DC, GetStockObject(NULL_PEN));
    // A pixel is filled if its centre is inside, and a centre on the right edge is not. On the
    // slanted side x + y = 6, the centre of pixel (4,0) gives 4.5 + 0.5 = 5 and is in; pixel (5,0)
    // gives exactly 6 and is out. Row 0 therefore has five pixels and row 5 none.
    const TPoint Triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    ASSERT_TRUE(Polygon(D.DC, Triangle, 3));
    EXPECT_EQ(D.Picture(), (TPicture{"bbbbb..", "bbbb...", "bbb....", "bb.....", "b......", "......."}));

    // Two overlapping squares as one outline: where they overlap is outside by the even-odd rule.
    TDib E(8, 8);
    TBrushIn Brush2(E.DC, Blue);
    SelectObject(E.DC, GetStockObject(NULL_PEN));
    // The step from (0,0) to (2,2) is walked back by the closing segment, so the two cancel and
    // leave no trace in the fill. Columns and rows 2 to 5 lie in both squares, are crossed twice
    // and stay empty.
    const TPoint Twice[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    Polygon(E.DC, Twice, 10);
    EXPECT_EQ(E.Picture(), (TPicture{"bbbbbb..", "bbbbbb..", "bb....bb", "bb....bb", "bb....bb", "bb....bb",
                                     "..bbbbbb", "..bbbbbb"}));

    TDib O(5, 5);
    SelectObject(O.DC, GetStockObject(NULL_BRUSH));
    // The side from (0,4) back to (0,0) is not in the list; Polygon adds it. The outline includes
    // the vertices themselves, so coordinates up to 4 give five rows and columns.
    const TPoint Square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    Polygon(O.DC, Square, 4);
    EXPECT_EQ(O.Picture(), (TPicture{"kkkkk", "k...k", "k...k", "k...k", "kkkkk"})) << "the outline is closed";
    EXPECT_FALSE(Polygon(O.DC, Square, 1));
}

// ---- pixels ----
TEST(Pixels, SetAndGetHonourTheOriginAndTheClip) {
    TDib D(4, 3);
    // Logical (0,0) is now device pixel (1,1). Logical (-1,-1) is therefore still in the bitmap,
    // while logical (3,0) falls on device column 4, just past the last one.
    SetViewportOrgEx(D.DC, 1, 1, nullptr);
    EXPECT_EQ(SetPixel(D.DC, 0, 0, Red), Red);
    EXPECT_EQ(GetPixel(D.DC, 0, 0), Red);
    EXPECT_EQ(GetPixel(D.DC, -1, -1), 0x00FF00u) << "the background, as a COLORREF";
    EXPECT_EQ(GetPixel(D.DC, 3, 0), CLR_INVALID) << "outside the bitmap";
    EXPECT_EQ(SetPixel(D.DC, 3, 0, Red), CLR_INVALID);
    // The clip is given in logical coordinates with the moved origin in force, which leaves the
    // single device pixel (2,1). The refused blue pixel before it has to leave the red one at
    // (1,1) alone.
    IntersectClipRect(D.DC, 1, 0, 2, 1);
    EXPECT_EQ(SetPixel(D.DC, 0, 0, Blue), CLR_INVALID) << "outside the clip";
    EXPECT_EQ(GetPixel(D.DC, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(D.DC, 1, 0, Blue), Blue);
    EXPECT_EQ(D.Picture(), (TPicture{"....", ".rb.", "...."}));
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

// ---- scaled copies ----
TEST(StretchBlt, ScalesByNearestNeighbourMirrorsAndClips) {
    TDib Src(4, 2);
    Src.Paint({"rbyk", "Wgsb"});
    struct TCase {
        const char* Name;
        TRect Dst;   // X, Y, W, H
        TRect From;  // XSrc, YSrc, WSrc, HSrc
        TPicture Want;
    };
    // Each destination pixel takes the source pixel under its centre. Down by two, column 0 maps
    // to 0.5 · 4 / 2 = 1, column 1 to 1.5 · 2 = 3, and the row to 0.5 · 2 = 1, which gives 'g' and
    // 'b' of the second source row. A negative extent walks backwards from its start, which is
    // itself included: 3 with width -4 reads columns 3, 2, 1, 0.
    const TCase Cases[] = {
        {"up by two", {0, 0, 4, 2}, {0, 0, 2, 1}, {"rrbb..", "rrbb..", "......"}},
        {"down by two takes the pixel under each centre", {0, 0, 2, 1}, {0, 0, 4, 2}, {"gb....", "......", "......"}},
        {"the same size copies", {1, 1, 4, 2}, {0, 0, 4, 2}, {"......", ".rbyk.", ".Wgsb."}},
        {"a negative width mirrors", {0, 0, 4, 1}, {3, 0, -4, 1}, {"kybr..", "......", "......"}},
        {"negative on both sides does not", {3, 0, -4, 1}, {3, 0, -4, 1}, {"rbyk..", "......", "......"}},
        {"a negative height flips", {0, 0, 4, 2}, {0, 1, 4, -2}, {"Wgsb..", "rbyk..", "......"}},
        {"source outside its bitmap leaves the destination", {0, 0, 4, 1}, {2, 0, 4, 1}, {"yk....", "......", "......"}},
        {"clipped to the destination bitmap", {4, 1, 4, 2}, {0, 0, 2, 1}, {"......", "....rr", "....rr"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(6, 3);
        // The TRects carry position and size here, so Right and Bottom are passed as width and
        // height, negative ones included.
        ASSERT_TRUE(StretchBlt(D.DC, C.Dst.Left, C.Dst.Top, C.Dst.Right, C.Dst.Bottom, Src.DC, C.From.Left, C.From.Top,
                               C.From.Right, C.From.Bottom, SRCCOPY));
        EXPECT_EQ(D.Picture(), C.Want);
    }
    TDib D(6, 3);
    EXPECT_FALSE(StretchBlt(D.DC, 0, 0, 2, 2, Src.DC, 0, 0, 1, 1, 0x00EE0086)) << "only SRCCOPY";
    EXPECT_FALSE(StretchBlt(D.DC, 0, 0, 2, 2, nullptr, 0, 0, 1, 1, SRCCOPY));
    EXPECT_TRUE(StretchBlt(D.DC, 0, 0, 0, 2, Src.DC, 0, 0, 1, 1, SRCCOPY)) << "nothing to do";
    // The setter returns the previous mode, BLACKONWHITE being the default of a new DC. It returns
    // 0 for a mode it does not know.
    EXPECT_EQ(SetStretchBltMode(D.DC, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(D.DC), HALFTONE);
    EXPECT_EQ(SetStretchBltMode(D.DC, 9), 0);
}

TEST(StretchBlt, WithinOneBitmapReadsTheSourceBeforeWriting) {
    TDib D(4, 1);
    D.Paint({"rbyk"});
    // Source and destination overlap. Copying in place from the left would overwrite column 1 with
    // 'r' before columns 2 and 3 read it, and the result would be "rrrr".
    ASSERT_TRUE(StretchBlt(D.DC, 0, 0, 4, 1, D.DC, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(D.Picture(), (TPicture{"rrbb"}));
}

TEST(TransparentBlt, LeavesOutTheKeyColourAndScales) {
    TDib Src(2, 2);
    Src.Paint({"ry", "yb"});
    TDib D(4, 4);
    // The key is compared with the source pixels, and where it matches the destination keeps its
    // own colour. Each source pixel becomes a 2 × 2 block, so the two yellow ones leave two green
    // blocks.
    ASSERT_TRUE(TransparentBlt(D.DC, 0, 0, 4, 4, Src.DC, 0, 0, 2, 2, Yellow));
    EXPECT_EQ(D.Picture(), (TPicture{"rr..", "rr..", "..bb", "..bb"}));
    EXPECT_FALSE(TransparentBlt(D.DC, 0, 0, -4, 4, Src.DC, 0, 0, 2, 2, Yellow)) << "no mirroring";
}

TEST(AlphaBlend, PremultipliedSourceOverTheDestination) {
    struct TCase {
        const char* Name;
        uint32_t Source;  // as stored, premultiplied
        BLENDFUNCTION Blend;
        uint32_t Want;
    };
    // With a constant alpha of 128 the opaque red is first scaled to 255 · 128 / 255 = 128, in
    // colour and in coverage, and then blended like the half-covered pixel. That is why the last
    // three cases end in the same value. The stored alpha stays FF: 128 + 127.
    const TCase Cases[] = {
        {"opaque source replaces", 0xFFFF0000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0xFFFF0000},
        {"transparent source leaves", 0x00000000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0xFF00FF00},
        // Half-covered red over green: 128 red, and 255 · 127 / 255 of the green.
        {"half", 0x80800000, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0xFF807F00},
        {"constant alpha on an opaque source", 0xFFFF0000, {AC_SRC_OVER, 0, 128, 0}, 0xFF807F00},
        {"both", 0xFFFF0000, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, 0xFF807F00},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib Src(1, 1);
        // Written straight into the bits, as these values have no letter in the ink table; the
        // results are compared as numbers for the same reason.
        Src.Bits[0] = C.Source;
        TDib D(2, 1);
        ASSERT_TRUE(AlphaBlend(D.DC, 0, 0, 2, 1, Src.DC, 0, 0, 1, 1, C.Blend));
        EXPECT_EQ(D.At(0, 0), C.Want);
        EXPECT_EQ(D.At(1, 0), C.Want) << "scaled";
    }
    TDib Src(1, 1), D(1, 1);
    // Refused for an operation other than AC_SRC_OVER, and below for an alpha format that is
    // neither 0 nor AC_SRC_ALPHA.
    EXPECT_FALSE(AlphaBlend(D.DC, 0, 0, 1, 1, Src.DC, 0, 0, 1, 1, {1, 0, 255, AC_SRC_ALPHA}));
    EXPECT_FALSE(AlphaBlend(D.DC, 0, 0, 1, 1, Src.DC, 0, 0, 1, 1, {AC_SRC_OVER, 0, 255, 2}));
}

// ---- edges and frames ----
TEST(DrawEdge, EachRingAndFlagInItsSystemColours) {
    // 6 × 5 at (1, 1); g: 3-D light and face, W: highlight, s: shadow, k: dark shadow.
    struct TCase {
        const char* Name;
        UINT Edge, Flags;
        TPicture Want;
        TRect Adjusted;
    };
    const TRect Same{1, 1, 7, 6};
    // An EDGE_ value draws two rings, a single BDR_ value one. The right and bottom lines own the
    // corners they share with top and left, as the 'k' at the top right of the raised edge shows.
    // Adjusting moves a side by one pixel per ring: {1,1,7,6} becomes {3,3,5,4}, and with top and
    // left alone {3,3,7,6}.
    const TCase Cases[] = {
        {"raised", EDGE_RAISED, BF_RECT,
         {"........", ".gggggk.", ".gWWWsk.", ".gW..sk.", ".gssssk.", ".kkkkkk.", "........"}, Same},
        {"sunken", EDGE_SUNKEN, BF_RECT,
         {"........", ".sssssW.", ".skkkgW.", ".sk..gW.", ".sggggW.", ".WWWWWW.", "........"}, Same},
        {"etched", EDGE_ETCHED, BF_RECT,
         {"........", ".sssssW.", ".sWWWsW.", ".sW..sW.", ".sssssW.", ".WWWWWW.", "........"}, Same},
        {"bump", EDGE_BUMP, BF_RECT,
         {"........", ".gggggk.", ".gkkkgk.", ".gk..gk.", ".gggggk.", ".kkkkkk.", "........"}, Same},
        {"soft raised: the highlight outermost", EDGE_RAISED, BF_RECT | BF_SOFT,
         {"........", ".WWWWWk.", ".Wgggsk.", ".Wg..sk.", ".Wssssk.", ".kkkkkk.", "........"}, Same},
        {"soft sunken: the dark shadow outermost", EDGE_SUNKEN, BF_RECT | BF_SOFT,
         {"........", ".kkkkkW.", ".ksssgW.", ".ks..gW.", ".kggggW.", ".WWWWWW.", "........"}, Same},
        {"top and left reach the corners without right and bottom", EDGE_RAISED, BF_TOPLEFT,
         {"........", ".gggggg.", ".gWWWWW.", ".gW.....", ".gW.....", ".gW.....", "........"}, Same},
        {"bottom and right alone", BDR_SUNKENOUTER, BF_BOTTOMRIGHT,
         {"........", "......W.", "......W.", "......W.", "......W.", ".WWWWWW.", "........"}, Same},
        {"middle filled with the face", BDR_RAISEDINNER, BF_RECT | BF_MIDDLE,
         {"........", ".WWWWWs.", ".Wggggs.", ".Wggggs.", ".Wggggs.", ".ssssss.", "........"}, Same},
        {"flat: one colour a ring", EDGE_SUNKEN, BF_RECT | BF_FLAT,
         {"........", ".ssssss.", ".sggggs.", ".sg..gs.", ".sggggs.", ".ssssss.", "........"}, Same},
        {"mono: window frame and window", EDGE_RAISED, BF_RECT | BF_MONO,
         {"........", ".kkkkkk.", ".kWWWWk.", ".kW..Wk.", ".kWWWWk.", ".kkkkkk.", "........"}, Same},
        {"adjust moves the drawn sides in", EDGE_SUNKEN, BF_RECT | BF_ADJUST,
         {"........", ".sssssW.", ".skkkgW.", ".sk..gW.", ".sggggW.", ".WWWWWW.", "........"}, {3, 3, 5, 4}},
        {"adjust on the sides drawn only", EDGE_RAISED, BF_TOPLEFT | BF_ADJUST,
         {"........", ".gggggg.", ".gWWWWW.", ".gW.....", ".gW.....", ".gW.....", "........"}, {3, 3, 7, 6}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(8, 7);
        // Made anew for each case, because BF_ADJUST changes the rectangle passed in.
        TRect R{1, 1, 7, 6};
        ASSERT_TRUE(DrawEdge(D.DC, &R, C.Edge, C.Flags));
        EXPECT_EQ(D.Picture(), C.Want);
        EXPECT_EQ(R, C.Adjusted);
    }
    EXPECT_FALSE(DrawEdge(nullptr, nullptr, EDGE_RAISED, BF_RECT));
}

TEST(FrameRect, OnePixelInsideInTheBrush) {
    TDib D(5, 4);
    const TRect R{0, 0, 5, 4};
    // A system colour can stand in for a brush handle as its index plus one; the added one keeps
    // colour 0 apart from a null handle.
    ASSERT_EQ(FrameRect(D.DC, &R, reinterpret_cast<HBRUSH>(COLOR_3DSHADOW + 1)), 1);
    EXPECT_EQ(D.Picture(), (TPicture{"sssss", "s...s", "s...s", "sssss"}));
    EXPECT_EQ(FrameRect(D.DC, &R, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
}

// ---- focus rectangles ----
TEST(DrawFocusRect, DotsOnTheDeviceGridInvertedAndUndoneByASecondCall) {
    TDib D(7, 5);
    D.Paint({"WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW"});
    // Covers columns 1 to 5 and rows 1 to 4. Of its border, the pixels with an even x + y are
    // inverted: (1,1), (3,1), (5,1), (1,3), (5,3), (2,4) and (4,4). Inverting must spare the alpha
    // byte, or the result would not read as 'k'.
    const TRect R{1, 1, 6, 5};
    ASSERT_TRUE(DrawFocusRect(D.DC, &R));
    EXPECT_EQ(D.Picture(), (TPicture{"WWWWWWW", "WkWkWkW", "WWWWWWW", "WkWWWkW", "WWkWkWW"}));
    // Inverting the same pixels again restores them, which also gives the next check its white
    // bitmap.
    DrawFocusRect(D.DC, &R);
    EXPECT_EQ(D.Picture(), (TPicture{"WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW"}));

    // Moved by the viewport origin, the dots stay on the same device pixels.
    SetViewportOrgEx(D.DC, 1, 0, nullptr);
    // With the origin at (1,0) this is the same device rectangle as R. A grid counted in logical
    // coordinates would shift the dots by one column.
    const TRect Left{0, 1, 5, 5};
    DrawFocusRect(D.DC, &Left);
    EXPECT_EQ(D.Picture(), (TPicture{"WWWWWWW", "WkWkWkW", "WWWWWWW", "WkWWWkW", "WWkWkWW"}));
}

// ---- frame controls ----
// The classic 13 × 13 check box: sunken, white inside; the mark seven columns wide.
const TPicture CheckBox13{
    "ssssssssssssW", "skkkkkkkkkkgW", "skWWWWWWWWWgW", "skWWWWWWWkWgW", "skWWWWWWkkWgW",
    "skWkWWWkkkWgW", "skWkkWkkkWWgW", "skWkkkkkWWWgW", "skWWkkkWWWWgW", "skWWWkWWWWWgW",
    "skWWWWWWWWWgW", "sgggggggggggW", "WWWWWWWWWWWWW",
};

TEST(DrawFrameControl, CheckBoxStates) {
    // Each state is drawn on a fresh bitmap, so nothing of an earlier mark can show through.
    auto Draw = [](UINT State) {
        TDib D(13, 13);
        TRect R{0, 0, 13, 13};
        EXPECT_TRUE(DrawFrameControl(D.DC, &R, DFC_BUTTON, DFCS_BUTTONCHECK | State));
        return D.Picture();
    };
    const TPicture& Want = CheckBox13;
    EXPECT_EQ(Draw(DFCS_CHECKED), Want);
    TPicture Empty = Want;
    // Rows and columns 2 to 10 are the 9 × 9 inside of the box; the two rings round it are the
    // same in each state compared in full.
    for (size_t Y = 2; Y < 11; ++Y) Empty[Y].replace(2, 9, "WWWWWWWWW");
    EXPECT_EQ(Draw(0), Empty) << "unchecked";
    TPicture Inactive = Want;
    // Inside the box an inactive control has two colours: what was mark becomes shadow, the rest
    // becomes face.
    for (size_t Y = 2; Y < 11; ++Y)
        for (size_t X = 2; X < 11; ++X) Inactive[Y][X] = Want[Y][X] == 'k' ? 's' : 'g';
    EXPECT_EQ(Draw(DFCS_CHECKED | DFCS_INACTIVE), Inactive) << "inactive: face inside, the mark greyed";
    const TPicture Grayed = Draw(DFCS_BUTTON3STATE | DFCS_CHECKED);
    // The dither is white where x + y is even, so row 2 starts with white at column 2. The mark is
    // drawn over it.
    EXPECT_EQ(Grayed[2].substr(2, 9), "WgWgWgWgW") << "grayed: a dithered face";
    EXPECT_EQ(Grayed[5][3], 's') << "grayed: the mark in the shadow colour";
}

TEST(DrawFrameControl, CheckBoxIsCentredAndScalesWholeAt192Dpi) {
    const TPicture& Want = CheckBox13;
    // 26 is exactly twice 13, so each pixel of the classic box must become a 2 × 2 block with no
    // uneven lines.
    TDib Big(26, 26);
    TRect R{0, 0, 26, 26};
    DrawFrameControl(Big.DC, &R, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(Big.Picture(), Scaled(Want, 2));
    Big.Save("DrawFrameControl_check_192");

    TDib Wide(17, 13);
    // The box keeps the shorter side, 13, and the four spare columns are split two and two. They
    // stay background, since the control paints nothing beside the box.
    TRect W{0, 0, 17, 13};
    DrawFrameControl(Wide.DC, &W, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    TPicture Centred;
    for (const std::string& Row : Want) Centred.push_back(".." + Row + "..");
    EXPECT_EQ(Wide.Picture(), Centred);
}

TEST(DrawFrameControl, RadioButtonRingsAndDot) {
    TDib D(12, 12);
    TRect R{0, 0, 12, 12};
    ASSERT_TRUE(DrawFrameControl(D.DC, &R, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
    // The rings are dark at the top left and light at the bottom right, the sunken look in round
    // form. The corners outside the circle keep the background.
    const TPicture Want{
        "....ssss....", "..sskkkkss..", ".skkWWWWkgW.", ".skWWWWWWgW.", "skWWWkkWWWgW", "skWWkkkkWWgW",
        "skWWkkkkWWgW", "skWWWkkWWWgW", ".skWWWWWWgW.", ".sggWWWWggW.", "..WWggggWW..", "....WWWW....",
    };
    EXPECT_EQ(D.Picture(), Want);
    D.Save("DrawFrameControl_radio_96");
    TDib Big(24, 24);
    TRect B{0, 0, 24, 24};
    DrawFrameControl(Big.DC, &B, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    Big.Save("DrawFrameControl_radio_192");
    EXPECT_EQ(Big.Picture(), Scaled(Want, 2));
    TDib Off(12, 12);
    // R can be used again because it was passed without DFCS_ADJUSTRECT.
    DrawFrameControl(Off.DC, &R, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_INACTIVE);
    EXPECT_EQ(Off.Picture()[5], "skgggggggggW") << "inactive and unchecked: the face inside, no dot";
}

TEST(DrawFrameControl, PushButtonUpDownCheckedAndFlat) {
    struct TCase {
        const char* Name;
        UINT State;
        TPicture Want;
    };
    const TCase Cases[] = {
        {"up: highlight outermost", 0, {"WWWWWk", "Wgggsk", "Wgggsk", "Wssssk", "kkkkkk"}},
        {"pushed: dark shadow outermost", DFCS_PUSHED, {"kkkkkW", "ksssgW", "ksgggW", "kggggW", "WWWWWW"}},
        {"flat pushed: one shadow ring", DFCS_PUSHED | DFCS_FLAT, {"ssssss", "sggggs", "sggggs", "sggggs", "ssssss"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(6, 5);
        TRect R{0, 0, 6, 5};
        ASSERT_TRUE(DrawFrameControl(D.DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH | C.State));
        EXPECT_EQ(D.Picture(), C.Want);
    }
    TDib D(6, 5);
    TRect R{0, 0, 6, 5};
    DrawFrameControl(D.DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED | DFCS_ADJUSTRECT);
    // Two rings come off each side of the 6 × 5 button: 0 + 2, 0 + 2, 6 - 2 and 5 - 2.
    EXPECT_EQ(R, (TRect{2, 2, 4, 3})) << "adjusted to the face";
    EXPECT_EQ(D.Picture()[2].substr(2, 2), "Wg") << "checked: a dithered face";
    // Wider than tall and taller than wide (as buttons are): the bottom line and the right one
    // are dark all along, not split where a square's diagonal would be.
    TDib Wide(12, 4);
    TRect WR{0, 0, 12, 4};
    DrawFrameControl(Wide.DC, &WR, DFC_BUTTON, DFCS_BUTTONPUSH);
    EXPECT_EQ(Wide.Picture(), (TPicture{"WWWWWWWWWWWk", "Wgggggggggsk", "Wssssssssssk", "kkkkkkkkkkkk"}));
    TDib Tall(4, 12);
    TRect TR{0, 0, 4, 12};
    DrawFrameControl(Tall.DC, &TR, DFC_BUTTON, DFCS_BUTTONPUSH);
    TPicture WantTall{"WWWk"};
    // Of the 12 rows, one is the highlight on top and two are the shadow and dark shadow at the
    // bottom, which leaves nine alike.
    for (int I = 0; I < 9; ++I) WantTall.push_back("Wgsk");
    WantTall.push_back("Wssk");
    WantTall.push_back("kkkk");
    EXPECT_EQ(Tall.Picture(), WantTall);
}

TEST(DrawFrameControl, ScrollArrowsPointTheirWayAndMoveWhenPushed) {
    struct TCase {
        const char* Name;
        UINT State;
        TRect Ink;  // the arrow's pixels in the text colour
    };
    // In 16 × 16 the arrow is 4 rows deep and 7 wide, centred.
    const TCase Cases[] = {
        {"up", DFCS_SCROLLUP, {4, 6, 11, 10}},
        {"down", DFCS_SCROLLDOWN, {4, 6, 11, 10}},
        {"combo box: down", DFCS_SCROLLCOMBOBOX, {4, 6, 11, 10}},
        {"left", DFCS_SCROLLLEFT, {6, 4, 10, 11}},
        {"right", DFCS_SCROLLRIGHT, {6, 4, 10, 11}},
        {"pushed moves by a pixel", DFCS_SCROLLDOWN | DFCS_PUSHED, {5, 7, 12, 11}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(16, 16);
        TRect R{0, 0, 16, 16};
        ASSERT_TRUE(DrawFrameControl(D.DC, &R, DFC_SCROLL, C.State));
        const TPicture P = D.Picture();
        // Starts inside out, so the first arrow pixel sets all four sides. With no such pixel it
        // stays that way and matches no expected box.
        TRect Ink{16, 16, 0, 0};
        // The two outermost pixels on each side are skipped because the button's edge is drawn
        // there, with a dark shadow that is 'k' like the arrow.
        for (int32_t Y = 2; Y < 14; ++Y)
            for (int32_t X = 2; X < 14; ++X)
                if (P[size_t(Y)][size_t(X)] == 'k')
                    Ink = {std::min(Ink.Left, X), std::min(Ink.Top, Y), std::max(Ink.Right, X + 1),
                           std::max(Ink.Bottom, Y + 1)};
        EXPECT_EQ(Ink, C.Ink);
        // The tip is one pixel: where it is tells the direction.
        const int32_t Tip = (C.State & 0x1F) == DFCS_SCROLLUP ? C.Ink.Top : C.Ink.Bottom - 1;
        // The mask drops DFCS_PUSHED and keeps the direction. Only the vertical arrows have their
        // tip in a row of its own. The slice starts at column 2, so for Left 4 it holds 5 face
        // pixels, the tip at column 7, the middle of 4 to 10, and 6 more face pixels. For the
        // pushed arrow the tip is at column 8.
        if ((C.State & 0x1F) <= DFCS_SCROLLDOWN || (C.State & 0x1F) == DFCS_SCROLLCOMBOBOX)
            EXPECT_EQ(P[size_t(Tip)].substr(2, 12), std::string(size_t(C.Ink.Left + 1), 'g') + "k" +
                                                        std::string(size_t(12 - C.Ink.Left - 2), 'g'))
                << "a one-pixel tip in the middle";
        // The state number in the name keeps the pushed arrow from overwriting the plain one.
        D.Save(std::string("DrawFrameControl_scroll_") + std::to_string(C.State));
    }
    TDib D(16, 16);
    TRect R{0, 0, 16, 16};
    DrawFrameControl(D.DC, &R, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
    const TPicture P = D.Picture();
    // Row 6 is the widest row of the down arrow, columns 4 to 10.
    EXPECT_EQ(P[6].substr(4, 7), "sssssss") << "inactive: the arrow in the shadow colour";
    // In row 7 the arrow itself spans columns 5 to 9. The highlight copy, one pixel right and
    // down, brings the wide row to columns 5 to 11, and the arrow lies over it, so just columns 10
    // and 11 show white.
    EXPECT_EQ(P[7].substr(9, 3), "sWW") << "with a highlight copy below and right";
}

TEST(DrawFrameControl, UnknownTypeOrDcFails) {
    TDib D(4, 4);
    TRect R{0, 0, 4, 4};
    EXPECT_FALSE(DrawFrameControl(D.DC, &R, 9, 0));
    EXPECT_FALSE(DrawFrameControl(nullptr, &R, DFC_BUTTON, 0));
    EXPECT_FALSE(DrawFrameControl(D.DC, nullptr, DFC_BUTTON, 0));
    // For captions and menus the test asks for success alone and does not look at the pixels.
    EXPECT_TRUE(DrawFrameControl(D.DC, &R, DFC_CAPTION, DFCS_CAPTIONCLOSE));
    EXPECT_TRUE(DrawFrameControl(D.DC, &R, DFC_MENU, DFCS_MENUCHECK));
}

}  // namespace
