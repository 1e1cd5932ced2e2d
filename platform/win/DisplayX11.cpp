// The display on an X server: X windows for top-level windows, presenting backing stores,
// translating the server's input into the window system's input path, and the clipboard and
// primary selection as X clients share them.
//
// Sections: keys · text · errors · selections · desktop settings · the display · windows ·
// presenting · input · entry points.
//
// The window system keeps its own idea of where each window is; the X window follows it, and
// mouse positions are taken relative to it, so a window manager that moves a frame does not
// confuse hit testing. What the window manager does to a window (a drag of its frame) comes back
// as a move or resize of the window.
#include "platform/win/DisplayX11.h"

// Before Xlib, whose macros (None, Bool, Status, ...) would break these headers.
#include "platform/win/Clipboard.h"
#include "platform/win/Imm_p.h"
#include "platform/win/Menu_p.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinEvent.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/DisplayX11_p.h"  // it includes Xlib too
#include "platform/win/GLibLoop_p.h"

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
        case XK_Menu: return VK_APPS;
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

// ---- text ----
std::string Latin1ToUtf8(const std::string& S) {
    std::string Out;
    Out.reserve(S.size());
    for (const char C : S) {
        const auto B = static_cast<unsigned char>(C);
        if (B < 0x80) {
            Out += C;
        } else {
            Out += char(0xC0 | (B >> 6));
            Out += char(0x80 | (B & 0x3F));
        }
    }
    return Out;
}

// STRING is Latin-1: what it cannot say becomes '?', which is what a client asking for it gets.
std::string Utf8ToLatin1(const std::string& S) {
    std::string Out;
    Out.reserve(S.size());
    for (const uint32_t C : DecodeUtf8(S.data(), int(std::min<size_t>(S.size(), INT_MAX))))
        Out += C < 0x100 ? char(C) : '?';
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

// ---- errors ----
// An X error is reported and survived; expected ones (probing for shared memory) are counted
// without a word.
int QuietErrors = 0;
unsigned long ErrorCount = 0;

int LenientErrorHandler(::Display*, XErrorEvent* E) {
    ++ErrorCount;
    if (QuietErrors == 0)
        std::fprintf(stderr, "X11 display: X error %d on request %d\n", int(E->error_code), int(E->request_code));
    return 0;
}

// Xlib calls this first when the connection breaks; the display's exit handler then marks it lost
// instead of ending the process.
int ConnectionErrorHandler(::Display* D) {
    std::fprintf(stderr, "X11 display: lost the connection to the X server %s\n", DisplayString(D));
    return 0;
}

using TClock = std::chrono::steady_clock;

int MsLeft(TClock::time_point Deadline) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    return Left <= 0 ? 0 : int(std::min<long long>(Left, INT_MAX));
}

// ---- selections ----
// CLIPBOARD and PRIMARY as the inter-client conventions have them: a hidden window of the display
// owns what the application copied (so it outlives the window that copied it) and answers
// TARGETS, TIMESTAMP, UTF8_STRING, TEXT and STRING, in INCR steps when large; reading converts
// from whichever client owns the selection, within the paste limits (Clipboard.h): a bounded
// wait for each answer, one deadline for the whole text and a size it may not pass, else no
// text at all.

// How long the server may take to tell its time.
constexpr int ServerTimeoutMs = 1000;
// Larger answers go in steps of this size, as other toolkits do (less where the server takes
// smaller requests).
constexpr size_t IncrChunk = 256 * 1024;
// An INCR transfer whose requestor stopped asking is dropped after this long.
constexpr int TransferIdleMs = 10000;

class TSelections {
public:
    struct TSelection {
        Atom Name = 0;
        bool Owned = false;
        Time Since = CurrentTime;
        std::string Text;
        // What the last conversion from another client gave; valid for the same owner until the
        // next round of events, so that asking whether there is text and then taking it converts once.
        bool Fetched = false;
        Window FetchedFrom = 0;
        std::optional<std::string> FetchedText;
    };

    TSelections(::Display* D, const bool& Lost) : Dpy(D), Lost(Lost) {
        Clipboard.Name = XInternAtom(Dpy, "CLIPBOARD", False);
        Primary.Name = XA_PRIMARY;
        Targets = XInternAtom(Dpy, "TARGETS", False);
        Timestamp = XInternAtom(Dpy, "TIMESTAMP", False);
        Utf8String = XInternAtom(Dpy, "UTF8_STRING", False);
        TextAtom = XInternAtom(Dpy, "TEXT", False);
        Incr = XInternAtom(Dpy, "INCR", False);
        Incoming = XInternAtom(Dpy, "QIV_SELECTION", False);
        Stamp = XInternAtom(Dpy, "QIV_TIMESTAMP", False);
        const long MaxRequest = XExtendedMaxRequestSize(Dpy) ? XExtendedMaxRequestSize(Dpy) : XMaxRequestSize(Dpy);
        Chunk = std::min(IncrChunk, size_t(std::max(MaxRequest * 4 - 1024, 4096L)));
        Hidden = HiddenInputWindow();
    }
    ~TSelections() {
        if (!Lost) XDestroyWindow(Dpy, Hidden);
    }
    TSelections(const TSelections&) = delete;
    TSelections& operator=(const TSelections&) = delete;

    Window HiddenWindow() const { return Hidden; }
    TSelection& ClipboardSel() { return Clipboard; }
    TSelection& PrimarySel() { return Primary; }

    bool Own(TSelection& S, const std::string& Value) {
        S.Fetched = false;
        if (Lost) return false;
        const Time T = ServerTime();
        XSetSelectionOwner(Dpy, S.Name, Hidden, T);
        if (XGetSelectionOwner(Dpy, S.Name) != Hidden) return false;
        S.Owned = true;
        S.Since = T;
        S.Text = Value;
        return true;
    }

    void Disown(TSelection& S) {
        S.Fetched = false;
        if (!S.Owned) return;
        S.Owned = false;
        S.Text.clear();
        if (!Lost && XGetSelectionOwner(Dpy, S.Name) == Hidden) XSetSelectionOwner(Dpy, S.Name, 0, CurrentTime);
    }

    std::optional<std::string> Fetch(TSelection& S) {
        if (S.Owned) return S.Text;
        if (Lost) return S.FetchedText;
        const Window Owner = XGetSelectionOwner(Dpy, S.Name);
        if (S.Fetched && Owner == S.FetchedFrom) return S.FetchedText;
        S.Fetched = true;
        S.FetchedFrom = Owner;
        S.FetchedText.reset();
        if (Owner == 0) return S.FetchedText;
        const TPasteLimits L = GetPasteLimits();
        const TClock::time_point Until = TClock::now() + std::chrono::milliseconds(L.TotalMs);
        for (const Atom Target : {Utf8String, Atom(XA_STRING)}) {
            std::string Got;
            Atom Type = 0;
            const TAnswer A = Convert(S.Name, Target, L, Until, Got, Type);
            if (A == TAnswer::Data) {
                // Taken as text, whatever the bytes: STRING is Latin-1, and either ends at a NUL.
                S.FetchedText = TextFromBytes(Type == XA_STRING ? Latin1ToUtf8(Got) : Got);
                break;
            }
            if (A != TAnswer::Refused) {
                Report(S.Name, A, L);
                break;  // asking for another target would only cost as much again
            }
        }
        return S.FetchedText;
    }

