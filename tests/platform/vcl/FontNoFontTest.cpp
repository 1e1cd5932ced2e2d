// The class library on a machine without any font file: TFont raises the class library's
// exception naming the package to install, wherever its handle is first asked for, and the
// test faces still work. Its own program, because fontconfig reads its configuration once
// per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>

#include "platform/vcl/Graphics.h"
#include "tests/platform/win/EmptyFontConfig.h"

namespace {

using namespace Vcl;

TEST(NoFont, TheFontHandleRaisesNamingThePackageToInstall) {
    const WinTest::TEmptyFontConfig NoFonts;

    const size_t Live = Windows::Testing::LiveGdiObjects();
    auto ExpectNoFont = [](const std::function<void()>& Use, const char* What) {
        SCOPED_TRACE(What);
        try {
            Use();
            ADD_FAILURE() << "must raise without any font file";
        } catch (const Exception& E) {
            EXPECT_EQ(typeid(E), typeid(Exception));
            EXPECT_STREQ(E.what(), "No usable font found: install the Debian package fonts-dejavu-core");
        }
    };
    {
        TFont Font;
        Font.SetName("DejaVu Sans");
        for (int Attempt = 0; Attempt < 2; ++Attempt) {
            ExpectNoFont([&] { Font.Handle(); }, "TFont.Handle");
            EXPECT_FALSE(Font.HandleAllocated()) << "asked for again next time";
        }
        TBitmap Bmp(20, 10);
        ExpectNoFont([&] { Bmp.Canvas()->TextExtent("abc"); }, "TCanvas.TextExtent");
        ExpectNoFont([&] { Bmp.Canvas()->TextOut(0, 0, "abc"); }, "TCanvas.TextOut");

        Windows::Testing::RegisterFixedFont("Boxes", 4, 6, 1);
        Bmp.Canvas()->Font()->SetName("Boxes");
        EXPECT_EQ(Bmp.Canvas()->TextExtent("abc"), (Windows::TSize{12, 7}));
    }
    EXPECT_EQ(Windows::Testing::LiveGdiObjects(), Live);
}

}  // namespace
