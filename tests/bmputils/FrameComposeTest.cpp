// The one-pass frame composition against the layered drawing it replaces, and composed straight
// into a DC against composed in a surface and copied in: every pixel equal, in every way of
// storing pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Processor_p.h"
#include "platform/win/Windows.h"

namespace {

using namespace QIVBmpUtils;
using Windows::detail::NeverBytes;
using Windows::detail::TStoreLimits;

// The processor's own limits, string stores for every long run, streamed stores for every run.
std::vector<TStoreLimits> StoreWays() {
    return {Windows::detail::StoreLimits(), {0, NeverBytes, NeverBytes}, {0, 0, 0}};
}

// A surface filled with noise, standing for whatever the parent painted into it.
void Noise(TQIVBitmap& B, std::mt19937& Rng) {
    for (int32_t I = 0; I < B.Width * B.Height; ++I) B.Bits[I] = TArgb(Rng());
}

// Composes both ways over the same start and reports the first pixel that differs.
::testing::AssertionResult SamePixels(TFrameComposer& Composer, int32_t W, int32_t H, const TArgb* Background,
                                      const std::vector<TFrameLayer>& Layers, std::mt19937& Rng) {
    TQIVBitmap Layered(W, H), OnePass(W, H);
    Noise(Layered, Rng);
    std::copy(Layered.Bits, Layered.Bits + ptrdiff_t(W) * H, OnePass.Bits);
    TFrameComposer::ComposeLayered(&Layered, Background, Layers.data(), int32_t(Layers.size()));
    Composer.Compose(&OnePass, Background, Layers.data(), int32_t(Layers.size()));
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            if (Layered.getPixel(X, Y) != OnePass.getPixel(X, Y)) {
                std::ostringstream S;
                S << std::hex << "pixel (" << std::dec << X << ", " << Y << ") layered 0x" << std::hex
                  << Layered.getPixel(X, Y) << " one-pass 0x" << OnePass.getPixel(X, Y);
                return ::testing::AssertionFailure() << S.str();
            }
    return ::testing::AssertionSuccess();
}

// Colours drawn from a small palette half of the time, so neighbouring layers and the
// background often share one and the spans of equal colour are merged.
TArgb RandomColour(std::mt19937& Rng) {
    static const TArgb Palette[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF3C7FB1u, 0xFF808080u};
    return Rng() % 2 ? Palette[Rng() % 4] : TArgb(Rng());
}

struct TCase {
    int32_t W, H, B, S, CR;
    bool TL, TR, BL, BR, Runs, Opaque;
    std::string Describe() const {
        std::ostringstream O;
        O << W << "x" << H << " B" << B << " S" << S << " CR" << CR << " corners " << TL << TR << BL << BR << " runs "
          << Runs << (Opaque ? " opaque" : " transparent");
        return O.str();
    }
};

// The edit control's three shapes for one geometry.
struct TFrameShapes {
    TAARecords Outer, Face, Shadow;
    explicit TFrameShapes(const TCase& C) {
        TQIVBitmap Probe(1, 1);
        const int32_t W = C.W, H = C.H, B = C.B, S = C.S;
        Probe.BuildRegionData(0, 0, W - S + 1, H - S + 1, C.CR, C.TL, C.TR, C.BL, C.BR, Outer);
        Probe.BuildRegionData(B, B, W - B - S + 1, H - B - S + 1, C.CR, C.TL, C.TR, C.BL, C.BR, Face);
        if (S > 0) Probe.BuildRegionData(S, S, W + 1, H + 1, C.CR, C.TL, C.TR, C.BL, C.BR, Shadow);
    }
    // In the control's drawing order, in random colours.
    std::vector<TFrameLayer> Layers(const TCase& C, bool Runs, std::mt19937& Rng) const {
        std::vector<TFrameLayer> L;
        if (C.S > 0) L.push_back({&Shadow, RandomColour(Rng), Runs});
        if (C.B > 0) L.push_back({&Outer, RandomColour(Rng), Runs});
        L.push_back({&Face, RandomColour(Rng), Runs});
        return L;
    }
};

void CheckFrame(TFrameComposer& Composer, const TCase& C, std::mt19937& Rng) {
    const TFrameShapes Shapes(C);
    // Twice: the second paint of one geometry, in other colours and the other background,
    // reuses what the first resolved.
    for (const bool Opaque : {C.Opaque, !C.Opaque}) {
        const TArgb Back = RandomColour(Rng);
        EXPECT_TRUE(SamePixels(Composer, C.W, C.H, Opaque ? &Back : nullptr, Shapes.Layers(C, C.Runs, Rng), Rng))
            << C.Describe() << (Opaque == C.Opaque ? "" : ", repainted the other way");
    }
}

// A geometry as the control makes them: mostly within its clamp of border and shadow to half
// the smaller side, sometimes beyond it.
TCase RandomCase(std::mt19937& Rng) {
    auto Pick = [&](int32_t Lo, int32_t Hi) { return Lo + int32_t(Rng() % uint32_t(Hi - Lo + 1)); };
    TCase C;
    C.W = Pick(1, 48);
    C.H = Pick(1, 32);
    const int32_t Half = std::min(C.W, C.H) / 2;
    C.B = Rng() % 8 ? Pick(0, Half) : Pick(0, 12);
    C.S = Rng() % 8 ? Pick(0, Half) : Pick(0, 12);
    C.CR = Rng() % 10 ? Pick(0, 30) : Pick(0, 255);
    const uint32_t Corners = Rng();
    C.TL = Corners & 1, C.TR = Corners & 2, C.BL = Corners & 4, C.BR = Corners & 8;
    C.Runs = Rng() % 4 != 0;
    C.Opaque = Rng() % 2;
    return C;
}

// Random edit geometries, mostly small, then a few of real sizes.
std::vector<TCase> EditCases(std::mt19937& Rng, int Count) {
    std::vector<TCase> Cases;
    for (int I = 0; I < Count; ++I) Cases.push_back(RandomCase(Rng));
    for (TCase C : {TCase{121, 21, 1, 1, 10, true, true, true, true, true, true},
                    TCase{400, 40, 3, 2, 20, true, false, true, true, true, false},
                    TCase{640, 480, 5, 4, 255, true, true, false, true, true, true},
                    TCase{1920, 1080, 1, 1, 10, true, true, true, true, true, false},
                    TCase{1920, 1080, 2, 0, 6, false, true, true, false, false, true}})
        Cases.push_back(C);
    return Cases;
}

TEST(FrameComposeTest, EditFramesEqualTheLayeredDrawing) {
    std::mt19937 Rng(12345);
    TFrameComposer Composer;  // one for all cases: its storage is reused across sizes
    const std::vector<TCase> Cases = EditCases(Rng, 3000);
    for (const TStoreLimits& Way : StoreWays()) {
        const Windows::detail::TStoreLimitsScope Limits(Way);
        for (const TCase& C : Cases) {
            CheckFrame(Composer, C, Rng);
            if (HasFailure()) return;  // the first case that differs says enough
        }
    }
}

// Prepared for the shapes it then composes, or for others (another geometry, the runs
// switched, another size): a compose draws what it is given, never what was prepared.
TEST(FrameComposeTest, APreparedComposerDrawsWhatItIsGiven) {
    std::mt19937 Rng(4242);
    TFrameComposer Composer;
    for (int I = 0; I < 1000 && !HasFailure(); ++I) {
        const TCase Drawn = RandomCase(Rng);
        const TCase Prepared = Rng() % 2 ? Drawn : RandomCase(Rng);
        const TFrameShapes DrawnShapes(Drawn), PreparedShapes(Prepared);
        const bool PreparedRuns = Rng() % 4 ? Prepared.Runs : !Prepared.Runs;
        const TQIVBitmap Size(Rng() % 4 ? Prepared.W : Prepared.W + 3, Prepared.H);
        const std::vector<TFrameLayer> Ahead = PreparedShapes.Layers(Prepared, PreparedRuns, Rng);
        Composer.Prepare(&Size, Ahead.data(), int32_t(Ahead.size()));
        const TArgb Back = RandomColour(Rng);
        EXPECT_TRUE(SamePixels(Composer, Drawn.W, Drawn.H, Drawn.Opaque ? &Back : nullptr,
                               DrawnShapes.Layers(Drawn, Drawn.Runs, Rng), Rng))
            << Drawn.Describe() << " prepared for " << Prepared.Describe() << " at " << Size.Width << "x" << Size.Height
            << (PreparedRuns == Prepared.Runs ? "" : " with the runs switched");
    }
}

// Any lists, not only the region builder's: overlapping, inverted and off-surface rectangles,
// runs of every direction and depth, layers without runs or without records.
TEST(FrameComposeTest, ArbitraryRecordsEqualTheLayeredDrawing) {
    std::mt19937 Rng(777);
    TFrameComposer Composer;
    auto Pick = [&](int32_t Lo, int32_t Hi) { return Lo + int32_t(Rng() % uint32_t(Hi - Lo + 1)); };
    for (int I = 0; I < 2000 && !HasFailure(); ++I) {
        const int32_t W = Pick(1, 24), H = Pick(1, 24);
        std::vector<TAARecords> Records(size_t(Pick(1, 4)));
        std::vector<TFrameLayer> Layers;
        for (TAARecords& R : Records) {
            for (int32_t N = Pick(0, 5); N > 0; --N) {
                const int32_t L = Pick(-4, W + 2), T = Pick(-4, H + 2);
                R.AddRect(TRect{L, T, L + Pick(-2, W + 4), T + Pick(-2, H + 4)});
            }
            for (int32_t N = Pick(0, 8); N > 0; --N)
                R.AddPoint(Pick(-3, W + 3), Pick(-3, H + 3), Pick(-1, 7), TAADirection(Pick(0, 3)));
            Layers.push_back({Rng() % 8 ? &R : nullptr, RandomColour(Rng), Rng() % 4 != 0});
        }
        if (Rng() % 50 == 0) Records.front().AddPoint(INT32_MAX, INT32_MIN, 5, adLeft);
        const TArgb Back = RandomColour(Rng);
        EXPECT_TRUE(SamePixels(Composer, W, H, Rng() % 2 ? &Back : nullptr, Layers, Rng)) << "case " << I;
    }
}

// The lists are public: what a caller changes in them between two paints of one size must show,
// however little it changes.
TEST(FrameComposeTest, ListsChangedInPlaceBetweenPaintsAreComposedAnew) {
    const struct {
        const char* Name;
        void (*Change)(TAARecords& Outer, TAARecords& Face);
    } Cases[] = {
        {"a fill moved to another layer's place", [](TAARecords& Outer, TAARecords& Face) { Face.Rects.back() = Outer.Rects.back(); }},
        {"a fill gone", [](TAARecords&, TAARecords& Face) { Face.Rects.pop_back(); }},
        {"every fill of the top layer gone", [](TAARecords&, TAARecords& Face) { Face.Rects.clear(); }},
        {"a fill added in a corner", [](TAARecords&, TAARecords& Face) { Face.AddRect(TRect{0, 0, 5, 5}); }},
        {"a fill that now reaches past the surface", [](TAARecords&, TAARecords& Face) { Face.Rects.front().Bottom = 99; }},
        {"a run one step deeper", [](TAARecords& Outer, TAARecords&) { ++Outer.Points.front().Depth; }},
        {"a run of the top layer gone", [](TAARecords&, TAARecords& Face) { Face.Points.pop_back(); }},
    };
    std::mt19937 Rng(99);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TQIVBitmap Probe(1, 1);
        TAARecords Outer, Face;
        Probe.BuildRegionData(0, 0, 121, 21, 10, true, true, true, true, Outer);
        Probe.BuildRegionData(1, 1, 120, 20, 10, true, true, true, true, Face);
        ASSERT_FALSE(Face.Rects.empty() || Face.Points.empty() || Outer.Points.empty());
        const std::vector<TFrameLayer> Layers{{&Outer, 0xFF3C7FB1u, true}, {&Face, 0xFFFFFFFFu, true}};
        const TArgb Back = 0xFF808080u;
        TFrameComposer Composer;
        EXPECT_TRUE(SamePixels(Composer, 121, 21, &Back, Layers, Rng));
        C.Change(Outer, Face);
        EXPECT_TRUE(SamePixels(Composer, 121, 21, &Back, Layers, Rng));
    }
}