    // A new round of events: what others hold may have changed.
    void Forget() { Clipboard.Fetched = Primary.Fetched = false; }

    void Expire() {
        const auto Now = TClock::now();
        for (size_t I = Outgoing.size(); I-- > 0;)
            if (Now - Outgoing[I].Last > std::chrono::milliseconds(TransferIdleMs)) Finish(I);
    }

    // The events this part of the display handles: those of the hidden window and of the windows
    // it is sending to.
    bool Wants(const XEvent& E) const {
        switch (E.type) {
            case SelectionRequest: return E.xselectionrequest.owner == Hidden;
            case SelectionClear: return E.xselectionclear.window == Hidden;
            case SelectionNotify: return E.xselection.requestor == Hidden || E.xselection.requestor == Receiver;
            case PropertyNotify:
                return E.xproperty.window == Hidden || E.xproperty.window == Receiver || Sending(E.xproperty.window);
            case DestroyNotify: return Sending(E.xdestroywindow.window);
            default: return false;
        }
    }

    void Handle(const XEvent& E) {
        switch (E.type) {
            case SelectionRequest: Serve(E.xselectionrequest); break;
            case SelectionClear:
                if (TSelection* S = Find(E.xselectionclear.selection)) {
                    S->Owned = false;
                    S->Text.clear();
                }
                break;
            case PropertyNotify:
                if (E.xproperty.state == PropertyDelete)
                    for (size_t I = 0; I < Outgoing.size(); ++I)
                        if (Outgoing[I].Requestor == E.xproperty.window && Outgoing[I].Property == E.xproperty.atom) {
                            NextChunk(I);
                            break;
                        }
                break;
            case DestroyNotify:
                for (size_t I = Outgoing.size(); I-- > 0;)
                    if (Outgoing[I].Requestor == E.xdestroywindow.window) Finish(I, false);
                break;
            default: break;
        }
    }

private:
    // Refused: the owner has no text of that target. Silent: a request went unanswered for the
    // answer time. Late: the whole text did not come by the deadline. TooLarge: past the size.
    enum class TAnswer { Data, Refused, Silent, Late, TooLarge };

    // What the incoming property holds, read without taking it.
    struct TProperty {
        Atom Type = 0;  // 0: there is none
        int Format = 0;
        unsigned long Bytes = 0;
        unsigned long Announced = 0;  // of an INCR property: the size the owner announces
    };

    struct TTransfer {
        Window Requestor = 0;
        Atom Property = 0;
        Atom Type = 0;
        std::string Data;
        size_t Sent = 0;
        TClock::time_point Last;
    };

    TSelection* Find(Atom Name) { return Name == Clipboard.Name ? &Clipboard : Name == Primary.Name ? &Primary : nullptr; }
    bool Sending(Window W) const {
        for (const TTransfer& T : Outgoing)
            if (T.Requestor == W) return true;
        return false;
    }

    static Bool IsSelectionEvent(::Display*, XEvent* E, XPointer Self) {
        return reinterpret_cast<const TSelections*>(Self)->Wants(*E) ? True : False;
    }

    // The next event of this part within the deadline; the display's other events stay queued in
    // their order.
    bool Next(XEvent& E, TClock::time_point Deadline) {
        for (;;) {
            if (Lost) return false;
            if (XCheckIfEvent(Dpy, &E, &IsSelectionEvent, reinterpret_cast<XPointer>(this))) return true;
            const int Left = MsLeft(Deadline);
            if (Lost || Left <= 0) return false;
            pollfd P{ConnectionNumber(Dpy), POLLIN, 0};
            poll(&P, 1, Left);
        }
    }

    Window HiddenInputWindow() {
        XSetWindowAttributes A{};
        A.event_mask = PropertyChangeMask;
        return XCreateWindow(Dpy, DefaultRootWindow(Dpy), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                             &A);
    }

