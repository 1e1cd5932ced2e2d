// Controls: the window of a windowed control, and the window procedure bridge.
//
// Sections: TWinControl: the window (life, creating and destroying it, showing, bounds, the
// window procedure, keys on their way to it).
#include <algorithm>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Controls_p.h"
#include "platform/vcl/Forms.h"

namespace Vcl {

using namespace Controls_p;

// ---- TWinControl: the window ----
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    Destroying();
    SetWindowProc(nullptr);
    if (FParent) RemoveFocus(true);
    if (FHandle) DestroyWindowHandle();
    while (ControlCount() > 0) {
        TControl* C = Controls(ControlCount() - 1);
        RemoveControl(C);
        delete C;
    }
    if (FParent) FParent->RemoveControl(this);
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::SetParentWindow(HWND Value) {
    if (FParent || FParentWindow == Value) return;
    if (FHandle && Value) {
        Windows::SetParent(FHandle, Value);
    } else if (FHandle) {
        DestroyHandle();
    }
    FParentWindow = Value;
    UpdateControlState();
}

void TWinControl::AddBorderStyle(TCreateParams& Params, TBorderStyle Style) const {
    if (Style != bsSingle) return;
    if (FCtl3D)
        Params.ExStyle |= Windows::WS_EX_CLIENTEDGE;
    else
        Params.Style |= Windows::WS_BORDER;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams{};
    Params.Caption = FText;
    Params.Style = Windows::WS_CHILD | Windows::WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) Params.Style |= Windows::WS_CLIPCHILDREN;
    if (FVisible) Params.Style |= Windows::WS_VISIBLE;
    if (!IsDesigning(this) && !FEnabled) Params.Style |= Windows::WS_DISABLED;
    if (FTabStop) Params.Style |= Windows::WS_TABSTOP;
    // Clamped as the window clamps them, so that no bound is taken for CW_USEDEFAULT (INT32_MIN).
    constexpr int32_t Max = Windows::MaxWindowCoord;
    Params.X = std::clamp(FLeft, -Max, Max);
    Params.Y = std::clamp(FTop, -Max, Max);
    Params.Width = std::clamp(FWidth, 0, Max);
    Params.Height = std::clamp(FHeight, 0, Max);
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    Params.WindowClass.style = Windows::CS_VREDRAW | Windows::CS_HREDRAW | Windows::CS_DBLCLKS;
    Params.WindowClass.lpfnWndProc = &Windows::DefWindowProc;
    Params.WindowClass.hCursor = Windows::LoadCursor(nullptr, Windows::IDC_ARROW);
    Params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName) {
    if (!ControlClassName) return;
    Windows::WNDCLASS Native{};
    const Windows::HANDLE Instance = Params.WindowClass.hInstance;
    if (!Windows::GetClassInfo(Instance, ControlClassName, &Native) &&
        !Windows::GetClassInfo(nullptr, ControlClassName, &Native))
        return;
    Params.WindowClass = Native;
    Params.WindowClass.hInstance = Instance;
    Params.WindowClass.style |= Windows::CS_VREDRAW | Windows::CS_HREDRAW;
}

