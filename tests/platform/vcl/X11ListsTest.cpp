// A combo box on a real X server: a click by xdotool opens its list as a window of its own over
// the form, the row under the pointer shows selected there, and a click on a row chooses it and
// closes the list. Skipped without $DISPLAY or xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/win/X11TestSupport.h"

// After the class library: Xlib's macros would rename its members.
#include <X11/Xutil.h>

namespace {

using namespace Vcl;

std::string Point(Windows::TPoint P) { return std::to_string(P.X) + " " + std::to_string(P.Y); }

// The server's pixel at a screen point, 0xRRGGBB.
uint32_t ServerPixel(::Display* Dpy, Windows::TPoint P) {
    XImage* Img = XGetImage(Dpy, DefaultRootWindow(Dpy), P.X, P.Y, 1, 1, AllPlanes, ZPixmap);
    if (!Img) return 0xDEADBEEF;
    const auto V = uint32_t(XGetPixel(Img, 0, 0) & 0xFFFFFF);
    XDestroyImage(Img);
    return V;
}

TEST(X11ListsTest, TheComboBoxListOpensOverTheFormAndAClickOnARowChoosesIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    if (!X11Test::Have("xdotool")) GTEST_SKIP() << "xdotool not installed";
    ASSERT_TRUE(Windows::UseX11Display()) << "DISPLAY is set but the X server cannot be opened";
    ::Display* Dpy = Windows::X11Connection();
    auto F = std::make_unique<TForm>(nullptr);
    F->SetBounds(40, 30, 320, 80);  // the list reaches below the form
    auto* C = new TComboBox(F.get());
    C->SetParent(F.get());
    C->SetStyle(csDropDownList);
    C->SetBounds(20, 20, 160, 0);
    for (const char* S : {"one", "two", "three", "four", "five", "six"}) C->Items()->Add(S);
    F->Show();
    ASSERT_TRUE(X11Test::Settle([&] { return Windows::X11WindowFor(F->Handle()) != 0; }));
    X11Test::Settle();

    ASSERT_EQ(std::system(("xdotool mousemove " + Point(C->ClientToScreen({20, C->Height() / 2})) + " click 1").c_str()), 0);
    ASSERT_TRUE(X11Test::Settle([&] { return C->DroppedDown(); })) << "the list did not open";
    Windows::TRect Drop{};
    Windows::SendMessage(C->Handle(), Windows::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<intptr_t>(&Drop));
    const int32_t Row = int32_t(Windows::SendMessage(C->Handle(), Windows::CB_GETITEMHEIGHT, 0, 0));
    Windows::TRect Box{};
    Windows::GetWindowRect(C->Handle(), &Box);
    // The fifth row lies below the form: only a window of its own shows it there.
    const Windows::TPoint Fifth{Box.Left + 100, Box.Bottom + 1 + 4 * Row + Row / 2};
    ASSERT_GT(Fifth.Y, F->BoundsRect().Bottom);
    ASSERT_EQ(std::system(("xdotool mousemove " + Point(Fifth)).c_str()), 0);
    EXPECT_TRUE(X11Test::Settle([&] { return ServerPixel(Dpy, Fifth) == 0x000080; }))
        << "the row under the pointer does not show selected on the server";
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    EXPECT_TRUE(X11Test::Settle([&] { return !C->DroppedDown(); })) << "the list stayed open";
    EXPECT_EQ(C->ItemIndex(), 4);
    EXPECT_EQ(C->Text(), "five");
    F.reset();
    X11Test::Settle();
}

}  // namespace
