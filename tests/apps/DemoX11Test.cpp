// The demo program on a real X server quits the ways its window says: the close box and Ctrl+Q.
// Skipped without $DISPLAY (xdotool, for the keystroke, when installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "tests/platform/win/X11TestSupport.h"

#include <X11/Xatom.h>

namespace {

// The top-level window titled Title, or 0.
Window FindWindow(::Display* D, const std::string& Title) {
    Window Root = 0, Parent = 0, *Kids = nullptr;
    unsigned N = 0;
    Window Found = 0;
    if (!XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Kids, &N)) return 0;
    for (unsigned I = 0; I < N && !Found; ++I) {
        char* Name = nullptr;
        if (XFetchName(D, Kids[I], &Name) && Name) {
            XWindowAttributes A{};
            if (Title == Name && XGetWindowAttributes(D, Kids[I], &A) && A.map_state == IsViewable) Found = Kids[I];
            XFree(Name);
        }
    }
    if (Kids) XFree(Kids);
    return Found;
}

TEST(DemoX11Test, TheCloseBoxAndCtrlQQuitTheDemo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    ::Display* D = XOpenDisplay(nullptr);
    ASSERT_NE(D, nullptr);
    const struct {
        const char* Name;
        bool Key;
    } Cases[] = {{"the close box", false}, {"Ctrl+Q", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.Key && !X11Test::Have("xdotool")) continue;
        // A database of the test's own, so the test leaves nothing in the user's data folder.
        const std::string Db = testing::TempDir() + "qiv_demo_x11_" + std::to_string(getpid()) + ".db";
        X11Test::TChild Demo(std::string("exec '") + QIV_DEMO_PATH + "' --database '" + Db + "' >/dev/null 2>&1");
        Window W = 0;
        ASSERT_TRUE(X11Test::Settle([&] { return (W = FindWindow(D, "TOrvixEdit demo")) != 0 || Demo.Exited(); }))
            << "the demo's window did not show";
        ASSERT_NE(W, 0u) << "the demo ended on its own";
        if (C.Key) {
            XSetInputFocus(D, W, RevertToPointerRoot, CurrentTime);
            XSync(D, False);
            ASSERT_EQ(std::system("xdotool key ctrl+q"), 0);
        } else {
            XEvent Ev{};
            Ev.xclient.type = ClientMessage;
            Ev.xclient.window = W;
            Ev.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
            Ev.xclient.format = 32;
            Ev.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
            XSendEvent(D, W, False, NoEventMask, &Ev);
            XSync(D, False);
        }
        EXPECT_EQ(Demo.Wait(), 0) << "the demo did not end by itself";
        std::remove(Db.c_str());
    }
    XCloseDisplay(D);
}

}  // namespace
