// The screen resolution on a real X server: Xft.dpi from the server's resources, QIV_DPI
// before it, and a form designed at 96 shown there at its scaled size. Run in a server of its
// own (the test changes the root window's resources); skipped without $DISPLAY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/DisplayX11.h"

// Last: Xlib's macros (None, Bool, Status, ...) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace Vcl;

// What xrdb would leave on the root window before the application starts. The connection stays
// open: a server whose last client leaves resets, and its resources go with it.
::Display* SetServerResources(const char* Text) {
    ::Display* D = XOpenDisplay(nullptr);
    if (!D) return nullptr;
    XChangeProperty(D, DefaultRootWindow(D), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Text), int(std::strlen(Text)));
    XSync(D, False);
    return D;
}

TEST(X11Dpi, TheServersXftDpiIsTheScreensResolution) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    unsetenv("QIV_DPI");
    ::Display* Xrdb = SetServerResources("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n");
    ASSERT_NE(Xrdb, nullptr);
    EXPECT_EQ(Vcl::Screen->PixelsPerInch(), 96) << "headless until the X display is taken";
    ASSERT_TRUE(Windows::UseX11Display());
    EXPECT_EQ(Vcl::Screen->PixelsPerInch(), 144);
    setenv("QIV_DPI", "192", 1);
    EXPECT_EQ(Vcl::Screen->PixelsPerInch(), 192);
    unsetenv("QIV_DPI");

    // A form designed at 96 opens at its scaled size, and its X window with it. The frame is
    // the window system's, so the client area at 96 is the measure.
    const std::string Text = "object Form1: TForm\n  Left = 40\n  Top = 30\n  Width = 328\n  Height = 188\n"
                             "  PixelsPerInch = 96\n  Caption = 'At 144'\n"
                             "  object E: TOrvixEdit\n    Left = 10\n    Top = 10\n    Width = 121\n  end\nend\n";
    setenv("QIV_DPI", "96", 1);
    auto At96 = std::make_unique<TForm>(nullptr);
    ReadComponentText(Text, At96.get());
    At96->Show();
    Application->ProcessMessages();
    const int32_t W96 = At96->ClientWidth(), H96 = At96->ClientHeight();
    At96.reset();
    unsetenv("QIV_DPI");
    auto F = std::make_unique<TForm>(nullptr);
    ReadComponentText(Text, F.get());
    F->Show();
    Application->ProcessMessages();
    EXPECT_EQ(F->ClientWidth(), Windows::MulDiv(W96, 144, 96));
    EXPECT_EQ(F->ClientHeight(), Windows::MulDiv(H96, 144, 96));
    const Window W = Windows::X11WindowFor(F->Handle());
    ASSERT_NE(W, 0u);
    XWindowAttributes A{};
    ::Display* D = Windows::X11Connection();
    XSync(D, False);
    ASSERT_TRUE(XGetWindowAttributes(D, W, &A));
    EXPECT_EQ(A.width, F->Width());
    EXPECT_EQ(A.height, F->Height());
    auto* E = dynamic_cast<OrvixEdit::TOrvixEdit*>(F->FindComponent("E"));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Left(), 15);
    EXPECT_EQ(E->Width(), 197 - 15);
    EXPECT_EQ(E->CornerRound(), 15);
    F.reset();
    XCloseDisplay(Xrdb);
}

}  // namespace
