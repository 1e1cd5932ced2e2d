// DIB sections, memory DCs, selection, clipping, DC state and BitBlt.
//
// Sections: helpers · DIB sections · faults · selection and deletion · clipping and state ·
// block copies · stale handles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/win/Clipboard.h"
#include "platform/win/Gdi.h"
#include "platform/win/Gdi_p.h"
#include "platform/win/Processor_p.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;
using Windows::Testing::LiveGdiObjects;
using Windows::Testing::TGdiFault;

// ---- helpers ----
BITMAPINFO Header(int32_t W, int32_t H, WORD BitCount = 32, DWORD Compression = BI_RGB, WORD Planes = 1) {
    BITMAPINFO I{};
    I.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    I.bmiHeader.biWidth = W;
    I.bmiHeader.biHeight = H;
    I.bmiHeader.biPlanes = Planes;
    I.bmiHeader.biBitCount = BitCount;
    I.bmiHeader.biCompression = Compression;
    return I;
}

HBITMAP MakeDib(int32_t W, int32_t H, uint32_t** Bits) {
    const BITMAPINFO I = Header(W, -H);
    void* P = nullptr;
    HBITMAP B = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &P, nullptr, 0);
    *Bits = static_cast<uint32_t*>(P);
    return B;
}

// A DIB in its own memory DC, as the surface keeps it.
struct TDib : WinTest::TTestDib {
    using TTestDib::TTestDib;
    // Every pixel distinct, so a moved or lost pixel shows.
    void Number() {
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) Bits[size_t(Y) * W + X] = 0xA0000000u | uint32_t(Y) << 8 | uint32_t(X);
    }
};

// A region object built straight from rectangles (device coordinates).
HRGN MakeRgn(const std::vector<TRect>& Rects) {
    auto R = std::make_unique<detail::TRegionObj>();
    for (const TRect& Rc : Rects)
        pixman_region32_union_rect(R->Rgn.get(), R->Rgn.get(), Rc.Left, Rc.Top, uint32_t(Rc.Width()),
                                   uint32_t(Rc.Height()));
    return detail::Register<HRGN>(std::move(R));
}

HGDIOBJ Obj(HBITMAP B) { return reinterpret_cast<HGDIOBJ>(B); }

// Restores the DIB size limit a test changes.
struct TLimitGuard {
    uint64_t Saved = GetDIBSectionLimit();
    ~TLimitGuard() { SetDIBSectionLimit(Saved); }
};

class Gdi : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::ClearFaults();
        Live = LiveGdiObjects();
    }
    void TearDown() override {
        Testing::ClearFaults();
        EXPECT_EQ(LiveGdiObjects(), Live) << "the test leaked GDI objects";
    }
    size_t Live = 0;
};

// ---- DIB sections ----
TEST_F(Gdi, DibSectionIsTopDownContiguousZeroFilledAndAligned) {
    for (auto [W, H] : {std::pair{1, 1}, {3, 7}, {1000, 1}, {1, 1000}, {257, 33}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        TDib D(W, H);
        ASSERT_NE(D.Bmp, nullptr);
        ASSERT_NE(D.Bits, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(D.Bits) % 16, 0u);
        EXPECT_THAT(D.Pixels(), ::testing::Each(0u));

        // The DC reads the memory as rows of W pixels, the first row first.
        D.Number();
        TDib One(1, 1);
        for (auto [X, Y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W / 2, H / 2}, {W - 1, H - 1}}) {
            ASSERT_TRUE(BitBlt(One.DC, 0, 0, 1, 1, D.DC, X, Y, SRCCOPY));
            EXPECT_EQ(One.At(0, 0), D.At(X, Y)) << "pixel " << X << "," << Y;
        }
    }
}

