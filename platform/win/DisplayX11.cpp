// The display on an X server: X windows for top-level windows, presenting backing stores,
// and translating the server's input into the window system's input path.
//
// Sections: keys · the display · windows · presenting · input · entry points.
//
// The window system keeps its own idea of where each window is; the X window follows it, and
// mouse positions are taken relative to it, so a window manager that moves a frame does not
// confuse hit testing.
#include "platform/win/DisplayX11.h"

// Before Xlib, whose macros (None, Bool, Status, ...) would break these headers.
#include "platform/win/User_p.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Windows::detail {
namespace {

// ---- keys ----
int VirtualKeyFor(KeySym K) {
    if (K >= XK_a && K <= XK_z) return int('A' + (K - XK_a));
    if (K >= XK_A && K <= XK_Z) return int('A' + (K - XK_A));
    if (K >= XK_0 && K <= XK_9) return int('0' + (K - XK_0));
    if (K >= XK_KP_0 && K <= XK_KP_9) return int(0x60 + (K - XK_KP_0));
    if (K >= XK_F1 && K <= XK_F24) return int(VK_F1 + (K - XK_F1));
    switch (K) {
        case XK_BackSpace: return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab: return VK_TAB;
        case XK_Return:
        case XK_KP_Enter: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        case XK_space: return VK_SPACE;
        case XK_Shift_L:
        case XK_Shift_R: return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R: return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R: return VK_MENU;
        case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
        case XK_Next: case XK_KP_Next: return VK_NEXT;
        case XK_End: case XK_KP_End: return VK_END;
        case XK_Home: case XK_KP_Home: return VK_HOME;
        case XK_Left: case XK_KP_Left: return VK_LEFT;
        case XK_Up: case XK_KP_Up: return VK_UP;
        case XK_Right: case XK_KP_Right: return VK_RIGHT;
        case XK_Down: case XK_KP_Down: return VK_DOWN;
        case XK_Insert: case XK_KP_Insert: return VK_INSERT;
        case XK_Delete: case XK_KP_Delete: return VK_DELETE;
        case XK_KP_Multiply: return 0x6A;
        case XK_KP_Add: return 0x6B;
        case XK_KP_Subtract: return 0x6D;
        case XK_KP_Decimal: return 0x6E;
        case XK_KP_Divide: return 0x6F;
        case XK_semicolon: return 0xBA;
        case XK_equal: return 0xBB;
        case XK_comma: return 0xBC;
        case XK_minus: return 0xBD;
        case XK_period: return 0xBE;
        case XK_slash: return 0xBF;
        case XK_grave: return 0xC0;
        case XK_bracketleft: return 0xDB;
        case XK_backslash: return 0xDC;
        case XK_bracketright: return 0xDD;
        case XK_apostrophe: return 0xDE;
        default: return 0;
    }
}

std::vector<uint32_t> DecodeUtf8(const char* P, int N) {
    std::vector<uint32_t> Out;
    for (int I = 0; I < N;) {
        const auto B = static_cast<unsigned char>(P[I]);
        const int Need = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
        if (Need == 0 || I + Need > N) {
            ++I;
            continue;
        }
        uint32_t V = Need == 1 ? B : B & (0x7Fu >> Need);
        for (int J = 1; J < Need; ++J) V = (V << 6) | (static_cast<unsigned char>(P[I + J]) & 0x3F);
        Out.push_back(V);
        I += Need;
    }
    return Out;
}

// Where each bit field of a TrueColor pixel lies.
struct TChannel {
    int Shift = 0;
    int Bits = 0;
    explicit TChannel(unsigned long Mask = 0) {
        if (!Mask) return;
        while (!(Mask & 1)) {
            Mask >>= 1;
            ++Shift;
        }
        while (Mask & 1) {
            Mask >>= 1;
            ++Bits;
        }
    }
    unsigned long Place(uint32_t Eight) const {
        return Bits >= 8 ? (unsigned long)Eight << (Shift + Bits - 8) : (unsigned long)(Eight >> (8 - Bits)) << Shift;
    }
};

int LenientErrorHandler(::Display*, XErrorEvent* E) {
    std::fprintf(stderr, "X11 display: X error %d on request %d\n", int(E->error_code), int(E->request_code));
    return 0;
}

// ---- the display ----
class TX11Display;
TX11Display* Current = nullptr;  // the display SetDisplay owns, while it is the X one

class TX11Display final : public TDisplay {
public:
    explicit TX11Display(::Display* D) : Dpy(D), Screen(DefaultScreen(D)) {
        XVisualInfo Want{};
        Want.screen = Screen;
        Want.c_class = TrueColor;
        int Count = 0;
        Vis = DefaultVisual(Dpy, Screen);
        Depth = DefaultDepth(Dpy, Screen);
        // A 24-bit TrueColor visual takes the backing store as it is; anything else is converted.
        if (XMatchVisualInfo(Dpy, Screen, 24, TrueColor, &Want)) {
            Vis = Want.visual;
            Depth = 24;
        } else if (XVisualInfo* List = XGetVisualInfo(Dpy, VisualScreenMask | VisualClassMask, &Want, &Count)) {
            if (Count > 0) {
                Vis = List[0].visual;
                Depth = List[0].depth;
            }
            XFree(List);
        }
        Red = TChannel(Vis->red_mask);
        Green = TChannel(Vis->green_mask);
        Blue = TChannel(Vis->blue_mask);
        Direct = Depth == 24 && Vis->red_mask == 0xFF0000 && Vis->green_mask == 0xFF00 && Vis->blue_mask == 0xFF;
        Colormap = XCreateColormap(Dpy, RootWindow(Dpy, Screen), Vis, AllocNone);
        WmProtocols = XInternAtom(Dpy, "WM_PROTOCOLS", False);
        WmDelete = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
        NetWmName = XInternAtom(Dpy, "_NET_WM_NAME", False);
        Utf8String = XInternAtom(Dpy, "UTF8_STRING", False);
        XSetErrorHandler(LenientErrorHandler);
        Im = XOpenIM(Dpy, nullptr, nullptr, nullptr);
        User().ScreenWidth = DisplayWidth(Dpy, Screen);
        User().ScreenHeight = DisplayHeight(Dpy, Screen);
        // The desktop's font resolution, as the X resources give it to every toolkit.
        Dpi = XftDpiFromResources(XResourceManagerString(Dpy));
    }

