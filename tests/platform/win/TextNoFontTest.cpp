// A machine without any font file: the first use of a real font raises a clear exception, and
// everything that needs no font file (creating fonts, the box test faces) still works. Its own
// program, because fontconfig reads its configuration once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/vcl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/User.h"

namespace {

using namespace Windows;

TEST(NoFont, FirstUseRaisesNamingThePackageToInstall) {
    // A configuration that lists no font directory.
    char Dir[] = "/tmp/qiv-nofont-XXXXXX";
    ASSERT_NE(mkdtemp(Dir), nullptr);
    const std::string Conf = std::string(Dir) + "/fonts.conf";
    FILE* F = std::fopen(Conf.c_str(), "w");
    ASSERT_NE(F, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>", F);
    std::fputs(Dir, F);
    std::fputs("</cachedir></fontconfig>\n", F);
    std::fclose(F);
    setenv("FONTCONFIG_FILE", Conf.c_str(), 1);

    LOGFONT L{};
    L.lfHeight = -11;
    std::strcpy(L.lfFaceName, "DejaVu Sans");
    HFONT Font = CreateFontIndirect(&L);
    ASSERT_NE(Font, nullptr) << "creating a font needs no font file";
    HDC DC = GetDC(nullptr);
    SelectObject(DC, Font);
    TSize Sz;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        try {
            GetTextExtentPoint32A(DC, "abc", 3, &Sz);
            FAIL() << "measuring without any font file must raise";
        } catch (const Vcl::Exception& E) {
            EXPECT_STREQ(E.what(), "No usable font found: install the Debian package fonts-dejavu-core");
        }
    }
    TEXTMETRIC M;
    EXPECT_THROW(GetTextMetricsA(DC, &M), Vcl::Exception);

    Windows::Testing::RegisterFixedFont("Boxes", 4, 6, 1);
    std::strcpy(L.lfFaceName, "Boxes");
    HFONT Boxes = CreateFontIndirect(&L);
    SelectObject(DC, Boxes);
    ASSERT_TRUE(GetTextExtentPoint32A(DC, "abc", 3, &Sz));
    EXPECT_EQ(Sz, (TSize{12, 7}));

    ReleaseDC(nullptr, DC);
    DeleteObject(Font);
    DeleteObject(Boxes);
    std::remove(Conf.c_str());
    rmdir(Dir);
}

}  // namespace
