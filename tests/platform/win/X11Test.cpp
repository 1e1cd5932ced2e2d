// The X display against a real X server: X windows follow the form, what is presented matches
// the backing store pixel for pixel through shared memory and without it, a window region cuts
// the X window to its shape, the close box closes the form, and real mouse and keyboard input
// (xdotool, when installed) reaches the edit. Skipped without $DISPLAY.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/DisplayX11.h"
#include "platform/win/GLibLoop_p.h"

// Last: Xlib's macros (None, Bool, Status, ...) break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
// GLib defines TRUE and FALSE as macros too.
#include <glib-unix.h>
#include <unistd.h>
#undef TRUE
#undef FALSE

namespace {

using namespace Vcl;

class X11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY")) Opened = Windows::UseX11Display();
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        ASSERT_TRUE(Opened) << "DISPLAY is set but the X server cannot be opened";
        Dpy = Windows::X11Connection();
        ASSERT_NE(Dpy, nullptr);
        F = std::make_unique<TForm>(nullptr);
        F->SetCaption("X11 test form");
        F->SetBounds(40, 30, 320, 160);
        E = new OrvixEdit::TOrvixEdit(F.get());
        E->SetParent(F.get());
        E->SetBounds(20, 20, 200, 24);
        E->SetText("hello");
        F->Show();
        Settle();
    }
    void TearDown() override { F.reset(); }

    // Handles messages and X events until Done holds (or, without Done, until the server has
    // nothing more to say for a moment); false on timing out.
    static bool Settle(const std::function<bool()>& Done = nullptr, int TimeoutMs = 3000) {
        const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        ::Display* D = Windows::X11Connection();
        for (;;) {
            XSync(D, False);
            Windows::Testing::ProcessPending();
            if (Done && Done()) return true;
            pollfd P{ConnectionNumber(D), POLLIN, 0};
            const bool Quiet = !XPending(D) && poll(&P, 1, Done ? 20 : 100) == 0;
            if (!Done && Quiet) return true;
            if (std::chrono::steady_clock::now() > End) return false;
        }
    }
    Window XWin() const { return Windows::X11WindowFor(F->Handle()); }
    uint32_t XPixel(int X, int Y) const {
        XImage* Img = XGetImage(Dpy, XWin(), X, Y, 1, 1, AllPlanes, ZPixmap);
        if (!Img) return 0xDEADBEEF;
        const unsigned long P = XGetPixel(Img, 0, 0);
        XDestroyImage(Img);
        return uint32_t(P & 0xFFFFFF);
    }
    static bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

    static inline bool Opened = false;
    ::Display* Dpy = nullptr;
    std::unique_ptr<TForm> F;
    OrvixEdit::TOrvixEdit* E = nullptr;
};

TEST_F(X11Test, XWindowFollowsTheFormThroughShowMoveHideAndDestroy) {
    const Window W = XWin();
    ASSERT_NE(W, 0u);
    XWindowAttributes A{};
    ASSERT_TRUE(XGetWindowAttributes(Dpy, W, &A));
    EXPECT_EQ(A.map_state, IsViewable);
    EXPECT_EQ(A.width, 320);
    EXPECT_EQ(A.height, 160);
    char* Name = nullptr;
    ASSERT_TRUE(XFetchName(Dpy, W, &Name));
    EXPECT_STREQ(Name, "X11 test form");
    XFree(Name);

    F->SetBounds(60, 50, 280, 140);
    Settle();
    ASSERT_TRUE(XGetWindowAttributes(Dpy, W, &A));
    EXPECT_EQ(A.width, 280);
    EXPECT_EQ(A.height, 140);
    Window Child = 0;
    int RootX = 0, RootY = 0;
    XTranslateCoordinates(Dpy, W, DefaultRootWindow(Dpy), 0, 0, &RootX, &RootY, &Child);
    EXPECT_EQ(RootX, 60);
    EXPECT_EQ(RootY, 50);

    F->Hide();
    Settle();
    ASSERT_TRUE(XGetWindowAttributes(Dpy, W, &A));
    EXPECT_EQ(A.map_state, IsUnmapped);

    F.reset();
    Settle();
    XSync(Dpy, False);
    EXPECT_FALSE(XGetWindowAttributes(Dpy, W, &A)) << "the X window outlived its form";
}

