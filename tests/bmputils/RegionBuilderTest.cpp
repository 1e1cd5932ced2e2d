#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Gdi.h"

namespace {

using namespace QIVBmpUtils;
using namespace Windows;

struct TFlags {
    bool TL, TR, BL, BR;
};

class RegionBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { Live = Testing::LiveGdiObjects(); }
    void TearDown() override { EXPECT_EQ(Testing::LiveGdiObjects(), Live) << "the builder leaked regions"; }
    size_t Live = 0;
    TQIVBitmap Bmp{1, 1};  // the builders use none of the surface's pixels
    TAARecords Records;

    void Build(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CR, TFlags F) {
        Bmp.BuildRegionData(X1, Y1, X2, Y2, CR, F.TL, F.TR, F.BL, F.BR, Records);
    }
};

TEST_F(RegionBuilderTest, SquareCornersGiveTheFourQuadrants) {
    const std::vector<TRect> Quads{{0, 0, 10, 5}, {10, 0, 19, 5}, {0, 4, 10, 9}, {10, 4, 19, 9}};
    struct Case {
        int32_t CR;
        TFlags F;
    } Cases[] = {{1, {true, true, true, true}}, {-3, {true, true, true, true}}, {10, {false, false, false, false}}};
    for (const Case& C : Cases) {
        Records.Clear();
        Build(0, 0, 20, 10, C.CR, C.F);
        EXPECT_EQ(Records.Rects, Quads) << "CornerRound " << C.CR;
        EXPECT_TRUE(Records.Points.empty());
    }
}

TEST_F(RegionBuilderTest, DegenerateRectangles) {
    Build(5, 0, 6, 10, 4, {true, true, true, true});  // X2 = X1 + 1: all quadrants zero wide
    EXPECT_TRUE(Records.Rects.empty());
    Build(6, 0, 5, 10, 4, {true, true, true, true});  // reversed: untouched
    Build(0, 6, 10, 5, 4, {true, true, true, true});
    EXPECT_TRUE(Records.Rects.empty());
    EXPECT_TRUE(Records.Points.empty());

    // X2 = X1: the right quadrants' edges are swapped into a column at X1 − 1.
    Build(5, 0, 5, 10, 0, {false, false, false, false});
    EXPECT_EQ(Records.Rects, (std::vector<TRect>{{4, 0, 5, 5}, {4, 4, 5, 9}}));

    // One row high: the bottom quadrants reach the row above.
    Records.Clear();
    Build(0, 0, 20, 1, 0, {true, true, true, true});
    EXPECT_EQ(Records.Rects, (std::vector<TRect>{{0, -1, 10, 0}, {10, -1, 19, 0}}));
}

TEST_F(RegionBuilderTest, RoundedQuadrantsFollowTheRegionBands) {
    Build(0, 0, 21, 21, 10, {true, false, false, false});
    // The rounded top-left quadrant gives the bands of the rounded region ∩ quadrant.
    HRGN RR = CreateRoundRectRgn(0, 0, 21, 21, 10, 10);
    HRGN Q = CreateRectRgn(0, 0, 10, 10);
    CombineRgn(Q, Q, RR, RGN_AND);
    PRgnData D = Bmp.GetRgnData(Q);
    ASSERT_NE(D, nullptr);
    const std::vector<TRect> Bands(D->Rects(), D->Rects() + D->rdh.nCount);
    ASSERT_GE(Bands.size(), 3u);
    EXPECT_EQ(std::vector<TRect>(Records.Rects.begin(), Records.Rects.begin() + Bands.size()), Bands);
    EXPECT_EQ(Records.Points.size(), Bands.size() - 1);
    EXPECT_EQ(Records.Rects.size(), Bands.size() + 3);
    DeleteObject(Q);
    DeleteObject(RR);
}

TEST_F(RegionBuilderTest, BorderRegionSplitsAtTheCentre) {
    // Square corners give the union of the four quadrants.
    HRGN R = Bmp.BuildBorderRegion(-1, -1, 22, 12, 10, false, false, false, false);
    HRGN Want = CreateRectRgn(-1, -1, 21, 11);
    EXPECT_TRUE(EqualRgn(R, Want));
    DeleteObject(R);
    DeleteObject(Want);

    // One square corner fills exactly that quadrant's cut-away.
    R = Bmp.BuildBorderRegion(-1, -1, 22, 12, 10, true, false, true, true);
    EXPECT_TRUE(PtInRegion(R, 20, -1));   // top-right pixel is there
    EXPECT_FALSE(PtInRegion(R, -1, -1));  // top-left is cut
    EXPECT_FALSE(PtInRegion(R, 20, 10));
    EXPECT_FALSE(PtInRegion(R, 21, 0));   // nothing beyond X2 − 2
    DeleteObject(R);
}

