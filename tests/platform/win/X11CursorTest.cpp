// The pointer's cursor on a real X server, read back with XFixes: a cursor theme of the test's own
// gives the looks it has (the image carries the name libXcursor loaded it by), the core cursor
// font the looks it lacks, and crNone no pointer. Skipped without $DISPLAY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/win/X11TestSupport.h"

// Last: Xlib's macros (None, Bool, Status, ...) break the headers above.
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace {

using namespace Vcl;

// The looks the test's theme has, each drawn at a size of its own so that an image tells them apart.
struct TThemed {
    const char* Name;
    int Size;
};
constexpr TThemed Themed[] = {{"default", 16}, {"text", 18}, {"pointer", 20}};

void WriteTheme(const std::string& Dir) {
    std::filesystem::create_directories(Dir + "/qivtest/cursors");
    for (const TThemed& T : Themed) {
        XcursorImages* Images = XcursorImagesCreate(1);
        XcursorImage* I = XcursorImageCreate(T.Size, T.Size);
        I->xhot = I->yhot = 1;
        for (int P = 0; P < T.Size * T.Size; ++P) I->pixels[P] = 0xFF000000u | uint32_t(P * 2654435761u >> 8);
        Images->images[0] = I;
        Images->nimage = 1;
        ASSERT_TRUE(XcursorFilenameSaveImages((Dir + "/qivtest/cursors/" + T.Name).c_str(), Images));
        XcursorImagesDestroy(Images);
    }
}

// What the pointer shows, as XFixes reads it back.
struct TPointerImage {
    std::string Name;
    int Width = 0, Height = 0, XHot = 0, YHot = 0;
    std::vector<unsigned long> Pixels;
    bool operator==(const TPointerImage&) const = default;
};

TPointerImage PointerImage(::Display* D) {
    TPointerImage R;
    XFixesCursorImage* I = XFixesGetCursorImage(D);
    if (!I) return R;
    R = {I->name ? I->name : "", I->width, I->height, I->xhot, I->yhot,
         std::vector<unsigned long>(I->pixels, I->pixels + size_t(I->width) * I->height)};
    XFree(I);
    return R;
}

class X11CursorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        // Before anything asks libXcursor, which reads them once.
        ThemeDir = X11Test::TempPath("icons");
        WriteTheme(ThemeDir);
        setenv("XCURSOR_PATH", ThemeDir.c_str(), 1);
        setenv("XCURSOR_THEME", "qivtest", 1);
        Opened = Windows::UseX11Display();
    }
    static void TearDownTestSuite() {
        if (!ThemeDir.empty()) std::filesystem::remove_all(ThemeDir);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        Dpy = Windows::X11Connection();
        int Event = 0, Error = 0, Major = 0, Minor = 0;
        if (!XFixesQueryExtension(Dpy, &Event, &Error) || !XFixesQueryVersion(Dpy, &Major, &Minor) || Major < 2)
            GTEST_SKIP() << "the server has no XFixes 2 to read the pointer with";
        F = std::make_unique<TForm>(nullptr);
        F->SetBounds(40, 30, 320, 160);
        E = new OrvixEdit::TOrvixEdit(F.get());
        E->SetParent(F.get());
        E->SetBounds(20, 20, 200, 24);
        Box = new TPaintBox(F.get());
        Box->SetParent(F.get());
        Box->SetBounds(20, 80, 60, 40);
        Box->SetCursor(crHandPoint);
        F->Show();
        X11Test::Settle();
    }
    void TearDown() override {
        Vcl::Screen->SetCursor(crDefault);
        F.reset();
    }

    // Warps the pointer to a screen point and handles what follows until the pointer shows Want.
    bool Shows(Windows::TPoint P, const std::function<bool(const TPointerImage&)>& Want) {
        XWarpPointer(Dpy, 0, DefaultRootWindow(Dpy), 0, 0, 0, 0, P.X, P.Y);
        return X11Test::Settle([&] { return Want(PointerImage(Dpy)); });
    }
    static std::function<bool(const TPointerImage&)> Named(const char* Name) {
        return [Name](const TPointerImage& I) { return I.Name == Name; };
    }
    // The core cursor font's glyph as the server shows it, over a window of the test's own.
    TPointerImage CoreImage(unsigned Shape) {
        XSetWindowAttributes A{};
        A.override_redirect = True;
        const Window W = XCreateWindow(Dpy, DefaultRootWindow(Dpy), 700, 600, 40, 40, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &A);
        const Cursor C = XCreateFontCursor(Dpy, Shape);
        XDefineCursor(Dpy, W, C);
        XMapRaised(Dpy, W);
        XWarpPointer(Dpy, 0, DefaultRootWindow(Dpy), 0, 0, 0, 0, 720, 620);
        XSync(Dpy, False);
        const TPointerImage I = PointerImage(Dpy);
        XDestroyWindow(Dpy, W);
        XFreeCursor(Dpy, C);
        XSync(Dpy, False);
        return I;
    }
    Windows::TPoint TextArea() {
        Windows::TRect R;
        Windows::GetClientRectInWindow(E->Handle(), &R);
        return E->ClientToScreen({R.Width() / 2, R.Height() / 2});
    }
    Windows::TPoint Frame() {  // the frame's left edge, halfway down
        Windows::TRect R;
        Windows::GetClientRectInWindow(E->Handle(), &R);
        return E->ClientToScreen({1 - R.Left, R.Height() / 2});
    }

    static inline std::string ThemeDir;
    static inline bool Opened = false;
    ::Display* Dpy = nullptr;
    std::unique_ptr<TForm> F;
    OrvixEdit::TOrvixEdit* E = nullptr;
    TPaintBox* Box = nullptr;
};

