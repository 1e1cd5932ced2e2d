// Controls: the state and helpers the rooms of the unit share (Controls.cpp,
// Controls_Window.cpp, Controls_Paint.cpp).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/vcl/Controls.h"

namespace Vcl::Controls_p {

using Windows::HDC;
using Windows::HWND;
using Windows::LPARAM;
using Windows::LRESULT;
using Windows::TPoint;
using Windows::TRect;
using Windows::UINT;
using Windows::WPARAM;

inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr intptr_t AltMask = 0x20000000;  // KeyData bit: Alt was down

// Kept for the life of the process: windows may outlive the statics of this library.
inline std::unordered_map<HWND, TWinControl*>& WindowMap() {
    static auto* M = new std::unordered_map<HWND, TWinControl*>;
    return *M;
}

inline std::vector<TControlCanvas*>& CanvasList() {
    static auto* L = new std::vector<TControlCanvas*>;
    return *L;
}

// The control whose window CreateWindowEx is making: its first message binds the two.
inline TWinControl* CreationControl = nullptr;
// The keystroke IsKeyMsg let through, which its dispatch must not reflect again.
inline Windows::MSG PassedKey{};
// A non-windowed control holding the mouse through its parent's window.
inline TControl* CaptureControl = nullptr;

inline void FillSolid(HDC DC, const TRect& R, TColor Color) {
    if (!DC || R.Right <= R.Left || R.Bottom <= R.Top) return;
    Windows::HBRUSH Brush = Windows::CreateSolidBrush(ColorToRGB(Color));
    Windows::FillRect(DC, &R, Brush);
    Windows::DeleteObject(Brush);
}

inline bool IsDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

inline bool IsKeyMessage(UINT Msg) {
    switch (Msg) {
        case Windows::WM_KEYDOWN:
        case Windows::WM_SYSKEYDOWN:
        case Windows::WM_KEYUP:
        case Windows::WM_SYSKEYUP:
        case Windows::WM_CHAR:
        case Windows::WM_SYSCHAR: return true;
        default: return false;
    }
}

// A keystroke consumed as a dialog key makes no character; one the input already queued
// behind it (as the simulator does) goes with it.
inline void DropQueuedChar(UINT Msg, WPARAM Key) {
    if (Msg != Windows::WM_KEYDOWN && Msg != Windows::WM_SYSKEYDOWN) return;
    const WPARAM Ch = Key == Windows::VK_TAB ? '\t' : Key == Windows::VK_RETURN ? '\r' : Key == Windows::VK_ESCAPE ? 0x1B : 0;
    Windows::MSG Next{};
    if (Ch && Windows::PeekMessage(&Next, nullptr, Windows::WM_CHAR, Windows::WM_CHAR, Windows::PM_NOREMOVE) &&
        Next.wParam == Ch)
        Windows::PeekMessage(&Next, nullptr, Windows::WM_CHAR, Windows::WM_CHAR, Windows::PM_REMOVE);
}

// Reflects a keystroke to the control as CN_BASE + Msg; true when the control consumed it.
inline bool ReflectKey(TWinControl* C, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (C->Perform(CN_BASE + Msg, WParam, LParam) == 0) return false;
    DropQueuedChar(Msg, WParam);
    return true;
}

}  // namespace Vcl::Controls_p