// Composers of equal shapes share what they resolve, found by the shapes' contents, not by
// which lists hold them; a difference in anything the pixels depend on, made between two
// paints, parts them, and neither composer's pixels change by the other's.
TEST(FrameComposeTest, OnlyEqualShapesShareOneResolution) {
    struct TVariant {
        int32_t W = 121, H = 21;
        TAARecords Outer, Face, Shadow;
        std::vector<TFrameLayer> Layers;
        TVariant() {
            TQIVBitmap Probe(1, 1);
            Probe.BuildRegionData(0, 0, 121, 21, 10, true, true, true, true, Outer);
            Probe.BuildRegionData(1, 1, 120, 20, 10, true, true, true, true, Face);
            Probe.BuildRegionData(1, 1, 122, 22, 10, true, true, true, true, Shadow);
            Layers = {{&Outer, 0xFF3C7FB1u, true}, {&Face, 0xFFFFFFFFu, true}};
        }
    };
    const struct {
        const char* Name;
        bool Shared;
        void (*Change)(TVariant& V);
    } Cases[] = {
        {"equal shapes in other lists, in other colours", true,
         [](TVariant& V) { V.Layers[0].Color = 0xFF000000u, V.Layers[1].Color = 0xFF808080u; }},
        {"a fill one pixel wider", false, [](TVariant& V) { ++V.Face.Rects.back().Right; }},
        {"a fill moved to the end of its list", false,
         [](TVariant& V) { std::rotate(V.Face.Rects.begin(), V.Face.Rects.begin() + 1, V.Face.Rects.end()); }},
        {"a run one step deeper", false, [](TVariant& V) { ++V.Outer.Points.front().Depth; }},
        {"a run turned round", false,
         [](TVariant& V) {
             TAAPoint& P = V.Face.Points.front();
             P.Direction = P.Direction == adLeft ? adRight : adLeft;
         }},
        {"the runs of one layer not drawn", false, [](TVariant& V) { V.Layers[0].Runs = false; }},
        {"a layer without records", false, [](TVariant& V) { V.Layers[0].Records = nullptr; }},
        {"the layers the other way round", false, [](TVariant& V) { std::swap(V.Layers[0], V.Layers[1]); }},
        {"a shadow layer under them", false,
         [](TVariant& V) { V.Layers.insert(V.Layers.begin(), TFrameLayer{&V.Shadow, 0xFF808080u, true}); }},
        {"a surface one row taller", false, [](TVariant& V) { ++V.H; }},
        {"a surface one column narrower", false, [](TVariant& V) { --V.W; }},
        {"another alpha table", false,
         [](TVariant&) {
             for (auto& Row : AlphaValues)
                 for (uint8_t& A : Row) A ^= 0x40;
         }},
    };
    uint8_t Alphas[6][6];
    std::memcpy(Alphas, AlphaValues, sizeof Alphas);
    std::mt19937 Rng(24);
    const TArgb Back = 0xFF102030u;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVariant A, B;
        TFrameComposer First, Second;
        EXPECT_TRUE(SamePixels(First, A.W, A.H, &Back, A.Layers, Rng));
        EXPECT_TRUE(SamePixels(Second, B.W, B.H, &Back, B.Layers, Rng));
        EXPECT_TRUE(Second.SharesShapesWith(First));
        C.Change(B);  // in place, between two paints
        EXPECT_TRUE(SamePixels(Second, B.W, B.H, nullptr, B.Layers, Rng));
        EXPECT_EQ(Second.SharesShapesWith(First), C.Shared);
        std::memcpy(AlphaValues, Alphas, sizeof Alphas);
        EXPECT_TRUE(SamePixels(First, A.W, A.H, nullptr, A.Layers, Rng));
    }
}

