// Forms under a real window manager (openbox) on a real X server: the manager draws the one frame
// and caption (we draw none), the title is UTF-8 in _NET_WM_NAME, the size hints follow the form's
// border and limits, a resize by the manager resizes the form, and a form without a caption asks
// for no frame. Skipped without $DISPLAY or openbox.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/win/X11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using namespace Vcl;
using X11Test::Settle;

// A form whose limits answer WM_GETMINMAXINFO, as a form's constraints do.
class TLimitedForm : public TForm {
public:
    using TForm::TForm;
    Windows::TPoint Min{0, 0}, Max{0, 0};
    void Dispatch(TMessage& M) override {
        if (M.Msg == Windows::WM_GETMINMAXINFO && (Min.X || Max.X)) {
            auto* Info = reinterpret_cast<Windows::MINMAXINFO*>(M.LParam);
            Info->ptMinTrackSize = Min;
            Info->ptMaxTrackSize = Max;
            M.Result = 0;
            return;
        }
        TForm::Dispatch(M);
    }
};

class X11WindowManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY") || !X11Test::Have("openbox")) return;
        Wm = new X11Test::TChild("exec openbox --sm-disable >/dev/null 2>&1");
        Opened = Windows::UseX11Display();
        if (!Opened) return;
        // Up once it frames a window: a probe mapped until it sits in a frame.
        ::Display* D = Windows::X11Connection();
        const Window Probe = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(D, Probe);
        Managed = Settle([&] {
            Window Root = 0, Parent = 0, *Kids = nullptr;
            unsigned N = 0;
            if (!XQueryTree(D, Probe, &Root, &Parent, &Kids, &N)) return false;
            if (Kids) XFree(Kids);
            return Parent != Root;
        });
        XDestroyWindow(D, Probe);
        XSync(D, False);
    }
    static void TearDownTestSuite() {
        delete Wm;
        Wm = nullptr;
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY unset)";
        if (!X11Test::Have("openbox")) GTEST_SKIP() << "openbox not installed";
        ASSERT_TRUE(Opened);
        ASSERT_TRUE(Managed) << "openbox did not come up";
        Dpy = Windows::X11Connection();
    }

    // Property Name of window W as 32-bit items (format 32) or bytes (format 8).
    static std::vector<long> Property(Window W, Atom Name) {
        ::Display* D = Windows::X11Connection();
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        std::vector<long> Out;
        if (XGetWindowProperty(D, W, Name, 0, 1024, False, AnyPropertyType, &Type, &Format, &Count, &After, &Data) ==
                Success &&
            Data) {
            for (unsigned long I = 0; I < Count; ++I)
                Out.push_back(Format == 32 ? reinterpret_cast<long*>(Data)[I] : Format == 8 ? long(Data[I]) : 0);
        }
        if (Data) XFree(Data);
        return Out;
    }
    std::string Utf8Property(Window W, const char* Name) const {
        std::string S;
        for (const long B : Property(W, XInternAtom(Dpy, Name, False))) S += char(B);
        return S;
    }
    // Shows Form and waits until the manager has framed it (or, without a frame, mapped it).
    bool ShowManaged(TForm& Form) {
        Form.Show();
        const Atom Extents = XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False);
        return Settle([&] {
            const Window W = Windows::X11WindowFor(Form.Handle());
            XWindowAttributes A{};
            return W && XGetWindowAttributes(Dpy, W, &A) && A.map_state == IsViewable && Property(W, Extents).size() == 4;
        });
    }
    std::vector<long> FrameExtents(TForm& Form) const {
        return Property(Windows::X11WindowFor(Form.Handle()), XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False));
    }

    static inline X11Test::TChild* Wm = nullptr;
    static inline bool Opened = false, Managed = false;
    ::Display* Dpy = nullptr;
};

