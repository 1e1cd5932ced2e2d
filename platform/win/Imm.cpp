// The input-method stand-in: one input context per window (made when first asked for), the
// composition it holds, where the framework's windows go, and the WM_IME_* messages.
//
// Sections: contexts · sending the composition · focus and keys · the calls · the default
// handling · test input.
//
// A framework's answers go to the window that has the focus when they arrive; whatever that
// window does with a message may destroy it, so every step checks that it is still there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/win/Imm_p.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"

struct Windows::HIMC__ {
    HWND Wnd = nullptr;  // the window it was made for
    bool Open = true;
    bool Composing = false;
    bool Inline = false;  // the window said it draws the composition itself (WM_IME_SETCONTEXT)
    std::string Comp;
    std::vector<uint8_t> Attr;
    size_t Cursor = 0;
    std::string Result;
    COMPOSITIONFORM CompForm{};
    CANDIDATEFORM Cand[4]{};
};

namespace Windows::detail {
namespace {

// ---- contexts ----
struct TImeWindow {
    std::unique_ptr<HIMC__> Own;
    HIMC Associated = nullptr;
    bool Blocked = false;
};

struct TImeState {
    std::unordered_map<HWND, TImeWindow> Windows;
    std::unordered_set<HIMC> Live;
    TImeFramework* Framework = nullptr;
    // Windows associated with another window's context: only then must a window's end be told
    // to others.
    size_t Borrowing = 0;
    bool TestCommitsOnFocusLoss = true;
    TRect Cursor{};
};

// Kept for the life of the process: windows may outlive the statics of this library.
TImeState& State() {
    static auto* S = new TImeState;
    return *S;
}

TImeWindow* WindowEntry(HWND Wnd) {
    if (!LookupWindow(Wnd)) return nullptr;
    auto [It, New] = State().Windows.try_emplace(Wnd);
    if (New) {
        It->second.Own = std::make_unique<HIMC__>();
        It->second.Own->Wnd = Wnd;
        It->second.Associated = It->second.Own.get();
        State().Live.insert(It->second.Associated);
    }
    return &It->second;
}

HIMC Live(HIMC Imc) { return Imc && State().Live.count(Imc) ? Imc : nullptr; }

bool Borrows(const TImeWindow& W) { return W.Associated && W.Associated != W.Own.get(); }

// The context that takes input-method input for Wnd: associated, not blocked, open.
HIMC ActiveFor(HWND Wnd) {
    const TImeWindow* W = Wnd ? WindowEntry(Wnd) : nullptr;
    if (!W || W->Blocked || !W->Associated || !W->Associated->Open) return nullptr;
    return W->Associated;
}

bool CommitsOnFocusLoss() {
    const TImeState& S = State();
    return S.Framework ? S.Framework->CommitsOnFocusLoss() : S.TestCommitsOnFocusLoss;
}

void ResetFramework() {
    if (TImeFramework* F = ImeFramework()) F->Reset();
}

// ---- sending the composition ----
// Each returns false once Wnd is gone.
bool Send(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!IsWindow(Wnd)) return false;
    SendMessage(Wnd, Msg, WParam, LParam);
    return IsWindow(Wnd) != FALSE;
}

// The code points of clean text.
std::vector<uint32_t> CodePoints(const std::string& S) {
    std::vector<uint32_t> Out;
    for (size_t I = 0; I < S.size();) {
        const auto L = uint8_t(S[I]);
        const size_t N = L < 0x80 ? 1 : L < 0xE0 ? 2 : L < 0xF0 ? 3 : 4;
        uint32_t V = N == 1 ? L : L & (0x7Fu >> N);
        for (size_t K = 1; K < N && I + K < S.size(); ++K) V = (V << 6) | (uint8_t(S[I + K]) & 0x3F);
        Out.push_back(V);
        I += N;
    }
    return Out;
}

// WM_IME_COMPOSITION's WParam: the last character of the string.
WPARAM LastChar(const std::string& S) {
    const std::vector<uint32_t> C = CodePoints(S);
    return C.empty() ? 0 : WPARAM(C.back());
}

void End(HWND Wnd, HIMC C) {
    C->Comp.clear();
    C->Attr.clear();
    C->Cursor = 0;
    if (!C->Composing) return;
    C->Composing = false;
    Send(Wnd, WM_IME_ENDCOMPOSITION, 0, 0);
}

bool Start(HWND Wnd, HIMC C) {
    if (C->Composing) return true;
    C->Composing = true;
    C->Result.clear();
    return Send(Wnd, WM_IME_STARTCOMPOSITION, 0, 0);
}

void Compose(HWND Wnd, HIMC C, const std::string& Text, const std::vector<uint8_t>& Attr, size_t Cursor) {
    if (Text.empty()) {
        if (!C->Composing) return;
        C->Comp.clear();
        C->Attr.clear();
        C->Cursor = 0;
        if (Send(Wnd, WM_IME_COMPOSITION, 0, 0)) End(Wnd, C);
        return;
    }
    if (!Start(Wnd, C) || !Live(C)) return;
    C->Comp = TextFromBytes(Text);
    C->Attr.assign(C->Comp.size(), ATTR_INPUT);
    std::copy_n(Attr.begin(), std::min(Attr.size(), C->Attr.size()), C->Attr.begin());
    C->Cursor = std::min(Cursor, C->Comp.size());
    while (C->Cursor > 0 && C->Cursor < C->Comp.size() && (uint8_t(C->Comp[C->Cursor]) & 0xC0) == 0x80) --C->Cursor;
    Send(Wnd, WM_IME_COMPOSITION, LastChar(C->Comp), LPARAM(GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS));
}

void Commit(HWND Wnd, HIMC C, const std::string& Text) {
    const std::string Clean = TextFromBytes(Text);
    if (Clean.empty()) return;
    if (!Start(Wnd, C) || !Live(C)) return;
    C->Comp.clear();
    C->Attr.clear();
    C->Cursor = 0;
    C->Result = Clean;
    if (Send(Wnd, WM_IME_COMPOSITION, LastChar(Clean), LPARAM(GCS_RESULTSTR)) && Live(C)) End(Wnd, C);
}

// Commits or drops what the context holds, as the framework would on its own.
void Finish(HIMC C, bool Keep) {
    if (!C->Composing) return;
    const HWND Wnd = C->Wnd;
    if (Keep && !C->Comp.empty())
        Commit(Wnd, C, std::string(C->Comp));
    else
        Compose(Wnd, C, std::string(), {}, 0);
}

// Where the candidate list goes: the candidate form if the window gave one, else the composition
// form; in screen coordinates.
void TellCursor(HIMC C) {
    if (GetFocus() != C->Wnd || ActiveFor(C->Wnd) != C) return;
    TRect R{};
    const CANDIDATEFORM& K = C->Cand[0];
    if (K.dwStyle == CFS_EXCLUDE || K.dwStyle == CFS_RECT) {
        R = K.rcArea;
    } else if (K.dwStyle == CFS_CANDIDATEPOS) {
        R = TRect{K.ptCurrentPos.X, K.ptCurrentPos.Y, K.ptCurrentPos.X, K.ptCurrentPos.Y};
    } else if (C->CompForm.dwStyle & (CFS_POINT | CFS_RECT)) {
        const TPoint P = C->CompForm.ptCurrentPos;
        R = TRect{P.X, P.Y, P.X, P.Y};
    } else {
        return;
    }
    TPoint O{0, 0};
    ClientToScreen(C->Wnd, &O);
    R = TRect{R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
    State().Cursor = R;
    if (TImeFramework* F = ImeFramework()) F->CursorAt(R);
}

}  // namespace

// ---- focus and keys ----
void SetImeFramework(TImeFramework* Framework) {
    State().Framework = Framework;
    if (State().Framework && ActiveFor(GetFocus())) ImeFocusEntered(GetFocus());
}

TImeFramework* ImeFramework() { return State().Framework; }

void ImePreedit(const std::string& Text, const std::vector<uint8_t>& Attr, size_t Cursor) {
    const HWND F = GetFocus();
    if (const HIMC C = ActiveFor(F)) Compose(F, C, Text, Attr, Cursor);
}

void ImeCommit(const std::string& Text) {
    const HWND F = GetFocus();
    if (const HIMC C = ActiveFor(F)) Commit(F, C, Text);
}

bool ImeActive() { return ActiveFor(GetFocus()) != nullptr; }

void ImeFocusLeaving(HWND Old) {
    auto It = State().Windows.find(Old);
    if (It == State().Windows.end()) return;
    const HIMC C = It->second.Associated;
    if (!C || !C->Composing) {
        if (TImeFramework* F = ImeFramework(); F && C) F->LostFocus();
        return;
    }
    Finish(C, CommitsOnFocusLoss());
    if (TImeFramework* F = ImeFramework()) {
        F->Reset();
        F->LostFocus();
    }
}

void ImeFocusEntered(HWND New) {
    const HIMC C = ActiveFor(New);
    if (!C) {
        if (TImeFramework* F = ImeFramework()) F->LostFocus();
        return;
    }
    // The window clears the flag when it draws the composition itself.
    C->Inline = false;
    if (!Send(New, WM_IME_SETCONTEXT, TRUE, ISC_SHOWUICOMPOSITIONWINDOW) || ActiveFor(New) != C) return;
    if (TImeFramework* F = ImeFramework()) F->GotFocus(C->Inline);
    TellCursor(C);
}

bool ImeTakesKey(HWND Focus, int VirtKey) {
    const HIMC C = ActiveFor(Focus);
    if (!C || !C->Composing || VirtKey != VK_ESCAPE) return false;
    Finish(C, false);
    ResetFramework();
    return true;
}

void ImeForgetWindow(HWND Wnd) {
    auto& M = State().Windows;
    auto It = M.find(Wnd);
    if (It == M.end()) return;
    // What it was composing goes with it; the framework must not carry it into the next window.
    if (It->second.Own->Composing) ResetFramework();
    State().Live.erase(It->second.Own.get());
    // Another window may hold this one's context; it has none from now on.
    if (Borrows(It->second)) --State().Borrowing;
    if (State().Borrowing)
        for (auto& [H, W] : M)
            if (&W != &It->second && W.Associated == It->second.Own.get()) {
                W.Associated = nullptr;
                --State().Borrowing;
            }
    M.erase(It);
}

void ImeWindowMoved() {
    if (const HIMC C = ActiveFor(GetFocus())) TellCursor(C);
}

void SetImeBlocked(HWND Wnd, bool Blocked) {
    TImeWindow* W = WindowEntry(Wnd);
    if (!W || W->Blocked == Blocked) return;
    if (Blocked && W->Associated) Finish(W->Associated, false);
    if (!(W = WindowEntry(Wnd))) return;
    W->Blocked = Blocked;
    if (GetFocus() == Wnd) ImeFocusEntered(Wnd);
}

// ---- the default handling ----
// DefWindowProc's: a result becomes one WM_IME_CHAR per character, and each of those a WM_CHAR,
// so that windows that know nothing of input methods still get what was typed.
LRESULT ImeDefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_IME_SETCONTEXT:
            if (const HIMC C = ActiveFor(Wnd); C && WParam) C->Inline = !(LParam & ISC_SHOWUICOMPOSITIONWINDOW);
            return 0;
        case WM_IME_COMPOSITION: {
            const HIMC C = ActiveFor(Wnd);
            if (!C || !(LParam & GCS_RESULTSTR)) return 0;
            for (const uint32_t Ch : CodePoints(std::string(C->Result)))
                if (!Send(Wnd, WM_IME_CHAR, WPARAM(Ch), 1)) break;
            return 0;
        }
        case WM_IME_CHAR: SendMessage(Wnd, WM_CHAR, WParam, LParam); return 0;
        default: return 0;
    }
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- the calls ----
HIMC ImmGetContext(HWND Wnd) {
    const TImeWindow* W = WindowEntry(Wnd);
    return W && !W->Blocked ? W->Associated : nullptr;
}

