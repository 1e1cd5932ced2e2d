/*
 * Checks what registration leaves on the component palette and the pictures that go with it. The
 * fixture empties the palette and calls Register before each of its tests, which then look entries
 * up by class name, create controls through them and read the bitmap headers byte by byte. The
 * last test stands outside the fixture and compares the two pictures pixel by pixel through
 * DibPixel, which relies on the header layout checked before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/Packages.h"
#include "platform/win/Png.h"
#include "registration/QIVEdit_Reg.h"

namespace {

using namespace Vcl;

// The palette entries Register must produce, in order.
const std::vector<std::string> ExpectedEntries = {"TOrvixEdit", "TOrvixDBEdit"};

// The palette outlives a single test, so it is cleared on both sides: no test starts with entries
// left by another, nor leaves its own behind.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPalette();
        QIVEdit_Reg::Register();
    }
    void TearDown() override { ClearPalette(); }
};

// Reads four bytes, lowest first, so 28 00 00 00 in hex gives 40. The top byte is widened before
// its shift because a promoted int would run into the sign bit from 0x80 up. Nothing checks the
// range: At + 3 must lie inside B.
uint32_t Le32(const std::vector<uint8_t>& B, size_t At) {
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | uint32_t(B[At + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& B, size_t At) { return uint16_t(B[At] | B[At + 1] << 8); }

// The pixel at (X, Y) from the top-left of a 24 x 24 bottom-up 24-bit DIB, as 0xRRGGBB.
uint32_t DibPixel(const std::vector<uint8_t>& B, int X, int Y) {
    // A row takes 24 * 3 = 72 bytes, already a multiple of 4, so it has no padding. Pixel (12, 1)
    // starts at 40 + 22 * 72 + 36 = 1660.
    const uint8_t* P = B.data() + 40 + (23 - Y) * 72 + 3 * X;
    return uint32_t(P[2]) << 16 | P[1] << 8 | P[0];
}

TEST_F(Registration, RegisterPutsExactlyTheControlsOnQIVSoftware) {
    QIVEdit_Reg::Register();  // a second load's call adds nothing twice
    ASSERT_EQ(PalettePages().size(), 1u) << "no page but QIVSoftware";
    const TPalettePage* Page = FindPalettePage("QIVSoftware");
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->Name, "QIVSoftware");
    std::vector<std::string> Names;
    for (auto& E : Page->Entries) Names.push_back(E.Class.Name);
    EXPECT_EQ(Names, ExpectedEntries);
    for (const char* NotOnPalette : {"TQIVEdit", "TQIVDBEdit", "TEditCorners", "TMargins", "TEditProperty",
                                     "TEditProperties", "TCustomEdit"})
        EXPECT_EQ(FindPaletteEntry(NotOnPalette), nullptr) << NotOnPalette;
}

// Whether the component is of the class the palette entry names.
template <class T>
bool Is(TComponent* C) {
    return dynamic_cast<T*>(C) != nullptr;
}

TEST_F(Registration, EachPaletteClassCreatesItsControlAndNamesItsPublishedList) {
    const struct {
        const char* Name;
        const std::type_info& Type;
        bool (*IsIt)(TComponent*);
    } Cases[] = {
        {"TOrvixEdit", typeid(OrvixEdit::TOrvixEdit), &Is<OrvixEdit::TOrvixEdit>},
        {"TOrvixDBEdit", typeid(OrvixDBEdit::TOrvixDBEdit), &Is<OrvixDBEdit::TOrvixDBEdit>},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPaletteEntry* E = FindPaletteEntry(C.Name);
        ASSERT_NE(E, nullptr);
        EXPECT_EQ(*E->Class.Type, C.Type);
        EXPECT_FALSE(GetPropList(*E->Class.Type).empty());
        // Declared inside the loop, so each control is freed with its owner at the end of its
        // round; nothing deletes X directly.
        TComponent Owner(nullptr);
        TComponent* X = E->Class.Create(&Owner);
        EXPECT_TRUE(C.IsIt(X));
        EXPECT_EQ(X->Owner(), &Owner);
        EXPECT_EQ(*GetClass(C.Name)->Type, C.Type) << "form files create the same class";
    }
}

TEST_F(Registration, EachEntryCarriesA24By24By24BitUncompressedBitmap) {
    for (auto& E : FindPalettePage("QIVSoftware")->Entries) {
        SCOPED_TRACE(E.Class.Name);
        const auto& B = E.Bitmap;
        // 40 header bytes plus 24 rows of 72. It is an ASSERT because the reads below index
        // without a check.
        ASSERT_EQ(B.size(), 1768u);
        EXPECT_EQ(Le32(B, 0), 40u);   // biSize
        EXPECT_EQ(Le32(B, 4), 24u);   // biWidth
        EXPECT_EQ(Le32(B, 8), 24u);   // biHeight, positive: bottom-up
        EXPECT_EQ(Le16(B, 12), 1);    // biPlanes
        EXPECT_EQ(Le16(B, 14), 24);   // biBitCount
        EXPECT_EQ(Le32(B, 16), 0u);   // BI_RGB
        EXPECT_EQ(Le32(B, 20), 1728u);
        // The name is in mixed case here and in capitals in the next test, so both spellings must
        // find the picture.
        EXPECT_EQ(*FindResource(E.Class.Name), B);
        EXPECT_EQ(B, QIVEdit_Reg::PaletteBitmap(E.Class.Name == "TOrvixDBEdit")) << "each control its own picture";
    }
}

TEST(PaletteBitmaps, PicturesAreDeterministicAndTheDataAwareOneOnlyAddsTheGrid) {
    const auto Plain = QIVEdit_Reg::PaletteBitmap(false), DB = QIVEdit_Reg::PaletteBitmap(true);
    EXPECT_EQ(Plain, QIVEdit_Reg::PaletteBitmap(false));
    ASSERT_NE(FindResource("TORVIXEDIT"), nullptr);
    ASSERT_NE(FindResource("TORVIXDBEDIT"), nullptr);
    EXPECT_EQ(*FindResource("TORVIXEDIT"), Plain);
    EXPECT_EQ(*FindResource("TORVIXDBEDIT"), DB);

    // Rows are stored bottom-up: the white corner is at the top-left, the frame across row 1.
    EXPECT_EQ(DibPixel(Plain, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(DibPixel(Plain, 12, 1), 0x9C1FA8u);
    EXPECT_EQ(DibPixel(Plain, 12, 8), 0xFFFFFFu) << "inside the ring";
    EXPECT_EQ(DibPixel(Plain, 23, 23), 0xFFFFFFu);
    EXPECT_EQ(DibPixel(DB, 0, 0), 0x808080u) << "grid corner";

    int Differing = 0;
    for (int Y = 0; Y < 24; ++Y)
        for (int X = 0; X < 24; ++X)
            if (DibPixel(Plain, X, Y) != DibPixel(DB, X, Y)) {
                ++Differing;
                EXPECT_TRUE(X < 9 && Y < 7) << "the grid stays in the top-left corner: " << X << "," << Y;
            }
    // Without this, two identical pictures would pass the loop above.
    EXPECT_GT(Differing, 0);

    // Enlarged 8x for looking at.
    const char* Out = std::getenv("QIV_TEST_OUTPUT");
    if (!Out) return;
    for (auto [Name, Bmp] : {std::pair{"palette_TORVIXEDIT.png", &Plain}, std::pair{"palette_TORVIXDBEDIT.png", &DB}}) {
        // 24 * 8 = 192 a side; dividing by 8 repeats each pixel, so columns 8 to 15 all show
        // source column 1.
        std::vector<uint32_t> Big(192 * 192);
        for (int Y = 0; Y < 192; ++Y)
            for (int X = 0; X < 192; ++X) Big[Y * 192 + X] = 0xFF000000u | DibPixel(*Bmp, X / 8, Y / 8);
        EXPECT_TRUE(Windows::SavePixelsAsPng(std::string(Out) + "/" + Name, Big.data(), 192, 192, 192));
    }
}

}  // namespace
