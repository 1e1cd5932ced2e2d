// Hints: the hint window and the application's timing of it (HintPause, HintHidePause,
// HintShortPause), OnHint and OnShowHint.
#include <algorithm>
#include <utility>

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

namespace Vcl {
namespace {

using Windows::TPoint;
using Windows::TRect;

constexpr int32_t HintBorder = 1;
constexpr int32_t HintPadX = 2, HintPadY = 1;
// Below the pointer's hot spot by about an arrow cursor's height, so the hint does not cover
// what the pointer points at.
constexpr int32_t HintCursorMargin = 20;
constexpr Windows::UINT HintTextFormat = Windows::DT_LEFT | Windows::DT_NOPREFIX | Windows::DT_WORDBREAK;

// ShowHint as it holds for Control: a ParentShowHint control follows its parent's, up the chain.
bool HintsShownFor(const TControl* Control) {
    while (Control->ParentShowHint() && Control->Parent()) Control = Control->Parent();
    return Control->ShowHint();
}

// A control without a hint of its own shows its nearest parent's.
std::string HintOf(const TControl* Control) {
    for (; Control; Control = Control->Parent())
        if (!Control->Hint().empty()) return Control->Hint();
    return {};
}

bool Contains(const TControl* Outer, const TControl* Inner) {
    for (; Inner; Inner = Inner->Parent())
        if (Inner == Outer) return true;
    return false;
}

}  // namespace

std::string GetShortHint(const std::string& Hint) {
    const size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(0, Bar);
}

std::string GetLongHint(const std::string& Hint) {
    const size_t Bar = Hint.find('|');
    return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

// ---- THintWindow ----
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    FVisible = false;
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = Windows::WS_POPUP;
    Params.ExStyle |= Windows::WS_EX_TOOLWINDOW | Windows::WS_EX_TOPMOST;
    Params.WndParent = nullptr;
}

void THintWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        // The pointer acts on what is under the hint, and the hint never becomes the mouse control.
        case Windows::WM_NCHITTEST: Message.Result = Windows::HTTRANSPARENT; break;
        default: TCustomControl::Dispatch(Message); break;
    }
}

TRect THintWindow::CalcHintRect(int32_t MaxWidth, const std::string& Hint) {
    constexpr int32_t Frame = 2 * (HintBorder + HintPadX);
    TRect R{0, 0, std::max(MaxWidth - Frame, 1), 0};
    const Windows::HDC DC = Windows::GetDC(nullptr);
    const Windows::HGDIOBJ Old = Windows::SelectObject(DC, Font()->Handle());
    Windows::DrawTextA(DC, Hint.c_str(), int(Hint.size()), &R, HintTextFormat | Windows::DT_CALCRECT);
    Windows::SelectObject(DC, Old);
    Windows::ReleaseDC(nullptr, DC);
    return TRect{0, 0, R.Right + Frame, R.Bottom + 2 * (HintBorder + HintPadY)};
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Hint) {
    SetText(Hint);
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    Windows::SetWindowPos(Handle(), Windows::HWND_TOP, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                          Windows::SWP_NOACTIVATE | Windows::SWP_SHOWWINDOW);
    Invalidate();
}

bool THintWindow::Shown() const { return HandleAllocated() && Windows::IsWindowVisible(FHandle); }

void THintWindow::Paint() {
    TCanvas* C = Canvas();
    const TRect All = ClientRect();
    C->Brush()->SetColor(Color());
    C->FillRect(All);
    TRect Text{All.Left + HintBorder + HintPadX, All.Top + HintBorder + HintPadY, All.Right - HintBorder - HintPadX,
               All.Bottom - HintBorder - HintPadY};
    const Windows::HDC DC = C->Handle();
    const Windows::HGDIOBJ Old = Windows::SelectObject(DC, Font()->Handle());
    Windows::SetTextColor(DC, ColorToRGB(Font()->Color()));
    Windows::SetBkMode(DC, Windows::TRANSPARENT);
    Windows::DrawTextA(DC, Caption().c_str(), int(Caption().size()), &Text, HintTextFormat);
    Windows::SelectObject(DC, Old);
    C->Brush()->SetColor(clBlack);
    C->FrameRect(All);
}

// ---- TApplication: hints ----
void TApplication::SetHint(const std::string& Value) {
    if (Value == FHint) return;
    FHint = Value;
    if (FOnHint) FOnHint(this);
}

void TApplication::SetShowHint(bool Value) {
    FShowHint = Value;
    if (!Value) CancelHint();
}

