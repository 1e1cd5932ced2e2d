// The display: backing stores of top-level windows, the headless display, screen capture.
//
// Sections: the headless display · backing stores · screen resolution · capture and screenshots
// · the bell.
//
// Everything above this file talks to the display through TDisplay only (present pixels,
// report window changes, wait for input), so a real-window display can replace the headless
// one without touching the window system.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/win/GLibLoop_p.h"
#include "platform/win/Png.h"
#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

// ---- the headless display ----
// Nothing to show and no input but the simulator's, which queues its input directly.
class THeadlessDisplay final : public TDisplay {
public:
    void WindowChanged(HWND) override {}
    void Present(HWND, const TRect&) override {}
    // The desktop services' context still runs: headless programs may serve the accessibility bus.
    bool WaitForEvents(int) override { return DispatchGLibPending(); }
};

std::unique_ptr<TDisplay>& DisplaySlot() {
    static auto* Slot = new std::unique_ptr<TDisplay>(std::make_unique<THeadlessDisplay>());
    return *Slot;
}

constexpr uint32_t DesktopColour = 0xFF3A6EA5;

}  // namespace

TDisplay& Display() { return *DisplaySlot(); }

void SetDisplay(std::unique_ptr<TDisplay> D) {
    DisplaySlot() = D ? std::move(D) : std::make_unique<THeadlessDisplay>();
    RestartTimers();  // the new display may count on another clock
}

// ---- backing stores ----
void ResizeBacking(TWindow& W) {
    const int32_t NW = W.Width(), NH = W.Height();
    std::vector<uint32_t> New;
    // A window too large for a pixel buffer still works; it just has nothing to show.
    if (NW > 0 && NH > 0 && WithinDIBSectionLimit(NW, NH)) {
        try {
            COLORREF C = 0;
            const uint32_t Fill = ClassBackground(W, C)
                                      ? 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)
                                      : 0u;
            New.assign(size_t(NW) * size_t(NH), Fill);
        } catch (const std::bad_alloc&) {
            New.clear();
        }
    }
    const bool Kept = !New.empty();
    if (Kept && !W.Backing.empty()) {
        const int32_t CW = std::min(NW, W.BackingWidth), CH = std::min(NH, W.BackingHeight);
        for (int32_t Y = 0; Y < CH; ++Y)
            std::memcpy(New.data() + size_t(Y) * size_t(NW), W.Backing.data() + size_t(Y) * size_t(W.BackingWidth),
                        size_t(CW) * sizeof(uint32_t));
    }
    W.Backing = std::move(New);
    W.BackingWidth = Kept ? NW : 0;
    W.BackingHeight = Kept ? NH : 0;
}

void PresentWindow(HWND Wnd, const TRect& DirtyInWindow) { Display().Present(Wnd, DirtyInWindow); }

// ---- screen resolution ----
int32_t ParsePixelsPerInch(const char* Text) {
    if (!Text) return 0;
    const char* P = Text;
    // Whole part and up to one decimal fraction; enough digits to tell "too large" apart.
    uint64_t Whole = 0;
    int Digits = 0;
    for (; *P >= '0' && *P <= '9'; ++P, ++Digits)
        if (Whole < 100000) Whole = Whole * 10 + uint64_t(*P - '0');
    bool RoundUp = false;
    if (*P == '.') {
        ++P;
        if (*P < '0' || *P > '9') return 0;
        RoundUp = *P >= '5';
        while (*P >= '0' && *P <= '9') ++P;
    }
    if (Digits == 0 || *P != '\0') return 0;
    const uint64_t V = Whole + (RoundUp ? 1 : 0);
    return V >= uint64_t(MinPixelsPerInch) && V <= uint64_t(MaxPixelsPerInch) ? int32_t(V) : 0;
}

int32_t XftDpiFromResources(const char* Resources) {
    if (!Resources) return 0;
    int32_t Found = 0;
    for (const char* Line = Resources; *Line;) {
        const char* End = std::strchr(Line, '\n');
        if (!End) End = Line + std::strlen(Line);
        std::string L(Line, End);
        Line = *End ? End + 1 : End;
        auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r'; };
        size_t B = 0;
        while (B < L.size() && Blank(L[B])) ++B;
        constexpr const char* Key = "Xft.dpi";
        if (L.compare(B, std::strlen(Key), Key) != 0) continue;
        size_t I = B + std::strlen(Key);
        while (I < L.size() && Blank(L[I])) ++I;
        if (I >= L.size() || L[I] != ':') continue;
        ++I;
        while (I < L.size() && Blank(L[I])) ++I;
        size_t E = L.size();
        while (E > I && Blank(L[E - 1])) --E;
        // The resource database keeps the last of repeated entries.
        Found = ParsePixelsPerInch(L.substr(I, E - I).c_str());
    }
    return Found;
}