TEST_F(Gdi, DibSectionRefusesWhatItCannotHold) {
    struct TCase {
        const char* Name;
        BITMAPINFO Info;
        uint64_t Limit;
    };
    constexpr uint64_t Default = uint64_t(1) << 30;
    const TCase Cases[] = {
        {"zero width", Header(0, -4), Default},
        {"negative width", Header(-4, -4), Default},
        {"zero height", Header(4, 0), Default},
        {"bottom-up", Header(4, 4), Default},
        {"24 bits", Header(4, -4, 24), Default},
        {"bit fields", Header(4, -4, 32, 3), Default},
        {"two planes", Header(4, -4, 32, BI_RGB, 2), Default},
        {"16 GiB over the default limit", Header(0x10000, -0x10000), Default},
        {"largest sides", Header(std::numeric_limits<int32_t>::max(),
                                                         std::numeric_limits<int32_t>::min()),
         Default},
        {"one row over a set limit", Header(10, -11), 400},
        {"one byte over a set limit", Header(10, -10), 399},
    };
    TLimitGuard Guard;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetDIBSectionLimit(C.Limit);
        const size_t Before = LiveGdiObjects();
        void* Bits = &Guard;
        EXPECT_EQ(CreateDIBSection(nullptr, &C.Info, DIB_RGB_COLORS, &Bits, nullptr, 0), nullptr);
        EXPECT_EQ(Bits, nullptr);
        EXPECT_EQ(LiveGdiObjects(), Before);
    }

    void* Bits = &Guard;
    const BITMAPINFO Good = Header(4, -4);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &Bits, nullptr, 0), nullptr);
    EXPECT_EQ(Bits, nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, &Good, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST_F(Gdi, DibSectionLimitIsInclusive) {
    TLimitGuard Guard;
    SetDIBSectionLimit(400);
    EXPECT_EQ(GetDIBSectionLimit(), 400u);
    uint32_t* Bits = nullptr;
    HBITMAP B = MakeDib(10, 10, &Bits);
    EXPECT_NE(B, nullptr);
    EXPECT_NE(Bits, nullptr);
    EXPECT_TRUE(DeleteObject(B));
}

TEST_F(Gdi, DibSectionReturnsZeroWhenMemoryCannotBeHad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation instead of failing it";
#else
    TLimitGuard Guard;
    SetDIBSectionLimit(std::numeric_limits<uint64_t>::max());
    uint32_t* Bits = reinterpret_cast<uint32_t*>(&Guard);
    // About 16 EiB: no address space holds it.
    EXPECT_EQ(MakeDib(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), &Bits), nullptr);
    EXPECT_EQ(Bits, nullptr);
#endif
}