TEST_F(X11Test, PresentedPixelsMatchTheBackingStoreThroughEitherPath) {
    // Xvfb offers shared memory; the other path is what a remote server gets.
    EXPECT_STREQ(Windows::X11PresentPath(), "MIT-SHM");
    for (const bool Shm : {true, false}) {
        Windows::X11AllowSharedMemory(Shm);
        SCOPED_TRACE(Windows::X11PresentPath());
        const auto Check = [&](const char* When) {
            const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
            ASSERT_EQ(Img.Width, 320);
            // The form's face, the edit's frame and corners, inside the text, the far corner.
            const struct { int X, Y; } Points[] = {{5, 5}, {20, 20}, {21, 21}, {30, 32}, {120, 30}, {219, 43}, {319, 159}};
            for (const auto& P : Points)
                EXPECT_EQ(XPixel(P.X, P.Y), Img.At(P.X, P.Y) & 0xFFFFFF) << When << " at (" << P.X << ", " << P.Y << ")";
        };
        E->SetText("");
        Settle();
        Check("after showing");
        E->SetText(Shm ? "WWWWWWWWWWWWWWWWWWWWWWWWWW" : "iiiiiiiiiiiiiiiiiiiiiiiiiiiiii");
        Settle();
        Check("after the text changed");
        // Covered and uncovered: the server asks for the area again and gets it from the store.
        XSetWindowAttributes A{};
        A.override_redirect = True;
        A.background_pixel = 0x123456;  // overwrites what it covers, so only a new present restores it
        const Window Cover = XCreateWindow(Dpy, DefaultRootWindow(Dpy), 40, 30, 200, 100, 0, CopyFromParent,
                                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &A);
        XMapRaised(Dpy, Cover);
        XSync(Dpy, False);
        XDestroyWindow(Dpy, Cover);
        Settle();
        Check("after being uncovered");
        // A new size means a new shared segment.
        F->SetBounds(40, 30, 300 + (Shm ? 7 : 9), 150);
        Settle();
        const Windows::TScreenImage Img = Windows::CaptureWindow(F->Handle());
        EXPECT_EQ(XPixel(Img.Width - 1, Img.Height - 1), Img.At(Img.Width - 1, Img.Height - 1) & 0xFFFFFF) << "after a resize";
        F->SetBounds(40, 30, 320, 160);
        Settle();
    }
    Windows::X11AllowSharedMemory(true);
}