// Edges at the ends of the 32-bit range: the centre is taken wide, and an edge one short of
// INT32_MIN stays there, which empties its quadrant (it would lie outside every bitmap).
TEST_F(RegionBuilderTest, ExtremeEdgesSplitWithoutOverflow) {
    const int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    struct Case {
        int32_t X1, Y1, X2, Y2;
        std::vector<TRect> Quads;
    } Cases[] = {
        {Lo, Lo, Hi, Hi, {{Lo, Lo, -1, -1}, {-1, Lo, Hi - 1, -1}, {Lo, -2, -1, Hi - 1}, {-1, -2, Hi - 1, Hi - 1}}},
        {Lo, 0, Lo, 10, {}},
        {0, Lo, 20, Lo + 1, {}},
        {Hi, Hi, Hi, Hi, {}},
        {-5, 0, Hi, 10, {{-5, 0, 1073741821, 5}, {1073741821, 0, Hi - 1, 5}, {-5, 4, 1073741821, 9}, {1073741821, 4, Hi - 1, 9}}},
    };
    for (const Case& C : Cases) {
        Records.Clear();
        Build(C.X1, C.Y1, C.X2, C.Y2, 1, {true, true, true, true});
        EXPECT_EQ(Records.Rects, C.Quads) << C.X1 << ',' << C.Y1 << ',' << C.X2 << ',' << C.Y2;
        EXPECT_TRUE(Records.Points.empty());
    }

    // Reversed extremes, which only the border region accepts, still split in the middle.
    HRGN R = Bmp.BuildBorderRegion(Hi, Hi, Lo, Lo, 2, false, false, false, false);
    TRect Box{};
    GetRgnBox(R, &Box);
    EXPECT_EQ(Box, (TRect{Lo, Lo, Hi, Hi}));
    DeleteObject(R);
}

// Rounded corners on the widest shapes, with any corner size: the fill rectangles stay inside
// the shape's extent and every run is a valid one.
TEST_F(RegionBuilderTest, ExtremeShapesWithAnyCornerSize) {
    const int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    struct Case {
        int32_t X1, Y1, X2, Y2, CR;
    } Cases[] = {
        {Lo, Lo, Hi, Hi, 16}, {Lo, 0, Hi, 12, Hi}, {Lo, 0, Hi, 12, Lo}, {0, Lo, 12, Hi, Hi},
        {Hi - 30, Hi - 20, Hi, Hi, Hi}, {Lo, Lo, Lo + 30, Lo + 20, Hi}, {-3, -3, 40, 30, Lo},
    };
    for (const Case& C : Cases) {
        Records.Clear();
        Build(C.X1, C.Y1, C.X2, C.Y2, C.CR, {true, true, true, true});
        SCOPED_TRACE(testing::Message() << C.X1 << ',' << C.Y1 << ',' << C.X2 << ',' << C.Y2 << " CR " << C.CR);
        ASSERT_FALSE(Records.Rects.empty());
        for (const TRect& R : Records.Rects) {
            EXPECT_TRUE(R.Left >= C.X1 && R.Right <= int64_t(C.X2) - 1 && R.Top >= C.Y1 && R.Bottom <= int64_t(C.Y2) - 1)
                << R.Left << ',' << R.Top << ',' << R.Right << ',' << R.Bottom;
            EXPECT_TRUE(R.Left < R.Right && R.Top < R.Bottom);
        }
        for (const TAAPoint& P : Records.Points) EXPECT_TRUE(P.Depth >= 0 && P.Depth <= 5);
        HRGN B = Bmp.BuildBorderRegion(C.X1, C.Y1, C.X2, C.Y2, C.CR, true, true, true, true);
        EXPECT_NE(B, nullptr);
        DeleteObject(B);
    }
}