    ~TX11Display() override {
        for (auto& [H, X] : Wins) Release(X);
        Wins.clear();
        if (Im) XCloseIM(Im);
        XFreeColormap(Dpy, Colormap);
        XCloseDisplay(Dpy);
        if (Current == this) Current = nullptr;
    }

    ::Display* Connection() const { return Dpy; }
    unsigned long WindowFor(HWND H) const {
        auto It = Wins.find(H);
        return It == Wins.end() ? 0 : It->second.Id;
    }

    void WindowChanged(HWND H) override;
    void Present(HWND H, const TRect& Dirty) override;
    bool WaitForEvents(int TimeoutMs) override;
    int32_t PixelsPerInch() const override { return Dpi; }

private:
    struct TXWin {
        Window Id = 0;
        GC Gc = nullptr;
        XIC Ic = nullptr;
        bool Mapped = false;
        TRect Rect;
        std::string Title;
    };

    void Release(TXWin& X) {
        if (X.Ic) XDestroyIC(X.Ic);
        XFreeGC(Dpy, X.Gc);
        XDestroyWindow(Dpy, X.Id);
    }
    TXWin Create(const TWindow& W);
    void Restack();
    void SetTitle(TXWin& X, const std::string& Text);
    HWND Owning(Window Id) const {
        for (const auto& [H, X] : Wins)
            if (X.Id == Id) return H;
        return nullptr;
    }
    void Translate(XEvent& E);
    void SyncClock(Time T);
    void Key(XKeyEvent& E, bool Down);