// One composer's lists changed in place after another took the same shapes: the other keeps
// composing what it was given.
TEST(FrameComposeTest, AChangeToSharedShapesStaysWithItsComposer) {
    TQIVBitmap Probe(1, 1);
    TAARecords Outer, Face, Changed;
    Probe.BuildRegionData(0, 0, 121, 21, 10, true, true, true, true, Outer);
    Probe.BuildRegionData(1, 1, 120, 20, 10, true, true, true, true, Face);
    Probe.BuildRegionData(1, 1, 120, 20, 10, true, true, true, true, Changed);
    const std::vector<TFrameLayer> Kept{{&Outer, 0xFF3C7FB1u, true}, {&Face, 0xFFFFFFFFu, true}};
    const std::vector<TFrameLayer> Edited{{&Outer, 0xFF3C7FB1u, true}, {&Changed, 0xFFFFFFFFu, true}};
    std::mt19937 Rng(5);
    const TArgb Back = 0xFF808080u;
    TFrameComposer First, Second;
    EXPECT_TRUE(SamePixels(First, 121, 21, &Back, Kept, Rng));
    EXPECT_TRUE(SamePixels(Second, 121, 21, &Back, Edited, Rng));
    EXPECT_TRUE(Second.SharesShapesWith(First));
    Changed.Rects.pop_back();
    Changed.Points.front().Depth = 0;
    EXPECT_TRUE(SamePixels(Second, 121, 21, &Back, Edited, Rng));
    EXPECT_FALSE(Second.SharesShapesWith(First));
    EXPECT_TRUE(SamePixels(First, 121, 21, &Back, Kept, Rng));
}