    // The server's time now, from a property change of the hidden window: an owner must name the
    // moment it took a selection.
    Time ServerTime() {
        XChangeProperty(Dpy, Hidden, Stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        const auto Deadline = TClock::now() + std::chrono::milliseconds(ServerTimeoutMs);
        XEvent E;
        while (Next(E, Deadline)) {
            if (E.type == PropertyNotify && E.xproperty.window == Hidden && E.xproperty.atom == Stamp) return E.xproperty.time;
            Handle(E);
        }
        return CurrentTime;
    }

    // Handles this part's events until one that Is comes (in E), within the answer time and the
    // paste's deadline: Data when it came, else which of the two ran out first.
    template <class TIs>
    TAnswer Await(XEvent& E, TIs Is, const TPasteLimits& L, TClock::time_point Until) {
        const auto Deadline = std::min(TClock::now() + std::chrono::milliseconds(L.AnswerMs), Until);
        while (Next(E, Deadline)) {
            if (Is(E)) return TAnswer::Data;
            Handle(E);
        }
        return Deadline < Until ? TAnswer::Silent : TAnswer::Late;
    }

    TProperty Look() {
        TProperty P;
        unsigned long Count = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Dpy, Receiver, Incoming, 0, 1, False, AnyPropertyType, &P.Type, &P.Format, &Count,
                               &P.Bytes, &Data) != Success)
            return TProperty{};
        P.Bytes += Count * unsigned(P.Format / 8);
        if (P.Format == 32 && Count == 1 && Data) P.Announced = uint32_t(*reinterpret_cast<const long*>(Data));
        if (Data) XFree(Data);
        return P;
    }

    // Appends the text of the property P (Look) to Out and deletes it (which asks an INCR sender
    // for more): text of one type only, as large as Out may still grow.
    TAnswer Take(const TProperty& P, std::string& Out, Atom& Type, size_t MaxBytes) {
        // No property at all is no answer; an empty one is empty text.
        if (P.Type == 0 || (P.Type != Utf8String && P.Type != XA_STRING) || (P.Format != 8 && P.Bytes != 0) ||
            (Type != 0 && P.Type != Type))
            return TAnswer::Refused;
        if (P.Bytes > MaxBytes - Out.size()) return TAnswer::TooLarge;
        Atom T = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Dpy, Receiver, Incoming, 0, long((P.Bytes + 3) / 4), True, AnyPropertyType, &T, &Format,
                               &Count, &After, &Data) != Success)
            return TAnswer::Refused;
        // Changed since it was looked at: no answer to trust.
        const bool Same = T == P.Type && After == 0 && Count <= P.Bytes;
        if (Same && Data) Out.append(reinterpret_cast<const char*>(Data), Count);
        if (Data) XFree(Data);
        Type = T;
        return Same ? TAnswer::Data : TAnswer::Refused;
    }

    // Each conversion goes to a window of its own, destroyed with it: the server frees what is left
    // on it, and an owner still sending or answering late finds nothing to write to, so nothing
    // of an abandoned transfer reaches a later one. (Deleting the property instead would ask an
    // INCR sender for its next piece.) Out holds the text only when the answer is Data.
    TAnswer Convert(Atom Selection, Atom Target, const TPasteLimits& L, TClock::time_point Until, std::string& Out,
                    Atom& Type) {
        Receiver = HiddenInputWindow();
        const TAnswer A = Receive(Selection, Target, L, Until, Out, Type);
        if (!Lost) XDestroyWindow(Dpy, Receiver);
        Receiver = 0;
        if (A != TAnswer::Data) Out.clear();
        return A;
    }

    TAnswer Receive(Atom Selection, Atom Target, const TPasteLimits& L, TClock::time_point Until, std::string& Out,
                    Atom& Type) {
        XConvertSelection(Dpy, Selection, Target, Incoming, Receiver, CurrentTime);
        XEvent E;
        const TAnswer Answered = Await(
            E,
            [&](const XEvent& N) {
                return N.type == SelectionNotify && N.xselection.requestor == Receiver &&
                       N.xselection.selection == Selection && N.xselection.target == Target;
            },
            L, Until);
        if (Answered != TAnswer::Data) return Answered;
        if (E.xselection.property == 0) return TAnswer::Refused;
        const TProperty First = Look();
        if (First.Type != Incr) return Take(First, Out, Type, L.MaxBytes);
        // In steps: deleting the announcement asks for the first; each new value is the next piece,
        // an empty one the end. The size announced is only a lower bound, but one past the limit
        // is refused before a piece is asked for.
        if (First.Format != 32) return TAnswer::Refused;
        if (First.Announced > L.MaxBytes) return TAnswer::TooLarge;
        XDeleteProperty(Dpy, Receiver, Incoming);
        for (;;) {
            const TAnswer Piece = Await(
                E,
                [&](const XEvent& N) {
                    return N.type == PropertyNotify && N.xproperty.window == Receiver && N.xproperty.atom == Incoming &&
                           N.xproperty.state == PropertyNewValue;
                },
                L, Until);
            if (Piece != TAnswer::Data) return Piece;
            const TProperty P = Look();
            if (const TAnswer A = Take(P, Out, Type, L.MaxBytes); A != TAnswer::Data) return A;
            if (P.Bytes == 0) return TAnswer::Data;
        }
    }

    // Why no text was taken from another program.
    void Report(Atom Selection, TAnswer A, const TPasteLimits& L) {
        char* Name = XGetAtomName(Dpy, Selection);
        const char* Sel = Name ? Name : "?";
        if (A == TAnswer::Silent)
            std::fprintf(stderr, "X11 display: the owner of %s did not answer within %d ms; no text taken\n", Sel,
                         L.AnswerMs);
        else if (A == TAnswer::Late)
            std::fprintf(stderr, "X11 display: the owner of %s did not hand its text over within %d ms; no text taken\n",
                         Sel, L.TotalMs);
        else
            std::fprintf(stderr,
                         "X11 display: the owner of %s offered more than %zu bytes (QIV_PASTE_LIMIT); no text taken\n",
                         Sel, L.MaxBytes);
        if (Name) XFree(Name);
    }

    void Serve(const XSelectionRequestEvent& R) {
        XEvent Reply{};
        XSelectionEvent& N = Reply.xselection;
        N.type = SelectionNotify;
        N.display = Dpy;
        N.requestor = R.requestor;
        N.selection = R.selection;
        N.target = R.target;
        N.time = R.time;
        N.property = 0;
        const TSelection* S = Find(R.selection);
        // A client too old to name a property gets the answer in the target's name.
        const Atom Property = R.property ? R.property : R.target;
        if (S && S->Owned && (R.time == CurrentTime || R.time >= S->Since)) {
            if (R.target == Targets) {
                const Atom List[] = {Targets, Timestamp, Utf8String, TextAtom, XA_STRING};
                XChangeProperty(Dpy, R.requestor, Property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(List), int(std::size(List)));
                N.property = Property;
            } else if (R.target == Timestamp) {
                const long T = long(S->Since);
                XChangeProperty(Dpy, R.requestor, Property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&T), 1);
                N.property = Property;
            } else if (R.target == Utf8String || R.target == TextAtom) {
                Send(R.requestor, Property, Utf8String, S->Text);
                N.property = Property;
            } else if (R.target == XA_STRING) {
                Send(R.requestor, Property, XA_STRING, Utf8ToLatin1(S->Text));
                N.property = Property;
            }
        }
        XSendEvent(Dpy, R.requestor, False, NoEventMask, &Reply);
        XFlush(Dpy);
    }

    void Send(Window Requestor, Atom Property, Atom Type, std::string Data) {
        if (Data.size() <= Chunk) {
            XChangeProperty(Dpy, Requestor, Property, Type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Data.data()), int(Data.size()));
            return;
        }
        // The requestor deletes the property each time it has read a piece; that asks for the next.
        XSelectInput(Dpy, Requestor, PropertyChangeMask | StructureNotifyMask);
        const long Size = long(std::min<size_t>(Data.size(), LONG_MAX));
        XChangeProperty(Dpy, Requestor, Property, Incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&Size), 1);
        Outgoing.push_back(TTransfer{Requestor, Property, Type, std::move(Data), 0, TClock::now()});
    }

    void NextChunk(size_t I) {
        TTransfer& T = Outgoing[I];
        const size_t N = std::min(Chunk, T.Data.size() - T.Sent);
        XChangeProperty(Dpy, T.Requestor, T.Property, T.Type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(T.Data.data() + T.Sent), int(N));
        T.Sent += N;
        T.Last = TClock::now();
        if (N == 0) Finish(I);  // the empty piece was the last
        XFlush(Dpy);
    }

    void Finish(size_t I, bool Alive = true) {
        const Window W = Outgoing[I].Requestor;
        Outgoing.erase(Outgoing.begin() + std::ptrdiff_t(I));
        if (Alive && !Lost && !Sending(W)) XSelectInput(Dpy, W, NoEventMask);
    }

    ::Display* Dpy;
    const bool& Lost;
    Window Hidden = 0;
    Window Receiver = 0;  // while a conversion runs
    size_t Chunk = IncrChunk;
    TSelection Clipboard, Primary;
    Atom Targets = 0, Timestamp = 0, Utf8String = 0, TextAtom = 0, Incr = 0, Incoming = 0, Stamp = 0;
    std::vector<TTransfer> Outgoing;
};

// ---- desktop settings ----
// The screen's XSETTINGS manager, followed as its clients are asked to: its window is found under
// a server grab and watched for changes of its property and for its end, and a new manager
// announces itself to the root window. What it says of the caret sets the blink time; without a
// manager, or with one whose settings say nothing of it, the blink time is the default.
class TDesktopSettings {
public:
    TDesktopSettings(::Display* D, int Screen) : Dpy(D), Root(RootWindow(D, Screen)) {
        Selection = XInternAtom(Dpy, ("_XSETTINGS_S" + std::to_string(Screen)).c_str(), False);
        Property = XInternAtom(Dpy, "_XSETTINGS_SETTINGS", False);
        Manager = XInternAtom(Dpy, "MANAGER", False);
        XSelectInput(Dpy, Root, StructureNotifyMask);  // for the announcements
        Follow();
    }

