// The class library's TFont: defaults, the Size/Height pair, change notification, the platform
// handle's life, Assign; and the colour helpers beside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"
#include "platform/win/FaultInjection.h"

namespace {

using namespace Vcl;
using Windows::Testing::LiveGdiObjects;

// The metrics of a font handle, read through a DC of its own.
Windows::TEXTMETRIC MetricsOf(Windows::HFONT F) {
    Windows::HDC DC = Windows::CreateCompatibleDC(nullptr);
    // SelectObject returns the object it displaces, so null here means that the handle was not
    // accepted.
    const Windows::HGDIOBJ Old = Windows::SelectObject(DC, F);
    Windows::TEXTMETRIC M{};
    EXPECT_NE(Old, nullptr) << "the handle can be selected";
    EXPECT_TRUE(Windows::GetTextMetricsA(DC, &M));
    // Deleting the DC lets go of F without freeing it; the handle still belongs to whoever passed
    // it in.
    Windows::DeleteDC(DC);
    return M;
}

// Counts change notifications and live GDI objects around one font. The font sits behind a pointer
// so that TearDown can destroy it before comparing the counts; as a plain member it would outlive
// the check and its handle would look like a leak.
class Font : public ::testing::Test {
protected:
    void SetUp() override {
        // The font already exists here but has no handle until one is asked for, so tests can
        // expect Live + 1 after the first Handle().
        Live = LiveGdiObjects();
        F.SetOnChange([this](TObject* Sender) {
            EXPECT_EQ(Sender, &F);
            ++Changes;
        });
    }
    void TearDown() override {
        Owned.reset();  // its destructor frees the handle
        EXPECT_EQ(LiveGdiObjects(), Live) << "the test leaked GDI objects";
    }
    size_t Live = 0;
    int Changes = 0;
    std::unique_ptr<TFont> Owned = std::make_unique<TFont>();
    // Bound to the object Owned holds, so it must be declared after Owned and is dangling once
    // TearDown has reset it.
    TFont& F = *Owned;
};

TEST_F(Font, DefaultsAreTheClassLibrarys) {
    EXPECT_EQ(F.Name(), "MS Sans Serif");
    EXPECT_EQ(F.Size(), 8);
    // 8 points at 96 DPI are 8 * 96 / 72 = 10.67 pixels, rounded to 11. The minus sign marks a
    // character height, which excludes the internal leading; that is why the cell height checked
    // below is 13.
    EXPECT_EQ(F.Height(), -11);
    EXPECT_TRUE(F.Style().empty());
    // The system-colour flag is the host version's: 0xFF from version 7, 0x80 before.
    EXPECT_EQ(F.Color(), QIV_HOST_VERSION >= 7 ? TColor(0xFF000008) : TColor(0x80000008));
    EXPECT_EQ(F.Color(), clWindowText);
    EXPECT_EQ(F.Pitch(), fpDefault);
    EXPECT_EQ(F.Charset(), Windows::DEFAULT_CHARSET);
    EXPECT_EQ(F.PixelsPerInch(), 96);
    EXPECT_FALSE(F.HandleAllocated());

    // The default face name resolves to the default sans face at 8 points.
    const Windows::TEXTMETRIC M = MetricsOf(F.Handle());
    EXPECT_EQ(M.tmHeight, 13);
    EXPECT_EQ(M.tmWeight, Windows::FW_NORMAL);
    // Creating the handle is no change of the font, so asking for it must not notify.
    EXPECT_EQ(Changes, 0);
}

TEST_F(Font, SizeAndHeightAreOneValueAt96Dpi) {
    // Height is -Size * 96 / 72, rounded: 10 gives 13.33 and so -13, and back 13 * 72 / 96 = 9.75
    // reads as 10 again.
    const std::pair<int32_t, int32_t> SizeToHeight[] = {{8, -11}, {9, -12},  {10, -13}, {12, -16},
                                                        {1, -1},  {72, -96}, {0, 0}};
    for (auto [Size, Height] : SizeToHeight) {
        F.SetSize(Size);
        EXPECT_EQ(F.Height(), Height) << "Size " << Size;
        EXPECT_EQ(F.Size(), Size) << "Size " << Size;
    }
    // Heights without an exact point size read back rounded; a cell height gives a negative size.
    const std::pair<int32_t, int32_t> HeightToSize[] = {{-15, 11}, {-14, 11}, {-11, 8}, {13, -10}};
    // Height is the value that is kept. -14 is 10.5 points and reads as 11, though setting Size 11
    // would give -15, so the getter must return -14 and not a height recomputed from the size.
    for (auto [Height, Size] : HeightToSize) {
        F.SetHeight(Height);
        EXPECT_EQ(F.Size(), Size) << "Height " << Height;
        EXPECT_EQ(F.Height(), Height);
    }
}

TEST_F(Font, OnChangeFiresOncePerEffectiveChange) {
    // Same sets the value that Change has just set, in some cases by another route: Size 12 equals
    // Height -16, and clRed equals 0x0000FF.
    struct TCase {
        const char* Name;
        std::function<void(TFont&)> Change, Same;
    };
    // The cases run in order on one font and their changes add up; the last one leaves it at 120
    // DPI, which the check after the loop relies on.
    const TCase Cases[] = {
        {"Name", [](TFont& X) { X.SetName("DejaVu Serif"); }, [](TFont& X) { X.SetName("DejaVu Serif"); }},
        {"Size", [](TFont& X) { X.SetSize(12); }, [](TFont& X) { X.SetHeight(-16); }},
        {"Height", [](TFont& X) { X.SetHeight(-30); }, [](TFont& X) { X.SetHeight(-30); }},
        {"Style", [](TFont& X) { X.SetStyle(fsBold | fsItalic); }, [](TFont& X) { X.SetStyle(fsItalic | fsBold); }},
        {"Color", [](TFont& X) { X.SetColor(clRed); }, [](TFont& X) { X.SetColor(0x0000FF); }},
        {"Pitch", [](TFont& X) { X.SetPitch(fpFixed); }, [](TFont& X) { X.SetPitch(fpFixed); }},
        {"Charset", [](TFont& X) { X.SetCharset(Windows::ANSI_CHARSET); },
         [](TFont& X) { X.SetCharset(Windows::ANSI_CHARSET); }},
        {"PixelsPerInch", [](TFont& X) { X.SetPixelsPerInch(120); }, [](TFont& X) { X.SetPixelsPerInch(120); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Changes = 0;
        C.Change(F);
        EXPECT_EQ(Changes, 1);
        C.Same(F);
        EXPECT_EQ(Changes, 1) << "an equal value fires nothing";
    }
    Changes = 0;
    F.SetSize(8);  // at 120 DPI: Height -13
    // 8 * 120 / 72 = 13.33, so the size is converted with the font's own resolution and not with a
    // fixed 96.
    EXPECT_EQ(F.Height(), -13);
    EXPECT_EQ(Changes, 1);
}

TEST_F(Font, HandleFollowsThePropertiesAndTheOldOneIsFreed) {
    F.SetName("DejaVu Sans");
    const Windows::HFONT First = F.Handle();
    EXPECT_EQ(F.Handle(), First) << "made once";
    const size_t WithHandle = LiveGdiObjects();
    EXPECT_EQ(WithHandle, Live + 1);

    // Two changes lead to a single new handle, made when Handle() is next called; the object count
    // must therefore come out as before.
    F.SetHeight(-20);
    F.SetStyle(fsBold | fsUnderline | fsStrikeOut);
    const Windows::HFONT Second = F.Handle();
    EXPECT_NE(Second, First);
    EXPECT_EQ(LiveGdiObjects(), WithHandle) << "the old handle was freed";
    const Windows::TEXTMETRIC M = MetricsOf(Second);
    // 20 pixels of character height plus 4 of internal leading.
    EXPECT_EQ(M.tmHeight, 24);
    EXPECT_EQ(M.tmWeight, Windows::FW_BOLD);
    EXPECT_EQ(M.tmItalic, 0);
    EXPECT_NE(M.tmUnderlined, 0);
    EXPECT_NE(M.tmStruckOut, 0);

    F.SetColor(clBlue);  // not part of the platform font
    EXPECT_EQ(F.Handle(), Second);
}

TEST_F(Font, AHandleStillSelectedGoesWhenItsDcLetsGo) {
    Windows::HDC DC = Windows::CreateCompatibleDC(nullptr);
    Windows::SelectObject(DC, F.Handle());
    // The old handle is still selected into the DC at this point, so it cannot simply vanish: the
    // metrics read next must still be those of the 8-point font.
    F.SetSize(20);
    {
        Windows::TEXTMETRIC M{};
        ASSERT_TRUE(Windows::GetTextMetricsA(DC, &M));
        EXPECT_EQ(M.tmHeight, 13) << "the DC keeps drawing with the old font";
    }
    // Selecting the new handle displaces the old one, which can then be freed. Deleting the DC
    // releases the new one in turn, but the font still owns it and it stays counted.
    Windows::SelectObject(DC, F.Handle());
    Windows::DeleteDC(DC);
    EXPECT_EQ(LiveGdiObjects(), Live + 1) << "only the current handle is left";
}

TEST_F(Font, DestructorFreesTheHandle) {
    {
        TFont Other;
        Other.Handle();
        EXPECT_EQ(LiveGdiObjects(), Live + 1);
    }
    EXPECT_EQ(LiveGdiObjects(), Live);
}

TEST_F(Font, AssignCopiesEveryPropertyAndFiresOnce) {
    // Each property set here differs from its default, so one that Assign missed would show up
    // below. The height is set before the resolution and still arrives as -17: changing
    // PixelsPerInch leaves it alone.
    TFont Src;
    Src.SetName("DejaVu Serif");
    Src.SetHeight(-17);
    Src.SetStyle(fsItalic);
    Src.SetColor(clGreen);
    Src.SetPitch(fpVariable);
    Src.SetCharset(Windows::ANSI_CHARSET);
    Src.SetPixelsPerInch(144);
    const Windows::HFONT Before = F.Handle();

    F.Assign(&Src);
    // Seven properties differ, yet the listener is told once, after a single assignment, and not
    // once for each property.
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(F.Name(), "DejaVu Serif");
    EXPECT_EQ(F.Height(), -17);
    EXPECT_EQ(F.Style(), TFontStyles(fsItalic));
    EXPECT_EQ(F.Color(), clGreen);
    EXPECT_EQ(F.Pitch(), fpVariable);
    EXPECT_EQ(F.Charset(), Windows::ANSI_CHARSET);
    EXPECT_EQ(F.PixelsPerInch(), 144);
    // 17 * 72 / 144 = 8.5, and the half is rounded up to 9.
    EXPECT_EQ(F.Size(), 9);  // −17 pixels at 144 DPI
    EXPECT_NE(F.Handle(), Before);
    EXPECT_NE(MetricsOf(F.Handle()).tmItalic, 0);

    F.Assign(&Src);
    EXPECT_EQ(Changes, 1) << "assigning an equal font changes nothing";
}

TEST_F(Font, AssignFromAnythingElseRaises) {
    TCanvas Canvas;
    try {
        F.Assign(&Canvas);
        FAIL() << "a canvas is no font";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TCanvas to a TFont");
    }
    EXPECT_THROW(F.Assign(nullptr), EConvertError);
    EXPECT_EQ(Changes, 0);
}

// A font the platform refuses raises the class library's out-of-resources error; nothing is
// kept, and the handle comes once the platform gives it again.
TEST_F(Font, ARefusedHandleRaisesAndIsAskedForAgain) {
    // Makes the next font creation fail. StopFailing() has to come before the last check, which
    // needs a real handle.
    Windows::Testing::FailNth(Windows::Testing::TResource::Font, 1);
    try {
        F.Handle();
        ADD_FAILURE() << "a refused font must raise";
    } catch (const EOutOfResources& E) {
        EXPECT_STREQ(E.what(), SOutOfResources);
    }
    Windows::Testing::StopFailing();
    EXPECT_FALSE(F.HandleAllocated());
    EXPECT_EQ(MetricsOf(F.Handle()).tmHeight, 13);
}

// A change the new handle is refused for, where a listener asks for it, is undone: the old
// properties and the old handle (a window may draw with it) stay, and the change can be made again.
TEST_F(Font, AChangeWhoseHandleIsRefusedIsUndone) {
    TFont G;
    G.SetName("DejaVu Sans");
    const Windows::HFONT Old = G.Handle();
    // The listener asks for the handle while the setter is still running, so a refusal surfaces as
    // an exception from SetSize or SetStyle itself.
    G.SetOnChange([&G](TObject*) { G.Handle(); });
    Windows::Testing::FailNth(Windows::Testing::TResource::Font, 1);
    EXPECT_THROW(G.SetSize(20), EOutOfResources);
    // Armed again because the first refusal used up the earlier setting; without this the style
    // change would succeed.
    Windows::Testing::FailNth(Windows::Testing::TResource::Font, 1);
    EXPECT_THROW(G.SetStyle(fsBold), EOutOfResources);
    Windows::Testing::StopFailing();
    EXPECT_EQ(G.Size(), 8);
    EXPECT_TRUE(G.Style().empty());
    EXPECT_EQ(G.Handle(), Old);
    EXPECT_EQ(MetricsOf(Old).tmHeight, 13) << "the old handle is alive";
    // F has no handle in this test, so the one extra object is G's old handle: neither failed
    // attempt left anything behind.
    EXPECT_EQ(LiveGdiObjects(), Live + 1);

    G.SetSize(20);
    EXPECT_EQ(G.Size(), 20);
    EXPECT_NE(G.Handle(), Old);
    // 20 points are 26.67 pixels, rounded to 27, plus 4 of internal leading.
    EXPECT_EQ(MetricsOf(G.Handle()).tmHeight, 31);
    EXPECT_EQ(LiveGdiObjects(), Live + 1) << "the old handle went once the change held";
}

TEST(FontStyles, SetOperations) {
    const TFontStyles BI = fsBold | fsItalic;
    EXPECT_TRUE(BI.contains(fsBold));
    EXPECT_TRUE(BI.contains(fsItalic));
    EXPECT_FALSE(BI.contains(fsUnderline));
    EXPECT_EQ(BI - fsBold, TFontStyles(fsItalic));
    EXPECT_EQ(BI & TFontStyles(fsItalic), TFontStyles(fsItalic));
    // Subtraction removes each style found in the right-hand set, so only the one added to BI
    // remains.
    EXPECT_EQ((BI | fsStrikeOut) - BI, TFontStyles(fsStrikeOut));
    EXPECT_TRUE(TFontStyles().empty());
}

TEST(Colors, ColorToRgbResolvesSystemColours) {
    EXPECT_EQ(ColorToRGB(clWindowText), Windows::GetSysColor(Windows::COLOR_WINDOWTEXT));
    EXPECT_EQ(ColorToRGB(clBtnFace), Windows::GetSysColor(Windows::COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    // A value that is no system colour just loses its top byte: 0x7F is dropped and 0x123456
    // stays.
    EXPECT_EQ(ColorToRGB(0x7F123456), 0x123456u);
}

}  // namespace
