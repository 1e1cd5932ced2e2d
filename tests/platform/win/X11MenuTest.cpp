// Menus on a real X server: a right-click made by xdotool opens the edit's context menu as an
// override-redirect window holding the pointer and keyboard grabs, keys sent by xdotool choose
// in it (and in a sub-menu of a popup menu), a click outside closes it, and what the server
// shows is written as pictures of the open menus. Skipped without $DISPLAY or xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Png.h"
#include "tests/platform/win/MenuTestSupport.h"
#include "tests/platform/win/X11TestSupport.h"

// Last: Xlib's macros (None, Bool, Status, ...) break the headers above.
#include <X11/Xutil.h>

namespace {

using namespace Vcl;

class X11MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY")) Opened = Windows::UseX11Display();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        if (!X11Test::Have("xdotool")) GTEST_SKIP() << "xdotool not installed";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        Dpy = Windows::X11Connection();
        F = std::make_unique<TForm>(nullptr);
        F->SetCaption("Menus");
        F->SetBounds(40, 30, 360, 220);
        E = new OrvixEdit::TOrvixEdit(F.get());
        E->SetParent(F.get());
        E->SetBounds(20, 20, 200, 24);
        E->SetText("hello world");
        F->Show();
        ASSERT_TRUE(X11Test::Settle([&] { return Windows::X11WindowFor(F->Handle()) != 0; }));
        X11Test::Settle();
    }
    void TearDown() override {
        Windows::Testing::SetMenuIdleHook(nullptr);
        F.reset();
    }

    static void Run(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }
    static std::string Point(Windows::TPoint P) { return std::to_string(P.X) + " " + std::to_string(P.Y); }
    // A right-click by xdotool at the edit's client point (X, Y).
    void RightClick(int32_t X, int32_t Y) { Run("xdotool mousemove " + Point(E->ClientToScreen({X, Y})) + " click 3"); }

    // Whether another client could take the pointer and the keyboard now.
    static bool OthersCanGrab() {
        ::Display* Other = XOpenDisplay(nullptr);
        if (!Other) return false;
        const Window Root = DefaultRootWindow(Other);
        const int P = XGrabPointer(Other, Root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime);
        const int K = XGrabKeyboard(Other, Root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XCloseDisplay(Other);  // lets go of whatever it took
        return P == GrabSuccess && K == GrabSuccess;
    }

    // What the server shows around the edit and the open menus, written to the test output
    // folder (or the temporary one) under Name; the menu windows' union is R.
    void Picture(const std::string& Name, const Windows::TRect& R) {
        const Windows::TPoint EditAt = E->ClientToScreen({0, 0});
        const int32_t L = std::min(EditAt.X, R.Left) - 10, T = std::min(EditAt.Y, R.Top) - 10;
        const int32_t W = std::max(R.Right, EditAt.X + E->Width()) + 10 - L, H = R.Bottom + 10 - T;
        XImage* Img = XGetImage(Dpy, DefaultRootWindow(Dpy), L, T, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
        ASSERT_NE(Img, nullptr);
        std::vector<uint32_t> Pixels(size_t(W) * size_t(H));
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                Pixels[size_t(Y) * size_t(W) + size_t(X)] = 0xFF000000u | uint32_t(XGetPixel(Img, X, Y) & 0xFFFFFF);
        XDestroyImage(Img);
        const char* Dir = std::getenv("QIV_TEST_OUTPUT");
        const std::string Path = Dir && *Dir ? (std::filesystem::path(Dir) / Name).string() : X11Test::TempPath(Name);
        EXPECT_TRUE(Windows::SavePixelsAsPng(Path, Pixels.data(), W, H, W)) << Path;
    }

    // The server's pixel at a screen point, 0xRRGGBB.
    uint32_t ServerPixel(int32_t X, int32_t Y) const {
        XImage* Img = XGetImage(Dpy, DefaultRootWindow(Dpy), X, Y, 1, 1, AllPlanes, ZPixmap);
        if (!Img) return 0xDEADBEEF;
        const auto P = uint32_t(XGetPixel(Img, 0, 0) & 0xFFFFFF);
        XDestroyImage(Img);
        return P;
    }

    static inline bool Opened = false;
    ::Display* Dpy = nullptr;
    std::unique_ptr<TForm> F;
    OrvixEdit::TOrvixEdit* E = nullptr;
};

TEST_F(X11MenuTest, ARightClickOpensTheEditsMenuOverEverythingAndKeysChooseInIt) {
    Windows::SetClipboardText("pasted");
    E->SetFocus();
    E->SetSelStart(6);
    E->SetSelLength(5);  // "world"
    X11Test::Settle();
    Windows::HWND Menu = nullptr;
    bool OverrideRedirect = false, Grabbed = false;
    Windows::TRect R{};
    MenuTest::WhileOpen([&](Windows::HWND W) {
        Menu = W;
        XWindowAttributes A{};
        XGetWindowAttributes(Dpy, Windows::X11WindowFor(W), &A);
        OverrideRedirect = A.override_redirect && A.map_state == IsViewable;
        Grabbed = !OthersCanGrab();
        Windows::GetWindowRect(W, &R);
        XSync(Dpy, False);
        Picture("context-menu.png", R);
        EXPECT_EQ(ServerPixel(R.Left, R.Top), 0x808080u) << "the server shows the menu's frame";
        EXPECT_EQ(ServerPixel(R.Left + 1, R.Top + 1), 0xC0C0C0u);
        // Up from nothing goes round to Select All.
        Run("xdotool key Up Return");
        return false;
    });
    // Inside the selection, on the "r" of "world": it stays.
    RightClick(Windows::LOWORD(uintptr_t(Windows::SendMessage(E->Handle(), Windows::EM_POSFROMCHAR, 8, 0))) + 2, 8);
    EXPECT_TRUE(X11Test::Settle([&] { return E->SelLength() == 11; })) << "Select All was not chosen";
    ASSERT_NE(Menu, nullptr) << "no menu opened";
    EXPECT_TRUE(OverrideRedirect) << "shown past the window manager";
    EXPECT_TRUE(Grabbed) << "the menu holds the pointer and the keyboard";
    EXPECT_EQ(Windows::X11WindowFor(Menu), 0u) << "its X window went with it";
    EXPECT_TRUE(OthersCanGrab()) << "and so did the grabs";
    EXPECT_EQ(E->Text(), "hello world");
}

TEST_F(X11MenuTest, APopupMenuItsSubMenuAndAClickOutside) {
    std::vector<std::string> Clicks;
    auto* Menu = new TPopupMenu(F.get());
    const auto Add = [&](TMenuItem* Parent, const char* Caption) {
        auto* I = new TMenuItem(F.get());
        I->SetCaption(Caption);
        I->SetOnClick([&Clicks, Caption](TObject*) { Clicks.push_back(Caption); });
        Parent->Add(I);
        return I;
    };
    Add(Menu->Items(), "&Copy")->SetShortCut(16451);
    Add(Menu->Items(), "&Paste")->SetShortCut(16470);
    Add(Menu->Items(), "-");
    TMenuItem* Recent = Add(Menu->Items(), "&Recent");
    Add(Recent, "&One");
    Add(Recent, "&Two")->SetChecked(true);
    Add(Recent, "T&hree")->SetEnabled(false);
    Add(Menu->Items(), "-");
    Add(Menu->Items(), "E&xit")->SetDefault(true);
    E->SetPopupMenu(Menu);

    // The loop may wait before the key has come: each step waits for what it asked for.
    bool SentR = false;
    Windows::TRect Outer{};
    MenuTest::WhileOpen([&](Windows::HWND W) {
        Windows::TRect R;
        Windows::GetWindowRect(W, &R);
        if (MenuTest::Captions(W).size() != 3) {  // still the outer menu
            Outer = R;
            if (!SentR) Run("xdotool key r");  // the sub-menu opens at its first item
            SentR = true;
            return true;
        }
        XSync(Dpy, False);
        Picture("sub-menu.png", Windows::TRect{Outer.Left, Outer.Top, std::max(Outer.Right, R.Right),
                                               std::max(Outer.Bottom, R.Bottom)});
        Run("xdotool key Down Return");
        return false;
    });
    RightClick(40, 8);
    EXPECT_TRUE(X11Test::Settle([&] { return !Clicks.empty(); })) << "nothing was chosen";
    EXPECT_EQ(Clicks, (std::vector<std::string>{"&Recent", "&Two"})) << "opening the sub-menu clicks its item";

    // A click outside closes the menu and chooses nothing.
    Clicks.clear();
    bool WasOpen = false;
    MenuTest::WhileOpen([&](Windows::HWND) {
        WasOpen = true;
        Run("xdotool mousemove 900 700 click 1");
        return false;
    });
    RightClick(40, 8);
    EXPECT_TRUE(X11Test::Settle([&] { return WasOpen && OthersCanGrab(); }))
        << "the menu did not close and let go of the input";
    EXPECT_TRUE(Clicks.empty());
}

}  // namespace