    bool Wants(const XEvent& E) const {
        switch (E.type) {
            case ClientMessage:
                return E.xclient.window == Root && E.xclient.message_type == Manager &&
                       Atom(E.xclient.data.l[1]) == Selection;
            case PropertyNotify: return Owner && E.xproperty.window == Owner && E.xproperty.atom == Property;
            case DestroyNotify: return Owner && E.xdestroywindow.window == Owner;
            default: return false;
        }
    }
    void Handle(const XEvent& E) {
        if (E.type == PropertyNotify)
            Read();
        else
            Follow();
    }

private:
    // Settings are a few hundred bytes; a property past this is no manager's.
    static constexpr long MaxBytes = 1 << 20;

    void Follow() {
        XGrabServer(Dpy);
        Owner = XGetSelectionOwner(Dpy, Selection);
        if (Owner) XSelectInput(Dpy, Owner, StructureNotifyMask | PropertyChangeMask);
        XUngrabServer(Dpy);
        XFlush(Dpy);
        Read();
    }

    void Read() {
        std::map<std::string, int32_t> Integers;
        if (Owner) {
            Atom Type = 0;
            int Format = 0;
            unsigned long Count = 0, After = 0;
            unsigned char* Data = nullptr;
            ++QuietErrors;  // the manager's window may be gone already
            const int R = XGetWindowProperty(Dpy, Owner, Property, 0, MaxBytes / 4, False, AnyPropertyType, &Type,
                                             &Format, &Count, &After, &Data);
            --QuietErrors;
            if (R == Success && Data && (Format != 8 || After != 0 || !ParseXSettings(Data, Count, Integers)))
                std::fprintf(stderr, "X11 display: the XSETTINGS manager's settings do not read as such; ignored\n");
            if (Data) XFree(Data);
        }
        const UINT Blink = CaretBlinkTimeFromXSettings(Integers);
        SetCaretBlinkTime(Blink ? Blink : DefaultCaretBlinkTime);
    }

    ::Display* Dpy;
    Window Root;
    Window Owner = 0;
    Atom Selection = 0, Property = 0, Manager = 0;
};

// ---- the display ----
class TX11Display;
class TX11Clipboard;
TX11Display* Current = nullptr;  // the display SetDisplay owns, while it is the X one
bool AllowShm = true;
TX11KeyHook KeyHook = nullptr;

// The clipboard calls, answered from the X selections while the display lives.
class TX11Clipboard final : public TClipboardProvider {
public:
    explicit TX11Clipboard(TX11Display* D) : Owner(D) {}
    ~TX11Clipboard() override;
    bool SetText(const std::string& Text) override;
    std::optional<std::string> Text() override;
    void Clear() override;
    bool SetPrimaryText(const std::string& Text) override;
    std::optional<std::string> PrimaryText() override;

    TX11Display* Owner;
};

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
        NetWmIconName = XInternAtom(Dpy, "_NET_WM_ICON_NAME", False);
        Utf8String = XInternAtom(Dpy, "UTF8_STRING", False);
        MotifHints = XInternAtom(Dpy, "_MOTIF_WM_HINTS", False);
        XSetErrorHandler(LenientErrorHandler);
        XSetIOErrorHandler(ConnectionErrorHandler);
        XSetIOErrorExitHandler(Dpy, &ConnectionLost, this);
        int EventBase = 0, ErrorBase = 0;
        HasShape = XShapeQueryExtension(Dpy, &EventBase, &ErrorBase) != 0;
        HasShm = XShmQueryExtension(Dpy) != 0;
        // IBus through its own client where a bus is there, else the X input method; QIV_IM_MODULE
        // "xim" or "none" chooses one of the others.
        const char* Module = std::getenv("QIV_IM_MODULE");
        const std::string Choice = Module ? Module : "";
        if (Choice != "xim" && Choice != "none") {
            if ((Framework = StartIBus())) UsesIBus = true;
        }
        if (!UsesIBus && Choice != "none") {
            if (std::unique_ptr<TX11Xim> X = TX11Xim::Open(Dpy, Lost)) {
                Xim = X.get();
                Framework = std::move(X);
            }
        }
        if (Framework) {
            Framework->ForwardKey = [this](uint32_t Sym, uint32_t Code, uint32_t State, bool Release) {
                Forwarded(Sym, Code, State, Release);
            };
            SetImeFramework(Framework.get());
        }
        Sel = std::make_unique<TSelections>(Dpy, Lost);
        Cursors = std::make_unique<TX11Cursors>(Dpy, Lost);
        Settings = std::make_unique<TDesktopSettings>(Dpy, Screen);
        User().ScreenWidth = DisplayWidth(Dpy, Screen);
        User().ScreenHeight = DisplayHeight(Dpy, Screen);
        // The desktop's font resolution, as the X resources give it to every toolkit.
        Dpi = XftDpiFromResources(XResourceManagerString(Dpy));
    }

    ~TX11Display() override {
        if (Provider) {
            Provider->Owner = nullptr;
            Provider = nullptr;
            SetClipboardProvider(nullptr);
        }
        for (auto& [H, X] : Wins) Release(X);
        Wins.clear();
        Cursors.reset();
        Sel.reset();
        if (Framework && ImeFramework() == Framework.get()) SetImeFramework(nullptr);
        Framework.reset();
        if (!Lost) XFreeColormap(Dpy, Colormap);
        XCloseDisplay(Dpy);
        if (Current == this) Current = nullptr;
    }

    ::Display* Connection() const { return Dpy; }
    unsigned long WindowFor(HWND H) const {
        auto It = Wins.find(H);
        return It == Wins.end() ? 0 : It->second.Id;
    }
    bool IsLost() const { return Lost; }
    bool PresentsThroughShm() const { return HasShm && AllowShm; }
    TSelections& Selections() { return *Sel; }
    void InstallClipboard() {
        auto P = std::make_unique<TX11Clipboard>(this);
        Provider = P.get();
        SetClipboardProvider(std::move(P));
    }
    void ClipboardGone() { Provider = nullptr; }

    void WindowChanged(HWND H) override;
    void Present(HWND H, const TRect& Dirty) override;
    bool WaitForEvents(int TimeoutMs) override;
    bool CanWait() const override { return !Lost; }
    bool RealClock() const override { return true; }
    bool FramesTopLevels() const override { return true; }
    int32_t PixelsPerInch() const override { return Dpi; }
    void Bell() override {
        if (Lost) return;
        XBell(Dpy, 0);
        XFlush(Dpy);
    }
    void PointerChanged(HWND H, HCURSOR Cursor) override {
        if (auto It = Wins.find(H); It != Wins.end()) Cursors->Show(It->second.Id, Cursor);
    }
    void GrabInput(HWND MenuWindow) override;

