#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "bmputils/QIVBmpUtils.h"

namespace {

using namespace QIVBmpUtils;

// Region data as the platform hands it over, from rectangles given in band order.
PRgnData MakeRgnData(const std::vector<TRect>& Rects) {
    const size_t Size = sizeof(Windows::RGNDATAHEADER) + Rects.size() * sizeof(TRect);
    PRgnData D(static_cast<Windows::RGNDATA*>(::operator new(Size)));
    D->rdh = {32, Windows::RDH_RECTANGLES, Windows::DWORD(Rects.size()), Windows::DWORD(16 * Rects.size()), {}};
    if (!Rects.empty()) std::memcpy(D->Buffer, Rects.data(), Rects.size() * sizeof(TRect));
    return D;
}

// Restores AlphaDepth whatever a test does with it.
class AARecordsTest : public ::testing::Test {
protected:
    void TearDown() override { AlphaDepth = 5; }
    TQIVBitmap Bmp{24, 12};
    TAARecords Records;

    // The alpha each pixel got from DrawAA, read back from a black-over-white blend.
    std::map<std::pair<int, int>, int> BlendedAlphas(const TAARecords& R) {
        Bmp.Clear(0xFFFFFFFF);
        R.DrawAA(&Bmp, 0x00000000);
        std::map<std::pair<int, int>, int> Out;
        for (int32_t Y = 0; Y < Bmp.Height; ++Y)
            for (int32_t X = 0; X < Bmp.Width; ++X)
                if (const TArgb P = Bmp.getPixel(X, Y); P != 0xFFFFFFFF) Out[{X, Y}] = 255 - int(P & 0xFF);
        return Out;
    }
};

TEST_F(AARecordsTest, AlphaTableIsAsPublished) {
    const uint8_t Row5[6] = {182, 146, 128, 109, 73, 36};
    EXPECT_EQ(std::memcmp(AlphaValues[5], Row5, 6), 0);
    EXPECT_EQ(AlphaValues[0][0], 128);
    EXPECT_EQ(AlphaValues[4][2], 127);
    EXPECT_EQ(AlphaDepth, 5);
}

TEST_F(AARecordsTest, CornerWalkersAndTheirRuns) {
    using TAlphas = std::map<std::pair<int, int>, int>;
    struct Case {
        const char* Name;
        void (TQIVBitmap::*Walker)(PRgnData, TAARecords&) const;
        std::vector<TRect> In;
        std::vector<TAAPoint> Points;
        TAlphas Alphas;
    } Cases[] = {
        {"top-left", &TQIVBitmap::BuildAATL,
         {{5, 0, 10, 1}, {2, 1, 10, 2}, {1, 2, 10, 4}, {0, 4, 10, 5}},
         {{4, 0, 2, adLeft}, {1, 1, 0, adTop}, {0, 3, 1, adTop}},
         {{{4, 0}, 192}, {{3, 0}, 128}, {{2, 0}, 64}, {{1, 1}, 128}, {{0, 3}, 170}, {{0, 2}, 85}}},
        {"bottom-right", &TQIVBitmap::BuildAABR,
         {{10, 5, 19, 6}, {10, 6, 18, 8}, {10, 8, 17, 9}, {10, 9, 14, 10}},
         {{18, 6, 1, adBottom}, {17, 8, 0, adBottom}, {14, 9, 2, adRight}},
         {{{18, 6}, 170}, {{18, 7}, 85}, {{17, 8}, 128}, {{14, 9}, 192}, {{15, 9}, 128}, {{16, 9}, 64}}},
    };
    for (const Case& C : Cases) {
        Records.Clear();
        (Bmp.*C.Walker)(MakeRgnData(C.In), Records);
        EXPECT_EQ(Records.Rects, C.In) << C.Name;
        EXPECT_EQ(Records.Points, C.Points) << C.Name;
        // Black over white: the darkening read back is exactly the blend's alpha.
        EXPECT_EQ(BlendedAlphas(Records), C.Alphas) << C.Name;
    }
}

TEST_F(AARecordsTest, TopRightAndBottomLeftWalkers) {
    // Mirror images of the walkers above give mirrored runs.
    Bmp.BuildAATR(MakeRgnData({{0, 0, 5, 1}, {0, 1, 8, 2}, {0, 2, 9, 4}}), Records);
    EXPECT_EQ(Records.Points, (std::vector<TAAPoint>{{5, 0, 2, adRight}, {8, 1, 0, adTop}}));
    Records.Clear();
    Bmp.BuildAABL(MakeRgnData({{0, 0, 9, 2}, {1, 2, 9, 3}, {4, 3, 9, 4}}), Records);
    EXPECT_EQ(Records.Points, (std::vector<TAAPoint>{{0, 2, 0, adBottom}, {3, 3, 2, adLeft}}));
}

// Region data from a caller may span the whole 32-bit range: steps and depths are taken wide,
// and a start one column left of INT32_MIN stays at INT32_MIN, outside every bitmap either way.
TEST_F(AARecordsTest, WalkersTakeStepsAcrossTheWhole32BitRange) {
    const int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    struct Case {
        const char* Name;
        void (TQIVBitmap::*Walker)(PRgnData, TAARecords&) const;
        std::vector<TRect> In;
        TAAPoint Point;
    } Cases[] = {
        {"top-left, step 2³² − 2", &TQIVBitmap::BuildAATL, {{Hi - 1, 0, Hi, 1}, {Lo, 1, Hi, 2}}, {Hi - 2, 0, 5, adLeft}},
        {"top-left at the least column", &TQIVBitmap::BuildAATL, {{Lo, 0, 0, 1}, {Lo, 1, 0, 2}}, {Lo, 0, 0, adTop}},
        {"top-right, step 2³² − 2", &TQIVBitmap::BuildAATR, {{Lo, 0, Lo + 1, 1}, {Lo, 1, Hi, 2}}, {Lo + 1, 0, 5, adRight}},
        {"top-right, bands 2³² apart", &TQIVBitmap::BuildAATR, {{0, Lo, 5, Lo + 1}, {0, Hi - 1, 6, Hi}}, {5, Hi - 2, 5, adTop}},
        {"bottom-left, step 2³² − 2", &TQIVBitmap::BuildAABL, {{Lo, 0, 10, 1}, {Hi - 1, 1, Hi, 2}}, {Hi - 2, 1, 5, adLeft}},
        {"bottom-left, tall band", &TQIVBitmap::BuildAABL, {{0, Lo, 5, Lo + 1}, {0, Lo + 1, 5, Hi}}, {0, Lo + 1, 5, adBottom}},
        {"bottom-right, step 2³² − 2", &TQIVBitmap::BuildAABR, {{0, 0, Hi, 1}, {0, 1, Lo + 1, 2}}, {Lo + 1, 1, 5, adRight}},
    };
    for (const Case& C : Cases) {
        Records.Clear();
        (Bmp.*C.Walker)(MakeRgnData(C.In), Records);
        EXPECT_EQ(Records.Rects, C.In) << C.Name;
        EXPECT_EQ(Records.Points, std::vector<TAAPoint>{C.Point}) << C.Name;
        EXPECT_TRUE(BlendedAlphas(Records).empty()) << C.Name << ": every run lies outside the bitmap";
    }
}

TEST_F(AARecordsTest, LongStepsAreCappedByAlphaDepth) {
    const std::vector<TRect> Step9{{10, 0, 12, 1}, {1, 1, 12, 2}};  // d = 9
    Bmp.BuildAATL(MakeRgnData(Step9), Records);
    ASSERT_EQ(Records.Points.size(), 1u);
    EXPECT_EQ(Records.Points[0].Depth, 5);
    auto Got = BlendedAlphas(Records);
    const int Want[6] = {182, 146, 128, 109, 73, 36};
    ASSERT_EQ(Got.size(), 6u) << "the other three pixels of the step get nothing";
    for (int I = 0; I < 6; ++I) EXPECT_NEAR((Got[{9 - I, 0}]), Want[I], 1) << I;

    struct Case {
        int32_t Depth;
        size_t Drawn;
    } Cases[] = {{0, 1}, {-1, 0}};
    for (const Case& C : Cases) {
        AlphaDepth = C.Depth;
        Records.Clear();
        Bmp.BuildAATL(MakeRgnData(Step9), Records);
        EXPECT_EQ(Records.Rects.size(), 2u);
        EXPECT_EQ(BlendedAlphas(Records).size(), C.Drawn) << "AlphaDepth " << C.Depth;
    }
}

TEST_F(AARecordsTest, DegenerateRegions) {
    Bmp.BuildAATL(MakeRgnData({{1, 2, 3, 4}}), Records);
    EXPECT_EQ(Records.Rects, (std::vector<TRect>{{1, 2, 3, 4}}));
    EXPECT_TRUE(Records.Points.empty());
    Records.Clear();
    Bmp.BuildAABR(MakeRgnData({}), Records);
    Bmp.BuildAABL(nullptr, Records);
    EXPECT_TRUE(Records.Rects.empty());
    EXPECT_TRUE(Records.Points.empty());
}

TEST_F(AARecordsTest, DrawingUsesTheListsAndIgnoresTheColoursAlpha) {
    Records.AddRect({1, 1, 4, 3});
    Records.AddPoint(4, 1, 2, adRight);
    TQIVBitmap A(10, 5), B(10, 5);
    A.Clear(0xFF000000);
    B.Clear(0xFF000000);
    Records.DrawAA(&A, 0x00FF0000);
    Records.DrawAA(&B, 0xFFFF0000);
    EXPECT_EQ(std::memcmp(A.Bits, B.Bits, 10 * 5 * 4), 0);
    Records.DrawFill(&A, 0x8000FF00);  // stored as given, not blended
    EXPECT_EQ(A.getPixel(1, 1), 0x8000FF00u);
    EXPECT_EQ(A.getPixel(4, 1), 0xFFBF0000u);  // 192/256 of red over black

    Records.Clear();
    A.Clear(0xFF000000);
    Records.DrawFill(&A, 0xFFFFFFFF);
    Records.DrawAA(&A, 0xFFFFFFFF);
    for (int32_t I = 0; I < 50; ++I) ASSERT_EQ(A.Bits[I], 0xFF000000u);
}

TEST_F(AARecordsTest, DrawAAExSpreadsThePixelBehindEachRun) {
    Bmp.Clear(0xFFFFFFFF);
    Bmp.setPixel(5, 0, 0xFF0000FF);
    Records.AddPoint(4, 0, 2, adLeft);
    Records.AddPoint(0, 0, 0, adLeft);  // its colour source (1, 0) lies inside; fine
    Records.AddPoint(0, 5, 0, adRight);  // its source (−1, 5) lies outside: skipped
    Records.DrawAAEx(&Bmp);
    EXPECT_EQ(Bmp.getPixel(4, 0), 0xFF3F3FFFu);  // alpha 192 of blue over white
    EXPECT_EQ(Bmp.getPixel(0, 5), 0xFFFFFFFFu);
}

TEST_F(AARecordsTest, RunsReachingOutsideTheBitmapAreClipped) {
    Records.AddPoint(1, 0, 5, adLeft);    // two pixels inside
    Records.AddPoint(0, 11, 5, adBottom); // one pixel inside
    Records.AddPoint(23, 3, 9, adRight);  // a depth beyond the table draws as the deepest row
    auto Got = BlendedAlphas(Records);
    EXPECT_EQ(Got.size(), 4u);
    EXPECT_NEAR((Got[{1, 0}]), 182, 1);
    EXPECT_NEAR((Got[{0, 0}]), 146, 1);
    EXPECT_NEAR((Got[{0, 11}]), 182, 1);
    EXPECT_NEAR((Got[{23, 3}]), 182, 1);
}

}  // namespace