TEST(FrameComposeTest, NoLayersLeavesTheSurfaceOrClearsIt) {
    std::mt19937 Rng(1);
    TFrameComposer Composer;
    const TArgb Back = 0xFF102030u;
    EXPECT_TRUE(SamePixels(Composer, 7, 5, nullptr, {}, Rng));
    EXPECT_TRUE(SamePixels(Composer, 7, 5, &Back, {}, Rng));
}

// A destination as a window DC presents one: a larger surface, the frame somewhere in it by the
// viewport origin, clipped to a few rectangles (or not at all); the same in two surfaces.
struct TDestination {
    TQIVBitmap A, B;
    TDestination(int32_t W, int32_t H, std::mt19937& Rng) : A(W, H), B(W, H) {
        Noise(A, Rng);
        std::copy(A.Bits, A.Bits + ptrdiff_t(W) * H, B.Bits);
        auto Pick = [&](int32_t Lo, int32_t Hi) { return Lo + int32_t(Rng() % uint32_t(Hi - Lo + 1)); };
        const int32_t OX = Pick(-8, W), OY = Pick(-8, H);
        const int Rects = Pick(0, 4);
        Windows::HRGN Clip = Rects ? Windows::CreateRectRgn(0, 0, 0, 0) : nullptr;
        for (int I = 0; I < Rects; ++I) {
            const int32_t L = Pick(-4, W), T = Pick(-4, H);
            Windows::HRGN R = Windows::CreateRectRgn(L, T, L + Pick(0, W), T + Pick(0, H));
            Windows::CombineRgn(Clip, Clip, R, Windows::RGN_OR);
            Windows::DeleteObject(R);
        }
        for (TQIVBitmap* S : {&A, &B}) {
            Windows::SetViewportOrgEx(S->DC, OX, OY, nullptr);
            if (Clip) Windows::SelectClipRgn(S->DC, Clip);
        }
        if (Clip) Windows::DeleteObject(Clip);
    }
};