private:
    struct TShmImage {
        XShmSegmentInfo Info{};
        XImage* Img = nullptr;
    };
    struct TAsked {
        TRect Rect;
        TClock::time_point When;
    };
    struct TXWin {
        Window Id = 0;
        GC Gc = nullptr;
        XIC Ic = nullptr;
        bool Mapped = false;
        bool Reparented = false;  // by a window manager: configure events then give no root position
        TRect Rect;
        DWORD Style = 0;
        std::string Title;
        bool Shaped = false;
        std::vector<XRectangle> Shape;
        std::deque<TAsked> Asked;  // moves and resizes sent, whose configure events are still to come
        TShmImage Shm;
    };

    static void ConnectionLost(::Display*, void* Self) {
        auto* D = static_cast<TX11Display*>(Self);
        D->Lost = true;
    }

    void Release(TXWin& X) {
        Cursors->Forget(X.Id);
        ReleaseShm(X.Shm);
        if (X.Ic && !Lost) Xim->DestroyIC(X.Ic);
        XFreeGC(Dpy, X.Gc);
        if (!Lost) XDestroyWindow(Dpy, X.Id);
    }
    TXWin Create(const TWindow& W);
    void SetHints(HWND H, TXWin& X, const TWindow& W);
    void SetShape(TXWin& X, const TWindow& W);
    void Restack();
    void SetTitle(TXWin& X, const std::string& Text);
    HWND Owning(Window Id) const {
        for (const auto& [H, X] : Wins)
            if (X.Id == Id) return H;
        return nullptr;
    }
    void Configured(HWND H, const XConfigureEvent& C);
    bool MakeShm(TShmImage& S, int Width, int Height);
    void ReleaseShm(TShmImage& S);
    void Fill(XImage* Img, int DX, int DY, const TWindow& W, int32_t L, int32_t T, unsigned Wd, unsigned Ht) const;
    void Translate(XEvent& E);
    void SyncClock(Time T);
    void Key(XKeyEvent& E, bool Down);
    // A key the input method hands back, as if the server had sent it to the focused window.
    void Forwarded(uint32_t Sym, uint32_t Code, uint32_t State, bool Release) {
        if (Lost) return;
        const HWND Top = User().Focus ? GetAncestorRoot(User().Focus) : nullptr;
        const auto It = Wins.find(Top);
        if (It == Wins.end()) return;
        XKeyEvent K{};
        K.type = Release ? KeyRelease : KeyPress;
        K.display = Dpy;
        K.window = It->second.Id;
        K.root = RootWindow(Dpy, Screen);
        K.state = State;
        K.keycode = Code ? Code : XKeysymToKeycode(Dpy, KeySym(Sym));
        K.same_screen = True;
        const bool Was = std::exchange(Passing, true);
        Key(K, !Release);
        Passing = Was;
    }
    // Delivers the held keys once the composition they followed is over: a commit came after the
    // last of them, or it ended a while ago with none (the server may end it before the commit
    // is on its way).
    void ReleaseHeld() {
        if (Held.empty() || Lost || (Xim && Xim->Composing())) return;
        if (Xim && Xim->Commits() == HeldCommits && std::chrono::steady_clock::now() - Xim->EndedAt() < HoldAfterEnd)
            return;
        std::vector<THeldKey> Keys;
        Keys.swap(Held);
        const bool Was = std::exchange(Passing, true);
        for (THeldKey& K : Keys) Key(K.Event, K.Down);
        Passing = Was;
    }

    ::Display* Dpy;
    int Screen;
    bool Lost = false;
    Visual* Vis = nullptr;
    int Depth = 24;
    bool Direct = false;
    bool HasShape = false, HasShm = false;
    TChannel Red, Green, Blue;
    ::Colormap Colormap = 0;
    Atom WmProtocols = 0, WmDelete = 0, NetWmName = 0, NetWmIconName = 0, Utf8String = 0, MotifHints = 0;
    std::unique_ptr<TImeFramework> Framework;  // IBus's client or the X input method, or none
    TX11Xim* Xim = nullptr;                    // the X input method, owned as Framework
    struct THeldKey {
        XKeyEvent Event;
        bool Down;
    };
    std::vector<THeldKey> Held;  // keys waiting for the X input method's commit
    uint64_t HeldCommits = 0;    // its commits when the last of them came
    // ibus's XIM server hands the key on before the commit it ended, which may come a long while
    // later on a loaded machine; an input method that ends a composition without a commit only
    // delays the keys after it by this much.
    static constexpr std::chrono::milliseconds HoldAfterEnd{2000};
    bool UsesIBus = false;
    bool Passing = false;  // a key the input method gave back is on its way in
    std::unique_ptr<TSelections> Sel;
    std::unique_ptr<TX11Cursors> Cursors;
    std::unique_ptr<TDesktopSettings> Settings;
    TX11Clipboard* Provider = nullptr;
    std::unordered_map<HWND, TXWin> Wins;
    Time LastTime = 0;
    bool Grabbed = false;  // the pointer and keyboard, for a tracked menu
    std::vector<Window> Stack;  // as last told to the server, topmost first
    int32_t Dpi = 0;
};

TX11Clipboard::~TX11Clipboard() {
    if (Owner) Owner->ClipboardGone();
}
bool TX11Clipboard::SetText(const std::string& Text) {
    return Owner && Owner->Selections().Own(Owner->Selections().ClipboardSel(), Text);
}
std::optional<std::string> TX11Clipboard::Text() {
    if (!Owner) return std::nullopt;
    return Owner->Selections().Fetch(Owner->Selections().ClipboardSel());
}
void TX11Clipboard::Clear() {
    if (Owner) Owner->Selections().Disown(Owner->Selections().ClipboardSel());
}
bool TX11Clipboard::SetPrimaryText(const std::string& Text) {
    return Owner && Owner->Selections().Own(Owner->Selections().PrimarySel(), Text);
}
std::optional<std::string> TX11Clipboard::PrimaryText() {
    if (!Owner) return std::nullopt;
    return Owner->Selections().Fetch(Owner->Selections().PrimarySel());
}

// ---- windows ----
TX11Display::TXWin TX11Display::Create(const TWindow& W) {
    TXWin X;
    XSetWindowAttributes A{};
    A.colormap = Colormap;
    A.background_pixmap = None;  // Expose repaints from the backing store: no flash of white
    A.border_pixel = 0;
    A.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | FocusChangeMask | StructureNotifyMask;
    // A hint or a menu: no window manager frames, places or focuses it; it goes where the window
    // system puts it, over everything.
    const bool Menu = IsMenuWindow(W);
    const bool Unmanaged = Menu || ((W.Style & WS_POPUP) && (W.ExStyle & WS_EX_TOOLWINDOW));
    A.override_redirect = Unmanaged ? True : False;
    X.Rect = W.Rect;
    X.Id = XCreateWindow(Dpy, RootWindow(Dpy, Screen), W.Rect.Left, W.Rect.Top, unsigned(std::max(W.Width(), 1)),
                         unsigned(std::max(W.Height(), 1)), 0, Depth, InputOutput, Vis,
                         CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect, &A);
    X.Gc = XCreateGC(Dpy, X.Id, 0, nullptr);
    XSetWMProtocols(Dpy, X.Id, &WmDelete, 1);
    XWMHints* Hints = XAllocWMHints();
    Hints->flags = InputHint;
    Hints->input = Unmanaged ? False : True;
    XSetWMHints(Dpy, X.Id, Hints);
    XFree(Hints);
    if ((W.Style & WS_CAPTION) != WS_CAPTION) {
        // No caption: the window manager is asked to draw no frame either (flags: decorations).
        const long Motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(Dpy, X.Id, MotifHints, MotifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Motif), 5);
    }
    if (Xim && !Menu) X.Ic = Xim->CreateIC(X.Id);
    // The arrow until the pointer's first move over it says otherwise, not the root window's cursor.
    Cursors->Show(X.Id, LoadCursor(nullptr, IDC_ARROW));
    return X;
}