THintWindow* TApplication::HintWindow() const { return FHintWindow && FHintWindow->Shown() ? FHintWindow : nullptr; }

void TApplication::HintTimerExpired(Windows::HWND, Windows::UINT, Windows::UINT_PTR, Windows::DWORD) {
    if (!Application) return;
    if (!Application->FHintTimerShows) return Application->CancelHint();
    TPoint P;
    Windows::GetCursorPos(&P);
    Application->ActivateHint(P);
}

void TApplication::StartHintTimer(uint32_t Ms, bool ToShow) {
    StopHintTimer();
    FHintTimerShows = ToShow;
    FHintTimer = Windows::SetTimer(nullptr, 0, std::max<uint32_t>(Ms, 1), &TApplication::HintTimerExpired);
}

void TApplication::StopHintTimer() {
    if (FHintTimer) Windows::KillTimer(nullptr, FHintTimer);
    FHintTimer = 0;
}

void TApplication::CancelHint() {
    StopHintTimer();
    // Made for each hint and freed with it: nothing of it outlives what it shows.
    delete std::exchange(FHintWindow, nullptr);
}

// The mouse moved onto Now (nil: onto no control of the application).
void TApplication::HintControlChanged(TControl* Now) {
    const bool WasShown = HintWindow() != nullptr;
    CancelHint();
    const std::string Text = HintOf(Now);
    FHintControl = FShowHint && Now && !Text.empty() && HintsShownFor(Now) ? Now : nullptr;
    SetHint(GetLongHint(Text));
    // OnHint may have moved things on; only a control still under the mouse gets its hint.
    if (FHintControl && FHintControl == FMouseControl) StartHintTimer(WasShown ? FHintShortPause : FHintPause, true);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
    StopHintTimer();
    TControl* C = FHintControl;
    if (!C) return;
    THintInfo Info;
    Info.HintControl = C;
    Info.HintStr = GetShortHint(HintOf(C));
    Info.CursorPos = C->ScreenToClient(CursorPos);
    Info.HintPos = TPoint{CursorPos.X, CursorPos.Y + HintCursorMargin};
    Info.HintMaxWidth = Screen ? Screen->Width() : Windows::GetSystemMetrics(Windows::SM_CXSCREEN);
    Info.HideTimeout = FHintHidePause;
    bool CanShow = C->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)) == 0;
    if (CanShow && FOnShowHint) FOnShowHint(Info.HintStr, CanShow, Info);
    if (!CanShow || Info.HintStr.empty() || FHintControl != C) return;
    if (!FHintWindow) FHintWindow = new THintWindow(nullptr);
    FHintWindow->SetColor(Info.HintColor);
    TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr);
    const int32_t W = R.Width(), H = R.Height();
    const int32_t ScreenW = Windows::GetSystemMetrics(Windows::SM_CXSCREEN);
    const int32_t ScreenH = Windows::GetSystemMetrics(Windows::SM_CYSCREEN);
    int32_t X = std::min(Info.HintPos.X, ScreenW - W), Y = Info.HintPos.Y;
    if (Y + H > ScreenH) Y = CursorPos.Y - H;  // no room below the pointer: above it
    X = std::max(X, 0);
    Y = std::max(Y, 0);
    FHintWindow->ActivateHint(TRect{X, Y, X + W, Y + H}, Info.HintStr);
    if (Info.HideTimeout > 0) StartHintTimer(Info.HideTimeout, false);
}

void TApplication::HintMessage(Windows::HWND Wnd, Windows::UINT Msg) {
    if (!FHintTimer && !HintWindow()) return;
    if (FHintWindow && FHintWindow->HandleAllocated() && Wnd == FHintWindow->Handle()) return;
    switch (Msg) {
        case Windows::WM_LBUTTONDOWN:
        case Windows::WM_RBUTTONDOWN:
        case Windows::WM_MBUTTONDOWN:
        case Windows::WM_LBUTTONDBLCLK:
        case Windows::WM_RBUTTONDBLCLK:
        case Windows::WM_KEYDOWN:
        case Windows::WM_SYSKEYDOWN: CancelHint(); break;
    }
}

// Control (or the window of its parent) goes: no hint for it any more.
void TApplication::HintControlGone(TControl* Control) {
    if (!Contains(Control, FHintControl) && !Contains(Control, FMouseControl)) return;
    CancelHint();
    FHintControl = nullptr;
    // No handler runs for a control in its destructor: what it would touch may be half gone.
    if (Control->ComponentState().Contains(csDestroying))
        FHint.clear();
    else
        SetHint({});
}

}  // namespace Vcl
