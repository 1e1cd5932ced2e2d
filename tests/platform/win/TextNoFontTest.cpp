// A machine without any font file: the GDI refuses the font by its return value and says why
// in the last error, and the box test faces still work. Its own program, because fontconfig reads its
// configuration once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/Kernel.h"
#include "platform/win/User.h"
#include "tests/platform/win/EmptyFontConfig.h"

namespace {

using namespace Windows;

TEST(NoFont, TheFontCallsFailAndTheLastErrorSaysWhy) {
    const WinTest::TEmptyFontConfig NoFonts;

    LOGFONT L{};
    L.lfHeight = -11;
    std::strcpy(L.lfFaceName, "DejaVu Sans");
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateFontIndirect(&L), nullptr) << "a font without any font file to draw it";
        EXPECT_EQ(GetLastError(), ERROR_NO_USABLE_FONT);
    }
    // The stock font is there without asking; the text calls with it fail by their results.
    HDC DC = GetDC(nullptr);
    ASSERT_NE(DC, nullptr);
    TSize Sz{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetTextExtentPoint32A(DC, "abc", 3, &Sz));
    EXPECT_EQ(GetLastError(), ERROR_NO_USABLE_FONT);
    TEXTMETRIC M{};
    EXPECT_FALSE(GetTextMetricsA(DC, &M));
    TRect R{0, 0, 50, 20};
    EXPECT_EQ(DrawTextExA(DC, "abc", 3, &R, DT_CALCRECT, nullptr), 0);
    EXPECT_FALSE(TextOutA(DC, 0, 0, "abc", 3));

    Windows::Testing::RegisterFixedFont("Boxes", 4, 6, 1);
    std::strcpy(L.lfFaceName, "Boxes");
    HFONT Boxes = CreateFontIndirect(&L);
    ASSERT_NE(Boxes, nullptr) << "a test face needs no font file";
    SelectObject(DC, Boxes);
    ASSERT_TRUE(GetTextExtentPoint32A(DC, "abc", 3, &Sz));
    EXPECT_EQ(Sz, (TSize{12, 7}));

    ReleaseDC(nullptr, DC);
    DeleteObject(Boxes);
}

}  // namespace
