// A hint on a real X server: after the pause with the pointer on the control, an override-redirect
// X window maps on top with the hint in it, and it goes when the pointer leaves. Skipped without
// $DISPLAY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/vcl/Forms.h"
#include "tests/platform/win/X11TestSupport.h"

namespace {

using namespace Vcl;

TEST(X11HintsTest, TheHintIsAnOverrideRedirectWindowMappedAfterThePause) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    ASSERT_TRUE(Windows::UseX11Display()) << "DISPLAY is set but the X server cannot be opened";
    ::Display* Dpy = Windows::X11Connection();
    auto F = std::make_unique<TForm>(nullptr);
    F->SetBounds(40, 30, 320, 160);
    F->SetShowHint(true);
    auto* Box = new TPaintBox(F.get());
    Box->SetParent(F.get());
    Box->SetBounds(20, 20, 120, 60);
    Box->SetHint("Hinted|The long one");
    F->Show();
    ASSERT_TRUE(X11Test::Settle([&] { return Windows::X11WindowFor(F->Handle()) != 0; }));
    X11Test::Settle();
    Application->SetHintPause(50);
    Application->SetHintHidePause(60000);  // only leaving hides it here

    const Windows::TPoint On = Box->ClientToScreen({30, 20});
    XWarpPointer(Dpy, 0, DefaultRootWindow(Dpy), 0, 0, 0, 0, On.X, On.Y);
    ASSERT_TRUE(X11Test::Settle([] { return Application->HintWindow() != nullptr; })) << "no hint came";
    THintWindow* W = Application->HintWindow();
    EXPECT_EQ(W->Caption(), "Hinted");
    EXPECT_EQ(Application->Hint(), "The long one");
    const Window X = Windows::X11WindowFor(W->Handle());
    ASSERT_NE(X, 0u);
    XWindowAttributes A{};
    ASSERT_TRUE(X11Test::Settle([&] {
        return XGetWindowAttributes(Dpy, X, &A) && A.map_state == IsViewable;
    })) << "the hint's X window was not mapped";
    EXPECT_TRUE(A.override_redirect);
    EXPECT_EQ(A.width, W->Width());

    const Windows::TPoint Off = F->ClientToScreen({250, 120});  // the form, which has no hint
    XWarpPointer(Dpy, 0, DefaultRootWindow(Dpy), 0, 0, 0, 0, Off.X, Off.Y);
    EXPECT_TRUE(X11Test::Settle([] { return Application->HintWindow() == nullptr; }))
        << "the hint stayed after the pointer left";
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
    F.reset();
    X11Test::Settle();
}

}  // namespace
