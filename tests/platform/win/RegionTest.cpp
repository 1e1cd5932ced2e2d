// The region calls of the GDI stand-in.
//
// Sections: helpers · rectangle regions · rounded rectangles (pinned outline, extent,
// randomised against a per-pixel reference, huge coordinates) · region data · combining ·
// queries · stale handles · the wrapper's storage-keeping operations against pixman.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/Gdi_p.h"
#include "tests/platform/win/RoundRectReference.h"

namespace Windows {

void PrintTo(const TRect& R, std::ostream* Os) {
    *Os << "{" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << "}";
}

namespace {

// ---- helpers ----

// Owns a region handle for the length of a test.
class TRgn {
public:
    explicit TRgn(HRGN H) : H(H) {}
    ~TRgn() {
        if (H) DeleteObject(H);
    }
    TRgn(const TRgn&) = delete;
    TRgn& operator=(const TRgn&) = delete;
    operator HRGN() const { return H; }

private:
    HRGN H;
};

// Every test must give back what it created; a region call that registers temporaries and
// forgets them shows up here.
class RegionTest : public testing::Test {
protected:
    void SetUp() override { Baseline = Testing::LiveGdiObjects(); }
    void TearDown() override {
        EXPECT_EQ(Testing::LiveGdiObjects(), Baseline) << "GDI objects leaked by the region calls";
    }

private:
    size_t Baseline = 0;
};

template <class P>
class RegionParamTest : public RegionTest, public testing::WithParamInterface<P> {};

std::vector<TRect> RectsOf(HRGN Rgn) {
    const DWORD Size = GetRegionData(Rgn, 0, nullptr);
    EXPECT_GE(Size, sizeof(RGNDATAHEADER));
    std::vector<uint32_t> Buf((Size + 3) / 4);
    auto* Data = reinterpret_cast<RGNDATA*>(Buf.data());
    EXPECT_EQ(GetRegionData(Rgn, Size, Data), Size);
    std::vector<TRect> Out(Data->rdh.nCount);
    std::memcpy(Out.data(), Data->Buffer, Out.size() * sizeof(TRect));
    return Out;
}

TRect BoxOf(HRGN Rgn, int* Type = nullptr) {
    TRect Box{-1, -1, -1, -1};
    const int T = GetRgnBox(Rgn, &Box);
    if (Type) *Type = T;
    return Box;
}

// ---- rectangle regions ----

struct TRectCase {
    int32_t X1, Y1, X2, Y2;
    TRect Box;  // all zero when empty
};

using RectRgnTest = RegionParamTest<TRectCase>;

TEST_P(RectRgnTest, NormalisesEdgesAndCoversTheHalfOpenRectangle) {
    const TRectCase& C = GetParam();
    const bool Empty = C.Box == TRect{};
    TRgn Direct(CreateRectRgn(C.X1, C.Y1, C.X2, C.Y2));
    TRgn Indirect(CreateRectRgnIndirect(Rect(C.X1, C.Y1, C.X2, C.Y2)));
    TRgn Reset(CreateRoundRectRgn(0, 0, 30, 30, 12, 12));
    ASSERT_TRUE(Direct && Indirect && Reset);
    ASSERT_EQ(SetRectRgn(Reset, C.X1, C.Y1, C.X2, C.Y2), TRUE);
    for (HRGN R : {HRGN(Direct), HRGN(Indirect), HRGN(Reset)}) {
        int Type = 0;
        EXPECT_EQ(BoxOf(R, &Type), C.Box);
        EXPECT_EQ(Type, Empty ? NULLREGION : SIMPLEREGION);
        if (Empty) continue;
        EXPECT_TRUE(PtInRegion(R, C.Box.Left, C.Box.Top));
        EXPECT_TRUE(PtInRegion(R, C.Box.Right - 1, C.Box.Bottom - 1));
        EXPECT_FALSE(PtInRegion(R, C.Box.Right, C.Box.Bottom - 1));
        EXPECT_FALSE(PtInRegion(R, C.Box.Right - 1, C.Box.Bottom));
        EXPECT_FALSE(PtInRegion(R, C.Box.Left - 1, C.Box.Top));
    }
}

constexpr int32_t G = 1 << 30;

INSTANTIATE_TEST_SUITE_P(
    Cases, RectRgnTest,
    testing::Values(TRectCase{2, 3, 10, 20, {2, 3, 10, 20}},       // in order
                    TRectCase{10, 3, 2, 20, {2, 3, 10, 20}},       // X reversed
                    TRectCase{2, 20, 10, 3, {2, 3, 10, 20}},       // Y reversed
                    TRectCase{10, 20, 2, 3, {2, 3, 10, 20}},       // both reversed
                    TRectCase{-5, -7, -1, -2, {-5, -7, -1, -2}},   // negative
                    TRectCase{4, 3, 4, 20, {}},                    // no width
                    TRectCase{2, 9, 10, 9, {}},                    // no height
                    TRectCase{-G, -G, G, G, {-G, -G, G, G}}));     // huge

// ---- rounded rectangles ----

// The rule callers rely on, restated pixel by pixel: a pixel is in when its centre lies
// inside the corner ellipse (doubled coordinates), or it is on a centre row or column.
struct TRoundRect {
    int32_t X1, Y1, X2, Y2, W, H;
};

void PrintTo(const TRoundRect& G, std::ostream* Os) {
    *Os << "CreateRoundRectRgn(" << G.X1 << ", " << G.Y1 << ", " << G.X2 << ", " << G.Y2 << ", " << G.W
        << ", " << G.H << ")";
}

struct TReference : WinTest::TRoundRectReference {
    explicit TReference(const TRoundRect& G) : TRoundRectReference(G.X1, G.Y1, G.X2, G.Y2, G.W, G.H) {}
};

// Checks the band structure against the reference without visiting every row: one
// rectangle per band, bands contiguous over the extent, each band's rows mirrored left and
// right, its first and last row matching the reference (which is monotone towards the
// centre, so the rows between match too), top and bottom mirrored.
void ExpectRoundRectBands(const TRoundRect& G) {
    SCOPED_TRACE(testing::PrintToString(G));
    const TReference Ref(G);
    TRgn Rgn(CreateRoundRectRgn(G.X1, G.Y1, G.X2, G.Y2, G.W, G.H));
    ASSERT_TRUE(Rgn);
    int Type = 0;
    ASSERT_EQ(BoxOf(Rgn, &Type), Ref.Extent());
    if (Ref.Empty()) {
        EXPECT_EQ(Type, NULLREGION);
        return;
    }
    const std::vector<TRect> Bands = RectsOf(Rgn);
    ASSERT_FALSE(Bands.empty());
    int64_t Y = Ref.T, Prev = INT64_MAX;
    const int64_t Centre = Ref.T + (Ref.B - Ref.T - 1) / 2;
    for (size_t J = 0; J < Bands.size(); ++J) {
        const TRect& Band = Bands[J];
        const TRect& Mirror = Bands[Bands.size() - 1 - J];
        ASSERT_EQ(Band.Top, Y) << "one span per row: band " << J << " does not start where the last ended";
        ASSERT_LT(Band.Top, Band.Bottom);
        const int64_t K = Band.Left - Ref.L;
        EXPECT_EQ(Ref.R - Band.Right, K) << "band " << J << " is not mirrored left/right";
        EXPECT_EQ(K, Ref.Inset(Band.Top)) << "row " << Band.Top;
        EXPECT_EQ(K, Ref.Inset(Band.Bottom - 1)) << "row " << Band.Bottom - 1;
        EXPECT_EQ(Mirror.Left, Band.Left) << "band " << J << " is not mirrored top/bottom";
        EXPECT_EQ(int64_t(Mirror.Bottom) - Ref.B, Ref.T - int64_t(Band.Top));
        if (Band.Top <= Centre) {
            EXPECT_LT(K, Prev) << "the staircase grows towards the centre at row " << Band.Top;
            Prev = K;
        }
        if (Band.Top <= Centre && Centre < Band.Bottom) {
            EXPECT_EQ(K, 0) << "the centre row is cut";
        }
        Y = Band.Bottom;
    }
    EXPECT_EQ(Y, Ref.B);
    EXPECT_EQ(Type, Bands.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

TEST_F(RegionTest, RoundRectPinnedOutline) {
    // CreateRoundRectRgn(0, 0, 11, 11, 10, 10): a 10 × 10 extent.
    const char* const Expected[] = {
        "...####...",  //
        ".########.",  //
        ".########.",  //
        "##########",  //
        "##########",  //
        "##########",  //
        "##########",  //
        ".########.",  //
        ".########.",  //
        "...####...",  //
    };
    TRgn Rgn(CreateRoundRectRgn(0, 0, 11, 11, 10, 10));
    for (int Y = -1; Y <= 10; ++Y) {
        std::string Row, Want;
        for (int X = -1; X <= 10; ++X) {
            Row += PtInRegion(Rgn, X, Y) ? '#' : '.';
            Want += (Y >= 0 && Y < 10 && X >= 0 && X < 10) ? Expected[Y][X] : '.';
        }
        EXPECT_EQ(Row, Want) << "row " << Y;
    }
    // Rows with equal spans form one band.
    const std::vector<TRect> Want = {
        {3, 0, 7, 1}, {1, 1, 9, 3}, {0, 3, 10, 7}, {1, 7, 9, 9}, {3, 9, 7, 10},
    };
    EXPECT_EQ(RectsOf(Rgn), Want);
}

using RoundRectExtentTest = RegionParamTest<TRoundRect>;

// The extent is X1 … X2 − 2 by Y1 … Y2 − 2 and the region reaches every side of it, however
// large the ellipse.
TEST_P(RoundRectExtentTest, CoversTheExtentAndTouchesEverySide) {
    const TRoundRect& G = GetParam();
    const TReference Ref(G);
    TRgn Rgn(CreateRoundRectRgn(G.X1, G.Y1, G.X2, G.Y2, G.W, G.H));
    ASSERT_TRUE(Rgn);
    const TRect Box = BoxOf(Rgn);
    EXPECT_EQ(Box, Ref.Extent());
    if (Ref.Empty()) return;
    const int32_t MidX = int32_t((Ref.L + Ref.R - 1) / 2), MidY = int32_t((Ref.T + Ref.B - 1) / 2);
    EXPECT_TRUE(PtInRegion(Rgn, MidX, Box.Top)) << "top";
    EXPECT_TRUE(PtInRegion(Rgn, MidX, Box.Bottom - 1)) << "bottom";
    EXPECT_TRUE(PtInRegion(Rgn, Box.Left, MidY)) << "left";
    EXPECT_TRUE(PtInRegion(Rgn, Box.Right - 1, MidY)) << "right";
    EXPECT_FALSE(PtInRegion(Rgn, MidX, Box.Bottom)) << "the row at Y2 - 1 is outside";
    EXPECT_FALSE(PtInRegion(Rgn, Box.Right, MidY)) << "the column at X2 - 1 is outside";
    ExpectRoundRectBands(G);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RoundRectExtentTest,
    testing::Values(TRoundRect{0, 0, 11, 11, 10, 10},      // even extent
                    TRoundRect{0, 0, 12, 12, 11, 11},      // odd extent
                    TRoundRect{5, 7, 65, 31, 16, 16},      // wide
                    TRoundRect{5, 7, 31, 95, 8, 24},       // tall, unequal radii
                    TRoundRect{0, 0, 21, 11, 200, 200},    // ellipse beyond both sides
                    TRoundRect{0, 0, 20, 12, 200, 200},    // ... with an odd height
                    TRoundRect{0, 0, 9, 40, 300, 6},       // beyond one side
                    TRoundRect{0, 0, 5, 40, 300, 300},     // narrow: the top keeps its centre columns
                    TRoundRect{0, 0, 201, 11, 400, 400},   // flat: the centre rows reach the sides
                    TRoundRect{0, 0, 3, 3, 10, 10},        // 2 × 2
                    TRoundRect{0, 0, 4, 4, 10, 10},        // 3 × 3
                    TRoundRect{0, 0, 10, 2, 10, 10},       // one row high
                    TRoundRect{0, 0, 2, 10, 10, 10},       // one column wide
                    TRoundRect{11, 11, 0, 0, 10, 10},      // reversed edges
                    TRoundRect{0, 0, 11, 11, -10, -10},    // negative ellipse
                    TRoundRect{0, 0, 30, 20, 1, 40},       // too thin an ellipse: a rectangle
                    TRoundRect{0, 0, 30, 20, 0, 0},        // no ellipse
                    TRoundRect{0, 0, 1, 10, 4, 4},         // no width left
                    TRoundRect{0, 0, 10, 1, 4, 4},         // no height left
                    TRoundRect{3, 3, 3, 3, 4, 4}));        // nothing

// Over many geometries the region is exactly the reference, pixel by pixel, and its bands
// keep the promised structure.
TEST_F(RegionTest, RoundRectMatchesReferenceOnRandomGeometries) {
    std::mt19937 Rng(20240611);
    auto Uniform = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    for (int Case = 0; Case < 1500; ++Case) {
        const int32_t X = Uniform(-300, 300), Y = Uniform(-300, 300);
        const int32_t Wd = Uniform(0, 40), Ht = Uniform(0, 40);
        TRoundRect G{X, Y, X + Wd, Y + Ht, Uniform(-50, 50), Uniform(-50, 50)};
        if (Uniform(0, 3) == 0) std::swap(G.X1, G.X2);
        if (Uniform(0, 3) == 0) std::swap(G.Y1, G.Y2);
        SCOPED_TRACE(testing::PrintToString(G));
        const TReference Ref(G);
        TRgn Rgn(CreateRoundRectRgn(G.X1, G.Y1, G.X2, G.Y2, G.W, G.H));
        int Wrong = 0;
        for (int64_t PY = Ref.T - 1; PY <= Ref.B; ++PY)
            for (int64_t PX = Ref.L - 1; PX <= Ref.R; ++PX)
                if (bool(PtInRegion(Rgn, int32_t(PX), int32_t(PY))) != Ref.Inside(PX, PY) && Wrong++ < 3)
                    ADD_FAILURE() << "pixel " << PX << ", " << PY << " should be "
                                  << (Ref.Inside(PX, PY) ? "in" : "out");
        ExpectRoundRectBands(G);
        if (HasFailure()) return;
    }
}

// Coordinates near ±2³⁰ and ellipses up to 2³¹ overflow nothing; a tall, narrow corner
// costs its few distinct spans, not its rows.
TEST_F(RegionTest, RoundRectHugeCoordinates) {
    const TRoundRect Cases[] = {
        {-G, -G, G, G, 16, 16},
        {-G, -G, G, G, 1000, 600},
        {-G, G - 9, G, G, INT_MAX, INT_MAX},    // an ellipse 2³¹ wide, 8 high
        {INT_MIN, 0, INT_MAX, 9, INT_MIN, INT_MIN},
        {0, -G, 9, G, 8, INT_MAX},              // 8 wide, 2³¹ high
        {G, G, -G, -G, -64, -2048},
        {G - 40, G - 40, G, G, INT_MIN, INT_MIN},
        {-G, -G, -G + 33, -G + 17, INT_MAX, INT_MAX},
    };
    for (const TRoundRect& C : Cases) ExpectRoundRectBands(C);
}

// ---- region data ----

class RegionDataTest : public RegionTest {
protected:
    // Three bands: the union of two overlapping squares.
    RegionDataTest() : Rgn(CreateRectRgn(0, 0, 10, 10)), Other(CreateRectRgn(5, 5, 15, 15)) {
        CombineRgn(Rgn, Rgn, Other, RGN_OR);
    }
    TRgn Rgn, Other;
    static constexpr DWORD Needed = 32 + 3 * 16;
};

TEST_F(RegionDataTest, SizeQuery) {
    EXPECT_EQ(GetRegionData(Rgn, 0, nullptr), Needed);
    alignas(8) char Buf[256];
    EXPECT_EQ(GetRegionData(Rgn, 0, reinterpret_cast<RGNDATA*>(Buf)), Needed);
    EXPECT_EQ(GetRegionData(Rgn, sizeof(Buf), nullptr), Needed);
}

TEST_F(RegionDataTest, TooSmallABufferIsLeftUntouched) {
    alignas(8) unsigned char Buf[256];
    std::memset(Buf, 0xAB, sizeof(Buf));
    EXPECT_EQ(GetRegionData(Rgn, Needed - 1, reinterpret_cast<RGNDATA*>(Buf)), 0u);
    EXPECT_EQ(GetRegionData(Rgn, 32, reinterpret_cast<RGNDATA*>(Buf)), 0u);
    for (unsigned char B : Buf) ASSERT_EQ(B, 0xAB);
}

TEST_F(RegionDataTest, HeaderAndBands) {
    alignas(8) unsigned char Buf[256];
    std::memset(Buf, 0xAB, sizeof(Buf));
    auto* Data = reinterpret_cast<RGNDATA*>(Buf);
    ASSERT_EQ(GetRegionData(Rgn, sizeof(Buf), Data), Needed);
    EXPECT_EQ(Data->rdh.dwSize, 32u);
    EXPECT_EQ(Data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(Data->rdh.nCount, 3u);
    EXPECT_EQ(Data->rdh.nRgnSize, 48u);
    EXPECT_EQ(Data->rdh.rcBound, Rect(0, 0, 15, 15));
    const TRect* R = Data->Rects();
    EXPECT_EQ(R[0], Rect(0, 0, 10, 5));
    EXPECT_EQ(R[1], Rect(0, 5, 15, 10));
    EXPECT_EQ(R[2], Rect(5, 10, 15, 15));
    EXPECT_EQ(Buf[Needed], 0xAB) << "wrote past the data";
}

TEST_F(RegionTest, RegionDataBandOrderAndMerging) {
    // Built bottom-up and right to left; two bands of equal spans that touch become one.
    TRgn Rgn(CreateRectRgn(20, 10, 30, 20));
    TRgn Part(CreateRectRgn(0, 10, 10, 20));
    ASSERT_EQ(CombineRgn(Rgn, Rgn, Part, RGN_OR), COMPLEXREGION);
    ASSERT_EQ(SetRectRgn(Part, 20, 0, 30, 10), TRUE);
    CombineRgn(Rgn, Rgn, Part, RGN_OR);
    ASSERT_EQ(SetRectRgn(Part, 0, 0, 10, 10), TRUE);
    CombineRgn(Rgn, Rgn, Part, RGN_OR);
    ASSERT_EQ(SetRectRgn(Part, 40, 5, 50, 6), TRUE);
    CombineRgn(Rgn, Rgn, Part, RGN_OR);
    const std::vector<TRect> Want = {
        {0, 0, 10, 5}, {20, 0, 30, 5}, {0, 5, 10, 6}, {20, 5, 30, 6}, {40, 5, 50, 6},
        {0, 6, 10, 20}, {20, 6, 30, 20},
    };
    EXPECT_EQ(RectsOf(Rgn), Want);
}

TEST_F(RegionTest, RegionDataOfAnEmptyRegion) {
    // Moving an empty region must not leave a stray bounding box.
    TRgn Rgn(CreateRectRgn(5, 5, 5, 9));
    EXPECT_EQ(OffsetRgn(Rgn, 7, 3), NULLREGION);
    alignas(8) unsigned char Buf[64];
    std::memset(Buf, 0xAB, sizeof(Buf));
    auto* Data = reinterpret_cast<RGNDATA*>(Buf);
    ASSERT_EQ(GetRegionData(Rgn, sizeof(Buf), Data), 32u);
    EXPECT_EQ(Data->rdh.nCount, 0u);
    EXPECT_EQ(Data->rdh.nRgnSize, 0u);
    EXPECT_EQ(Data->rdh.rcBound, TRect{});
    int Type = 0;
    EXPECT_EQ(BoxOf(Rgn, &Type), TRect{});
    EXPECT_EQ(Type, NULLREGION);
}

// ---- combining ----

enum class TAlias { None, DestIsA, DestIsB };

struct TCombineCase {
    int Mode;
    TAlias Alias;
    int Type;
    std::vector<TRect> Rects;
};

void PrintTo(const TCombineCase& C, std::ostream* Os) {
    *Os << "mode " << C.Mode << ", alias " << int(C.Alias);
}

using CombineTest = RegionParamTest<TCombineCase>;

// A = [0, 10)², B = [5, 15)².
TEST_P(CombineTest, ModesAndAliasing) {
    const TCombineCase& C = GetParam();
    TRgn A(CreateRectRgn(0, 0, 10, 10)), B(CreateRectRgn(5, 5, 15, 15)), Dest(CreateRectRgn(90, 90, 99, 99));
    const HRGN Out = C.Alias == TAlias::DestIsA ? HRGN(A) : C.Alias == TAlias::DestIsB ? HRGN(B) : HRGN(Dest);
    EXPECT_EQ(CombineRgn(Out, A, B, C.Mode), C.Type);
    EXPECT_EQ(RectsOf(Out), C.Rects);
}

const std::vector<TRect> AndRects = {{5, 5, 10, 10}};
const std::vector<TRect> OrRects = {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}};
const std::vector<TRect> XorRects = {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}};
const std::vector<TRect> DiffRects = {{0, 0, 10, 5}, {0, 5, 5, 10}};
const std::vector<TRect> CopyRects = {{0, 0, 10, 10}};

std::vector<TCombineCase> CombineCases() {
    std::vector<TCombineCase> Out;
    for (TAlias Alias : {TAlias::None, TAlias::DestIsA, TAlias::DestIsB}) {
        Out.push_back({RGN_AND, Alias, SIMPLEREGION, AndRects});
        Out.push_back({RGN_OR, Alias, COMPLEXREGION, OrRects});
        Out.push_back({RGN_XOR, Alias, COMPLEXREGION, XorRects});
        Out.push_back({RGN_DIFF, Alias, COMPLEXREGION, DiffRects});
        Out.push_back({RGN_COPY, Alias, SIMPLEREGION, CopyRects});
    }
    return Out;
}

INSTANTIATE_TEST_SUITE_P(Modes, CombineTest, testing::ValuesIn(CombineCases()));

TEST_F(RegionTest, CombineWithItself) {
    TRgn A(CreateRoundRectRgn(0, 0, 20, 20, 8, 8));
    TRgn Copy(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(CombineRgn(Copy, A, nullptr, RGN_COPY), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(A, A, A, RGN_AND), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(A, A, A, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(A, Copy));
    EXPECT_EQ(CombineRgn(A, A, A, RGN_XOR), NULLREGION);
    EXPECT_EQ(BoxOf(A), TRect{});
    EXPECT_EQ(CombineRgn(Copy, Copy, Copy, RGN_DIFF), NULLREGION);
}

TEST_F(RegionTest, CombineRejectsABadModeAndLeavesDestAlone) {
    TRgn A(CreateRectRgn(0, 0, 10, 10)), B(CreateRectRgn(5, 5, 15, 15)), Dest(CreateRectRgn(1, 2, 3, 4));
    for (int Mode : {0, 6, -1}) {
        EXPECT_EQ(CombineRgn(Dest, A, B, Mode), ERROR) << "mode " << Mode;
        EXPECT_EQ(BoxOf(Dest), Rect(1, 2, 3, 4));
    }
}

// ---- queries ----

TEST_F(RegionTest, OffsetMovesEveryBand) {
    TRgn Rgn(CreateRoundRectRgn(0, 0, 11, 11, 10, 10));
    TRgn Moved(CreateRoundRectRgn(-7, 100, 4, 111, 10, 10));
    EXPECT_EQ(OffsetRgn(Rgn, -7, 100), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(Rgn, Moved));
    EXPECT_EQ(BoxOf(Rgn), Rect(-7, 100, 3, 110));
}

// A move that would carry an edge past the 32-bit range fails and leaves the region alone; up
// to the range's ends it moves exactly.
TEST_F(RegionTest, OffsetStopsAtThe32BitRange) {
    struct Case {
        int32_t DX, DY;
        int Result;
        TRect Box;
    } const Cases[] = {
        {INT_MAX - 10, 0, SIMPLEREGION, {INT_MAX - 10, 0, INT_MAX, 10}},
        {INT_MAX - 9, 0, ERROR, {0, 0, 10, 10}},
        {0, INT_MAX, ERROR, {0, 0, 10, 10}},
        {INT_MIN, INT_MIN, SIMPLEREGION, {INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10}},
    };
    for (const Case& C : Cases) {
        TRgn Rgn(CreateRectRgn(0, 0, 10, 10));
        EXPECT_EQ(OffsetRgn(Rgn, C.DX, C.DY), C.Result) << C.DX << ',' << C.DY;
        EXPECT_EQ(BoxOf(Rgn), C.Box) << C.DX << ',' << C.DY;
    }
    TRgn Far(CreateRectRgn(INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10));
    EXPECT_EQ(OffsetRgn(Far, -1, 0), ERROR);
    EXPECT_EQ(OffsetRgn(Far, INT_MAX, INT_MAX), SIMPLEREGION);
    EXPECT_EQ(BoxOf(Far), Rect(-1, -1, 9, 9));
    TRgn Empty(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(OffsetRgn(Empty, INT_MAX, INT_MIN), NULLREGION);
    EXPECT_EQ(OffsetRgn(Empty, INT_MAX, INT_MAX), NULLREGION);
}

TEST_F(RegionTest, RectInRegionIsAnyOverlap) {
    TRgn Rgn(CreateRoundRectRgn(0, 0, 11, 11, 10, 10));  // the pinned outline above
    struct {
        TRect R;
        BOOL In;
    } const Cases[] = {
        {{0, 0, 3, 1}, FALSE},      // the cut-off top-left corner
        {{0, 0, 4, 1}, TRUE},       // reaches its first pixel
        {{-5, 3, 0, 7}, FALSE},     // touches the left side from outside
        {{9, 3, 20, 7}, TRUE},      // overlaps the right column
        {{10, 3, 20, 7}, FALSE},    // starts just outside it
        {{20, 7, 9, 3}, TRUE},      // reversed edges
        {{5, 5, 5, 9}, FALSE},      // empty
        {{-100, -100, 100, 100}, TRUE},
    };
    for (const auto& C : Cases) EXPECT_EQ(RectInRegion(Rgn, &C.R), C.In) << testing::PrintToString(C.R);
}

TEST_F(RegionTest, EqualRgnComparesPointSets) {
    TRgn Whole(CreateRectRgn(0, 0, 10, 10));
    TRgn Halves(CreateRectRgn(0, 0, 10, 4));
    TRgn Lower(CreateRectRgn(0, 4, 10, 10));
    CombineRgn(Halves, Halves, Lower, RGN_OR);
    EXPECT_EQ(EqualRgn(Whole, Halves), TRUE);
    TRgn Empty1(CreateRectRgn(3, 3, 3, 3)), Empty2(CreateRectRgn(50, 0, 40, 0));
    EXPECT_EQ(EqualRgn(Empty1, Empty2), TRUE);
    OffsetRgn(Halves, 0, 1);
    EXPECT_EQ(EqualRgn(Whole, Halves), FALSE);
}

// ---- stale handles ----

TEST_F(RegionTest, DeletedAndUnknownHandlesFail) {
    TRgn Good(CreateRectRgn(0, 0, 10, 10));
    const HRGN Stale = CreateRectRgn(0, 0, 5, 5);
    ASSERT_EQ(DeleteObject(Stale), TRUE);
    EXPECT_EQ(DeleteObject(Stale), FALSE) << "a second delete must fail, not crash";
    const HRGN Never = reinterpret_cast<HRGN>(uintptr_t(0xDEAD0));
    for (HRGN Bad : {Stale, Never, HRGN(nullptr)}) {
        SCOPED_TRACE(testing::Message() << "handle " << Bad);
        alignas(8) char Buf[64] = {};
        TRect Box{1, 2, 3, 4};
        const TRect Probe{0, 0, 5, 5};
        EXPECT_EQ(CombineRgn(Bad, Good, Good, RGN_OR), ERROR);
        EXPECT_EQ(CombineRgn(Good, Bad, Good, RGN_OR), ERROR);
        EXPECT_EQ(CombineRgn(Good, Good, Bad, RGN_OR), ERROR);
        EXPECT_EQ(CombineRgn(Good, Bad, nullptr, RGN_COPY), ERROR);
        EXPECT_EQ(GetRegionData(Bad, 0, nullptr), 0u);
        EXPECT_EQ(GetRegionData(Bad, sizeof(Buf), reinterpret_cast<RGNDATA*>(Buf)), 0u);
        EXPECT_EQ(OffsetRgn(Bad, 1, 1), ERROR);
        EXPECT_EQ(GetRgnBox(Bad, &Box), ERROR);
        EXPECT_EQ(Box, Rect(1, 2, 3, 4));
        EXPECT_EQ(PtInRegion(Bad, 1, 1), FALSE);
        EXPECT_EQ(RectInRegion(Bad, &Probe), FALSE);
        EXPECT_EQ(EqualRgn(Bad, Good), FALSE);
        EXPECT_EQ(EqualRgn(Good, Bad), FALSE);
        EXPECT_EQ(SetRectRgn(Bad, 0, 0, 1, 1), FALSE);
        EXPECT_EQ(DeleteObject(Bad), FALSE);
    }
    EXPECT_EQ(BoxOf(Good), Rect(0, 0, 10, 10)) << "a failed call changed its other operand";
}

// ---- the wrapper's storage-keeping operations against pixman ----

using detail::TPixRegion;

// The same rectangles, band for band: what pixman itself would have made.
::testing::AssertionResult SameBoxes(const pixman_region32_t* Want, const TPixRegion& Got) {
    auto* G = const_cast<pixman_region32_t*>(Got.get());
    if (!pixman_region32_selfcheck(G)) return ::testing::AssertionFailure() << "not a well-formed region";
    // Any of pixman's own calls can take it, a copy into a fresh region among them.
    pixman_region32_t Fresh;
    pixman_region32_init(&Fresh);
    pixman_region32_copy(&Fresh, G);
    const bool Copied = pixman_region32_equal(&Fresh, G);
    pixman_region32_fini(&Fresh);
    if (!Copied) return ::testing::AssertionFailure() << "its copy differs";
    int NW = 0, NG = 0;
    const pixman_box32_t* W = pixman_region32_rectangles(const_cast<pixman_region32_t*>(Want), &NW);
    const pixman_box32_t* B = Got.Boxes(&NG);
    if (NW != NG) return ::testing::AssertionFailure() << NG << " rectangles, pixman makes " << NW;
    for (int I = 0; I < NW; ++I)
        if (std::memcmp(&W[I], &B[I], sizeof(pixman_box32_t)) != 0)
            return ::testing::AssertionFailure() << "rectangle " << I << " differs";
    if (NW && std::memcmp(pixman_region32_extents(const_cast<pixman_region32_t*>(Want)), pixman_region32_extents(G),
                          sizeof(pixman_box32_t)) != 0)
        return ::testing::AssertionFailure() << "extents differ";
    return ::testing::AssertionSuccess();
}

// A random region in a small square: empty, one rectangle, or unions and holes of several,
// with rounded shapes among them so that bands of many widths meet.
TPixRegion RandomRegion(std::mt19937& Rng) {
    TPixRegion R;
    std::uniform_int_distribution<int> Coord(-8, 72), Count(0, 6);
    const int N = Count(Rng);
    for (int I = 0; I < N; ++I) {
        int X1 = Coord(Rng), Y1 = Coord(Rng), X2 = Coord(Rng), Y2 = Coord(Rng);
        if (X1 > X2) std::swap(X1, X2);
        if (Y1 > Y2) std::swap(Y1, Y2);
        TPixRegion Piece(TRect{X1, Y1, X2, Y2});
        if (Rng() % 3 == 0 && X2 - X1 > 4 && Y2 - Y1 > 4) {
            const HRGN Round = CreateRoundRectRgn(X1, Y1, X2, Y2, 10, 10);
            Piece = detail::Lookup<detail::TRegionObj>(Round)->Rgn;
            DeleteObject(Round);
        }
        TPixRegion Out;
        if (I > 0 && Rng() % 3 == 0)
            Out.SetDifference(R, Piece);
        else
            Out.SetUnion(R, Piece);
        R.Swap(Out);
    }
    return R;
}

TRect RandomClip(std::mt19937& Rng) {
    std::uniform_int_distribution<int> Coord(-16, 80);
    switch (Rng() % 8) {
        case 0: return TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        case 1: return TRect{10, 10, 10, 30};  // empty
        default: {
            int X1 = Coord(Rng), Y1 = Coord(Rng), X2 = Coord(Rng), Y2 = Coord(Rng);
            if (X1 > X2) std::swap(X1, X2);
            if (Y1 > Y2) std::swap(Y1, Y2);
            return TRect{X1, Y1, X2, Y2};
        }
    }
}

// Each operation leaves exactly pixman's rectangles in a destination reused from one result to
// the next, whatever it held before (nothing, one rectangle, many, storage kept aside).
TEST_F(RegionTest, KeptStorageOperationsMakePixmansRectangles) {
    std::mt19937 Rng(20261224);
    TPixRegion Dest, Other;
    pixman_region32_t Want;
    pixman_region32_init(&Want);
    for (int Case = 0; Case < 4000; ++Case) {
        SCOPED_TRACE(testing::Message() << "case " << Case);
        const TPixRegion A = RandomRegion(Rng), B = RandomRegion(Rng);
        auto* PA = const_cast<pixman_region32_t*>(A.get());
        auto* PB = const_cast<pixman_region32_t*>(B.get());
        TPixRegion& D = Case % 2 ? Dest : Other;
        switch (Case % 6) {
            case 0: {
                const TRect Rc = RandomClip(Rng);
                D.SetIntersection(A, Rc);
                if (Rc.Right > Rc.Left && Rc.Bottom > Rc.Top)
                    pixman_region32_intersect_rect(&Want, PA, Rc.Left, Rc.Top, uint32_t(int64_t(Rc.Right) - Rc.Left),
                                                   uint32_t(int64_t(Rc.Bottom) - Rc.Top));
                else
                    pixman_region32_clear(&Want);
                break;
            }
            case 1:
                D.SetIntersection(A, B);
                pixman_region32_intersect(&Want, PA, PB);
                break;
            case 2:
                D.SetUnion(A, B);
                pixman_region32_union(&Want, PA, PB);
                break;
            case 3:
                D.SetDifference(A, B);
                pixman_region32_subtract(&Want, PA, PB);
                break;
            case 4:
                D = A;
                pixman_region32_copy(&Want, PA);
                break;
            default:
                D.Clear();
                pixman_region32_clear(&Want);
                break;
        }
        ASSERT_TRUE(SameBoxes(&Want, D));
        ASSERT_EQ(D.Empty(), !pixman_region32_not_empty(&Want));
        // The result works as an operand and moves with Translate like any other.
        TPixRegion Moved = D;
        Moved.Translate(3, -2);
        pixman_region32_translate(&Want, 3, -2);
        ASSERT_TRUE(SameBoxes(&Want, Moved));
    }
    pixman_region32_fini(&Want);
}

}  // namespace
}  // namespace Windows