// The window system decides position and size; a window with a sizing frame may be resized by
// the user between the limits its WM_GETMINMAXINFO gives, any other keeps its size.
void TX11Display::SetHints(HWND H, TXWin& X, const TWindow& W) {
    const int32_t Wd = std::max(W.Width(), 1), Ht = std::max(W.Height(), 1);
    const DWORD Style = W.Style;
    XSizeHints* Size = XAllocSizeHints();
    Size->flags = USPosition | USSize | PMinSize | PMaxSize;
    Size->x = W.Rect.Left;
    Size->y = W.Rect.Top;
    Size->width = Wd;
    Size->height = Ht;
    Size->min_width = Size->max_width = Wd;
    Size->min_height = Size->max_height = Ht;
    if (Style & WS_THICKFRAME) {
        MINMAXINFO M{};
        M.ptMinTrackSize = TPoint{1, 1};
        SendMessage(H, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&M));
        Size->min_width = std::max(M.ptMinTrackSize.X, 1);
        Size->min_height = std::max(M.ptMinTrackSize.Y, 1);
        Size->max_width = M.ptMaxTrackSize.X > 0 ? std::max(M.ptMaxTrackSize.X, Size->min_width) : INT_MAX;
        Size->max_height = M.ptMaxTrackSize.Y > 0 ? std::max(M.ptMaxTrackSize.Y, Size->min_height) : INT_MAX;
        if (M.ptMaxTrackSize.X <= 0 && M.ptMaxTrackSize.Y <= 0) Size->flags &= ~PMaxSize;
    }
    X.Style = Style;
    XSetWMNormalHints(Dpy, X.Id, Size);
    XFree(Size);
}

// A window region cuts the X window to the same shape, so what it cuts away shows what is behind.
void TX11Display::SetShape(TXWin& X, const TWindow& W) {
    if (!HasShape) return;
    std::vector<XRectangle> Rects;
    if (W.HasRegion) {
        int Count = 0;
        const pixman_box32_t* Boxes = W.Region.Boxes(&Count);
        Rects.reserve(size_t(std::max(Count, 0)));
        const auto Short = [](int32_t V) { return short(std::clamp<int32_t>(V, SHRT_MIN, SHRT_MAX)); };
        for (int I = 0; I < Count; ++I)
            Rects.push_back(XRectangle{Short(Boxes[I].x1), Short(Boxes[I].y1),
                                       (unsigned short)std::clamp<int32_t>(Boxes[I].x2 - Boxes[I].x1, 0, USHRT_MAX),
                                       (unsigned short)std::clamp<int32_t>(Boxes[I].y2 - Boxes[I].y1, 0, USHRT_MAX)});
    }
    const auto Same = [](const XRectangle& A, const XRectangle& B) {
        return A.x == B.x && A.y == B.y && A.width == B.width && A.height == B.height;
    };
    if (X.Shaped == W.HasRegion && std::equal(Rects.begin(), Rects.end(), X.Shape.begin(), X.Shape.end(), Same)) return;
    if (W.HasRegion)
        XShapeCombineRectangles(Dpy, X.Id, ShapeBounding, 0, 0, Rects.data(), int(Rects.size()), ShapeSet, YXBanded);
    else
        XShapeCombineMask(Dpy, X.Id, ShapeBounding, 0, 0, None, ShapeSet);
    X.Shaped = W.HasRegion;
    X.Shape = std::move(Rects);
}

void TX11Display::SetTitle(TXWin& X, const std::string& Text) {
    if (X.Title == Text && X.Id) return;
    X.Title = Text;
    for (const Atom Name : {NetWmName, NetWmIconName})
        XChangeProperty(Dpy, X.Id, Name, Utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Text.data()), int(Text.size()));
    // The old-style names for window managers that read no UTF-8: Latin-1 where it can say it.
    Xutf8SetWMProperties(Dpy, X.Id, Text.c_str(), Text.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
}

void TX11Display::Restack() {
    std::vector<Window> Order;
    for (HWND T : User().TopLevels)
        if (auto It = Wins.find(T); It != Wins.end() && It->second.Mapped) {
            // In frames they are no siblings any more: the window manager keeps the order then.
            if (It->second.Reparented) return;
            Order.push_back(It->second.Id);
        }
    if (Order == Stack) return;
    Stack = Order;
    if (Order.size() > 1) XRestackWindows(Dpy, Order.data(), int(Order.size()));
}

void TX11Display::WindowChanged(HWND H) {
    if (Lost) return;
    const TWindow* W = LookupWindow(H);
    auto It = Wins.find(H);
    const bool Shown = W && !W->IsChild() && !W->Destroying && (W->Style & WS_VISIBLE);
    if (!W || W->IsChild() || W->Destroying) {
        if (It != Wins.end()) {
            Release(It->second);
            Wins.erase(It);
        }
    } else if (Shown || It != Wins.end()) {
        const bool New = It == Wins.end();
        if (New) It = Wins.emplace(H, Create(*W)).first;
        TXWin& X = It->second;
        if (New || X.Rect.Width() != W->Width() || X.Rect.Height() != W->Height() || X.Style != W->Style)
            SetHints(H, X, *W);
        if (!LookupWindow(H)) return;  // the answer to WM_GETMINMAXINFO destroyed it
        if (X.Rect != W->Rect) {
            X.Rect = W->Rect;
            X.Asked.push_back(TAsked{W->Rect, TClock::now()});
            if (X.Asked.size() > 64) X.Asked.pop_front();
            XMoveResizeWindow(Dpy, X.Id, W->Rect.Left, W->Rect.Top, unsigned(std::max(W->Width(), 1)),
                              unsigned(std::max(W->Height(), 1)));
            ImeWindowMoved();
        }
        SetShape(X, *W);
        SetTitle(X, W->Text);
        if (Shown && !X.Mapped) XMapWindow(Dpy, X.Id);
        if (!Shown && X.Mapped) XUnmapWindow(Dpy, X.Id);
        X.Mapped = Shown;
    }
    Restack();
    XFlush(Dpy);
}