// Everything a shape draws stays inside its outline and its box, whatever the geometry.
TEST_F(RegionBuilderTest, RandomShapesStayInsideTheirOutline) {
    std::mt19937 Rng(20261222);
    auto Uni = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    for (int Iter = 0; Iter < 400; ++Iter) {
        const int32_t X1 = Uni(-5, 10), Y1 = Uni(-5, 10);
        const int32_t X2 = X1 + Uni(2, 70), Y2 = Y1 + Uni(2, 50);
        const int32_t CR = Uni(-2, 60);
        const TFlags F{bool(Uni(0, 1)), bool(Uni(0, 1)), bool(Uni(0, 1)), bool(Uni(0, 1))};
        Records.Clear();
        Build(X1, Y1, X2, Y2, CR, F);
        const bool Round = CR >= 2;
        HRGN Outline = Round ? Bmp.BuildBorderRegion(X1, Y1, X2, Y2, CR, F.TL, F.TR, F.BL, F.BR)
                             : CreateRectRgn(X1, Y1, X2 - 1, Y2 - 1);
        HRGN Covered = CreateRectRgn(0, 0, 0, 0);
        for (const TRect& R : Records.Rects) {
            HRGN Part = CreateRectRgnIndirect(R);
            HRGN Out = CreateRectRgn(0, 0, 0, 0);
            ASSERT_EQ(CombineRgn(Out, Part, Outline, RGN_DIFF), NULLREGION)
                << "fill rectangle leaves the outline: " << X1 << ',' << Y1 << ',' << X2 << ',' << Y2 << " CR " << CR;
            CombineRgn(Covered, Covered, Part, RGN_OR);
            DeleteObject(Part);
            DeleteObject(Out);
        }
        EXPECT_TRUE(EqualRgn(Covered, Outline)) << "the fill rectangles must cover the whole outline";
        for (const TAAPoint& P : Records.Points) {
            const int32_t DX = P.Direction == adLeft ? -1 : P.Direction == adRight ? 1 : 0;
            const int32_t DY = P.Direction == adTop ? -1 : P.Direction == adBottom ? 1 : 0;
            ASSERT_GE(P.Depth, 0);
            ASSERT_LE(P.Depth, 5);
            for (int32_t I = 0; I <= P.Depth; ++I) {
                const int32_t X = P.X + I * DX, Y = P.Y + I * DY;
                ASSERT_TRUE(X >= X1 && X <= X2 - 2 && Y >= Y1 && Y <= Y2 - 2) << "run pixel outside the box";
                ASSERT_FALSE(PtInRegion(Outline, X, Y)) << "run pixel inside the shape at " << X << ',' << Y;
            }
            // The pixel behind the start is the shape's own edge.
            EXPECT_TRUE(PtInRegion(Outline, P.X - DX, P.Y - DY));
        }
        if (!Round || !(F.TL || F.TR || F.BL || F.BR)) {
            EXPECT_TRUE(Records.Points.empty());
            EXPECT_LE(Records.Rects.size(), 4u);
        }
        DeleteObject(Outline);
        DeleteObject(Covered);
    }
}

// Drawing clips: a shape drawn into a small surface equals the same shape drawn into a large
// one, cut to the small one's extent.
TEST_F(RegionBuilderTest, DrawingClipsToTheBitmap) {
    std::mt19937 Rng(7);
    auto Uni = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    const int32_t Pad = 40;
    TQIVBitmap Small(30, 20), Large(30 + 2 * Pad, 20 + 2 * Pad);
    for (int Iter = 0; Iter < 200; ++Iter) {
        const int32_t X1 = Uni(-30, 25), Y1 = Uni(-20, 15);
        const int32_t X2 = X1 + Uni(0, 60), Y2 = Y1 + Uni(0, 40);
        const int32_t CR = Uni(0, 30);
        TAARecords Here, There;
        Small.BuildRegionData(X1, Y1, X2, Y2, CR, true, true, true, true, Here);
        Large.BuildRegionData(X1 + Pad, Y1 + Pad, X2 + Pad, Y2 + Pad, CR, true, true, true, true, There);
        Small.Clear(0xFF204060);
        Large.Clear(0xFF204060);
        Here.DrawFill(&Small, 0xFFFFFFFF);
        Here.DrawAA(&Small, 0xFF000000);
        There.DrawFill(&Large, 0xFFFFFFFF);
        There.DrawAA(&Large, 0xFF000000);
        for (int32_t Y = 0; Y < Small.Height; ++Y)
            for (int32_t X = 0; X < Small.Width; ++X)
                ASSERT_EQ(Small.getPixel(X, Y), Large.getPixel(X + Pad, Y + Pad))
                    << X << ',' << Y << " shape " << X1 << ',' << Y1 << ',' << X2 << ',' << Y2 << " CR " << CR;
    }
}

}  // namespace