TEST(FrameComposeTest, ComposingIntoADcEqualsComposingAndCopyingIn) {
    std::mt19937 Rng(4242);
    TFrameComposer Copied, Direct;
    const std::vector<TCase> Cases = EditCases(Rng, 600);
    for (const TStoreLimits& Way : StoreWays()) {
        const Windows::detail::TStoreLimitsScope Limits(Way);
        for (const TCase& C : Cases) {
            if (C.W * C.H > 100000) continue;  // the full-HD cases take too long in three ways
            const TFrameShapes Shapes(C);
            const std::vector<TFrameLayer> Layers = Shapes.Layers(C, C.Runs, Rng);
            const TArgb Back = RandomColour(Rng);
            const TArgb* Background = C.Opaque ? &Back : nullptr;
            TDestination D(C.W + int32_t(Rng() % 40), C.H + int32_t(Rng() % 40), Rng);
            // The surface's pixels show where no fill covers a transparent frame.
            TQIVBitmap Frame(C.W, C.H), Under(C.W, C.H);
            Noise(Frame, Rng);
            std::copy(Frame.Bits, Frame.Bits + ptrdiff_t(C.W) * C.H, Under.Bits);
            Copied.Compose(&Frame, Background, Layers.data(), int32_t(Layers.size()));
            Frame.DrawTo(D.A.DC, 0, 0);
            const std::vector<TArgb> Before(Under.Bits, Under.Bits + ptrdiff_t(C.W) * C.H);
            ASSERT_TRUE(Direct.ComposeInto(D.B.DC, &Under, Background, Layers.data(), int32_t(Layers.size())));
            for (int32_t I = 0; I < D.A.Width * D.A.Height; ++I)
                ASSERT_EQ(D.A.Bits[I], D.B.Bits[I]) << C.Describe() << ": pixel (" << I % D.A.Width << ", "
                                                    << I / D.A.Width << ") of the destination";
            ASSERT_TRUE(std::equal(Before.begin(), Before.end(), Under.Bits)) << C.Describe() << ": the surface changed";
        }
    }
}

