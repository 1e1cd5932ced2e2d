// The class library's hidden windows, and TTimer: a component that calls OnTimer on a timer of
// such a window of its own.
#include <exception>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {
namespace {

constexpr const char* UtilWindowClass = "TPUtilWindow";
constexpr Windows::UINT_PTR TimerId = 1;

// The window's method sits in its user data from AllocateHWnd until DeallocateHWnd.
Windows::LRESULT UtilWndProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam, Windows::LPARAM LParam) {
    auto* Method = reinterpret_cast<TUtilWindowProc*>(Windows::GetWindowLongPtr(Wnd, Windows::GWLP_USERDATA));
    if (!Method) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    return (*Method)(Wnd, Msg, WParam, LParam);
}

}  // namespace

Windows::HWND AllocateHWnd(TUtilWindowProc Method) {
    Windows::WNDCLASS C{};
    if (!Windows::GetClassInfo(nullptr, UtilWindowClass, &C)) {
        C.lpfnWndProc = &UtilWndProc;
        C.lpszClassName = UtilWindowClass;
        if (!Windows::RegisterClass(&C)) return nullptr;
    }
    const Windows::HWND Wnd = Windows::CreateWindowEx(0, UtilWindowClass, "", Windows::WS_POPUP, 0, 0, 0, 0, nullptr,
                                                      nullptr, nullptr, nullptr);
    if (Wnd) Windows::SetWindowLongPtr(Wnd, Windows::GWLP_USERDATA, reinterpret_cast<intptr_t>(new TUtilWindowProc(std::move(Method))));
    return Wnd;
}

void DeallocateHWnd(Windows::HWND Wnd) {
    if (!Wnd) return;
    auto* Method = reinterpret_cast<TUtilWindowProc*>(Windows::GetWindowLongPtr(Wnd, Windows::GWLP_USERDATA));
    Windows::SetWindowLongPtr(Wnd, Windows::GWLP_USERDATA, 0);
    Windows::DestroyWindow(Wnd);
    delete Method;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    FWindowHandle = AllocateHWnd([this](Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam,
                                        Windows::LPARAM LParam) { return WndProc(Wnd, Msg, WParam, LParam); });
    if (!FWindowHandle) throw EOutOfResources(SNoTimers);
}

TTimer::~TTimer() {
    Destroying();
    DeallocateHWnd(FWindowHandle);  // its timer goes with it
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::SetDesigning(bool Value, bool SetChildren) {
    TComponent::SetDesigning(Value, SetChildren);
    UpdateTimer();
}

// Setting any of them starts the interval over, as a new SetTimer does.
void TTimer::UpdateTimer() {
    Windows::KillTimer(FWindowHandle, TimerId);
    if (!FEnabled || FInterval == 0 || !FOnTimer || ComponentState().Contains(csDesigning)) return;
    if (!Windows::SetTimer(FWindowHandle, TimerId, FInterval, nullptr)) throw EOutOfResources(SNoTimers);
}

void TTimer::Timer() {
    if (FEnabled && FOnTimer) FOnTimer(this);
}

Windows::LRESULT TTimer::WndProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam,
                                 Windows::LPARAM LParam) {
    if (Msg != Windows::WM_TIMER || WParam != TimerId) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    try {
        Timer();
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(this, E);
    }
    return 0;
}

namespace {

const TPublished<TTimer> TimerProperties{
    {"Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true},
    {"Interval", &TTimer::Interval, &TTimer::SetInterval, 1000},
    {"OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer},
};

const bool ClassesRegistered = [] {
    RegisterClass<TTimer>("TTimer");
    return true;
}();

}  // namespace
}  // namespace Vcl