BOOL ImmReleaseContext(HWND Wnd, HIMC Imc) { return IsWindow(Wnd) && Live(Imc) ? TRUE : FALSE; }

HIMC ImmAssociateContext(HWND Wnd, HIMC Imc) {
    TImeWindow* W = WindowEntry(Wnd);
    if (!W || (Imc && !Live(Imc))) return nullptr;
    const HIMC Old = W->Associated;
    if (Old == Imc) return Old;
    if (Old && GetFocus() == Wnd) {
        Finish(Old, true);
        ResetFramework();
        if (!(W = WindowEntry(Wnd))) return Old;
    }
    State().Borrowing -= Borrows(*W);
    W->Associated = Imc;
    State().Borrowing += Borrows(*W);
    if (GetFocus() == Wnd) ImeFocusEntered(Wnd);
    return Old;
}

BOOL ImmGetOpenStatus(HIMC Imc) { return Live(Imc) && Imc->Open ? TRUE : FALSE; }

BOOL ImmSetOpenStatus(HIMC Imc, BOOL Open) {
    if (!Live(Imc)) return FALSE;
    const bool Now = Open != FALSE;
    if (Imc->Open == Now) return TRUE;
    // Closing completes what is being composed: nothing typed goes missing.
    if (!Now) {
        Finish(Imc, true);
        ResetFramework();
        if (!Live(Imc)) return FALSE;
    }
    Imc->Open = Now;
    if (GetFocus() == Imc->Wnd) {
        if (TImeFramework* F = ImeFramework()) F->OpenChanged(Now);
        ImeFocusEntered(Imc->Wnd);
    }
    if (Live(Imc)) Send(Imc->Wnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    return TRUE;
}

LONG ImmGetCompositionStringA(HIMC Imc, DWORD Index, void* Buf, DWORD BufLen) {
    if (!Live(Imc)) return IMM_ERROR_GENERAL;
    const void* Data = nullptr;
    size_t Size = 0;
    switch (Index) {
        case GCS_COMPSTR: Data = Imc->Comp.data(), Size = Imc->Comp.size(); break;
        case GCS_COMPATTR: Data = Imc->Attr.data(), Size = Imc->Attr.size(); break;
        case GCS_RESULTSTR: Data = Imc->Result.data(), Size = Imc->Result.size(); break;
        case GCS_CURSORPOS: return LONG(Imc->Cursor);
        default: return IMM_ERROR_NODATA;
    }
    if (BufLen == 0 || !Buf) return LONG(Size);
    const size_t N = std::min<size_t>(Size, BufLen);
    if (N) std::memcpy(Buf, Data, N);
    return LONG(N);
}

BOOL ImmSetCompositionWindow(HIMC Imc, const COMPOSITIONFORM* Form) {
    if (!Live(Imc) || !Form) return FALSE;
    Imc->CompForm = *Form;
    TellCursor(Imc);
    if (Live(Imc)) Send(Imc->Wnd, WM_IME_NOTIFY, IMN_SETCOMPOSITIONWINDOW, 0);
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC Imc, COMPOSITIONFORM* Form) {
    if (!Live(Imc) || !Form) return FALSE;
    *Form = Imc->CompForm;
    return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC Imc, const CANDIDATEFORM* Form) {
    if (!Live(Imc) || !Form || Form->dwIndex > 3) return FALSE;
    Imc->Cand[Form->dwIndex] = *Form;
    TellCursor(Imc);
    if (Live(Imc)) Send(Imc->Wnd, WM_IME_NOTIFY, IMN_SETCANDIDATEPOS, LPARAM(1) << Form->dwIndex);
    return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC Imc, DWORD Index, CANDIDATEFORM* Form) {
    if (!Live(Imc) || !Form || Index > 3) return FALSE;
    *Form = Imc->Cand[Index];
    Form->dwIndex = Index;
    return TRUE;
}

BOOL ImmNotifyIME(HIMC Imc, DWORD Action, DWORD Index, DWORD Value) {
    (void)Index;
    if (!Live(Imc) || Action != NI_COMPOSITIONSTR || (Value != CPS_COMPLETE && Value != CPS_CANCEL)) return FALSE;
    Finish(Imc, Value == CPS_COMPLETE);
    ResetFramework();
    return TRUE;
}

std::string ImmFrameworkName() { return ImeFramework() ? ImeFramework()->Name() : ""; }

// ---- test input ----
namespace Testing {
void ImeCompose(const std::string& Text, const std::vector<uint8_t>& Attr, size_t Cursor) {
    ImePreedit(Text, Attr, Cursor);
}
void ImeCommit(const std::string& Text) { detail::ImeCommit(Text); }
void ImeCommitsOnFocusLoss(bool Commits) { State().TestCommitsOnFocusLoss = Commits; }
TRect ImeCursorLocation() { return State().Cursor; }
}  // namespace Testing

}  // namespace Windows
