// The native edit and input methods: the composition it shows (read from its input context on
// WM_IME_COMPOSITION), the result taken in as typing, and the caret's place told to the framework
// so that its candidate list opens beside it. Drawn with the line in Edit.cpp.
#include <unordered_map>

#include "platform/win/Edit_p.h"
#include "platform/win/Imm_p.h"
#include "platform/win/User_p.h"

namespace Windows::detail {
namespace {

struct TEditIme {
    bool Composing = false;
    TEditComposition Composition;
    TRect Told{};  // the caret rectangle last given to the context
};

// Kept for the life of the process: windows may outlive the statics of this library.
std::unordered_map<HWND, TEditIme>& States() {
    static auto* M = new std::unordered_map<HWND, TEditIme>;
    return *M;
}

std::string Read(HIMC Imc, DWORD Index) {
    const LONG N = ImmGetCompositionStringA(Imc, Index, nullptr, 0);
    if (N <= 0) return {};
    std::string S(size_t(N), '\0');
    S.resize(size_t(std::max<LONG>(ImmGetCompositionStringA(Imc, Index, S.data(), DWORD(N)), 0)));
    return S;
}

bool IsReadOnly(HWND Wnd) { return (GetWindowLongPtr(Wnd, GWL_STYLE) & ES_READONLY) != 0; }

}  // namespace

const TEditComposition* EditComposition(HWND Wnd) {
    const auto It = States().find(Wnd);
    return It != States().end() && It->second.Composing ? &It->second.Composition : nullptr;
}

LRESULT EditImeMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_IME_SETCONTEXT:
            // The edit draws the composition itself: the framework shows no window of its own.
            return DefWindowProc(Wnd, Msg, WParam, LParam & ~ISC_SHOWUICOMPOSITIONWINDOW);
        case WM_IME_STARTCOMPOSITION:
            States()[Wnd].Composing = true;
            States()[Wnd].Composition = TEditComposition{};
            return 0;
        case WM_IME_ENDCOMPOSITION:
            if (auto It = States().find(Wnd); It != States().end()) {
                It->second.Composing = false;
                It->second.Composition = TEditComposition{};
            }
            InvalidateRect(Wnd, nullptr, FALSE);
            return 0;
        case WM_IME_COMPOSITION: {
            const HIMC Imc = ImmGetContext(Wnd);
            if (!Imc) return 0;
            TEditIme& S = States()[Wnd];
            std::string Result = (LParam & GCS_RESULTSTR) ? Read(Imc, GCS_RESULTSTR) : std::string();
            // A read-only edit shows nothing being composed, as it shows nothing typed.
            if ((LParam & GCS_COMPSTR) && !IsReadOnly(Wnd)) {
                S.Composition.Text = Read(Imc, GCS_COMPSTR);
                const std::string Attr = Read(Imc, GCS_COMPATTR);
                S.Composition.Attr.assign(Attr.begin(), Attr.end());
                S.Composition.Cursor = size_t(std::max<LONG>(ImmGetCompositionStringA(Imc, GCS_CURSORPOS, nullptr, 0), 0));
            } else {
                S.Composition = TEditComposition{};
            }
            ImmReleaseContext(Wnd, Imc);
            InvalidateRect(Wnd, nullptr, FALSE);
            if (!Result.empty()) EditCommit(Wnd, Result);
            return 0;
        }
        default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

void EditImeCaretAt(HWND Wnd, const TRect& Caret) {
    TEditIme& S = States()[Wnd];
    if (S.Told == Caret) return;
    const HIMC Imc = ImmGetContext(Wnd);
    if (!Imc) return;
    S.Told = Caret;
    // The candidate list keeps off the caret's line; the composition, drawn here, starts at it.
    const CANDIDATEFORM Cand{0, CFS_EXCLUDE, TPoint{Caret.Left, Caret.Bottom}, Caret};
    ImmSetCandidateWindow(Imc, &Cand);
    const COMPOSITIONFORM Comp{CFS_POINT, TPoint{Caret.Left, Caret.Top}, TRect{}};
    if (IsWindow(Wnd)) ImmSetCompositionWindow(Imc, &Comp);
    ImmReleaseContext(Wnd, Imc);
}

void EditImeForget(HWND Wnd) { States().erase(Wnd); }

}  // namespace Windows::detail