// The server moved or resized the window (a window manager, or the echo of our own request).
void TX11Display::Configured(HWND H, const XConfigureEvent& C) {
    auto It = Wins.find(H);
    if (It == Wins.end() || C.window != It->second.Id) return;
    TXWin& X = It->second;
    // A window manager's own notice gives the root position; the server's, once the window sits
    // in a frame, a position inside the frame, which says nothing about where it is.
    const bool Placed = C.send_event || !X.Reparented;
    const TRect R{Placed ? C.x : X.Rect.Left, Placed ? C.y : X.Rect.Top, (Placed ? C.x : X.Rect.Left) + C.width,
                  (Placed ? C.y : X.Rect.Top) + C.height};
    const auto Echo = [&](const TRect& A) {
        return A.Width() == R.Width() && A.Height() == R.Height() && (!Placed || (A.Left == R.Left && A.Top == R.Top));
    };
    // A request the manager changed or dropped has no echo coming; it stops counting after a while.
    const auto Now = TClock::now();
    while (!X.Asked.empty() && Now - X.Asked.front().When > std::chrono::seconds(2)) X.Asked.pop_front();
    if (auto A = std::find_if(X.Asked.begin(), X.Asked.end(), [&](const TAsked& A) { return Echo(A.Rect); });
        A != X.Asked.end()) {
        X.Asked.erase(X.Asked.begin(), A + 1);
        return;
    }
    if (!X.Asked.empty()) return;  // older news than what we asked for since
    if (R == X.Rect) return;
    X.Rect = R;
    SetWindowPos(H, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    ImeWindowMoved();  // the candidate list follows a window the window manager moved
}

// A tracked menu takes the pointer and the keyboard: clicks outside it close it, and its keys
// reach it whichever window had the focus. Without the grab (another client holds one) the
// menu still works inside the application's own windows.
void TX11Display::GrabInput(HWND MenuWindow) {
    if (Lost) return;
    if (Grabbed) {
        XUngrabPointer(Dpy, CurrentTime);
        XUngrabKeyboard(Dpy, CurrentTime);
        Grabbed = false;
    }
    const auto It = MenuWindow ? Wins.find(MenuWindow) : Wins.end();
    if (It == Wins.end()) {
        XFlush(Dpy);
        return;
    }
    const Window Id = It->second.Id;
    XRaiseWindow(Dpy, Id);
    const int Pointer = XGrabPointer(Dpy, Id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    const int Keyboard = XGrabKeyboard(Dpy, Id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    Grabbed = true;
    if (Pointer != GrabSuccess || Keyboard != GrabSuccess)
        std::fprintf(stderr, "X11 display: another client holds the %s; the menu sees only this application's input\n",
                     Pointer != GrabSuccess ? "pointer" : "keyboard");
}

// ---- presenting ----
// Shared memory spares the server a copy of every pixel through the socket; where the server
// cannot reach the segment (a remote display) it refuses the attach and XPutImage does the work.
bool TX11Display::MakeShm(TShmImage& S, int Width, int Height) {
    if (S.Img && S.Img->width == Width && S.Img->height == Height) return true;
    ReleaseShm(S);
    XImage* Img = XShmCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, nullptr, &S.Info, unsigned(Width), unsigned(Height));
    if (!Img) return false;
    const size_t Bytes = size_t(Img->bytes_per_line) * size_t(Height);
    S.Info.shmid = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
    if (S.Info.shmid < 0) {
        XDestroyImage(Img);
        return false;
    }
    void* Addr = shmat(S.Info.shmid, nullptr, 0);
    if (Addr == reinterpret_cast<void*>(-1)) {
        shmctl(S.Info.shmid, IPC_RMID, nullptr);
        XDestroyImage(Img);
        return false;
    }
    S.Info.shmaddr = Img->data = static_cast<char*>(Addr);
    S.Info.readOnly = False;
    const unsigned long Before = ErrorCount;
    ++QuietErrors;
    const bool Attached = XShmAttach(Dpy, &S.Info) && (XSync(Dpy, False), ErrorCount == Before);
    --QuietErrors;
    shmctl(S.Info.shmid, IPC_RMID, nullptr);  // freed once both sides let go
    if (!Attached || Lost) {
        shmdt(Addr);
        Img->data = nullptr;
        XDestroyImage(Img);
        S.Info = XShmSegmentInfo{};
        HasShm = false;
        return false;
    }
    S.Img = Img;
    return true;
}

void TX11Display::ReleaseShm(TShmImage& S) {
    if (!S.Img) return;
    if (!Lost) XShmDetach(Dpy, &S.Info);
    shmdt(S.Info.shmaddr);
    S.Img->data = nullptr;
    XDestroyImage(S.Img);
    S = TShmImage{};
}

// Copies the backing store's rectangle (L, T, Wd, Ht) into Img at (DX, DY), converting pixels
// where the visual is not the store's own layout.
void TX11Display::Fill(XImage* Img, int DX, int DY, const TWindow& W, int32_t L, int32_t T, unsigned Wd,
                       unsigned Ht) const {
    const bool Copy = Direct && Img->bits_per_pixel == 32;
    for (unsigned Y = 0; Y < Ht; ++Y) {
        const uint32_t* Src = W.Backing.data() + size_t(T + int32_t(Y)) * size_t(W.BackingWidth) + size_t(L);
        if (Copy) {
            std::memcpy(Img->data + size_t(DY + int(Y)) * size_t(Img->bytes_per_line) + size_t(DX) * 4, Src,
                        size_t(Wd) * 4);
            continue;
        }
        for (unsigned Xp = 0; Xp < Wd; ++Xp) {
            const uint32_t P = Src[Xp];
            XPutPixel(Img, DX + int(Xp), DY + int(Y),
                      Red.Place((P >> 16) & 0xFF) | Green.Place((P >> 8) & 0xFF) | Blue.Place(P & 0xFF));
        }
    }
}

void TX11Display::Present(HWND H, const TRect& Dirty) {
    if (Lost) return;
    auto It = Wins.find(H);
    const TWindow* W = LookupWindow(H);
    if (It == Wins.end() || !W || W->Backing.empty()) return;
    TXWin& X = It->second;
    SetTitle(X, W->Text);  // the text can change without the window changing
    const int32_t L = std::max(Dirty.Left, 0), T = std::max(Dirty.Top, 0);
    const int32_t R = std::min(Dirty.Right, W->BackingWidth), B = std::min(Dirty.Bottom, W->BackingHeight);
    if (R <= L || B <= T) return;
    const unsigned Wd = unsigned(R - L), Ht = unsigned(B - T);
    if (PresentsThroughShm() && MakeShm(X.Shm, W->BackingWidth, W->BackingHeight)) {
        // The server may read the segment after newer pixels went into it; it then shows them a
        // present early, never older ones, so no round trip waits for it here.
        Fill(X.Shm.Img, L, T, *W, L, T, Wd, Ht);
        XShmPutImage(Dpy, X.Id, X.Gc, X.Shm.Img, L, T, L, T, Wd, Ht, False);
    } else if (Direct) {
        ReleaseShm(X.Shm);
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
        ReleaseShm(X.Shm);
        XImage* Img = XCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, 0, nullptr, Wd, Ht, 32, 0);
        if (!Img) return;
        Img->data = static_cast<char*>(std::calloc(size_t(Img->bytes_per_line) * Ht, 1));
        if (!Img->data) {
            XDestroyImage(Img);
            return;
        }
        Fill(Img, 0, 0, *W, L, T, Wd, Ht);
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

// The key as the X server sent it, to the hook; true when the hook took it.
bool Hooked(XKeyEvent E, bool Down) {
    if (!KeyHook) return false;
    TX11Key K;
    K.Down = Down;
    K.KeyCode = E.keycode;
    K.State = E.state;
    K.Time = E.time;
    char Buf[16];
    KeySym Sym = NoSymbol;
    const int N = XLookupString(&E, Buf, sizeof Buf, &Sym, nullptr);
    K.KeySym = Sym;
    // XLookupString's text is Latin-1: code points as they are. Control characters type nothing.
    for (int I = 0; I < N; ++I)
        if (const auto C = static_cast<unsigned char>(Buf[I]); C >= 0x20 && C != 0x7F) AppendUtf8(K.Text, C);
    if (const char* Name = Sym != NoSymbol ? XKeysymToString(Sym) : nullptr) K.KeySymName = Name;
    return KeyHook(K);
}

void TX11Display::Key(XKeyEvent& E, bool Down) {
    // Assistive technologies hear a key before anything else, and may keep it.
    if (!Passing && Hooked(E, Down)) return;
    // The input method sees the key first; what it does not want comes back through Pass.
    if (UsesIBus && !Passing && !User().MenuWindow && ImeActive()) {
        // Escape drops what is being composed and nothing else, whatever the engine would make of it.
        if (Down && XLookupKeysym(&E, 0) == XK_Escape && ImeTakesKey(User().Focus, VK_ESCAPE)) return;
        char Text[16];
        KeySym Sym = NoSymbol;
        XLookupString(&E, Text, sizeof Text, &Sym, nullptr);
        TImeKey K{uint32_t(Sym), E.keycode, E.state, !Down, [this, Copy = E, Down]() mutable {
                      if (Lost) return;
                      const bool Was = std::exchange(Passing, true);
                      Key(Copy, Down);
                      Passing = Was;
                  }};
        if (Framework->ProcessKey(std::move(K))) return;
    }
    // The X input method may let a key through before it commits what the key ended: the key
    // waits for the commit, so that the text comes in the order it was typed.
    if (Xim && !Passing && E.keycode != 0 && (Xim->Composing() || !Held.empty())) {
        HeldCommits = Xim->Commits();
        Held.push_back(THeldKey{E, Down});
        return;
    }
    const int VK = VirtualKeyFor(XLookupKeysym(&E, 0));
    if (!Down) {
        if (VK) InputKey(VK, false, true);
        return;
    }
    char Buf[64];
    KeySym Sym = NoSymbol;
    int N = 0;
    if (auto It = Wins.find(Owning(E.window)); It != Wins.end() && It->second.Ic) {
        bool Committed = false;
        N = Xim->Lookup(It->second.Ic, E, Buf, sizeof Buf, &Sym, Committed);
        // What the input method committed comes in whole, as one change.
        if (Committed && N > 0 && ImeActive()) {
            ImeCommit(std::string(Buf, size_t(N)));
            return;
        }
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

// A focus change that moves the keyboard to or from the window itself: not one inside it, nor a
// grab's (a menu's) coming and going.
bool TakesKeyboard(const XFocusChangeEvent& F) {
    return (F.mode == NotifyNormal || F.mode == NotifyWhileGrabbed) && F.detail != NotifyInferior;
}

void TX11Display::Translate(XEvent& E) {
    if (Sel->Wants(E)) {
        Sel->Handle(E);
        return;
    }
    if (Settings->Wants(E)) {
        Settings->Handle(E);
        return;
    }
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
                if (It->second.Ic) Xim->DestroyIC(It->second.Ic);
                XFreeGC(Dpy, It->second.Gc);
                Cursors->Forget(It->second.Id);
                Wins.erase(It);
                Stack.clear();
                if (W) PostMessage(H, WM_CLOSE, 0, 0);
            }
            break;
        case ConfigureNotify:
            if (W) Configured(H, E.xconfigure);
            break;
        case ReparentNotify:
            if (auto It = Wins.find(H); It != Wins.end() && E.xreparent.window == It->second.Id)
                It->second.Reparented = E.xreparent.parent != RootWindow(Dpy, Screen);
            break;
        case FocusIn:
            if (auto It = Wins.find(H); It != Wins.end() && It->second.Ic)
                Xim->WindowFocused(It->second.Ic, TPoint{It->second.Rect.Left, It->second.Rect.Top});
            if (UsesIBus && E.xfocus.mode == NotifyNormal) ImeFocusEntered(S.Focus);
            if (TakesKeyboard(E.xfocus)) NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, H, OBJID_WINDOW, CHILDID_SELF);
            break;
        case FocusOut:
            if (auto It = Wins.find(H); It != Wins.end() && It->second.Ic) Xim->WindowUnfocused(It->second.Ic);
            // Another application took the keyboard: what is being composed is settled first.
            if (UsesIBus && E.xfocus.mode == NotifyNormal && E.xfocus.detail != NotifyPointer && S.Focus)
                ImeFocusLeaving(S.Focus);
            if (TakesKeyboard(E.xfocus)) NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, nullptr, OBJID_WINDOW, CHILDID_SELF);
            // Modifiers let go elsewhere would stay down for good.
            for (int VK : {VK_SHIFT, VK_CONTROL, VK_MENU})
                if (S.AsyncDown[size_t(VK)]) InputKey(VK, false, true);
            break;
        default: break;
    }
}

bool TX11Display::WaitForEvents(int TimeoutMs) {
    // Once the server is gone nothing more can come: GetMessage then fails, which ends the loop.
    if (Lost) return false;
    Sel->Forget();
    Sel->Expire();
    ReleaseHeld();
    // Held keys are looked at again soon, whatever comes.
    if (!Held.empty()) TimeoutMs = TimeoutMs < 0 ? 20 : std::min(TimeoutMs, 20);
    if (!XPending(Dpy)) {
        XFlush(Dpy);
        if (Lost) return false;
        pollfd P{ConnectionNumber(Dpy), POLLIN, 0};
        const int R = PollWithGLib(&P, 1, TimeoutMs < 0 ? -1 : TimeoutMs);
        if (R <= 0 || !XPending(Dpy)) return false;
    }
    bool Any = false;
    while (!Lost && XPending(Dpy)) {
        XEvent E;
        XNextEvent(Dpy, &E);
        Translate(E);
        Any = true;
    }
    ReleaseHeld();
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
    TX11Display* Made = X.get();
    SetDisplay(std::move(X));
    Current = Made;
    Made->InstallClipboard();
    // Windows already showing lose their own captions to the window manager's and get their X
    // windows now.
    for (HWND T : std::vector<HWND>(User().TopLevels)) {
        SetWindowPos(T, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (Current != Made) break;
        Made->WindowChanged(T);
        if (const TWindow* W = LookupWindow(T)) Made->Present(T, TRect{0, 0, W->Width(), W->Height()});
    }
    return true;
}

namespace {
TX11Display* Active() { return Current && &detail::Display() == Current ? Current : nullptr; }
}  // namespace

_XDisplay* X11Connection() { return Active() ? Active()->Connection() : nullptr; }

unsigned long X11WindowFor(HWND TopLevel) { return Active() ? Active()->WindowFor(TopLevel) : 0; }

unsigned long X11SelectionWindow() { return Active() ? Active()->Selections().HiddenWindow() : 0; }

bool X11ConnectionLost() { return Active() && Active()->IsLost(); }

const char* X11PresentPath() {
    if (!Active()) return "";
    return Active()->PresentsThroughShm() ? "MIT-SHM" : "XPutImage";
}

void X11AllowSharedMemory(bool Allow) { AllowShm = Allow; }

void SetX11KeyHook(TX11KeyHook Hook) { KeyHook = Hook; }

void X11PresentWindow(HWND TopLevel, const TRect& Area) {
    if (Active() && LookupWindow(TopLevel)) Active()->Present(TopLevel, Area);
}

}  // namespace Windows