void TWinControl::CreateWnd() {
    TCreateParams Params;
    CreateParams(Params);
    if (!Params.WndParent && (Params.Style & Windows::WS_CHILD)) {
        auto* OwnerControl = dynamic_cast<TWinControl*>(Owner());
        if (OwnerControl && OwnerControl->ComponentState().Contains(csReading))
            Params.WndParent = OwnerControl->Handle();
        else
            throw EInvalidOperation(Format(SParentRequired, {Name()}));
    }
    FDefWndProc = Params.WindowClass.lpfnWndProc;
    Windows::WNDCLASS Registered{};
    const char* Class = Params.WinClassName.c_str();
    const bool IsRegistered = Windows::GetClassInfo(Params.WindowClass.hInstance, Class, &Registered);
    if (!IsRegistered || Registered.lpfnWndProc != &StdWndProc) {
        if (IsRegistered) Windows::UnregisterClass(Class, Params.WindowClass.hInstance);
        Windows::WNDCLASS WC = Params.WindowClass;
        WC.lpfnWndProc = &StdWndProc;
        WC.lpszClassName = Class;
        if (!Windows::RegisterClass(&WC))
            throw EOutOfResources(Format("Cannot register the window class %s", {Params.WinClassName}));
    }
    CreationControl = this;
    try {
        CreateWindowHandle(Params);
    } catch (...) {
        CreationControl = nullptr;
        throw;
    }
    CreationControl = nullptr;
    if (!FHandle) throw EOutOfResources(Format("Cannot create a window for %s", {Name()}));
    FShowing = (Params.Style & Windows::WS_VISIBLE) && (Params.Style & Windows::WS_CHILD);
    UpdateBounds();
    Perform(Windows::WM_SETFONT, reinterpret_cast<WPARAM>(FFont->Handle()), 1);
    // The client area is the window's now, its frame taken off.
    Realign();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    HWND H = Windows::CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                                     Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                                     Params.WndParent, nullptr, Params.WindowClass.hInstance, Params.Param);
    // A window that sent no message before CreateWindowEx returned binds here.
    if (H && !FHandle && Windows::IsWindow(H)) {
        FHandle = H;
        WindowMap()[H] = this;
    }
}

// The window goes below the next sibling in the list that has one: later controls lie on top.
void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    if (FParent) {
        HWND After = Windows::HWND_TOP;
        auto& L = FParent->FWinControls;
        for (auto It = std::find(L.begin(), L.end(), this); It != L.end(); ++It)
            if (*It != this && (*It)->FHandle) {
                After = (*It)->FHandle;
                break;
            }
        Windows::SetWindowPos(FHandle, After, 0, 0, 0, 0,
                              Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOACTIVATE);
    }
}

// The text goes back into the control, which keeps it until the next window.
void TWinControl::DestroyWnd() {
    FText = Text();
    TControlCanvas::FreeDeviceContexts(FHandle);
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    FControlState.Include(csDestroyingHandle);
    HWND H = FHandle;
    Windows::DestroyWindow(H);
    FControlState.Exclude(csDestroyingHandle);
    if (FHandle == H && H) {
        WindowMap().erase(H);
        FHandle = nullptr;
    }
    FShowing = false;
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    for (TWinControl* W : std::vector<TWinControl*>(FWinControls))
        if (W->FHandle) W->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
    if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
    const bool WasFocused = Focused();
    FControlState.Include(csRecreating);
    try {
        DestroyHandle();
        UpdateControlState();
        // A control that had a window gets one back even where nothing is showing yet.
        if (!FHandle) HandleNeeded();
    } catch (...) {
        FControlState.Exclude(csRecreating);
        throw;
    }
    FControlState.Exclude(csRecreating);
    if (WasFocused && FHandle) Windows::SetFocus(FHandle);
}