TEST_F(X11WindowManagerTest, TheManagerDrawsTheOneFrameAndShowsTheUtf8Title) {
    TForm F(nullptr);
    F.SetCaption("Grüße — 日本語 ✓");
    F.SetColor(TColor(0x30A050));  // blue-green-red: the screen shows 0x50A030
    F.SetBounds(60, 60, 300, 140);
    auto* E = new OrvixEdit::TOrvixEdit(&F);
    E->SetParent(&F);
    E->SetBounds(10, 10, 200, 24);
    ASSERT_TRUE(ShowManaged(F));
    const std::vector<long> Ext = FrameExtents(F);
    EXPECT_GT(Ext[2], 0) << "the manager draws a title bar above the window";
    // Nothing of our own caption: all of the window is the client area, its top rows the form's face.
    EXPECT_EQ(F.ClientHeight(), F.Height());
    EXPECT_EQ(F.ClientWidth(), F.Width());
    const Window W = Windows::X11WindowFor(F.Handle());
    XImage* Img = XGetImage(Dpy, W, 150, 1, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(Img, nullptr);
    EXPECT_EQ(XGetPixel(Img, 0, 0) & 0xFFFFFF, 0x50A030u);
    XDestroyImage(Img);
    EXPECT_EQ(Utf8Property(W, "_NET_WM_NAME"), "Grüße — 日本語 ✓");
    F.SetCaption("Zweiter Titel ✓");
    Settle([&] { return Utf8Property(W, "_NET_WM_NAME") == "Zweiter Titel ✓"; });
    EXPECT_EQ(Utf8Property(W, "_NET_WM_NAME"), "Zweiter Titel ✓");
}

TEST_F(X11WindowManagerTest, SizeHintsFollowTheBorderAndTheLimits) {
    const struct {
        const char* Name;
        TFormBorderStyle Border;
        Windows::TPoint Min, Max;
        int MinW, MinH, MaxW, MaxH;  // MaxW 0: no upper bound
    } Cases[] = {
        {"a single border keeps its size", bsSingle, {0, 0}, {0, 0}, 320, 200, 320, 200},
        {"a sizeable one takes its limits", bsSizeable, {200, 100}, {640, 480}, 200, 100, 640, 480},
        {"without limits it is free", bsSizeable, {0, 0}, {0, 0}, 1, 1, 0, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLimitedForm F(nullptr);
        F.SetBorderStyle(C.Border);
        F.Min = C.Min;
        F.Max = C.Max;
        F.SetBounds(80, 80, 320, 200);
        ASSERT_TRUE(ShowManaged(F));
        XSizeHints H{};
        long Supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(Dpy, Windows::X11WindowFor(F.Handle()), &H, &Supplied));
        ASSERT_TRUE(H.flags & PMinSize);
        EXPECT_EQ(H.min_width, C.MinW);
        EXPECT_EQ(H.min_height, C.MinH);
        EXPECT_EQ((H.flags & PMaxSize) != 0, C.MaxW != 0);
        if (C.MaxW) {
            EXPECT_EQ(H.max_width, C.MaxW);
            EXPECT_EQ(H.max_height, C.MaxH);
        }
    }
}

TEST_F(X11WindowManagerTest, AResizeThroughTheManagerResizesTheForm) {
    TForm F(nullptr);
    F.SetBounds(100, 100, 300, 160);
    ASSERT_TRUE(ShowManaged(F));
    // Another client asks; the manager decides and configures the window.
    ::Display* Other = XOpenDisplay(nullptr);
    ASSERT_NE(Other, nullptr);
    XResizeWindow(Other, Windows::X11WindowFor(F.Handle()), 420, 250);
    XSync(Other, False);
    XCloseDisplay(Other);
    EXPECT_TRUE(Settle([&] { return F.Width() == 420 && F.Height() == 250; }))
        << "the form is " << F.Width() << " x " << F.Height();
    EXPECT_EQ(F.ClientWidth(), 420);
    // And our own resize still reaches the window.
    F.SetBounds(F.Left(), F.Top(), 360, 180);
    XWindowAttributes A{};
    EXPECT_TRUE(Settle([&] {
        return XGetWindowAttributes(Dpy, Windows::X11WindowFor(F.Handle()), &A) && A.width == 360 && A.height == 180;
    }));
    EXPECT_EQ(F.Width(), 360);
}

TEST_F(X11WindowManagerTest, AFormWithoutACaptionAsksForNoFrame) {
    TForm F(nullptr);
    F.SetBorderStyle(bsNone);
    F.SetBounds(120, 120, 200, 100);
    ASSERT_TRUE(ShowManaged(F));
    const std::vector<long> Motif =
        Property(Windows::X11WindowFor(F.Handle()), XInternAtom(Dpy, "_MOTIF_WM_HINTS", False));
    ASSERT_EQ(Motif.size(), 5u);
    EXPECT_EQ(Motif[0] & 2, 2) << "the decorations field is given";
    EXPECT_EQ(Motif[2], 0) << "and it asks for none";
    for (const long E : FrameExtents(F)) EXPECT_EQ(E, 0);
}

}  // namespace