    ::Display* Dpy;
    int Screen;
    Visual* Vis = nullptr;
    int Depth = 24;
    bool Direct = false;
    TChannel Red, Green, Blue;
    ::Colormap Colormap = 0;
    Atom WmProtocols = 0, WmDelete = 0, NetWmName = 0, Utf8String = 0;
    XIM Im = nullptr;
    std::unordered_map<HWND, TXWin> Wins;
    Time LastTime = 0;
    std::vector<Window> Stack;  // as last told to the server, topmost first
    int32_t Dpi = 0;
};

// ---- windows ----
TX11Display::TXWin TX11Display::Create(const TWindow& W) {
    TXWin X;
    XSetWindowAttributes A{};
    A.colormap = Colormap;
    A.background_pixmap = None;  // Expose repaints from the backing store: no flash of white
    A.border_pixel = 0;
    A.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | FocusChangeMask | StructureNotifyMask;
    X.Rect = W.Rect;
    X.Id = XCreateWindow(Dpy, RootWindow(Dpy, Screen), W.Rect.Left, W.Rect.Top, unsigned(std::max(W.Width(), 1)),
                         unsigned(std::max(W.Height(), 1)), 0, Depth, InputOutput, Vis,
                         CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &A);
    X.Gc = XCreateGC(Dpy, X.Id, 0, nullptr);
    XSetWMProtocols(Dpy, X.Id, &WmDelete, 1);
    // The window system decides position and size; a window manager should keep both.
    XSizeHints* Size = XAllocSizeHints();
    Size->flags = USPosition | USSize | PMinSize | PMaxSize;
    Size->x = W.Rect.Left;
    Size->y = W.Rect.Top;
    Size->min_width = Size->max_width = std::max(W.Width(), 1);
    Size->min_height = Size->max_height = std::max(W.Height(), 1);
    XSetWMNormalHints(Dpy, X.Id, Size);
    XFree(Size);
    XWMHints* Hints = XAllocWMHints();
    Hints->flags = InputHint;
    Hints->input = True;
    XSetWMHints(Dpy, X.Id, Hints);
    XFree(Hints);
    if (Im)
        X.Ic = XCreateIC(Im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, X.Id, XNFocusWindow,
                         X.Id, nullptr);
    return X;
}

void TX11Display::SetTitle(TXWin& X, const std::string& Text) {
    if (X.Title == Text && X.Id) return;
    X.Title = Text;
    XChangeProperty(Dpy, X.Id, NetWmName, Utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Text.data()), int(Text.size()));
    XStoreName(Dpy, X.Id, Text.c_str());
}

void TX11Display::Restack() {
    std::vector<Window> Order;
    for (HWND T : User().TopLevels)
        if (auto It = Wins.find(T); It != Wins.end() && It->second.Mapped) Order.push_back(It->second.Id);
    if (Order == Stack) return;
    Stack = Order;
    if (Order.size() > 1) XRestackWindows(Dpy, Order.data(), int(Order.size()));
}

void TX11Display::WindowChanged(HWND H) {
    const TWindow* W = LookupWindow(H);
    auto It = Wins.find(H);
    const bool Shown = W && !W->IsChild() && !W->Destroying && (W->Style & WS_VISIBLE);
    if (!W || W->IsChild() || W->Destroying) {
        if (It != Wins.end()) {
            Release(It->second);
            Wins.erase(It);
        }
    } else if (Shown || It != Wins.end()) {
        if (It == Wins.end()) It = Wins.emplace(H, Create(*W)).first;
        TXWin& X = It->second;
        if (X.Rect != W->Rect) {
            X.Rect = W->Rect;
            XSizeHints* Size = XAllocSizeHints();
            Size->flags = USPosition | USSize | PMinSize | PMaxSize;
            Size->x = W->Rect.Left;
            Size->y = W->Rect.Top;
            Size->min_width = Size->max_width = std::max(W->Width(), 1);
            Size->min_height = Size->max_height = std::max(W->Height(), 1);
            XSetWMNormalHints(Dpy, X.Id, Size);
            XFree(Size);
            XMoveResizeWindow(Dpy, X.Id, W->Rect.Left, W->Rect.Top, unsigned(std::max(W->Width(), 1)),
                              unsigned(std::max(W->Height(), 1)));
        }
        SetTitle(X, W->Text);
        if (Shown && !X.Mapped) XMapWindow(Dpy, X.Id);
        if (!Shown && X.Mapped) XUnmapWindow(Dpy, X.Id);
        X.Mapped = Shown;
    }
    Restack();
    XFlush(Dpy);
}

