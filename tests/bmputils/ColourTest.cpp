#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bmputils/QIVBmpUtils_p.h"

namespace {

using namespace QIVBmpUtils;

TEST(Colour, ToArgbAndToColor) {
    struct Case {
        TColor Color;
        uint8_t Alpha;
        TArgb Expected;
    } Cases[] = {
        {0x00336699, 255, 0xFF996633},
        {0x02336699, 0x80, 0x80996633},  // top byte of a plain colour dropped
        {0x00FFFFFF, 0, 0x00FFFFFF},
        {0, 255, 0xFF000000},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ToArgb(C.Color, C.Alpha), C.Expected) << std::hex << C.Color;
        EXPECT_EQ(ToColor(C.Expected), C.Color & 0x00FFFFFF) << std::hex << C.Color;
    }
    EXPECT_EQ(ToColor(0x80996633), 0x00336699);
    EXPECT_EQ(ToColor(0xFF000000), 0);
    EXPECT_GE(ToColor(0xFFFFFFFF), 0);
}

TEST(Colour, SystemColoursResolveThroughTheLowByteOnly) {
    const TColor BtnFace = TColor(0xFF00000F), SameIndex = TColor(0x8000000F);
    const Windows::COLORREF Ref = Windows::GetSysColor(Windows::COLOR_BTNFACE);
    EXPECT_EQ(ToArgb(BtnFace, 255), ToArgb(TColor(Ref), 255));
    EXPECT_EQ(ToArgb(BtnFace, 7), ToArgb(SameIndex, 7));
}

TEST(Colour, RoundTripKeepsEveryPlainColour) {
    for (uint32_t C = 0; C < 0x01000000; C += 0x010101 * 3 + 17)
        ASSERT_EQ(ToColor(ToArgb(TColor(C), 0x5A)), TColor(C));
}

TEST(Colour, SetAlphaMinMax) {
    TArgb A = 0x12345678;
    setAlpha(A, 0xAB);
    EXPECT_EQ(A, 0xAB345678u);
    EXPECT_EQ(QIVBmpUtils::min(3, 3), 3);
    EXPECT_EQ(QIVBmpUtils::min(-1, 2), -1);
    EXPECT_EQ(QIVBmpUtils::max(-1, 2), 2);
}

TEST(Blend, PixelResults) {
    struct Case {
        TArgb Color, Dest, Expected;
    } Cases[] = {
        {0x00123456, 0x00ABCDEF, 0xFFABCDEF},  // alpha 0 keeps the colour, forces opacity
        {0x7F404040, 0xFFC0C0C0, 0xFF808080},
        {0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE},  // one step short of a brighter source
        {0xFF000000, 0xFFFFFFFF, 0xFF000000},  // a darker source is reached
        {0x01000000, 0xFF010101, 0xFF000000},  // floor: any weight moves toward darker
        {0x80FFFFFF, 0xFF000000, 0xFF7F7F7F},
        {0x80FF0000, 0x000000FF, 0xFF7F007F},
    };
    for (const Case& C : Cases) {
        TArgb D = C.Dest;
        BlendPixel(C.Color, &D);
        EXPECT_EQ(D, C.Expected) << std::hex << C.Color << " over " << C.Dest;
    }
}

TEST(Blend, MatchesTheFormulaForEveryAlpha) {
    for (int A = 0; A < 256; ++A)
        for (int S = 0; S < 256; S += 5)
            for (int D = 0; D < 256; D += 7) {
                TArgb P = TArgb(D) * 0x010101u;
                BlendPixel((TArgb(A) << 24) | TArgb(S) * 0x010101u, &P);
                const int Want = D + int(std::floor((S - D) * A / 256.0));
                ASSERT_EQ(P, 0xFF000000u | TArgb(Want) * 0x010101u) << A << ' ' << S << ' ' << D;
            }
}

TEST(FillPixels, WritesExactlyCountWords) {
    for (int32_t Count : {-5, 0, 1, 3, 7, 8, 9, 64, 1000}) {
        std::vector<TArgb> Buf(1002, 0xDEADBEEF);
        FillPixels(Buf.data() + 1, Count, 0x11223344);
        const int32_t N = Count < 0 ? 0 : Count;
        EXPECT_EQ(Buf[0], 0xDEADBEEF) << Count;
        for (int32_t I = 0; I < N; ++I) ASSERT_EQ(Buf[1 + I], 0x11223344u) << Count;
        EXPECT_EQ(Buf[1 + N], 0xDEADBEEF) << Count;
    }
}

}  // namespace
