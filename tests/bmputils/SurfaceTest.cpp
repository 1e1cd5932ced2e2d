/*
 * Checks the drawing surface against the raw words in its pixel buffer: creation, resizing and
 * failure recovery, fills and lines, drawing of bitmaps and graphics, gray scale, quarter turns
 * and copying to a device context. The usual pattern is to clear or number a surface, run one
 * operation and compare whole buffers or single pixels, so a stray write shows as well as a wrong
 * one. Two helpers let a surface run on borrowed memory, which makes areas past 2³¹ pixels
 * testable. The borrowed buffer has to outlive the surface using it, and the surface's own fields
 * must be back in place before it is destroyed.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Gdi.h"

namespace {

using namespace QIVBmpUtils;
using Windows::Testing::TGdiFault;

// Each byte is widened to TArgb before its shift; as a promoted int, an alpha of 128 or more would
// be shifted into the sign bit.
constexpr TArgb Argb(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
    return (TArgb(A) << 24) | (TArgb(R) << 16) | (TArgb(G) << 8) | B;
}

// A surface whose pixels are numbered, so any moved or lost pixel shows.
void Number(TQIVBitmap& Bmp) {
    // The top byte holds the row plus one and the low bits the column, so pixel (2, 1) is
    // 0x02000002. Starting at one keeps every numbered pixel different from a surface cleared to
    // 0.
    for (int32_t Y = 0; Y < Bmp.Height; ++Y)
        for (int32_t X = 0; X < Bmp.Width; ++X) Bmp.setPixel(X, Y, TArgb(0x01000000u * (Y + 1) + X));
}

// Copies the buffer in one go, which relies on rows lying top-down with no padding between them.
// The size_t cast comes before the multiplication so that the count is not computed in 32 bits.
std::vector<TArgb> Pixels(const TQIVBitmap& Bmp) {
    return std::vector<TArgb>(Bmp.Bits, Bmp.Bits + size_t(Bmp.Width) * Bmp.Height);
}

TEST(Surface, ConstructionAndBitmapInfo) {
    TQIVBitmap Bmp(7, 3);
    EXPECT_FALSE(Bmp.isEmpty());
    EXPECT_EQ(Bmp.Width, 7);
    EXPECT_EQ(Bmp.Height, 3);
    ASSERT_NE(Bmp.DIB, nullptr);
    ASSERT_NE(Bmp.DC, nullptr);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biSize, 40u);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biWidth, 7);
    // A negative height marks a top-down bitmap, which is what puts row 0 at Bits.
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biHeight, -3);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biPlanes, 1);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biBitCount, 32);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biCompression, Windows::BI_RGB);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biSizeImage, 0u);
    EXPECT_EQ(Bmp.GetScanLine(1), Bmp.Bits + 7);
    EXPECT_EQ(Bmp.getPPixel(0, 0), Bmp.Bits);
    // Row 1 starts after one width of 7 words, so column 2 is word 7 + 2 = 9.
    EXPECT_EQ(Bmp.getPPixel(2, 1), Bmp.Bits + 9);
}

TEST(Surface, NonPositiveSidesGiveAnEmptySurface) {
    for (auto [W, H] : {std::pair{0, 0}, {-3, 5}, {5, 0}, {5, -1}}) {
        TQIVBitmap Bmp(W, H);
        EXPECT_TRUE(Bmp.isEmpty());
        EXPECT_EQ(Bmp.DIB, nullptr);
        EXPECT_EQ(Bmp.DC, nullptr);
        EXPECT_EQ(Bmp.Bits, nullptr);
        // With Bits and DC both null, these calls have to return before touching either one.
        Bmp.Clear(0xFFFFFFFF);  // nothing to do, must not crash
        Bmp.DrawTo(nullptr, 0, 0);
        Bmp.GrayScale();
        Bmp.Rotate90();
    }
}

TEST(Surface, SetSizeKeepsTheSurfaceForSameOrNonPositiveSizes) {
    TQIVBitmap Bmp(5, 5);
    Number(Bmp);
    const auto Before = Pixels(Bmp);
    const auto Dib = Bmp.DIB;
    const auto Dc = Bmp.DC;
    // One non-positive side is enough for the request to be ignored; the old surface stays rather
    // than becoming empty. Handles and pixels are both compared, because a surface rebuilt at the
    // same size would lose its contents.
    Bmp.setSize(5, 5);
    Bmp.setSize(0, 10);
    Bmp.setSize(10, -1);
    EXPECT_EQ(Bmp.DIB, Dib);
    EXPECT_EQ(Bmp.DC, Dc);
    EXPECT_EQ(Pixels(Bmp), Before);
    Bmp.setSize(6, 4);
    EXPECT_EQ(Bmp.Width, 6);
    EXPECT_EQ(Bmp.Height, 4);
    EXPECT_EQ(Bmp.BitmapInfo.bmiHeader.biHeight, -4);
}

TEST(Surface, CreationFailuresRaiseTheirMessagesAndLeaveItEmpty) {
    struct Case {
        TGdiFault Fault;
        const char* Message;
    } Cases[] = {
        {TGdiFault::CreateDIBSection, "Failed to create the Device Independant Bitmap (DIB)"},
        {TGdiFault::CreateCompatibleDC, "Failed to create a compatible DC"},
        {TGdiFault::SelectObject, "Failed to select an object into the DC"},
    };
    // Taken before any surface exists. Each one in the loop dies with its iteration, so the count
    // must return to this value.
    const size_t Live = Windows::Testing::LiveGdiObjects();
    for (const Case& C : Cases) {
        TQIVBitmap Bmp(4, 4);
        // Armed only after the 4 by 4 surface exists, so the failure hits the resize. The old
        // surface is not kept: a failed resize leaves it empty.
        Windows::Testing::FailNext(C.Fault);
        try {
            Bmp.setSize(8, 8);
            ADD_FAILURE() << "setSize must raise: " << C.Message;
        } catch (const Vcl::Exception& E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
        EXPECT_TRUE(Bmp.isEmpty());
        EXPECT_EQ(Bmp.DC, nullptr);
        EXPECT_EQ(Bmp.Bits, nullptr);
        Bmp.setSize(3, 2);  // recovers
        EXPECT_EQ(Bmp.Width, 3);
        Bmp.Clear(0xFF010203);
        EXPECT_EQ(Bmp.getPixel(2, 1), 0xFF010203u);

        // The same failure through the constructor. No destructor runs for an object whose
        // constructor throws, so the handles already made must be released on the way out; the
        // live count at the end shows whether they were.
        Windows::Testing::FailNext(C.Fault);
        EXPECT_THROW(TQIVBitmap(2, 2), Vcl::Exception);
    }
    Windows::Testing::ClearFaults();
    EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Live) << "a failed creation left GDI objects behind";
}

TEST(Surface, AnOversizedSurfaceRaisesInsteadOfCrashing) {
    TQIVBitmap Bmp(2, 2);
    // 2³⁰ by 2³⁰ pixels of four bytes come to 2⁶² bytes, so a size computed in 32 bits would wrap
    // to zero.
    EXPECT_THROW(Bmp.setSize(0x40000000, 0x40000000), Vcl::Exception);
    EXPECT_TRUE(Bmp.isEmpty());
}

TEST(Surface, FillsAndLines) {
    const TArgb C = 0xFF102030;
    TQIVBitmap Bmp(10, 12);
    // FillRect leaves out its right and bottom edges, while the lines include both ends. Thus (2,
    // 3, 5, 7) covers 3 × 4 = 12 pixels, and a column from -4 to 2 keeps rows 0 to 2, which is 3.
    // Reversed ends draw nothing; they are not swapped.
    struct Case {
        const char* Name;
        void (*Draw)(TQIVBitmap&, TArgb);
        int Changed;
    } Cases[] = {
        {"empty width", [](TQIVBitmap& B, TArgb C) { B.FillRect(2, 3, 2, 10, C); }, 0},
        {"empty height", [](TQIVBitmap& B, TArgb C) { B.FillRect(2, 3, 8, 3, C); }, 0},
        {"reversed", [](TQIVBitmap& B, TArgb C) { B.FillRect(8, 3, 2, 10, C); }, 0},
        {"rect", [](TQIVBitmap& B, TArgb C) { B.FillRect(2, 3, 5, 7, C); }, 12},
        {"clipped rect", [](TQIVBitmap& B, TArgb C) { B.FillRect(-5, -5, 2, 1, C); }, 2},
        {"beyond", [](TQIVBitmap& B, TArgb C) { B.FillRect(10, 0, 20, 5, C); }, 0},
        {"one-pixel line", [](TQIVBitmap& B, TArgb C) { B.HorzLine(5, 0, 5, C); }, 1},
        {"reversed line", [](TQIVBitmap& B, TArgb C) { B.HorzLine(5, 0, 4, C); }, 0},
        {"row", [](TQIVBitmap& B, TArgb C) { B.HorzLine(0, 11, 9, C); }, 10},
        {"clipped row", [](TQIVBitmap& B, TArgb C) { B.HorzLine(-3, 2, 100, C); }, 10},
        {"row outside", [](TQIVBitmap& B, TArgb C) { B.HorzLine(0, 12, 9, C); }, 0},
        {"one-pixel column", [](TQIVBitmap& B, TArgb C) { B.VertLine(3, 7, 7, C); }, 1},
        {"column", [](TQIVBitmap& B, TArgb C) { B.VertLine(9, 0, 11, C); }, 12},
        {"clipped column", [](TQIVBitmap& B, TArgb C) { B.VertLine(0, -4, 2, C); }, 3},
        {"reversed column", [](TQIVBitmap& B, TArgb C) { B.VertLine(3, 7, 6, C); }, 0},
    };
    for (const Case& K : Cases) {
        Bmp.Clear(0);
        K.Draw(Bmp, C);
        int Changed = 0;
        // Counts pixels of the drawing colour, which differs from the cleared 0. This proves how
        // many were drawn, not where.
        for (TArgb P : Pixels(Bmp)) Changed += P == C;
        EXPECT_EQ(Changed, K.Changed) << K.Name;
    }
    TQIVBitmap Other(10, 12);
    Other.Clear(C);
    Bmp.Clear(0);
    Bmp.FillRect(0, 0, Bmp.Width, Bmp.Height, C);
    EXPECT_EQ(Pixels(Bmp), Pixels(Other));
}

TEST(Surface, FillRectT) {
    // The result is opaque whatever alpha lay beneath, even when the colour's own alpha is 0. Half
    // white over black gives 127, since 127.5 is rounded down.
    struct Case {
        TArgb Color, Under, Expected;
    } Cases[] = {
        {Argb(255, 18, 52, 86), Argb(0, 1, 2, 3), Argb(255, 18, 52, 86)},
        {Argb(128, 255, 255, 255), Argb(255, 0, 0, 0), Argb(255, 127, 127, 127)},
        {Argb(0, 255, 255, 255), Argb(0, 16, 32, 48), Argb(255, 16, 32, 48)},
    };
    TQIVBitmap Bmp(9, 5);
    for (const Case& C : Cases) {
        Bmp.Clear(0x12345678);
        Bmp.FillRect(1, 1, 8, 4, C.Under);
        Bmp.FillRectT(1, 1, 8, 4, C.Color);
        for (int32_t Y = 0; Y < 5; ++Y)
            for (int32_t X = 0; X < 9; ++X) {
                const bool Inside = X >= 1 && X < 8 && Y >= 1 && Y < 4;
                ASSERT_EQ(Bmp.getPixel(X, Y), Inside ? C.Expected : 0x12345678u) << X << ',' << Y;
            }
    }
    Bmp.setPixel(0, 0, Argb(255, 0, 0, 0));
    // Unlike the opaque FillRectT case above, which lands exactly on its colour, a single pixel at
    // alpha 255 still goes one short: white over black gives 254.
    Bmp.setPixelT(0, 0, Argb(255, 255, 255, 255));
    EXPECT_EQ(Bmp.getPixel(0, 0), Argb(255, 254, 254, 254));
}

// Any position, however far off, draws exactly the part of the source that lies inside.
TEST(Surface, DrawQIVBitmapAtAnyPositionDrawsOnlyThePartInside) {
    TQIVBitmap Src(4, 3), Dst(6, 5);
    Src.Clear(0xFF000000);
    struct Case {
        int32_t X, Y;
    } Cases[] = {
        {INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0},  {0, INT32_MAX},
        {INT32_MIN, INT32_MAX}, {-4, 0},  {0, -3},  {-3, -2},  {2, 2},  {3, 0},  {-1, 2},
        {INT32_MAX - 3, INT32_MIN + 1},
    };
    for (const Case& C : Cases) {
        Dst.Clear(0xFFFFFFFF);
        Dst.DrawQIVBitmap(&Src, C.X, C.Y);
        // Overhang is treated differently by side. A source starting left of or above the surface
        // is cut, but one reaching past the right or bottom edge is not drawn at all: at (3, 0), 3
        // + 4 = 7 exceeds the width of 6. The sums are 64-bit because INT32_MAX plus the width
        // would overflow.
        const bool Fits = int64_t(C.X) + Src.Width <= Dst.Width && int64_t(C.Y) + Src.Height <= Dst.Height;
        for (int32_t Y = 0; Y < Dst.Height; ++Y)
            for (int32_t X = 0; X < Dst.Width; ++X) {
                const bool Covered = Fits && X >= int64_t(C.X) && X < int64_t(C.X) + Src.Width && Y >= int64_t(C.Y) &&
                                     Y < int64_t(C.Y) + Src.Height;
                ASSERT_EQ(Dst.getPixel(X, Y), Covered ? 0xFF000000u : 0xFFFFFFFFu)
                    << "source at " << C.X << ',' << C.Y << ", pixel " << X << ',' << Y;
            }
    }
}

// A view of Pixels words whose pages all map one small block, so a surface of 2³¹ pixels and
// more costs a few megabytes; every word of the block stands for the words that alias it.
class TAliasedPixels {
public:
    static constexpr size_t Block = size_t(1) << 20;
    explicit TAliasedPixels(uint64_t Pixels) {
        // Rounded up to whole blocks, since the loop below maps one full block at a time.
        Bytes = (Pixels * sizeof(TArgb) + Block - 1) / Block * Block;
        // Reserves the whole range without access first, so that the fixed mappings below replace
        // only pages this object owns. On failure Data stays null, which tells the caller to skip.
        void* Base = mmap(nullptr, Bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (Base == MAP_FAILED) return;
        Fd = memfd_create("aliased-pixels", 0);
        if (Fd < 0 || ftruncate(Fd, Block) != 0) {
            // Data is still null here, so the destructor will not unmap the range again; it only
            // closes the descriptor.
            munmap(Base, Bytes);
            return;
        }
        Data = static_cast<TArgb*>(Base);
        // Each step maps offset 0 of the same file as shared memory, so a write through one block
        // is seen in all the others.
        for (size_t Off = 0; Off < Bytes; Off += Block)
            if (mmap(reinterpret_cast<char*>(Base) + Off, Block, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE,
                     Fd, 0) == MAP_FAILED) {
                munmap(Base, Bytes);
                // Cleared because the range is already gone; the destructor would otherwise unmap
                // it a second time.
                Data = nullptr;
                return;
            }
    }
    ~TAliasedPixels() {
        if (Data) munmap(Data, Bytes);
        if (Fd >= 0) close(Fd);
    }
    // A copy would unmap the range and close the descriptor twice.
    TAliasedPixels(const TAliasedPixels&) = delete;
    TAliasedPixels& operator=(const TAliasedPixels&) = delete;
    TArgb* Data = nullptr;
    size_t Words() const { return Block / sizeof(TArgb); }  // the distinct words

private:
    size_t Bytes = 0;
    int Fd = -1;
};

// A surface lent a buffer of its own for the length of a test, given back before it goes.
class TLentSurface {
public:
    // Only Bits and the sizes are swapped. DC and DIB still belong to the 1 by 1 surface, so just
    // the operations that work through Bits make sense here.
    TLentSurface(TArgb* Bits, int32_t W, int32_t H) {
        Saved = {Bmp.Bits, Bmp.Width, Bmp.Height};
        Bmp.Bits = Bits;
        Bmp.Width = W;
        Bmp.Height = H;
    }
    // This body runs before Bmp itself is destroyed, so the surface releases its own bitmap with
    // its own fields restored.
    ~TLentSurface() {
        Bmp.Bits = Saved.Bits;
        Bmp.Width = Saved.Width;
        Bmp.Height = Saved.Height;
    }
    TQIVBitmap Bmp{1, 1};

private:
    struct {
        TArgb* Bits;
        int32_t Width, Height;
    } Saved;
};

// 46341² pixels pass 2³¹: counts and offsets of whole-surface runs must not wrap.
TEST(Surface, WholeSurfaceRunsOfMoreThan2To31Pixels) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "each run checks 1 GiB of shadow memory; the release build runs this";
#endif
    // The square is 2147488281, which is 4633 above 2³¹; a signed 32-bit count would turn
    // negative.
    const int32_t Side = 46341;
    TAliasedPixels Mem(uint64_t(Side) * Side);
    if (!Mem.Data) GTEST_SKIP() << "no address space for an aliased 8 GiB buffer";
    // Declared after Mem and so destroyed first, which returns the surface's own pointer before
    // the mapping goes away.
    TLentSurface S(Mem.Data, Side, Side);
    auto Every = [&](TArgb Want) {
        // Checking the distinct words is enough, as every other address aliases one of them.
        for (size_t I = 0; I < Mem.Words(); ++I)
            if (Mem.Data[I] != Want) return false;
        return true;
    };
    std::fill(Mem.Data, Mem.Data + Mem.Words(), 0u);
    S.Bmp.Clear(0xFF336699u);
    EXPECT_TRUE(Every(0xFF336699u)) << "Clear";
    S.Bmp.FillRect(0, 0, Side, Side, 0xFF102030u);
    EXPECT_TRUE(Every(0xFF102030u)) << "FillRect";
    // Each word is blended once per alias, so it settles where blending white changes no more.
    S.Bmp.FillRectT(0, 0, Side, Side, 0x80FFFFFFu);
    // The area spans the block more than 8192 times, ample for every word to settle. At 254 the
    // remaining step of one, halved, rounds down to nothing, so white is never reached.
    EXPECT_TRUE(Every(0xFFFEFEFEu)) << "FillRectT";
}

TEST(Surface, DrawQIVBitmapBlendsOpaqueAndChecksPlacement) {
    TQIVBitmap Src(1, 1), Dst(3, 3);
    // Alpha is 0, yet the pixel is drawn as if opaque: the source's alpha plays no part. Its red
    // of 255 arrives as 254 through the same rounding as in setPixelT.
    Src.setPixel(0, 0, Argb(0, 255, 128, 64));
    Dst.Clear(Argb(255, 0, 128, 255));
    Dst.DrawQIVBitmap(&Src, 2, 2);  // ends exactly at the corner
    EXPECT_EQ(Dst.getPixel(2, 2), Argb(255, 254, 128, 64));
    EXPECT_EQ(Dst.getPixel(1, 1), Argb(255, 0, 128, 255));

    TQIVBitmap Big(100, 100), Tile(10, 10);
    Tile.Clear(0xFF000000);
    Big.Clear(0xFFFFFFFF);
    Big.DrawQIVBitmap(&Tile, 90, 0);
    EXPECT_EQ(Big.getPixel(99, 9), 0xFF000000u);
    Big.Clear(0xFFFFFFFF);
    // 91 + 10 = 101 passes the edge by one, so the tile is dropped whole, first on the right and
    // then at the bottom.
    Big.DrawQIVBitmap(&Tile, 91, 0);
    Big.DrawQIVBitmap(&Tile, 0, 91);
    for (TArgb P : Pixels(Big)) ASSERT_EQ(P, 0xFFFFFFFFu);
    // No clearing is needed, as the loop has just shown the surface all white. Columns 0 to 5 and
    // rows 0 to 3 remain of the tile.
    Big.DrawQIVBitmap(&Tile, -4, -6);  // the visible part only
    EXPECT_EQ(Big.getPixel(5, 3), 0xFF000000u);
    EXPECT_EQ(Big.getPixel(6, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Big.getPixel(5, 4), 0xFFFFFFFFu);
}

// Records the rectangles it is asked to draw into, and paints them through the canvas.
class TProbeGraphic : public Vcl::TGraphic {
public:
    std::vector<TRect> Calls;
    Windows::HDC SeenDC = nullptr;
    bool Throw = false;

protected:
    void Draw(Vcl::TCanvas* Canvas, const TRect& Rect) override {
        Calls.push_back(Rect);
        // Nothing is painted; the handle alone shows which device context the canvas wraps. Both
        // records are made before the throw.
        SeenDC = Canvas->Handle();
        if (Throw) throw Vcl::Exception("draw failed");
    }
};

TEST(Surface, DrawGraphicChecksTheRectangleAgainstTheSurface) {
    TQIVBitmap Bmp(20, 10);
    TProbeGraphic G;
    // The rectangle must lie wholly inside. One that sticks out by a single pixel is not clipped:
    // the graphic is never called.
    struct Case {
        TRect R;
        bool Draws;
    } Cases[] = {
        {{0, 0, 20, 10}, true}, {{2, 3, 5, 7}, true}, {{0, 0, 21, 10}, false},
        {{-1, 0, 5, 5}, false}, {{0, -1, 5, 5}, false}, {{0, 0, 5, 11}, false},
    };
    for (const Case& C : Cases) {
        G.Calls.clear();
        Bmp.DrawGraphic(&G, C.R);
        ASSERT_EQ(G.Calls.size(), C.Draws ? 1u : 0u);
        if (C.Draws) {
            EXPECT_EQ(G.Calls[0], C.R);
            EXPECT_EQ(G.SeenDC, Bmp.DC);
        }
    }
    G.Throw = true;
    EXPECT_THROW(Bmp.DrawGraphic(&G, {0, 0, 1, 1}), Vcl::Exception);
    TQIVBitmap Empty(0, 0);
    G.Calls.clear();
    // An empty rectangle at the origin would pass a plain bounds check against a 0 by 0 surface,
    // so emptiness has to stop the call by itself.
    Empty.DrawGraphic(&G, {0, 0, 0, 0});
    EXPECT_TRUE(G.Calls.empty());
}

TEST(Surface, GrayScaleUsesEqualWeightsAndKeepsAlpha) {
    struct Case {
        TArgb In, Out;
    } Cases[] = {
        {Argb(128, 255, 0, 0), Argb(128, 85, 85, 85)},
        {Argb(255, 10, 20, 31), Argb(255, 20, 20, 20)},
        {Argb(0, 255, 255, 254), Argb(0, 254, 254, 254)},
    };
    TQIVBitmap Bmp(3, 1);
    for (int I = 0; I < 3; ++I) Bmp.setPixel(I, 0, Cases[I].In);
    Bmp.GrayScale();
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Bmp.getPixel(I, 0), Cases[I].Out) << I;
}

TEST(Surface, Rotations) {
    // Rows (a b c) / (d e f).
    const TArgb a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    // Turns happen in place, so each one under test starts from a fresh surface.
    auto Make = [&] {
        auto B = std::make_unique<TQIVBitmap>(3, 2);
        const TArgb In[] = {a, b, c, d, e, f};
        std::copy(In, In + 6, B->Bits);
        return B;
    };
    auto R = Make();
    const auto OldDC = R->DC;
    R->Rotate90();
    EXPECT_EQ(R->Width, 2);
    EXPECT_EQ(R->Height, 3);
    // Clockwise: the left column read upwards, d then a, becomes the first row.
    EXPECT_EQ(Pixels(*R), (std::vector<TArgb>{d, a, e, b, f, c}));
    EXPECT_NE(R->DC, OldDC);

    auto M = Make();
    M->Rotate90MirrorV();
    // Despite the mirror in its name, the result is a plain quarter turn anticlockwise, with the
    // right column read downwards as the first row. That is why it undoes Rotate90 at the end of
    // this test.
    EXPECT_EQ(Pixels(*M), (std::vector<TArgb>{c, f, b, e, a, d}));

    TQIVBitmap Square(4, 4);
    Number(Square);
    const auto Dc = Square.DC;
    const auto Dib = Square.DIB;
    const auto Before = Pixels(Square);
    // Equal sides need no new bitmap, so DC and DIB must survive all four turns.
    for (int I = 0; I < 4; ++I) Square.Rotate90();
    EXPECT_EQ(Square.DC, Dc);
    EXPECT_EQ(Square.DIB, Dib);
    EXPECT_EQ(Pixels(Square), Before);  // four quarter turns are the identity
    Square.Rotate90();
    Square.Rotate90MirrorV();
    EXPECT_EQ(Pixels(Square), Before);
}

TEST(Surface, DrawToCopiesTheWholeSurfaceAtAnOffset) {
    TQIVBitmap Src(3, 2), Dst(6, 5);
    Number(Src);
    Dst.Clear(0);
    Src.DrawTo(Dst.DC, 2, 1);
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 6; ++X) {
            // The 3 by 2 source lands on columns 2 to 4 and rows 1 to 2. Whole words are compared,
            // so the low alpha values from Number must arrive unblended.
            const bool In = X >= 2 && X < 5 && Y >= 1 && Y < 3;
            ASSERT_EQ(Dst.getPixel(X, Y), In ? Src.getPixel(X - 2, Y - 1) : 0u) << X << ',' << Y;
        }
}

}  // namespace