// ---- presenting ----
void TX11Display::Present(HWND H, const TRect& Dirty) {
    auto It = Wins.find(H);
    const TWindow* W = LookupWindow(H);
    if (It == Wins.end() || !W || W->Backing.empty()) return;
    TXWin& X = It->second;
    SetTitle(X, W->Text);  // the text can change without the window changing
    const int32_t L = std::max(Dirty.Left, 0), T = std::max(Dirty.Top, 0);
    const int32_t R = std::min(Dirty.Right, W->BackingWidth), B = std::min(Dirty.Bottom, W->BackingHeight);
    if (R <= L || B <= T) return;
    const unsigned Wd = unsigned(R - L), Ht = unsigned(B - T);
    if (Direct) {
        // The image points into the backing store; XPutImage copies only the dirty part.
        XImage* Img = XCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, 0,
                                   reinterpret_cast<char*>(const_cast<uint32_t*>(W->Backing.data())),
                                   unsigned(W->BackingWidth), unsigned(W->BackingHeight), 32, W->BackingWidth * 4);
        if (!Img) return;
        Img->byte_order = LSBFirst;  // the store holds host-order words; Xlib swaps for the server
        if constexpr (std::endian::native == std::endian::big) Img->byte_order = MSBFirst;
        XPutImage(Dpy, X.Id, X.Gc, Img, L, T, L, T, Wd, Ht);
        Img->data = nullptr;
        XDestroyImage(Img);
    } else {
        XImage* Img = XCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, 0, nullptr, Wd, Ht, 32, 0);
        if (!Img) return;
        Img->data = static_cast<char*>(std::calloc(size_t(Img->bytes_per_line) * Ht, 1));
        if (!Img->data) {
            XDestroyImage(Img);
            return;
        }
        for (unsigned Y = 0; Y < Ht; ++Y)
            for (unsigned Xp = 0; Xp < Wd; ++Xp) {
                const uint32_t P = W->Backing[size_t(T + int32_t(Y)) * size_t(W->BackingWidth) + size_t(L) + Xp];
                XPutPixel(Img, int(Xp), int(Y),
                          Red.Place((P >> 16) & 0xFF) | Green.Place((P >> 8) & 0xFF) | Blue.Place(P & 0xFF));
            }
        XPutImage(Dpy, X.Id, X.Gc, Img, 0, 0, L, T, Wd, Ht);
        XDestroyImage(Img);
    }
    XFlush(Dpy);
}

// ---- input ----
void TX11Display::SyncClock(Time T) {
    // The window system's clock runs on its own; real input moves it on by the real time
    // between events, so double-clicks are judged by what the user did.
    if (LastTime && T > LastTime && T - LastTime < 3'600'000) User().Clock += DWORD(T - LastTime);
    LastTime = T;
}

void TX11Display::Key(XKeyEvent& E, bool Down) {
    const int VK = VirtualKeyFor(XLookupKeysym(&E, 0));
    if (!Down) {
        if (VK) InputKey(VK, false, true);
        return;
    }
    char Buf[64];
    KeySym Sym = NoSymbol;
    int N = 0;
    if (auto It = Wins.find(Owning(E.window)); It != Wins.end() && It->second.Ic) {
        Status St = 0;
        N = Xutf8LookupString(It->second.Ic, &E, Buf, sizeof Buf, &Sym, &St);
        if (St != XLookupChars && St != XLookupBoth) N = 0;
    } else {
        N = XLookupString(&E, Buf, sizeof Buf, &Sym, nullptr);
        // Without an input method the text is Latin-1; keep it to ASCII there.
        for (int I = 0; I < N; ++I)
            if (static_cast<unsigned char>(Buf[I]) >= 0x80) N = I;
    }
    std::vector<uint32_t> Chars = DecodeUtf8(Buf, std::max(N, 0));
    if (VK == VK_DELETE) Chars.clear();  // the platform's Delete key types no character
    if (!VK && Chars.empty()) return;
    const bool Alt = (E.state & Mod1Mask) != 0, Ctrl = (E.state & ControlMask) != 0;
    InputKey(VK, true, !Chars.empty());
    for (uint32_t C : Chars) InputChar(C, Alt && !Ctrl);
}