// The byte limits a fresh process reads from the environment: garbage keeps the default.
TEST(Limits, StartFromTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the variable anew
    const struct {
        const char* Variable;
        uint64_t Default;
        std::function<uint64_t()> Read;
    } Limits[] = {
        {"QIV_DIB_LIMIT", uint64_t(1) << 30, [] { return GetDIBSectionLimit(); }},
        {"QIV_PASTE_LIMIT", uint64_t(16) << 20, [] { return uint64_t(GetPasteLimits().MaxBytes); }},
    };
    for (const auto& L : Limits) {
        const std::pair<const char*, uint64_t> Cases[] = {
            {"4096", 4096}, {"17179869184", uint64_t(1) << 34}, {"", L.Default}, {"12abc", L.Default}};
        for (auto [Value, Expected] : Cases) {
            SCOPED_TRACE(std::string(L.Variable) + "=" + Value);
            setenv(L.Variable, Value, 1);
            EXPECT_EXIT(std::exit(L.Read() == Expected ? 0 : 1), ::testing::ExitedWithCode(0), "");
        }
        unsetenv(L.Variable);
        EXPECT_EXIT(std::exit(L.Read() == L.Default ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
}

// ---- faults ----
TEST_F(Gdi, InjectedFaultsFailTheNextCallOfTheirKindOnce) {
    uint32_t* Bits = nullptr;
    HBITMAP B = MakeDib(2, 2, &Bits);
    HDC DC = CreateCompatibleDC(nullptr);
    HRGN R = MakeRgn({{0, 0, 1, 1}});
    ASSERT_TRUE(B && DC && R);

    struct TCase {
        TGdiFault Fault;
        std::function<bool()> Succeeds;  // the call the fault hits, cleaning up after itself
    };
    const TCase Cases[] = {
        {TGdiFault::CreateDIBSection,
         [] {
             const BITMAPINFO I = Header(2, -2);
             void* P = &P;
             HBITMAP X = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &P, nullptr, 0);
             EXPECT_EQ(X != nullptr, P != nullptr) << "a bitmap comes with its pixels, a failure with none";
             DeleteObject(X);
             return X != nullptr;
         }},
        {TGdiFault::CreateCompatibleDC,
         [] {
             HDC X = CreateCompatibleDC(nullptr);
             DeleteDC(X);
             return X != nullptr;
         }},
        {TGdiFault::SelectObject,
         [&] {
             HGDIOBJ Prev = SelectObject(DC, B);
             if (Prev) SelectObject(DC, Prev);
             return Prev != nullptr;
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Fault));
        const size_t Before = LiveGdiObjects();
        Testing::FailNext(C.Fault);
        EXPECT_FALSE(C.Succeeds()) << "the fault did not fire";
        EXPECT_EQ(LiveGdiObjects(), Before);
        EXPECT_TRUE(C.Succeeds()) << "the fault fired twice";

        Testing::FailNext(C.Fault);
        Testing::ClearFaults();
        EXPECT_TRUE(C.Succeeds()) << "ClearFaults left the fault pending";
    }

    // A region selection is not a bitmap selection: the fault waits for the bitmap.
    Testing::FailNext(TGdiFault::SelectObject);
    EXPECT_NE(SelectObject(DC, reinterpret_cast<HGDIOBJ>(R)), nullptr);
    EXPECT_EQ(SelectObject(DC, B), nullptr);
    EXPECT_NE(SelectObject(DC, B), nullptr);

    EXPECT_TRUE(DeleteDC(DC));
    EXPECT_TRUE(DeleteObject(B));
    EXPECT_TRUE(DeleteObject(R));
}

// ---- selection and deletion ----
TEST_F(Gdi, SelectObjectReturnsThePreviousBitmapAndRefusesOneSelectedElsewhere) {
    uint32_t *Bits1 = nullptr, *Bits2 = nullptr;
    HBITMAP B1 = MakeDib(2, 2, &Bits1);
    HBITMAP B2 = MakeDib(3, 3, &Bits2);
    HDC DC1 = CreateCompatibleDC(nullptr);
    HDC DC2 = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(B1 && B2 && DC1 && DC2);

    EXPECT_EQ(SelectObject(DC1, B1), Obj(detail::StockBitmap()));
    EXPECT_EQ(SelectObject(DC1, B1), Obj(B1)) << "reselecting into the same DC is allowed";
    EXPECT_EQ(SelectObject(DC2, B1), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_EQ(SelectObject(DC1, B2), Obj(B1));
    EXPECT_EQ(SelectObject(DC2, B1), Obj(detail::StockBitmap())) << "B1 was freed by selecting B2";
    EXPECT_EQ(SelectObject(DC2, B2), nullptr);

    // The stock bitmap can sit in any number of DCs.
    EXPECT_EQ(SelectObject(DC1, detail::StockBitmap()), Obj(B2));
    EXPECT_EQ(SelectObject(DC2, detail::StockBitmap()), Obj(B1));

    EXPECT_TRUE(DeleteDC(DC1));
    EXPECT_TRUE(DeleteDC(DC2));
    EXPECT_TRUE(DeleteObject(B1));
    EXPECT_TRUE(DeleteObject(B2));
}

TEST_F(Gdi, ASelectedBitmapOutlivesItsDcOnly) {
    uint32_t* Bits = nullptr;
    HBITMAP B = MakeDib(2, 2, &Bits);
    HDC DC = CreateCompatibleDC(nullptr);
    ASSERT_NE(SelectObject(DC, B), nullptr);

    EXPECT_FALSE(DeleteObject(B)) << "deleting a selected bitmap would leave the DC dangling";
    EXPECT_TRUE(DeleteDC(DC));  // with the DIB still selected, as the surface does
    EXPECT_FALSE(DeleteDC(DC));
    EXPECT_TRUE(DeleteObject(B));
    EXPECT_FALSE(DeleteObject(B));
    EXPECT_EQ(SelectObject(DC, detail::StockBitmap()), nullptr);
}

TEST_F(Gdi, SelectingARegionClipsLikeSelectClipRgn) {
    TDib D(8, 6);
    HRGN R = MakeRgn({{1, 1, 3, 3}, {4, 4, 6, 6}});
    EXPECT_EQ(SelectObject(D.DC, reinterpret_cast<HGDIOBJ>(R)), reinterpret_cast<HGDIOBJ>(intptr_t(COMPLEXREGION)));
    EXPECT_TRUE(DeleteObject(R)) << "the DC keeps a copy";
    TRect Box;
    EXPECT_EQ(GetClipBox(D.DC, &Box), COMPLEXREGION);
    EXPECT_EQ(Box, Rect(1, 1, 6, 6));
}

// ---- clipping and state ----
TEST_F(Gdi, ClipBoxIsTheSurfaceAndClipsInLogicalCoordinates) {
    struct TCase {
        const char* Name;
        std::function<void(HDC)> Setup;
        int Type;
        TRect Box;
    };
    const TCase Cases[] = {
        {"no clip", [](HDC) {}, SIMPLEREGION, {0, 0, 8, 6}},
        {"origin moves the logical box", [](HDC DC) { SetViewportOrgEx(DC, 2, 3, nullptr); }, SIMPLEREGION,
         {-2, -3, 6, 3}},
        {"clip rect larger than the surface", [](HDC DC) { IntersectClipRect(DC, -10, -10, 100, 100); },
         SIMPLEREGION, {0, 0, 8, 6}},
        {"clip rect is logical",
         [](HDC DC) {
             SetViewportOrgEx(DC, 2, 1, nullptr);
             IntersectClipRect(DC, 0, 0, 3, 3);
         },
         SIMPLEREGION, {0, 0, 3, 3}},
        {"clip stays put when the origin moves afterwards",
         [](HDC DC) {
             IntersectClipRect(DC, 0, 0, 4, 4);
             SetViewportOrgEx(DC, 2, 2, nullptr);
         },
         SIMPLEREGION, {-2, -2, 2, 2}},
        {"clip rects intersect",
         [](HDC DC) {
             IntersectClipRect(DC, 1, 1, 6, 6);
             IntersectClipRect(DC, 3, 0, 8, 4);
         },
         SIMPLEREGION, {3, 1, 6, 4}},
        {"clip rect intersects a selected region",
         [](HDC DC) {
             HRGN R = MakeRgn({{0, 0, 2, 2}, {4, 4, 8, 6}});
             SelectClipRgn(DC, R);
             DeleteObject(R);
             IntersectClipRect(DC, 1, 0, 8, 5);
         },
         COMPLEXREGION, {1, 0, 8, 5}},
        {"region is in device coordinates",
         [](HDC DC) {
             SetViewportOrgEx(DC, 1, 1, nullptr);
             HRGN R = MakeRgn({{2, 2, 4, 4}});
             SelectClipRgn(DC, R);
             DeleteObject(R);
         },
         SIMPLEREGION, {1, 1, 3, 3}},
        {"nil region removes the clip",
         [](HDC DC) {
             IntersectClipRect(DC, 1, 1, 2, 2);
             SelectClipRgn(DC, nullptr);
         },
         SIMPLEREGION, {0, 0, 8, 6}},
        {"disjoint clip rects", [](HDC DC) {
             IntersectClipRect(DC, 0, 0, 2, 2);
             IntersectClipRect(DC, 4, 4, 6, 6);
         },
         NULLREGION, {0, 0, 0, 0}},
        {"clip outside the surface", [](HDC DC) { IntersectClipRect(DC, 20, 20, 30, 30); }, NULLREGION,
         {0, 0, 0, 0}},
        {"excluding from no clip leaves the surface less the rect", [](HDC DC) { ExcludeClipRect(DC, 2, 2, 4, 4); },
         COMPLEXREGION, {0, 0, 8, 6}},
        {"excluding is logical and takes the rect either way round",
         [](HDC DC) {
             SetViewportOrgEx(DC, 1, 1, nullptr);
             IntersectClipRect(DC, 0, 0, 4, 4);
             ExcludeClipRect(DC, 4, 2, 0, 0);
         },
         SIMPLEREGION, {0, 2, 4, 4}},
        {"excluding the whole clip", [](HDC DC) {
             IntersectClipRect(DC, 1, 1, 5, 5);
             ExcludeClipRect(DC, 0, 0, 8, 6);
         },
         NULLREGION, {0, 0, 0, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDib D(8, 6);
        C.Setup(D.DC);
        TRect Box{-1, -1, -1, -1};
        EXPECT_EQ(GetClipBox(D.DC, &Box), C.Type);
        EXPECT_EQ(Box, C.Box);
    }
}

TEST_F(Gdi, ClipCallsReturnTheTypeOfTheResultingClip) {
    TDib D(8, 6);
    EXPECT_EQ(IntersectClipRect(D.DC, 0, 0, 4, 4), SIMPLEREGION);
    HRGN R = MakeRgn({{0, 0, 1, 1}, {2, 2, 3, 3}});
    EXPECT_EQ(SelectClipRgn(D.DC, R), COMPLEXREGION);
    EXPECT_EQ(IntersectClipRect(D.DC, 0, 0, 2, 2), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(D.DC, 1, 1, 2, 2), NULLREGION);
    EXPECT_EQ(SelectClipRgn(D.DC, nullptr), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(R));
}

TEST_F(Gdi, ViewportOrigin) {
    TDib D(2, 2);
    TPoint P{9, 9};
    EXPECT_TRUE(GetViewportOrgEx(D.DC, &P));
    EXPECT_EQ(P, Point(0, 0));
    EXPECT_TRUE(SetViewportOrgEx(D.DC, -3, 4, nullptr));
    EXPECT_TRUE(SetViewportOrgEx(D.DC, 5, 6, &P));
    EXPECT_EQ(P, Point(-3, 4));
    EXPECT_TRUE(GetViewportOrgEx(D.DC, &P));
    EXPECT_EQ(P, Point(5, 6));
    EXPECT_FALSE(GetViewportOrgEx(D.DC, nullptr));
}

// The state a test sets up at each save level, read back through the DC.
struct TObserved {
    TPoint Org;
    int Type;
    TRect Box;
    friend bool operator==(const TObserved&, const TObserved&) = default;
};
std::ostream& operator<<(std::ostream& S, const TObserved& O) {
    return S << "org " << O.Org.X << "," << O.Org.Y << " clip " << O.Type << " (" << O.Box.Left << ","
             << O.Box.Top << "," << O.Box.Right << "," << O.Box.Bottom << ")";
}
TObserved Observe(HDC DC) {
    TObserved O{};
    GetViewportOrgEx(DC, &O.Org);
    O.Type = GetClipBox(DC, &O.Box);
    return O;
}

TEST_F(Gdi, RestoreDCUndoesOriginAndClipToTheLevelAsked) {
    TDib D(10, 10);
    // Level k: origin (k, k), clip (0, 0, 9 − k, 9 − k) logical with a hole, many rectangles.
    auto Change = [&](int K) {
        SetViewportOrgEx(D.DC, K, K, nullptr);
        IntersectClipRect(D.DC, 0, 0, 9 - K, 9 - K);
        ExcludeClipRect(D.DC, 1, 1, 2, 2 + K);
    };
    std::vector<TObserved> AtLevel;  // AtLevel[k]: the state saved as level k + 1
    for (int K = 0; K < 3; ++K) {
        AtLevel.push_back(Observe(D.DC));
        EXPECT_EQ(SaveDC(D.DC), K + 1);
        Change(K + 1);
    }
    const TObserved Top = Observe(D.DC);

    EXPECT_FALSE(RestoreDC(D.DC, 0));
    EXPECT_FALSE(RestoreDC(D.DC, 4));
    EXPECT_FALSE(RestoreDC(D.DC, -4));
    EXPECT_EQ(Observe(D.DC), Top) << "a refused restore changed the state";

    EXPECT_TRUE(RestoreDC(D.DC, -1));
    EXPECT_EQ(Observe(D.DC), AtLevel[2]);
    EXPECT_FALSE(RestoreDC(D.DC, 3)) << "level 3 was consumed";
    EXPECT_EQ(SaveDC(D.DC), 3);
    Change(7);
    EXPECT_TRUE(RestoreDC(D.DC, 2));
    EXPECT_EQ(Observe(D.DC), AtLevel[1]);
    EXPECT_EQ(SaveDC(D.DC), 2) << "levels 2 and 3 were removed";
    EXPECT_TRUE(RestoreDC(D.DC, -2));
    EXPECT_EQ(Observe(D.DC), AtLevel[0]);
    EXPECT_EQ(Observe(D.DC), (TObserved{{0, 0}, SIMPLEREGION, {0, 0, 10, 10}}));
    EXPECT_FALSE(RestoreDC(D.DC, -1));
    EXPECT_FALSE(DeleteObject(D.Bmp)) << "the bitmap of every level is still selected";
}

TEST_F(Gdi, RestoreDCReselectsTheSavedBitmap) {
    uint32_t *BitsA = nullptr, *BitsB = nullptr;
    HBITMAP A = MakeDib(1, 1, &BitsA);
    HBITMAP B = MakeDib(1, 1, &BitsB);
    BitsA[0] = 0xAAAAAAAA;
    BitsB[0] = 0xBBBBBBBB;
    HDC DC = CreateCompatibleDC(nullptr);
    HDC Other = CreateCompatibleDC(nullptr);
    TDib Out(1, 1);
    auto Read = [&] {
        BitBlt(Out.DC, 0, 0, 1, 1, DC, 0, 0, SRCCOPY);
        return Out.At(0, 0);
    };

    SelectObject(DC, A);
    EXPECT_EQ(SaveDC(DC), 1);
    EXPECT_EQ(SelectObject(DC, B), Obj(A));
    EXPECT_EQ(Read(), 0xBBBBBBBBu);
    EXPECT_FALSE(DeleteObject(A)) << "the saved state still refers to it";
    EXPECT_EQ(SelectObject(Other, A), nullptr) << "the saved state still refers to it";

    EXPECT_TRUE(RestoreDC(DC, 1));
    EXPECT_EQ(Read(), 0xAAAAAAAAu) << "the restored DC draws from the saved bitmap";
    EXPECT_EQ(SelectObject(Other, B), Obj(detail::StockBitmap())) << "B is free after the restore";
    EXPECT_EQ(SelectObject(Other, A), nullptr) << "A is selected into DC again";

    EXPECT_TRUE(DeleteDC(DC));
    EXPECT_TRUE(DeleteDC(Other));
    EXPECT_TRUE(DeleteObject(A));
    EXPECT_TRUE(DeleteObject(B));
}

TEST_F(Gdi, DeletingADcWithSavedStatesFreesEveryBitmapItHeld) {
    uint32_t *Bits1 = nullptr, *Bits2 = nullptr;
    HBITMAP B1 = MakeDib(1, 1, &Bits1);
    HBITMAP B2 = MakeDib(1, 1, &Bits2);
    HDC DC = CreateCompatibleDC(nullptr);
    SelectObject(DC, B1);
    SaveDC(DC);
    SelectObject(DC, B2);
    EXPECT_FALSE(DeleteObject(B1));
    EXPECT_TRUE(DeleteDC(DC));
    EXPECT_TRUE(DeleteObject(B1));
    EXPECT_TRUE(DeleteObject(B2));
}

// ---- block copies ----
constexpr uint32_t Untouched = 0x5A5A5A5A;

struct TBlt {
    TPoint DestOrg, SrcOrg;
    std::optional<TRect> Clip;  // IntersectClipRect on the destination, after its origin is set
    int32_t X, Y, W, H, XSrc, YSrc;
};
std::ostream& operator<<(std::ostream& S, const TBlt& C) {
    S << "dest org " << C.DestOrg.X << "," << C.DestOrg.Y << " src org " << C.SrcOrg.X << "," << C.SrcOrg.Y;
    if (C.Clip) S << " clip " << C.Clip->Left << "," << C.Clip->Top << "," << C.Clip->Right << "," << C.Clip->Bottom;
    return S << " BitBlt(" << C.X << "," << C.Y << "," << C.W << "," << C.H << ", " << C.XSrc << "," << C.YSrc << ")";
}

// Pixel by pixel: the destination pixel's logical point, inside the rectangle and the clip,
// mapped to the source surface.
std::vector<uint32_t> Oracle(const std::vector<uint32_t>& Dest, int32_t DW, int32_t DH,
                             const std::vector<uint32_t>& Src, int32_t SW, int32_t SH, const TBlt& C) {
    std::vector<uint32_t> Out = Dest;
    for (int32_t PY = 0; PY < DH; ++PY)
        for (int32_t PX = 0; PX < DW; ++PX) {
            const int32_t LX = PX - C.DestOrg.X, LY = PY - C.DestOrg.Y;
            if (LX < C.X || LX >= C.X + C.W || LY < C.Y || LY >= C.Y + C.H) continue;
            if (C.Clip && (LX < std::min(C.Clip->Left, C.Clip->Right) || LX >= std::max(C.Clip->Left, C.Clip->Right) ||
                           LY < std::min(C.Clip->Top, C.Clip->Bottom) || LY >= std::max(C.Clip->Top, C.Clip->Bottom)))
                continue;
            const int32_t SX = LX - C.X + C.XSrc + C.SrcOrg.X, SY = LY - C.Y + C.YSrc + C.SrcOrg.Y;
            if (SX < 0 || SX >= SW || SY < 0 || SY >= SH) continue;
            Out[size_t(PY) * DW + PX] = Src[size_t(SY) * SW + SX];
        }
    return Out;
}

void Prepare(HDC DC, TPoint Org, const std::optional<TRect>& Clip) {
    SelectClipRgn(DC, nullptr);
    SetViewportOrgEx(DC, Org.X, Org.Y, nullptr);
    if (Clip) IntersectClipRect(DC, Clip->Left, Clip->Top, Clip->Right, Clip->Bottom);
}

void RunBlt(TDib& Dest, TDib& Src, const TBlt& C) {
    Dest.Fill(Untouched);
    Src.Number();
    Prepare(Dest.DC, C.DestOrg, C.Clip);
    SetViewportOrgEx(Src.DC, C.SrcOrg.X, C.SrcOrg.Y, nullptr);
    const auto Expected = Oracle(Dest.Pixels(), Dest.W, Dest.H, Src.Pixels(), Src.W, Src.H, C);
    EXPECT_TRUE(BitBlt(Dest.DC, C.X, C.Y, C.W, C.H, Src.DC, C.XSrc, C.YSrc, SRCCOPY)) << C;
    EXPECT_EQ(Dest.Pixels(), Expected) << C;
}

TEST_F(Gdi, BitBltHonoursOriginsClipAndSourceBounds) {
    const TBlt Cases[] = {
        {{0, 0}, {0, 0}, {}, 0, 0, 9, 7, 0, 0},              // whole source, larger destination
        {{0, 0}, {0, 0}, {}, 2, 1, 3, 2, 1, 2},              // inner block
        {{-2, -1}, {0, 0}, {}, 2, 1, 7, 5, 0, 0},            // destination origin: the parent-paint shift
        {{0, 0}, {3, 1}, {}, 0, 0, 9, 7, -3, -1},            // source origin
        {{-2, -1}, {0, 0}, TRect{3, 2, 6, 5}, 0, 0, 9, 7, 0, 0},  // origin then a logical clip
        {{0, 0}, {0, 0}, {}, 4, 3, 9, 7, 0, 0},              // runs past the destination edge
        {{0, 0}, {0, 0}, {}, -3, -2, 9, 7, 0, 0},            // starts before the destination
        {{0, 0}, {0, 0}, {}, 0, 0, 9, 7, 4, 2},              // source partly outside: rest untouched
        {{0, 0}, {0, 0}, {}, 0, 0, 9, 7, -2, -3},            // source starts before its surface
        {{0, 0}, {0, 0}, {}, 0, 0, 3, 3, 7, 5},              // source wholly outside
        {{0, 0}, {0, 0}, {}, 0, 0, 0, 5, 0, 0},              // empty width
        {{0, 0}, {0, 0}, {}, 0, 0, 5, -1, 0, 0},             // negative height
        {{0, 0}, {0, 0}, TRect{8, 6, 2, 2}, 0, 0, 9, 7, 0, 0},  // clip given right to left
    };
    TDib Dest(9, 7), Src(7, 5);
    for (const TBlt& C : Cases) RunBlt(Dest, Src, C);
}

TEST_F(Gdi, BitBltMatchesThePixelOracleOnRandomCases) {
    std::mt19937 Rng(20240601);
    auto In = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    TDib Dest(9, 7), Src(7, 5);
    for (int I = 0; I < 400; ++I) {
        TBlt C{{In(-4, 4), In(-4, 4)}, {In(-4, 4), In(-4, 4)}, {}, In(-6, 10), In(-6, 10), In(-1, 12),
               In(-1, 12), In(-6, 10), In(-6, 10)};
        if (In(0, 1)) C.Clip = TRect{In(-4, 12), In(-4, 12), In(-4, 12), In(-4, 12)};
        RunBlt(Dest, Src, C);
        if (HasFailure()) break;
    }
}

// Past the copy limit BitBlt stores around the caches; rows long enough for whole streamed lines.
TEST_F(Gdi, BitBltStreamingLargeCopiesMatchesThePixelOracle) {
    std::mt19937 Rng(20240602);
    auto In = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    TDib Dest(150, 20), Src(140, 16);
    const detail::TStoreLimitsScope Limits({detail::NeverBytes, detail::NeverBytes, 0});
    for (int I = 0; I < 200 && !HasFailure(); ++I) {
        TBlt C{{In(-20, 20), In(-4, 4)}, {In(-20, 20), In(-4, 4)}, {}, In(-30, 40), In(-6, 10), In(-1, 160),
               In(-1, 24), In(-30, 40), In(-6, 10)};
        if (In(0, 1)) C.Clip = TRect{In(-4, 150), In(-4, 20), In(-4, 150), In(-4, 20)};
        RunBlt(Dest, Src, C);
    }
}

TEST(StreamedCopy, CopiesExactlyCountWordsAtEveryAlignment) {
    std::mt19937 Rng(7);
    std::vector<uint32_t> Src(300), Dest(340), Want;
    for (uint32_t& W : Src) W = uint32_t(Rng());
    for (int32_t Count = 0; Count <= 260; ++Count)
        for (int32_t To = 0; To < 16; ++To) {
            const int32_t From = int32_t(Rng() % 16);
            for (uint32_t& W : Dest) W = Untouched;
            Want = Dest;
            std::copy(Src.begin() + From, Src.begin() + From + Count, Want.begin() + 16 + To);
            detail::CopyWordsStreamed(Dest.data() + 16 + To, Src.data() + From, Count);
            detail::StreamFence();
            ASSERT_EQ(Dest, Want) << Count << " words to offset " << To << " from " << From;
        }
}

TEST_F(Gdi, BitBltWithinOneSurfaceReadsTheSourceBeforeOverwritingIt) {
    // Two boxes in one band and one below: catches a copy order that is right per box only.
    const std::optional<std::vector<TRect>> Clips[] = {
        std::nullopt, std::vector<TRect>{{0, 0, 4, 3}, {5, 0, 9, 3}, {2, 4, 7, 7}}};
    const TPoint Shifts[] = {{1, 0}, {-1, 0}, {2, 0}, {-2, 0}, {3, 0},  {-3, 0},  {0, 1},  {0, -1},
                             {5, 0}, {-5, 0}, {3, 4}, {-3, -4}, {5, -1}, {-5, 1}, {2, 2}, {-2, 2}, {0, 0}};
    TDib D(9, 7);
    for (const auto& Clip : Clips)
        for (TPoint S : Shifts) {
            SCOPED_TRACE(::testing::Message() << "shift " << S.X << "," << S.Y << (Clip ? " complex clip" : ""));
            D.Number();
            SelectClipRgn(D.DC, nullptr);
            std::vector<uint32_t> Before = D.Pixels();
            std::vector<uint32_t> Expected = Before;
            for (int32_t Y = 0; Y < D.H; ++Y)
                for (int32_t X = 0; X < D.W; ++X) {
                    bool Inside = !Clip;
                    if (Clip)
                        for (const TRect& R : *Clip)
                            Inside |= X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
                    const int32_t SX = X - S.X, SY = Y - S.Y;
                    if (Inside && SX >= 0 && SX < D.W && SY >= 0 && SY < D.H)
                        Expected[size_t(Y) * D.W + X] = Before[size_t(SY) * D.W + SX];
                }
            if (Clip) {
                HRGN R = MakeRgn(*Clip);
                SelectClipRgn(D.DC, R);
                DeleteObject(R);
            }
            // The whole surface moved by S.
            EXPECT_TRUE(BitBlt(D.DC, S.X, S.Y, D.W, D.H, D.DC, 0, 0, SRCCOPY));
            EXPECT_EQ(D.Pixels(), Expected);
        }
}

TEST_F(Gdi, BitBltRefusesOtherRopsAndUnknownDcs) {
    TDib Dest(4, 4), Src(4, 4);
    Dest.Fill(Untouched);
    Src.Number();
    const auto Before = Dest.Pixels();
    EXPECT_FALSE(BitBlt(Dest.DC, 0, 0, 4, 4, Src.DC, 0, 0, 0x00F00021));  // PATCOPY
    EXPECT_FALSE(BitBlt(Dest.DC, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, Src.DC, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(Dest.DC, 0, 0, 4, 4, reinterpret_cast<HDC>(Src.Bmp), 0, 0, SRCCOPY));
    EXPECT_EQ(Dest.Pixels(), Before);
}

TEST_F(Gdi, ParentPaintThroughSavedOriginAndClipLeavesTheRestUntouched) {
    // A control at (3, 2) in its parent has the parent paint into its surface and then undoes it.
    TDib Control(6, 4), Parent(12, 8);
    Control.Fill(Untouched);
    Parent.Number();
    const int Level = SaveDC(Control.DC);
    TPoint Org;
    GetViewportOrgEx(Control.DC, &Org);
    SetViewportOrgEx(Control.DC, Org.X - 3, Org.Y - 2, nullptr);
    IntersectClipRect(Control.DC, 0, 0, 8, 5);  // the parent's client area
    EXPECT_TRUE(BitBlt(Control.DC, 0, 0, 12, 8, Parent.DC, 0, 0, SRCCOPY));
    EXPECT_TRUE(RestoreDC(Control.DC, Level));

    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 6; ++X) {
            const bool Painted = X + 3 < 8 && Y + 2 < 5;
            EXPECT_EQ(Control.At(X, Y), Painted ? Parent.At(X + 3, Y + 2) : Untouched) << X << "," << Y;
        }
    EXPECT_EQ(Observe(Control.DC), (TObserved{{0, 0}, SIMPLEREGION, {0, 0, 6, 4}}));
}

// ---- stale handles ----
TEST_F(Gdi, CallsOnUnknownDcsFail) {
    TDib Good(2, 2);
    HDC Gone = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(Gone));
    HRGN R = MakeRgn({{0, 0, 1, 1}});
    const HDC Bad[] = {nullptr, Gone, reinterpret_cast<HDC>(Good.Bmp), reinterpret_cast<HDC>(R),
                       reinterpret_cast<HDC>(uintptr_t(0xDEAD0))};
    for (HDC DC : Bad) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(DC));
        TRect Box;
        TPoint P;
        EXPECT_EQ(SelectObject(DC, detail::StockBitmap()), nullptr);
        EXPECT_EQ(SelectObject(DC, reinterpret_cast<HGDIOBJ>(R)), nullptr);
        EXPECT_EQ(SelectClipRgn(DC, R), ERROR);
        EXPECT_EQ(SelectClipRgn(DC, nullptr), ERROR);
        EXPECT_EQ(GetClipBox(DC, &Box), ERROR);
        EXPECT_EQ(IntersectClipRect(DC, 0, 0, 1, 1), ERROR);
        EXPECT_EQ(SaveDC(DC), 0);
        EXPECT_FALSE(RestoreDC(DC, -1));
        EXPECT_FALSE(GetViewportOrgEx(DC, &P));
        EXPECT_FALSE(SetViewportOrgEx(DC, 1, 1, &P));
        EXPECT_FALSE(BitBlt(DC, 0, 0, 1, 1, Good.DC, 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(Good.DC, 0, 0, 1, 1, DC, 0, 0, SRCCOPY));
        EXPECT_FALSE(DeleteDC(DC));
        if (DC) {
            EXPECT_EQ(CreateCompatibleDC(DC), nullptr);
        }
    }
    // Unknown objects into a good DC.
    EXPECT_EQ(SelectObject(Good.DC, HGDIOBJ(nullptr)), nullptr);
    EXPECT_EQ(SelectObject(Good.DC, reinterpret_cast<HGDIOBJ>(Gone)), nullptr);
    EXPECT_EQ(SelectObject(Good.DC, reinterpret_cast<HGDIOBJ>(Good.DC)), nullptr);
    EXPECT_EQ(SelectClipRgn(Good.DC, reinterpret_cast<HRGN>(Good.Bmp)), ERROR);
    EXPECT_EQ(GetClipBox(Good.DC, nullptr), ERROR);
    EXPECT_TRUE(DeleteObject(R));
}

}  // namespace
