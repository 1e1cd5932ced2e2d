// Input methods (IMM) stand-in: input contexts, the composition a framework is building, where its
// windows go, and the WM_IME_* messages that carry it to the focused window.
//
// Strings are UTF-8 and every offset a byte offset, as the platform's byte-string calls count
// them; a composition's attributes are one byte per byte of its text.
//
// Sections: messages and constants · records · the calls · test input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/User.h"

namespace Windows {

// ---- messages and constants ----
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CHAR = 0x0286;
// The keystroke went to the input method: WM_KEYDOWN carries this instead of the key.
constexpr int VK_PROCESSKEY = 0xE5;

// WM_IME_COMPOSITION's LParam and ImmGetCompositionString's index.
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// One per byte of the composition.
constexpr uint8_t ATTR_INPUT = 0x00;
constexpr uint8_t ATTR_TARGET_CONVERTED = 0x01;
constexpr uint8_t ATTR_CONVERTED = 0x02;
constexpr uint8_t ATTR_TARGET_NOTCONVERTED = 0x03;

// WM_IME_SETCONTEXT's LParam: the framework may show its own composition window.
constexpr LPARAM ISC_SHOWUICOMPOSITIONWINDOW = LPARAM(0x80000000u);

// WM_IME_NOTIFY's WParam.
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
constexpr WPARAM IMN_SETCANDIDATEPOS = 0x0009;
constexpr WPARAM IMN_SETCOMPOSITIONWINDOW = 0x000B;

// ImmNotifyIME.
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CANCEL = 0x0004;

// COMPOSITIONFORM's and CANDIDATEFORM's dwStyle.
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_CANDIDATEPOS = 0x0040;
constexpr DWORD CFS_EXCLUDE = 0x0080;

// ---- records ----
struct HIMC__;
using HIMC = HIMC__*;

// Client coordinates of the window the context belongs to.
struct COMPOSITIONFORM {
    DWORD dwStyle;
    TPoint ptCurrentPos;
    TRect rcArea;
};

struct CANDIDATEFORM {
    DWORD dwIndex;  // 0 to 3
    DWORD dwStyle;
    TPoint ptCurrentPos;
    TRect rcArea;  // CFS_EXCLUDE: the area the candidate list must not cover
};

// ---- the calls ----
// The context associated with Wnd (nil when input methods are off for it); release it after.
HIMC ImmGetContext(HWND Wnd);
BOOL ImmReleaseContext(HWND Wnd, HIMC Imc);
// Associates Imc with Wnd and returns the previous context; nil turns input methods off for the
// window: its keys then go straight to it.
HIMC ImmAssociateContext(HWND Wnd, HIMC Imc);
// Whether the framework converts what is typed (open) or lets keys through (closed).
BOOL ImmGetOpenStatus(HIMC Imc);
BOOL ImmSetOpenStatus(HIMC Imc, BOOL Open);
// Index: GCS_COMPSTR, GCS_COMPATTR, GCS_RESULTSTR (bytes copied, or needed with BufLen 0) or
// GCS_CURSORPOS (the cursor's byte offset in the composition); IMM_ERROR_NODATA for another.
LONG ImmGetCompositionStringA(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen);
BOOL ImmSetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* Form);
BOOL ImmGetCompositionWindow(HIMC Imc, COMPOSITIONFORM* Form);
BOOL ImmSetCandidateWindow(HIMC Imc, const CANDIDATEFORM* Form);
BOOL ImmGetCandidateWindow(HIMC Imc, DWORD Index, CANDIDATEFORM* Form);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits the composition, with CPS_CANCEL drops it.
BOOL ImmNotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD Value);
// The name of the input-method framework in use ("IBus", "XIM"); "" without one, where the
// platform reports no input method either.
std::string ImmFrameworkName();

// ---- test input ----
// Headless stand-ins for what a framework does, delivered to the focused window's context as a
// framework's would be. Attr empty: every byte ATTR_INPUT; Cursor past the end: at the end.
namespace Testing {
void ImeCompose(const std::string& Text, const std::vector<uint8_t>& Attr = {}, size_t Cursor = SIZE_MAX);
void ImeCommit(const std::string& Text);
// Whether the framework commits (true, the default) or drops a composition the focus leaves.
void ImeCommitsOnFocusLoss(bool Commits);
// Where the framework was last told the caret is, screen coordinates; empty before that.
TRect ImeCursorLocation();
}  // namespace Testing

}  // namespace Windows
