// System colours and MulDiv.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/Kernel.h"

namespace {

using namespace Windows;

// Checks colour lookup, scaled integer division, brush fills and the GDI handle table against
// fixed or recomputed answers. The first three tests only feed tables of arguments to a function
// and compare results. The last two paint through a memory DC into a 32-bit DIB section and read
// the pixels straight from its memory. Both take the live object count before creating anything
// and expect the same count after their clean-up, so a new object in either must be deleted before
// that final check.
TEST(GetSysColor, ClassicSchemeAsBgr) {
    // Values are 0x00BBGGRR, blue in the high byte: COLOR_INFOBK, 0xE1FFFF, is full red and green
    // with blue 0xE1, a pale yellow.
    const std::pair<int, COLORREF> Cases[] = {
        {COLOR_SCROLLBAR, 0xC0C0C0},
        {COLOR_BACKGROUND, 0x808000},
        {COLOR_ACTIVECAPTION, 0x800000},
        {COLOR_INACTIVECAPTION, 0x808080},
        {COLOR_WINDOW, 0xFFFFFF},
        {COLOR_WINDOWTEXT, 0x000000},
        {COLOR_INACTIVEBORDER, 0xC0C0C0},
        {COLOR_HIGHLIGHT, 0x800000},
        {COLOR_HIGHLIGHTTEXT, 0xFFFFFF},
        {COLOR_BTNFACE, 0xC0C0C0},
        {COLOR_BTNSHADOW, 0x808080},
        {COLOR_GRAYTEXT, 0x808080},
        {COLOR_BTNHIGHLIGHT, 0xFFFFFF},
        {COLOR_3DDKSHADOW, 0x000000},
        {COLOR_3DLIGHT, 0xC0C0C0},
        {COLOR_INFOBK, 0xE1FFFF},
        {COLOR_HOTLIGHT, 0x800000},
        {COLOR_GRADIENTACTIVECAPTION, 0xD08410},
        {COLOR_GRADIENTINACTIVECAPTION, 0xB5B5B5},
        {COLOR_MENUHILIGHT, 0x800000},
        {COLOR_MENUBAR, 0xC0C0C0},
    };
    for (auto [Index, Colour] : Cases) EXPECT_EQ(GetSysColor(Index), Colour) << "index " << Index;
}

TEST(GetSysColor, UnknownIndicesAreBlack) {
    // 25 is a gap inside the index range and 31 lies just past COLOR_MENUBAR. Zero is also the
    // real answer for COLOR_WINDOWTEXT, so the result alone cannot tell an unknown index from
    // black.
    for (int Index : {-1, 25, 31, 0xFF, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(GetSysColor(Index), 0u) << "index " << Index;
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsOutsideInt32) {
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    struct TCase {
        int32_t A, B, C, Expected;
    };
    // 10 * 9 / 12 is 7.5 and gives 8; with one sign flipped it gives -8, not -7. Failure is
    // reported as -1, for a zero divisor as well as for a quotient beyond 32 bits such as Min * -1
    // / 1 = 2147483648.
    const TCase Cases[] = {
        // A half, under every sign combination.
        {10, 9, 12, 8},
        {-10, 9, 12, -8},
        {10, -9, 12, -8},
        {10, 9, -12, -8},
        {-10, -9, 12, 8},
        {-10, 9, -12, 8},
        {10, -9, -12, 8},
        {-10, -9, -12, -8},
        {1, 1, 2, 1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        // Below and above a half.
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {-7, 1, 3, -2},
        {-8, 1, 3, -3},
        {7, 1, -3, -2},
        {-8, -1, 3, 3},
        // Exact and zero.
        {6, 4, 3, 8},
        {0, 5, -3, 0},
        {5, 0, 7, 0},
        // The product needs 64 bits.
        {Max, Max, Max, Max},
        {100000, 100000, 7, 1428571429},
        {Min, Min, Min, Min},
        {Max, Max, Min, -2147483646},
        {Min + 1, 1, 2, -1073741824},
        {Min, 1, 2, -1073741824},
        {Min, 1, 1, Min},
        // The result does not fit.
        {Min, 1, -1, -1},
        {Min, -1, 1, -1},
        {0x10000, 0x10000, 1, -1},
        {Max, Max, 1, -1},
        {100000, 100000, 3, -1},
        {Max, 2, 1, -1},
        // No divisor.
        {1, 1, 0, -1},
        {0, 0, 0, -1},
        {Max, Max, 0, -1},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(MulDiv(C.A, C.B, C.C), C.Expected) << "MulDiv(" << C.A << ", " << C.B << ", " << C.C << ")";
}

}  // namespace

namespace {

using namespace Windows;

TEST(Brush, FillRectHonoursViewportClipAndBrushKinds) {
    const size_t Live = Testing::LiveGdiObjects();
    BITMAPINFO Info{};
    // The negative height makes the bitmap top-down, so row 0 comes first in memory and pixel (X,
    // Y) is P[Y * 8 + X].
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    HBITMAP Bmp = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HDC DC = CreateCompatibleDC(nullptr);
    SelectObject(DC, Bmp);
    auto* P = static_cast<uint32_t*>(Bits);

    HBRUSH Red = CreateSolidBrush(0x0000FF);
    SetViewportOrgEx(DC, 2, 1, nullptr);
    IntersectClipRect(DC, 0, 0, 3, 2);  // device (2, 1) … (5, 3)
    // In device space this spans (-8, -9) to (12, 11), more than the 8 × 4 bitmap, so the clip
    // alone decides which pixels change.
    const TRect All{-10, -10, 10, 10};
    EXPECT_EQ(FillRect(DC, &All, Red), 1);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 8; ++X) {
            const bool In = X >= 2 && X < 5 && Y >= 1 && Y < 3;
            ASSERT_EQ(P[Y * 8 + X], In ? 0xFFFF0000u : 0u) << X << ',' << Y;
        }

    // Pixel (0, 0) lies outside the clip set above; the fills below would not reach it without
    // this reset.
    SelectClipRgn(DC, nullptr);
    SetViewportOrgEx(DC, 0, 0, nullptr);
    const TRect One{0, 0, 1, 1};
    // The index is passed plus one, which keeps index 0 distinct from a null handle.
    FillRect(DC, &One, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));  // a system colour by value
    EXPECT_EQ(P[0], 0xFFC0C0C0u);
    FillRect(DC, &One, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(P[0], 0xFFC0C0C0u) << "a null brush paints nothing";
    FillRect(DC, &One, GetSysColorBrush(COLOR_WINDOWTEXT));
    EXPECT_EQ(P[0], 0xFF000000u);

    // SelectObject returns the brush it replaces, here the white stock brush a new DC starts with.
    // Red is still selected when it is deleted next, and the delete is expected to succeed.
    EXPECT_EQ(SelectObject(DC, Red), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(Red));
    FillRect(DC, &One, Red);  // a deleted brush fills nothing and does not crash
    EXPECT_EQ(P[0], 0xFF000000u);
    // The DC goes first, so the bitmap is no longer selected anywhere when it is deleted.
    DeleteDC(DC);
    DeleteObject(Bmp);
    EXPECT_EQ(Testing::LiveGdiObjects(), Live);
}

}  // namespace

namespace {

using namespace Windows;

// The handle table under churn: regions and (recycled) brushes made and deleted in a random
// order, the table growing past its first size and closing the gaps deletions leave. Every
// live handle still finds its own object, every deleted one is unknown, and no value returns.
TEST(Handles, LiveHandlesResolveDeletedOnesAreUnknownAndNoValueReturns) {
    const size_t Live0 = Testing::LiveGdiObjects();
    struct TEntry {
        HGDIOBJ H;
        int32_t Id;
        bool Region;
    };
    std::vector<TEntry> Live, Dead;
    std::set<uintptr_t> Issued;
    uint32_t Seed = 12345;
    // A linear congruential generator with a fixed seed, so each run repeats the same sequence.
    // The shift drops the low bits, whose short periods would show in the % 2 and % 4 choices
    // below.
    auto Next = [&] { return Seed = Seed * 1103515245u + 12345u, Seed >> 8; };
    BITMAPINFO Info{};
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    HBITMAP Bmp = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HDC DC = CreateCompatibleDC(nullptr);
    SelectObject(DC, Bmp);
    // What the object behind E says it is: a region's box or a brush's fill colour.
    auto Says = [&](const TEntry& E) -> int32_t {
        // Regions are created with their left edge at Id. Ids start at 1, so the -1 for a failed
        // lookup never matches one.
        if (E.Region) {
            TRect R{};
            return GetRgnBox(reinterpret_cast<HRGN>(E.H), &R) == ERROR ? -1 : R.Left;
        }
        // Clearing the pixel first makes a brush that paints nothing read as 0, which is no valid
        // Id, instead of the previous brush's colour.
        static_cast<uint32_t*>(Bits)[0] = 0;
        const TRect One{0, 0, 1, 1};
        FillRect(DC, &One, reinterpret_cast<HBRUSH>(E.H));
        const uint32_t P = static_cast<uint32_t*>(Bits)[0];  // 0xAARRGGBB of 0x00BBGGRR
        // Swaps red and blue back and drops alpha: Id 0x1234 paints 0xFF341200, which turns into
        // 0x1234 again.
        return int32_t((P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16);
    };
    auto CheckLive = [&] {
        for (const TEntry& E : Live) ASSERT_EQ(Says(E), E.Id) << (E.Region ? "region" : "brush");
    };
    for (int32_t Step = 0; Step < 6000; ++Step) {
        // The first half creates in about three steps of four, leaving roughly 1500 live objects;
        // the second half reverses the odds and drains them.
        const bool Grow = Step < 3000 ? Next() % 4 != 0 : Next() % 4 == 0;
        // An empty list forces a creation, which also keeps the modulo by Live.size() below from
        // dividing by zero.
        if (Grow || Live.empty()) {
            const int32_t Id = 1 + Step % 30000;
            const bool Region = Next() % 2 == 0;
            HGDIOBJ H = Region ? HGDIOBJ(CreateRectRgn(Id, 0, Id + 1, 1))
                               : HGDIOBJ(CreateSolidBrush(COLORREF(Id)));
            ASSERT_NE(H, nullptr);
            ASSERT_TRUE(Issued.insert(reinterpret_cast<uintptr_t>(H)).second) << "a handle value came back";
            Live.push_back({H, Id, Region});
        } else {
            const size_t I = Next() % Live.size();
            ASSERT_TRUE(DeleteObject(Live[I].H));
            // Saved before the slot is overwritten by the last entry. Live's order carries no
            // meaning, so this removal need not shift the rest.
            Dead.push_back(Live[I]);
            Live[I] = Live.back();
            Live.pop_back();
        }
        if (Step % 500 == 499) CheckLive();
    }
    EXPECT_GT(Issued.size(), 2000u) << "the table grew well past its first size";
    // Tried again only after all the churn, when later objects have had every chance to take over
    // a freed slot.
    for (const TEntry& E : Dead) ASSERT_FALSE(DeleteObject(E.H)) << "a deleted handle is unknown";
    for (const TEntry& E : Live) ASSERT_TRUE(DeleteObject(E.H));
    DeleteDC(DC);
    DeleteObject(Bmp);
    EXPECT_EQ(Testing::LiveGdiObjects(), Live0);
}

}  // namespace