int32_t ScreenPixelsPerInch() {
    if (const char* Env = std::getenv("QIV_DPI"); Env && *Env) {
        if (const int32_t V = ParsePixelsPerInch(Env)) return V;
        // Said once per value, so a wrong setting is seen but does not flood the log.
        static std::mutex M;
        static std::string Told;
        const std::lock_guard<std::mutex> Lock(M);
        if (Told != Env) {
            Told = Env;
            std::fprintf(stderr, "QIV_DPI=%s is not a resolution from %d to %d pixels per inch; ignored\n", Env,
                         int(MinPixelsPerInch), int(MaxPixelsPerInch));
        }
    }
    if (const int32_t V = Display().PixelsPerInch(); V >= MinPixelsPerInch && V <= MaxPixelsPerInch) return V;
    return 96;
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

int GetDeviceCaps(HDC, int Index) {
    switch (Index) {
        case HORZRES: return User().ScreenWidth;
        case VERTRES: return User().ScreenHeight;
        case BITSPIXEL: return 32;
        case LOGPIXELSX:
        case LOGPIXELSY: return ScreenPixelsPerInch();
        default: return 0;
    }
}

// ---- capture and screenshots ----
TScreenImage CaptureScreen() {
    TUserState& S = User();
    TScreenImage Img;
    Img.Width = S.ScreenWidth;
    Img.Height = S.ScreenHeight;
    Img.Pixels.assign(size_t(Img.Width) * size_t(Img.Height), DesktopColour);
    for (auto It = S.TopLevels.rbegin(); It != S.TopLevels.rend(); ++It) {
        const TWindow* W = LookupWindow(*It);
        if (!W || !(W->Style & WS_VISIBLE) || W->Backing.empty()) continue;
        TPixRegion Shape = ShapeInParent(*W);
        Shape.IntersectRect(TRect{0, 0, Img.Width, Img.Height});
        int Count = 0;
        const pixman_box32_t* Boxes = Shape.Boxes(&Count);
        for (int I = 0; I < Count; ++I)
            for (int32_t Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y) {
                const int32_t SX = Boxes[I].x1 - W->Rect.Left, SY = Y - W->Rect.Top;
                std::memcpy(Img.Pixels.data() + size_t(Y) * size_t(Img.Width) + size_t(Boxes[I].x1),
                            W->Backing.data() + size_t(SY) * size_t(W->BackingWidth) + size_t(SX),
                            size_t(Boxes[I].x2 - Boxes[I].x1) * sizeof(uint32_t));
            }
    }
    return Img;
}

TScreenImage CaptureWindow(HWND Wnd) {
    TScreenImage Img;
    TWindow* W = LookupWindow(Wnd);
    if (!W) return Img;
    const TWindow* T = TopLevelOf(*W);
    const TPoint O = OriginInTopLevel(*W);
    // A window past the pixel-buffer limit has no store to read and gives no picture.
    if (!WithinDIBSectionLimit(W->Width(), W->Height())) return Img;
    Img.Width = W->Width();
    Img.Height = W->Height();
    Img.Pixels.assign(size_t(Img.Width) * size_t(Img.Height), 0u);
    // A child window: its part of the top-level window's store.
    for (int32_t Y = 0; Y < Img.Height; ++Y) {
        const int32_t SY = O.Y + Y;
        if (SY < 0 || SY >= T->BackingHeight) continue;
        const int32_t X0 = std::max(0, -O.X), X1 = std::min(Img.Width, T->BackingWidth - O.X);
        if (X1 <= X0) continue;
        std::memcpy(Img.Pixels.data() + size_t(Y) * size_t(Img.Width) + size_t(X0),
                    T->Backing.data() + size_t(SY) * size_t(T->BackingWidth) + size_t(O.X + X0),
                    size_t(X1 - X0) * sizeof(uint32_t));
    }
    return Img;
}

bool SaveScreenshot(const std::string& PngPath) {
    const TScreenImage Img = CaptureScreen();
    return SavePixelsAsPng(PngPath, Img.Pixels.data(), Img.Width, Img.Height, Img.Width);
}

int GetSystemMetrics(int Index) {
    if (Index == SM_CXSCREEN) return User().ScreenWidth;
    if (Index == SM_CYSCREEN) return User().ScreenHeight;
    return 0;
}

void SetScreenSize(int32_t Width, int32_t Height) {
    User().ScreenWidth = std::max(Width, 1);
    User().ScreenHeight = std::max(Height, 1);
}

// ---- the bell ----
// Every kind of beep is the one bell here.
BOOL MessageBeep(UINT) {
    ++User().Beeps;
    Display().Bell();
    return TRUE;
}

size_t Testing::Beeps() { return User().Beeps; }

}  // namespace Windows