TEST_F(X11CursorTest, TheThemesCursorShowsForEachAreaAsThePointerCrossesThem) {
    const struct {
        const char* Where;
        Windows::TPoint P;
        const char* Look;
        int Size;
    } Path[] = {
        {"the edit's text area", TextArea(), "text", 18},
        {"the edit's frame", Frame(), "default", 16},
        {"a paint box with crHandPoint", Box->ClientToScreen({30, 20}), "pointer", 20},
        {"the form", F->ClientToScreen({280, 100}), "default", 16},
        {"the edit's text area again", TextArea(), "text", 18},
    };
    for (const auto& S : Path) {
        SCOPED_TRACE(S.Where);
        EXPECT_TRUE(Shows(S.P, Named(S.Look))) << "shows '" << PointerImage(Dpy).Name << "'";
        EXPECT_EQ(PointerImage(Dpy).Width, S.Size) << "the theme's own image";
    }
}

TEST_F(X11CursorTest, ALookTheThemeLacksShowsTheCoreCursorAndCrNoneNoPointer) {
    ASSERT_TRUE(Shows(TextArea(), Named("text")));
    // The theme has neither of the names of either look: the core font's glyph of each.
    for (const auto& [Busy, Shape] : {std::pair(crHourGlass, XC_watch), std::pair(crNo, XC_circle)}) {
        const TPointerImage Core = CoreImage(Shape);
        ASSERT_GT(Core.Width, 1);
        Vcl::Screen->SetCursor(Busy);
        EXPECT_TRUE(Shows(TextArea(), [&](const TPointerImage& I) { return I == Core; }))
            << Busy << " shows '" << PointerImage(Dpy).Name << "' " << PointerImage(Dpy).Width << " wide";
    }
    Vcl::Screen->SetCursor(crNone);
    EXPECT_TRUE(Shows(TextArea(), [](const TPointerImage& I) {
        return I.Width == 1 && I.Height == 1 && I.Pixels.size() == 1 && (I.Pixels[0] & 0xFF000000u) == 0;
    })) << "a transparent pointer";
    Vcl::Screen->SetCursor(crDefault);
    EXPECT_TRUE(Shows(TextArea(), Named("text")));
}

}  // namespace
