// The demo program on a real X server quits the ways its window says: the close box and Ctrl+Q;
// and idle, with its caret blinking, it uses next to no CPU time. Skipped without $DISPLAY
// (xdotool, for the keystroke, when installed).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/platform/win/X11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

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

// What the window manager sends when the user clicks a window's close box.
void ClickCloseBox(::Display* D, Window W) {
    XEvent Ev{};
    Ev.xclient.type = ClientMessage;
    Ev.xclient.window = W;
    Ev.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
    Ev.xclient.format = 32;
    Ev.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
    XSendEvent(D, W, False, NoEventMask, &Ev);
    XSync(D, False);
}

// The demo on a database of the test's own, so that the test leaves nothing in the user's data
// folder; killed at the end unless it ended by itself.
class TDemo {
public:
    explicit TDemo(const std::string& Name)
        : Db(testing::TempDir() + "qiv_demo_" + Name + "_" + std::to_string(getpid()) + ".db"),
          Child(std::string("exec '") + QIV_DEMO_PATH + "' --database '" + Db + "' >/dev/null 2>&1") {}
    ~TDemo() { std::remove(Db.c_str()); }
    TDemo(const TDemo&) = delete;
    TDemo& operator=(const TDemo&) = delete;
    // Its window once it shows; 0 when the demo ended first or the window did not show in time.
    Window WindowOn(::Display* D) {
        Window W = 0;
        X11Test::Settle([&] { return (W = FindWindow(D, "TOrvixEdit demo")) != 0 || Child.Exited(); });
        return W;
    }

    const std::string Db;
    X11Test::TChild Child;
};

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
        TDemo Demo("x11");
        const Window W = Demo.WindowOn(D);
        ASSERT_NE(W, 0u) << "the demo's window did not show";
        if (C.Key) {
            XSetInputFocus(D, W, RevertToPointerRoot, CurrentTime);
            XSync(D, False);
            ASSERT_EQ(std::system("xdotool key ctrl+q"), 0);
        } else {
            ClickCloseBox(D, W);
        }
        EXPECT_EQ(Demo.Child.Wait(), 0) << "the demo did not end by itself";
    }
    XCloseDisplay(D);
}

// The CPU time a process has used so far, user and system, in ms; -1 when it cannot be read.
double CpuMsOf(pid_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    if (!std::getline(In, Line)) return -1;
    // Past the command name, which may hold anything but ends at the last ')': state is field 3,
    // utime and stime are fields 14 and 15.
    const size_t Close = Line.rfind(')');
    if (Close == std::string::npos) return -1;
    std::istringstream Fields(Line.substr(Close + 1));
    std::string F;
    double Ticks = 0;
    for (int Field = 3; Field <= 15 && Fields >> F; ++Field)
        if (Field >= 14) Ticks += std::stod(F);
    return Ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The pixels of a window as the server has them.
std::vector<unsigned long> Pixels(::Display* D, Window W) {
    XWindowAttributes A{};
    std::vector<unsigned long> P;
    if (!XGetWindowAttributes(D, W, &A)) return P;
    XImage* Img = XGetImage(D, W, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap);
    if (!Img) return P;
    for (int Y = 0; Y < A.height; ++Y)
        for (int X = 0; X < A.width; ++X) P.push_back(XGetPixel(Img, X, Y));
    XDestroyImage(Img);
    return P;
}

TEST(DemoX11Test, IdleWithItsCaretBlinkingTheDemoSleeps) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    ::Display* D = XOpenDisplay(nullptr);
    ASSERT_NE(D, nullptr);
    TDemo Demo("idle");
    const Window W = Demo.WindowOn(D);
    ASSERT_NE(W, 0u) << "the demo's window did not show";
    // Until starting up is over (half a second with at most a clock tick of CPU time, within a
    // few seconds), then ten seconds of nothing but the caret.
    double Before = CpuMsOf(Demo.Child.Id());
    ASSERT_GE(Before, 0) << "no /proc/" << Demo.Child.Id() << "/stat";
    for (int Round = 0; Round < 10; ++Round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double Now = CpuMsOf(Demo.Child.Id());
        const bool Quiet = Now - Before <= 10;
        Before = Now;
        if (Quiet) break;
    }
    std::vector<unsigned long> Last = Pixels(D, W);
    int Changes = 0;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < End) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::vector<unsigned long> Now = Pixels(D, W);
        Changes += Now != Last;
        Last = std::move(Now);
    }
    const double Used = CpuMsOf(Demo.Child.Id()) - Before;
    EXPECT_FALSE(Demo.Child.Exited());
    EXPECT_LT(Used, 100.0) << "ms of CPU time in 10 s idle: 1 % of one core is 100";
    EXPECT_GT(Changes, 0) << "the caret never blinked: the loop slept through its timer";
    XCloseDisplay(D);
}

#ifdef QIV_QIVHOST_PATH
// qivhost run shows the sample form of every standard control in a window of its own and ends,
// saying so, when its close box is clicked.
TEST(DemoX11Test, QivHostRunsAFormFileUntilItsWindowIsClosed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
    ::Display* D = XOpenDisplay(nullptr);
    ASSERT_NE(D, nullptr);
    const std::string Out = testing::TempDir() + "qivhost_run_" + std::to_string(getpid()) + ".txt";
    X11Test::TChild Host(std::string("exec '") + QIV_QIVHOST_PATH + "' --package '" + QIV_EDIT_PKG_PATH + "' run '" +
                         QIV_STANDARD_FORM + "' >'" + Out + "' 2>&1");
    Window W = 0;
    X11Test::Settle([&] { return (W = FindWindow(D, "Customer")) != 0 || Host.Exited(); });
    ASSERT_NE(W, 0u) << "the form's window did not show";
    ClickCloseBox(D, W);
    EXPECT_EQ(Host.Wait(), 0) << "qivhost did not end by itself";
    std::ifstream In(Out);
    const std::string Said((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Said, "Closed CustomerForm\n");
    std::remove(Out.c_str());
    XCloseDisplay(D);
}
#endif

}  // namespace