TEST(FrameComposeTest, ComposingIntoAnUnknownDcDrawsNothing) {
    TFrameComposer Composer;
    TAARecords Face;
    Face.AddRect(TRect{0, 0, 4, 4});
    const TFrameLayer Layer{&Face, 0xFF112233u, false};
    const TArgb Back = 0xFF000000u;
    TQIVBitmap Frame(4, 4);
    EXPECT_FALSE(Composer.ComposeInto(reinterpret_cast<Windows::HDC>(uintptr_t(0xDEAD)), &Frame, &Back, &Layer, 1));
    EXPECT_FALSE(Composer.ComposeInto(nullptr, &Frame, &Back, &Layer, 1));
}

// The rectangle a transparent control's parent need not paint: every pixel of it is stored by
// the composition whatever the surface held, and for the edit's frame it is most of the frame.
TEST(FrameComposeTest, TheCoveredRectangleIsStoredWhateverTheSurfaceHeld) {
    std::mt19937 Rng(99);
    TFrameComposer Composer;
    for (const TCase& C : EditCases(Rng, 400)) {
        if (C.W * C.H > 100000) continue;
        const TFrameShapes Shapes(C);
        const std::vector<TFrameLayer> Layers = Shapes.Layers(C, C.Runs, Rng);
        const TRect R = Composer.Covered(C.W, C.H, Layers.data(), int32_t(Layers.size()));
        TQIVBitmap A(C.W, C.H), B(C.W, C.H);
        Noise(A, Rng);
        Noise(B, Rng);
        Composer.Compose(&A, nullptr, Layers.data(), int32_t(Layers.size()));
        Composer.Compose(&B, nullptr, Layers.data(), int32_t(Layers.size()));
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X)
                ASSERT_EQ(A.getPixel(X, Y), B.getPixel(X, Y)) << C.Describe() << ": (" << X << ", " << Y << ") in "
                                                              << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
    }
    // A 400 × 40 edit frame (border and shadow 1, CornerRound 10): all but the rounded ends.
    const TCase Edit{400, 40, 1, 1, 10, true, true, true, true, true, false};
    const TFrameShapes Shapes(Edit);
    const std::vector<TFrameLayer> Layers = Shapes.Layers(Edit, Edit.Runs, Rng);
    const TRect R = Composer.Covered(400, 40, Layers.data(), int32_t(Layers.size()));
    EXPECT_GE(int64_t(R.Right - R.Left) * (R.Bottom - R.Top), 400 * 40 * 3 / 4)
        << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
    TAARecords None;
    const TFrameLayer Empty{&None, 0xFF000000u, true};
    EXPECT_EQ(Composer.Covered(10, 10, &Empty, 1), TRect{});
}

}  // namespace
