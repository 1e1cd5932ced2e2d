// Device contexts of windows and of the screen. The screen DC has no pixels: it serves for
// measuring text, and what is drawn into it goes nowhere. Window DCs come from the window system.
#include "platform/win/User.h"

#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/win/Gdi_p.h"
#include "platform/win/User_p.h"

namespace Windows {
namespace {

// The screen DCs handed out and not yet released; only these does ReleaseDC(nil, …) free.
struct TScreenDCs {
    std::mutex Lock;
    std::unordered_set<HDC> Live;
};

TScreenDCs& ScreenDCs() {
    static TScreenDCs* S = new TScreenDCs;  // outlives every static that still holds a DC
    return *S;
}

}  // namespace

HDC GetDC(HWND Wnd) {
    if (Wnd) return detail::GetWindowDCFor(Wnd, false);
    if (detail::InjectFault(Testing::TResource::DC)) return nullptr;
    HDC DC = nullptr;
    try {
        auto D = detail::NewObject<detail::TDCObj>();
        D->IsMemoryDC = false;  // no WindowSurface pixels: nothing to draw into
        DC = detail::Register<HDC>(std::move(D));
        TScreenDCs& S = ScreenDCs();
        std::lock_guard G(S.Lock);
        S.Live.insert(DC);
        return DC;
    } catch (const std::bad_alloc&) {
        if (DC) detail::UnregisterObject(DC);
        return nullptr;
    }
}

HDC GetWindowDC(HWND Wnd) { return Wnd ? detail::GetWindowDCFor(Wnd, true) : GetDC(nullptr); }

int ReleaseDC(HWND Wnd, HDC DC) {
    if (Wnd) return detail::ReleaseWindowDC(Wnd, DC) ? 1 : 0;
    TScreenDCs& S = ScreenDCs();
    {
        std::lock_guard G(S.Lock);
        if (S.Live.erase(DC) == 0) return 0;
    }
    detail::UnregisterObject(DC);
    return 1;
}

}  // namespace Windows