void TWinControl::UpdateBounds() {
    if (!FHandle) return;
    TRect R;
    Windows::GetWindowRect(FHandle, &R);
    if (Windows::GetWindowLong(FHandle, Windows::GWL_STYLE) & Windows::WS_CHILD) {
        if (HWND P = Windows::GetParent(FHandle)) {
            TPoint Corners[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
            Windows::MapWindowPoints(nullptr, P, Corners, 2);
            R = {Corners[0].X, Corners[0].Y, Corners[1].X, Corners[1].Y};
        }
    }
    FLeft = R.Left;
    FTop = R.Top;
    FWidth = R.Width();
    FHeight = R.Height();
}

// Creates the windows of what is visible and shows or hides them; only called where every
// parent up to the form shows.
void TWinControl::UpdateShowing() {
    const bool Show = FVisible || (IsDesigning(this) && !FControlStyle.Contains(csNoDesignVisible));
    if (Show) {
        if (!FHandle) CreateHandle();
        for (TWinControl* W : std::vector<TWinControl*>(FWinControls)) W->UpdateShowing();
    }
    if (FHandle && FShowing != Show) {
        FShowing = Show;
        try {
            Perform(CM_SHOWINGCHANGED, 0, 0);
        } catch (...) {
            FShowing = !Show;
            throw;
        }
    }
}

void TWinControl::UpdateControlState() {
    TWinControl* C = this;
    while (C->FParent) {
        C = C->FParent;
        if (!C->Showing()) return;
    }
    if (dynamic_cast<TCustomForm*>(C) || C->FParentWindow) UpdateShowing();
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    AWidth = FConstraints->ConstrainWidth(AWidth);
    AHeight = FConstraints->ConstrainHeight(AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    if (FHandle) {
        // The window's WM_SIZE lays out the children.
        Windows::SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight,
                              Windows::SWP_NOZORDER | Windows::SWP_NOACTIVATE);
        UpdateBounds();
        BoundsSet();
    } else {
        const bool Resized = AWidth != FWidth || AHeight != FHeight;
        FLeft = ALeft;
        FTop = ATop;
        FWidth = AWidth;
        FHeight = AHeight;
        BoundsSet();
        if (Resized) Realign();
        if (!ComponentState().Contains(csLoading)) Resize();
    }
}

TRect TWinControl::ClientRect() {
    if (!FHandle) return TControl::ClientRect();
    TRect R;
    Windows::GetClientRect(FHandle, &R);
    return R;
}

TPoint TWinControl::ClientOrigin() {
    TPoint P{0, 0};
    Windows::ClientToScreen(Handle(), &P);
    return P;
}

HDC TWinControl::GetDeviceContext(HWND& WindowHandle) {
    WindowHandle = Handle();
    return Windows::GetDC(WindowHandle);
}

LRESULT TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWinControl* C = FindControl(Wnd);
    if (!C) {
        if (!CreationControl) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        C = CreationControl;
        CreationControl = nullptr;
        C->FHandle = Wnd;
        WindowMap()[Wnd] = C;
    }
    TMessage M{Msg, WParam, LParam, 0};
    try {
        if (Application) Application->HintMessage(Wnd, Msg);
        switch (Msg) {
            // Keys dispatched without the application's loop are reflected here instead.
            case Windows::WM_KEYDOWN:
            case Windows::WM_SYSKEYDOWN:
            case Windows::WM_KEYUP:
            case Windows::WM_SYSKEYUP:
            case Windows::WM_CHAR:
            case Windows::WM_SYSCHAR:
                if (PassedKey.hwnd == Wnd && PassedKey.message == Msg && PassedKey.wParam == WParam &&
                    PassedKey.lParam == LParam)
                    PassedKey = {};
                else if (ReflectKey(C, Msg, WParam, LParam))
                    return 0;
                break;
            case Windows::WM_MOUSEMOVE:
                if (Application) {
                    TPoint P{Windows::GET_X_LPARAM(LParam), Windows::GET_Y_LPARAM(LParam)};
                    Windows::ClientToScreen(Wnd, &P);
                    Application->UpdateMouseControl(P);
                    // The control may be gone with the handlers CM_MOUSEENTER/LEAVE ran.
                    if (FindControl(Wnd) != C) return 0;
                }
                break;
        }
        C->Deliver(M);
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(C, E);
    }
    return M.Result;
}

bool TWinControl::IsKeyMsg(Windows::MSG& Msg) {
    PassedKey = {};
    if (!IsKeyMessage(Msg.message)) return false;
    // A key the form takes (Tab, the arrows) never reaches a window, but it ends a hint too.
    if (Application) Application->HintMessage(Msg.hwnd, Msg.message);
    TWinControl* C = nullptr;
    for (HWND H = Msg.hwnd; H && !C; H = Windows::GetParent(H)) C = FindControl(H);
    if (!C) return false;
    try {
        if (ReflectKey(C, Msg.message, Msg.wParam, Msg.lParam)) return true;
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(C, E);
        return true;
    }
    if (FindControl(Msg.hwnd)) PassedKey = Msg;
    return false;
}

}  // namespace Vcl
