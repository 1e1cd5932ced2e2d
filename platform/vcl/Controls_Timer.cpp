// TTimer: a component that calls OnTimer on a timer of a hidden window of its own, the window's
// procedure finding the component through the window's user data.
#include <exception>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {
namespace {

constexpr const char* TimerWindowClass = "TPUtilWindow";
constexpr Windows::UINT_PTR TimerId = 1;

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    static const bool Registered = [] {
        Windows::WNDCLASS C{};
        C.lpfnWndProc = &TTimer::WndProc;
        C.lpszClassName = TimerWindowClass;
        return Windows::RegisterClass(&C) != 0;
    }();
    if (Registered)
        FWindowHandle = Windows::CreateWindowEx(0, TimerWindowClass, "", Windows::WS_POPUP, 0, 0, 0, 0, nullptr,
                                                nullptr, nullptr, nullptr);
    if (!FWindowHandle) throw EOutOfResources(SNoTimers);
    Windows::SetWindowLongPtr(FWindowHandle, Windows::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
}

TTimer::~TTimer() {
    Destroying();
    Windows::SetWindowLongPtr(FWindowHandle, Windows::GWLP_USERDATA, 0);
    Windows::DestroyWindow(FWindowHandle);  // its timer goes with it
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
    auto* Self = reinterpret_cast<TTimer*>(Windows::GetWindowLongPtr(Wnd, Windows::GWLP_USERDATA));
    if (Msg != Windows::WM_TIMER || WParam != TimerId || !Self) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    try {
        Self->Timer();
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(Self, E);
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
