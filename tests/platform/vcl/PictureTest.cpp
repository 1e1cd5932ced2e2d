// Graphics from their file formats: BMP files of every depth a bitmap reads, damaged ones
// refused before anything changes, PNG images, and TPicture's Data and files.
//
// Sections: helpers · BMP files · PNG images · pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/win/Png.h"

namespace {

using namespace Vcl;

// ---- helpers ----
void Put16(TBytes& B, uint32_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void Put32(TBytes& B, uint32_t V) {
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

// A BMP file with the 40-byte header: Rows are the pixel rows as stored (padding included).
struct TBmp {
    int32_t W = 1, H = 1;
    uint32_t Bpp = 24, Compression = 0, ClrUsed = 0;
    std::vector<uint32_t> Masks, Palette;  // palette entries 0x00RRGGBB
    TBytes Rows;
    TBytes Bytes() const {
        const uint32_t Off = 54 + uint32_t(Masks.size() * 4 + Palette.size() * 4);
        TBytes B{'B', 'M'};
        Put32(B, Off + uint32_t(Rows.size()));
        Put32(B, 0);
        Put32(B, Off);
        Put32(B, 40);
        Put32(B, uint32_t(W));
        Put32(B, uint32_t(H));
        Put16(B, 1);
        Put16(B, Bpp);
        Put32(B, Compression);
        Put32(B, uint32_t(Rows.size()));
        Put32(B, 3780);
        Put32(B, 3780);
        Put32(B, ClrUsed);
        Put32(B, 0);
        for (uint32_t M : Masks) Put32(B, M);
        for (uint32_t P : Palette) Put32(B, P);
        B.insert(B.end(), Rows.begin(), Rows.end());
        return B;
    }
};

std::vector<uint32_t> PixelsOf(const TBitmap& B) {
    std::vector<uint32_t> P;
    for (int32_t Y = 0; Y < B.Height(); ++Y)
        for (int32_t X = 0; X < B.Width(); ++X) P.push_back(B.ScanLine(Y)[X]);
    return P;
}

constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, Bl = 0xFF0000FF, K = 0xFF000000, W = 0xFFFFFFFF;

// ---- BMP files ----
TEST(BitmapFiles, EveryDepthReadsToTheSamePixelsTopRowFirst) {
    struct TCase {
        const char* Name;
        TBmp File;
        std::vector<uint32_t> Want;
    };
    const TCase Cases[] = {
        {"24 bits, bottom-up, rows padded", {3, 2, 24, 0, 0, {}, {}, {
             0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0,  // bottom: white, black, red
             0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0}},  // top: red, green, blue
         {R, G, Bl, W, K, R}},
        {"24 bits, top-down", {1, -2, 24, 0, 0, {}, {}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}}, {R, G}},
        {"8 bits with a palette", {3, 1, 8, 0, 2, {}, {0xFF0000, 0x00FF00}, {1, 0, 1, 0}}, {G, R, G}},
        {"4 bits, high nibble first", {3, 1, 4, 0, 3, {}, {0xFF0000, 0x00FF00, 0x0000FF}, {0x21, 0x00, 0, 0}},
         {Bl, G, R}},
        {"1 bit, high bit first", {9, 1, 1, 0, 2, {}, {0x000000, 0xFFFFFF}, {0xA0, 0x80, 0, 0}},
         {W, K, W, K, K, K, K, K, W}},
        {"16 bits, 5-5-5", {1, 1, 16, 0, 0, {}, {}, {0x00, 0x7C, 0, 0}}, {R}},
        {"16 bits, 5-6-5 bit fields", {2, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x1F, 0x00}},
         {G, Bl}},
        {"32 bits: the fourth byte is unused", {1, 1, 32, 0, 0, {}, {}, {0xFF, 0, 0, 0x00}}, {Bl}},
        {"32 bits with bit fields", {1, 1, 32, 3, 0, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0, 0xFF, 0, 0}},
         {R}},
        {"32 bits, a bit field of all 32 bits", {1, 1, 32, 3, 0, {0xFFFFFFFF, 0, 0}, {}, {0xFF, 0xFF, 0xFF, 0xFF}},
         {R}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B;
        ASSERT_NO_THROW(B.LoadFromStream(C.File.Bytes()));
        EXPECT_EQ(PixelsOf(B), C.Want);
        EXPECT_EQ(B.SaveToStream(), C.File.Bytes()) << "written back as read";
    }
}

TEST(BitmapFiles, DamagedFilesAreRefusedAndTheBitmapStaysAsItWas) {
    const TBmp Good{2, 1, 24, 0, 0, {}, {}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};
    auto Patched = [&](size_t At, std::vector<uint8_t> With) {
        TBytes B = Good.Bytes();
        std::copy(With.begin(), With.end(), B.begin() + ptrdiff_t(At));
        return B;
    };
    TBytes Short = Good.Bytes();
    Short.pop_back();
    struct TCase {
        const char* Name;
        TBytes Bytes;
    };
    const TCase Cases[] = {
        {"empty", {}},
        {"only the magic", {'B', 'M'}},
        {"another magic", Patched(0, {'P', 'K'})},
        {"no width", Patched(18, {0, 0, 0, 0})},
        {"a negative width", Patched(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"no height", Patched(22, {0, 0, 0, 0})},
        {"an unknown header size", Patched(14, {20, 0, 0, 0})},
        {"a header larger than the file", Patched(14, {0, 1, 0, 0})},
        {"seven bits a pixel", Patched(28, {7, 0})},
        {"run-length compressed", Patched(30, {1, 0, 0, 0})},
        {"pixels past the end", Short},
        {"pixel offset past the end", Patched(10, {0xFF, 0xFF, 0, 0})},
        {"a size past any limit", TBmp{100000, 100000, 24, 0, 0, {}, {}, {}}.Bytes()},
        {"a palette index past the palette", TBmp{1, 1, 8, 0, 2, {}, {0, 0}, {5, 0, 0, 0}}.Bytes()},
        {"a palette of more than 256", TBmp{1, 1, 8, 0, 300, {}, {}, {0, 0, 0, 0}}.Bytes()},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap B(3, 3);
        B.ScanLine(1)[1] = R;
        try {
            B.LoadFromStream(C.Bytes);
            ADD_FAILURE() << "read";
        } catch (const EInvalidGraphic& E) {
            EXPECT_STREQ(E.what(), SInvalidBitmap);
        }
        EXPECT_EQ(B.Width(), 3);
        EXPECT_EQ(B.ScanLine(1)[1], R);
    }
}

TEST(BitmapFiles, ChangedPixelsAreWrittenAnewAndReadBackTheSame) {
    const TBmp File{2, 1, 24, 0, 0, {}, {}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};
    TBitmap B;
    B.LoadFromStream(File.Bytes());
    B.ScanLine(0)[1] = 0x12345678;
    const TBytes Out = B.SaveToStream();
    EXPECT_NE(Out, File.Bytes());
    EXPECT_EQ(Out.size(), 54u + 2 * 4) << "32 bits a pixel";
    TBitmap Back;
    Back.LoadFromStream(Out);
    EXPECT_EQ(PixelsOf(Back), (std::vector<uint32_t>{R, 0xFF345678})) << "the unused fourth byte reads opaque";

    // Data: the file's byte count first, as a form file's Glyph.Data holds it.
    const TBytes D = B.Data();
    ASSERT_GE(D.size(), 4u);
    EXPECT_EQ(D[0] | D[1] << 8 | D[2] << 16 | D[3] << 24, int(Out.size()));
    TBitmap FromData;
    FromData.SetData(D);
    EXPECT_EQ(PixelsOf(FromData), PixelsOf(Back));
    TBytes Wrong = D;
    Wrong[0] ^= 1;
    EXPECT_THROW(FromData.SetData(Wrong), EInvalidGraphic);
}

// ---- PNG images ----
TEST(PngImages, ReadWrittenAndRefusedWhenDamaged) {
    const std::vector<uint32_t> Px{0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF};
    std::vector<uint8_t> File;
    ASSERT_TRUE(Windows::EncodePng(Px.data(), 2, 2, 2, true, File));
    TPngImage P;
    P.LoadFromStream(File);
    EXPECT_EQ(P.Width(), 2);
    EXPECT_EQ(P.Pixels(), Px);
    EXPECT_TRUE(P.HasAlpha());
    EXPECT_EQ(P.SaveToStream(), File) << "written back as read";

    // A flipped byte in the image data breaks its checksum; bytes that are no PNG at all.
    TBytes Damaged = File;
    Damaged[Damaged.size() - 20] ^= 0x40;
    for (const TBytes& Bad : {Damaged, TBytes{1, 2, 3}, TBytes{}}) {
        TPngImage Q;
        Q.SetPixels(1, 1, {0xFF123456});
        try {
            Q.LoadFromStream(Bad);
            ADD_FAILURE() << "read";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(std::string(E.what()).rfind("The PNG image is not valid: ", 0), 0u) << E.what();
        }
        EXPECT_EQ(Q.Pixels(), std::vector<uint32_t>{0xFF123456}) << "kept what it had";
    }
    EXPECT_THROW(P.SetPixels(2, 2, {1, 2, 3}), EInvalidGraphicOperation);
}

// ---- pictures ----
TEST(Pictures, DataNamesTheClassAndReadsBackEitherKind) {
    TPicture Pic;
    EXPECT_TRUE(Pic.Data().empty());
    TBitmap B(2, 1);
    Pic.SetGraphic(&B);
    ASSERT_NE(Pic.Graphic(), &B) << "a copy";
    TBytes D = Pic.Data();
    EXPECT_EQ(std::string(D.begin() + 1, D.begin() + 8), "TBitmap");
    EXPECT_EQ(D[0], 7);

    TPngImage P;
    P.SetPixels(1, 1, {0x80FF0000});
    Pic.SetGraphic(&P);
    D = Pic.Data();
    EXPECT_EQ(std::string(D.begin() + 1, D.begin() + 10), "TPngImage");
    TPicture Back;
    Back.SetData(D);
    auto* Png = dynamic_cast<TPngImage*>(Back.Graphic());
    ASSERT_TRUE(Png);
    EXPECT_EQ(Png->Pixels(), std::vector<uint32_t>{0x80FF0000});

    // A failed read keeps the picture as it was.
    TBytes Unknown{4, 'T', 'G', 'I', 'F', 0};
    try {
        Back.SetData(Unknown);
        ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& E) {
        EXPECT_STREQ(E.what(), "Unknown picture class 'TGIF' in the picture data");
    }
    EXPECT_EQ(Back.Graphic(), Png);
    Back.SetData({});
    EXPECT_EQ(Back.Graphic(), nullptr);
}

TEST(Pictures, FilesByTheirExtension) {
    const std::string Dir = ::testing::TempDir();
    TPicture Pic;
    TPngImage P;
    P.SetPixels(1, 2, {0xFF00FF00, 0xFF0000FF});
    Pic.SetGraphic(&P);
    Pic.SaveToFile(Dir + "/qiv-picture.PNG");
    TPicture Back;
    Back.LoadFromFile(Dir + "/qiv-picture.PNG");
    ASSERT_TRUE(dynamic_cast<TPngImage*>(Back.Graphic()));
    EXPECT_EQ(static_cast<TPngImage*>(Back.Graphic())->Pixels(), P.Pixels());
    std::remove((Dir + "/qiv-picture.PNG").c_str());

    try {
        Back.LoadFromFile(Dir + "/qiv-picture.gif");
        ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& E) {
        EXPECT_STREQ(E.what(), "Unknown picture file extension (.gif)");
    }
    EXPECT_THROW(Back.LoadFromFile(Dir + "/no-such-picture.bmp"), EFOpenError);
    EXPECT_NE(Back.Graphic(), nullptr) << "kept what it had";
}

}  // namespace