TEST_F(X11Test, WindowRegionShapesTheXWindow) {
    F->SetColor(TColor(0x2040C0));  // blue-green-red: the screen shows 0xC04020
    Settle();
    ASSERT_NE(Windows::SetWindowRgn(F->Handle(), Windows::CreateRoundRectRgn(0, 0, 321, 161, 60, 60), Windows::TRUE), 0);
    Settle();
    int Count = 0, Order = 0;
    XRectangle* Rects = XShapeGetRectangles(Dpy, XWin(), ShapeBounding, &Count, &Order);
    ASSERT_NE(Rects, nullptr);
    // The same spans as the region: the top row is cut short by the corner, the middle row is whole.
    Windows::HRGN Same = Windows::CreateRoundRectRgn(0, 0, 321, 161, 60, 60);
    for (int I = 0; I < Count; ++I)
        for (const int Y : {int(Rects[I].y), Rects[I].y + Rects[I].height - 1}) {
            EXPECT_TRUE(Windows::PtInRegion(Same, Rects[I].x, Y)) << "row " << Y;
            EXPECT_FALSE(Windows::PtInRegion(Same, Rects[I].x - 1, Y)) << "row " << Y;
        }
    Windows::DeleteObject(Same);
    XFree(Rects);
    EXPECT_GT(Count, 20) << "a rounded shape has a span per corner row";
    // On the screen: the corner shows what is behind, the middle the form.
    const auto RootPixel = [&](int X, int Y) {
        XImage* Img = XGetImage(Dpy, DefaultRootWindow(Dpy), X, Y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long P = Img ? XGetPixel(Img, 0, 0) & 0xFFFFFF : 0xDEADBEEF;
        if (Img) XDestroyImage(Img);
        return P;
    };
    EXPECT_EQ(RootPixel(40 + 160, 30 + 80), 0xC04020u);
    EXPECT_NE(RootPixel(40 + 1, 30 + 1), 0xC04020u) << "the cut-away corner still shows the form";

    // No region: the whole rectangle again.
    ASSERT_NE(Windows::SetWindowRgn(F->Handle(), nullptr, Windows::TRUE), 0);
    Settle();
    Rects = XShapeGetRectangles(Dpy, XWin(), ShapeBounding, &Count, &Order);
    ASSERT_EQ(Count, 1);
    EXPECT_EQ(Rects[0].width, 320);
    EXPECT_EQ(Rects[0].height, 160);
    XFree(Rects);
}

TEST_F(X11Test, CloseBoxClosesTheForm) {
    ::Display* Other = XOpenDisplay(nullptr);
    ASSERT_NE(Other, nullptr);
    XEvent Ev{};
    Ev.xclient.type = ClientMessage;
    Ev.xclient.window = XWin();
    Ev.xclient.message_type = XInternAtom(Other, "WM_PROTOCOLS", False);
    Ev.xclient.format = 32;
    Ev.xclient.data.l[0] = long(XInternAtom(Other, "WM_DELETE_WINDOW", False));
    XSendEvent(Other, XWin(), False, NoEventMask, &Ev);
    XSync(Other, False);
    XCloseDisplay(Other);
    EXPECT_TRUE(Settle([&] { return !F->Visible(); })) << "WM_DELETE_WINDOW did not close the form";
}

TEST_F(X11Test, GetMessageSleepsUntilTheNextTimerIsDue) {
    const auto CpuMs = [] {
        timespec T{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
        return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
    };
    Settle();
    // Only the form's own timer passes the filter: the edit's caret blinks on beside it.
    const auto Start = std::chrono::steady_clock::now();
    const double Cpu = CpuMs();
    ASSERT_EQ(Windows::SetTimer(F->Handle(), 77, 150, nullptr), 77u);
    Windows::MSG M{};
    ASSERT_EQ(Windows::GetMessage(&M, F->Handle(), Windows::WM_TIMER, Windows::WM_TIMER), Windows::TRUE);
    const auto Waited = std::chrono::steady_clock::now() - Start;
    const double Used = CpuMs() - Cpu;
    Windows::KillTimer(F->Handle(), 77);
    EXPECT_EQ(M.wParam, 77u);
    EXPECT_GE(Waited, std::chrono::milliseconds(149)) << "not before it was due";
    EXPECT_LT(Used, 50.0) << "ms of CPU time while waiting 150 ms: it slept";
}

constexpr Windows::UINT FromGLibPipe = Windows::WM_USER + 71, FromGLibTimeout = Windows::WM_USER + 72;

template <Windows::UINT Msg>
gboolean PostFromGLib(gpointer Wnd) {
    Windows::PostMessage(static_cast<Windows::HWND>(Wnd), Msg, 0, 0);
    return 0;  // once
}

TEST_F(X11Test, GetMessageSleepsInOnePollWithTheDesktopServicesContext) {
    Settle();
    Windows::detail::JoinGLibMainContext();
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    ASSERT_EQ(write(Pipe[1], "x", 1), 1);
    g_unix_fd_add(
        Pipe[0], G_IO_IN, [](gint, GIOCondition, gpointer Wnd) { return PostFromGLib<FromGLibPipe>(Wnd); }, F->Handle());
    Windows::MSG M{};
    ASSERT_EQ(Windows::GetMessage(&M, F->Handle(), FromGLibPipe, FromGLibPipe), Windows::TRUE)
        << "a ready descriptor of the context";
    close(Pipe[0]);
    close(Pipe[1]);

    const auto CpuMs = [] {
        timespec T{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
        return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
    };
    const auto Start = std::chrono::steady_clock::now();
    const double Cpu = CpuMs();
    g_timeout_add(150, PostFromGLib<FromGLibTimeout>, F->Handle());
    ASSERT_EQ(Windows::GetMessage(&M, F->Handle(), FromGLibTimeout, FromGLibTimeout), Windows::TRUE);
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(149)) << "not before it was due";
    EXPECT_LT(CpuMs() - Cpu, 50.0) << "ms of CPU time while waiting 150 ms: it slept";
}

TEST_F(X11Test, RealClickFocusesAndRealTypingReachesTheEdit) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool not installed";
    // The edit's centre on the screen: form (40, 30) + the client origin + the edit's centre.
    const Windows::TPoint C = E->ClientToScreen({E->Width() / 2, E->Height() / 2});
    const std::string Click = "xdotool mousemove " + std::to_string(C.X) + " " + std::to_string(C.Y) + " click 1";
    ASSERT_EQ(std::system(Click.c_str()), 0);
    ASSERT_TRUE(Settle([&] { return E->Focused(); })) << "the click did not focus the edit";
    E->SetText("");
    Settle();
    // Shifted and plain letters, a digit, space; then the editing keys and typing at Home.
    ASSERT_EQ(std::system("xdotool type --delay 20 'Ab1 xy' && xdotool key BackSpace Left Delete Home && "
                          "xdotool type --delay 20 Z"),
              0);
    EXPECT_TRUE(Settle([&] { return E->Text() == "ZAb1 "; })) << "typed: \"" << E->Text() << "\"";
}

}  // namespace