void TX11Display::Translate(XEvent& E) {
    if (XFilterEvent(&E, None)) return;  // the input method took it
    TUserState& S = User();
    const HWND H = Owning(E.xany.window);
    const TWindow* W = LookupWindow(H);
    switch (E.type) {
        case Expose:
            if (W) Present(H, TRect{E.xexpose.x, E.xexpose.y, E.xexpose.x + E.xexpose.width, E.xexpose.y + E.xexpose.height});
            break;
        case ClientMessage:
            if (W && E.xclient.message_type == WmProtocols && Atom(E.xclient.data.l[0]) == WmDelete)
                PostMessage(H, WM_CLOSE, 0, 0);
            break;
        case MotionNotify:
        case ButtonPress:
        case ButtonRelease: {
            if (!W) break;
            const XButtonEvent& B = E.xbutton;  // motion events share the layout of the fields used
            SyncClock(B.time);
            S.AsyncDown[VK_SHIFT] = (B.state & ShiftMask) != 0;
            S.AsyncDown[VK_CONTROL] = (B.state & ControlMask) != 0;
            const TPoint P{W->Rect.Left + B.x, W->Rect.Top + B.y};
            if (E.type == MotionNotify || P.X != S.Cursor.X || P.Y != S.Cursor.Y) InputMouseMove(P);
            if (E.type == MotionNotify) break;
            const int Button = B.button == Button1 ? 0 : B.button == Button2 ? 2 : B.button == Button3 ? 1 : -1;
            if (Button >= 0) InputMouseButton(Button, E.type == ButtonPress);
            break;
        }
        case KeyPress:
            if (!W) break;
            SyncClock(E.xkey.time);
            Key(E.xkey, true);
            break;
        case KeyRelease:
            if (!W) break;
            // Auto-repeat arrives as release + press at the same moment; the platform sends
            // only repeated presses.
            if (XEventsQueued(Dpy, QueuedAfterReading)) {
                XEvent Next;
                XPeekEvent(Dpy, &Next);
                if (Next.type == KeyPress && Next.xkey.keycode == E.xkey.keycode && Next.xkey.time == E.xkey.time) break;
            }
            SyncClock(E.xkey.time);
            Key(E.xkey, false);
            break;
        case DestroyNotify:
            // Someone else destroyed the X window (ours are forgotten before they go): the
            // user wants the window gone, so it is closed like the close box closes it.
            if (auto It = Wins.find(H); It != Wins.end() && E.xdestroywindow.window == It->second.Id) {
                if (It->second.Ic) XDestroyIC(It->second.Ic);
                XFreeGC(Dpy, It->second.Gc);
                Wins.erase(It);
                Stack.clear();
                if (W) PostMessage(H, WM_CLOSE, 0, 0);
            }
            break;
        case FocusIn:
            if (auto It = Wins.find(H); It != Wins.end() && It->second.Ic) XSetICFocus(It->second.Ic);
            break;
        case FocusOut:
            if (auto It = Wins.find(H); It != Wins.end() && It->second.Ic) XUnsetICFocus(It->second.Ic);
            // Modifiers let go elsewhere would stay down for good.
            for (int VK : {VK_SHIFT, VK_CONTROL, VK_MENU})
                if (S.AsyncDown[size_t(VK)]) InputKey(VK, false, true);
            break;
        default: break;
    }
}

bool TX11Display::WaitForEvents(int TimeoutMs) {
    if (!XPending(Dpy)) {
        XFlush(Dpy);
        pollfd P{ConnectionNumber(Dpy), POLLIN, 0};
        const int R = poll(&P, 1, TimeoutMs < 0 ? -1 : TimeoutMs);
        if (R <= 0 || !XPending(Dpy)) return false;
    }
    bool Any = false;
    while (XPending(Dpy)) {
        XEvent E;
        XNextEvent(Dpy, &E);
        Translate(E);
        Any = true;
    }
    return Any;
}

}  // namespace
}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- entry points ----
bool UseX11Display(const char* DisplayName) {
    ::Display* D = XOpenDisplay(DisplayName);
    if (!D) return false;
    auto X = std::make_unique<TX11Display>(D);
    Current = X.get();
    SetDisplay(std::move(X));
    // Windows already showing get their X windows now.
    for (HWND T : std::vector<HWND>(User().TopLevels)) {
        Current->WindowChanged(T);
        if (const TWindow* W = LookupWindow(T)) Current->Present(T, TRect{0, 0, W->Width(), W->Height()});
    }
    return true;
}

_XDisplay* X11Connection() { return Current && &detail::Display() == Current ? Current->Connection() : nullptr; }

unsigned long X11WindowFor(HWND TopLevel) {
    return Current && &detail::Display() == Current ? Current->WindowFor(TopLevel) : 0;
}

}  // namespace Windows
