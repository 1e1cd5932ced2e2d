// The masked edit's ancestor.
//
// Sections: texts and the mask · validation, focus and reset · keys · messages · positions and
// storing.
//
// Every masked change is computed on the cells of the edit text (one code point per position) and
// stored straight into the native edit as one replacement of the range that changed: the native
// edit's own typing would shift the text, and it may be read-only when EditCanModify allowed the
// change. A refused key would beep on the platform; here it does nothing, as the native edit does.
#include "platform/vcl/Mask.h"

#include <algorithm>

#include "platform/win/Clipboard.h"
#include "platform/win/Imm.h"

namespace Vcl {

using Windows::LPARAM;
using Windows::WPARAM;

// ---- texts and the mask ----
std::string TCustomMaskEdit::Text() {
    if (!IsMasked()) return TCustomEdit::Text();
    return FMask.Saved(EditText());
}

void TCustomMaskEdit::SetText(const std::string& Value) {
    if (!IsMasked()) return TCustomEdit::SetText(Value);
    TCustomEdit::SetText(FMask.Format(Value));
}

void TCustomMaskEdit::SetEditMask(const std::string& Value) {
    if (Value == FEditMask) return;
    TEditMask New(Value);
    std::string Shown;
    if (Value.empty())
        Shown = Text();
    else if (IsMasked())
        Shown = New.Format(FMask.Saved(EditText(), false), false);
    else  // a plain text is what the user sees: it may hold the literals already
        Shown = New.Format(EditText(), true);
    FEditMask = Value;
    FMask = std::move(New);
    ClearUndo();  // an undo would bring back a text of the old mask
    UpdateLimit();
    TCustomEdit::SetText(Shown);
    if (IsMasked() && Focused()) SetCaret(FMask.NextEditable(0));
}

void TCustomMaskEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    if (IsMasked()) UpdateLimit();
}

// The mask fixes the length; MaxLength counts bytes, which a code point of several would exceed.
void TCustomMaskEdit::UpdateLimit() {
    if (HandleAllocated())
        Windows::SendMessage(FHandle, Windows::EM_LIMITTEXT, WPARAM(IsMasked() ? 0 : MaxLength()), 0);
}

// ---- validation, focus and reset ----
void TCustomMaskEdit::ValidateEdit() {
    if (!IsMasked()) return;
    const int32_t Bad = FMask.FirstInvalid(EditText());
    if (Bad < 0) return;
    SetCaret(size_t(Bad));
    throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::Reset() {
    if (!Modified()) return;
    SetEditText(FOldValue);
    SetModified(false);
    if (IsMasked() && Focused()) SetCaret(FMask.NextEditable(0));
}

void TCustomMaskEdit::CMEnter(TMessage& Message) {
    FOldValue = EditText();
    TCustomEdit::CMEnter(Message);
}

void TCustomMaskEdit::CMExit(TMessage& Message) {
    if (IsMasked() && !ComponentState().Contains(csDesigning) && Modified()) {
        try {
            ValidateEdit();
        } catch (...) {
            if (CanFocus()) SetFocus();
            if (const int32_t Bad = FMask.FirstInvalid(EditText()); Bad >= 0) SetCaret(size_t(Bad));
            throw;
        }
    }
    TCustomEdit::CMExit(Message);
}

// ---- keys ----
// Left and Right step over the literals, Home and End go to the first editable position and the
// end; with Shift or Ctrl they are the native edit's. Delete blanks; Shift+Delete cuts and
// Shift+Insert pastes, masked.
void TCustomMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    if (!IsMasked() || Key == 0 || Shift.Contains(ssAlt)) return;
    const bool Plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl);
    const size_t N = FMask.Count();
    size_t S = 0, E = 0;
    switch (Key) {
        case Windows::VK_LEFT:
            if (!Plain) return;
            GetSel(S, E);
            if (S != E)
                SetCaret(FMask.NextEditable(S));
            else if (const size_t P = FMask.PrevEditable(S); P < N)
                SetCaret(P);
            break;
        case Windows::VK_RIGHT:
            if (!Plain) return;
            GetSel(S, E);
            SetCaret(S != E ? FMask.NextEditable(E) : S < N ? FMask.NextEditable(S + 1) : N);
            break;
        case Windows::VK_HOME:
        case Windows::VK_END:
            if (Shift.Contains(ssShift)) return;
            SetCaret(Key == Windows::VK_HOME ? FMask.NextEditable(0) : N);
            break;
        case Windows::VK_DELETE: {
            if (Shift.Contains(ssShift)) {
                WMCut();
                break;
            }
            GetSel(S, E);
            if (S == E) {
                S = FMask.NextEditable(S);
                if (S >= N) break;
                E = S + 1;
            }
            std::u32string Cells = FMask.Cells(EditText());
            Blank(Cells, S, E);
            if (EditCanModify()) Store(Cells, FMask.NextEditable(S));
            break;
        }
        case Windows::VK_INSERT:
            if (!Shift.Contains(ssShift) || Shift.Contains(ssCtrl)) return;
            WMPaste();
            break;
        default: return;
    }
    Key = 0;
}

// A character fills the position at the caret (the first editable one at or after it) when it is
// of that position's class; Backspace blanks the position before the caret; with a selection both
// blank all of it first. Escape resets; Ctrl+V and Ctrl+X paste and cut, masked. Select all, copy
// and undo stay the native edit's (an undo brings back an earlier edit text); other control
// characters pass on to descendants.
void TCustomMaskEdit::KeyPress(uint32_t& Key) {
    TCustomEdit::KeyPress(Key);
    if (!IsMasked() || Key == 0) return;
    switch (Key) {
        case 0x01:
        case 0x03:
        case 0x1A: return;
        case 0x16: WMPaste(); break;
        case 0x18: WMCut(); break;
        case 0x1B: Reset(); break;
        case 0x08: {
            size_t S = 0, E = 0;
            GetSel(S, E);
            size_t Pos = FMask.NextEditable(S);
            if (S == E) {
                Pos = FMask.PrevEditable(S);
                if (Pos >= FMask.Count()) break;
                S = Pos;
                E = Pos + 1;
            }
            std::u32string Cells = FMask.Cells(EditText());
            Blank(Cells, S, E);
            if (EditCanModify()) Store(Cells, Pos);
            break;
        }
        default: {
            if (Key < 0x20 || Key == 0x7F) return;
            size_t S = 0, E = 0, Pos = 0;
            GetSel(S, E);
            std::u32string Cells = FMask.Cells(EditText());
            if (Fill(Cells, S, E, std::u32string(1, char32_t(Key)), Pos) && EditCanModify()) Store(Cells, Pos);
            break;
        }
    }
    Key = 0;
}

// ---- messages ----
namespace {
std::string ImeResult(Windows::HWND Wnd) {
    const Windows::HIMC Imc = Windows::ImmGetContext(Wnd);
    std::string S(size_t(std::max<Windows::LONG>(Windows::ImmGetCompositionStringA(Imc, Windows::GCS_RESULTSTR, nullptr, 0), 0)),
                  '\0');
    S.resize(size_t(std::max<Windows::LONG>(Windows::ImmGetCompositionStringA(Imc, Windows::GCS_RESULTSTR, S.data(), Windows::DWORD(S.size())), 0)));
    Windows::ImmReleaseContext(Wnd, Imc);
    return S;
}
}  // namespace

// ---- messages ----
void TCustomMaskEdit::Dispatch(TMessage& Message) {
    if (IsMasked()) {
        switch (Message.Msg) {
            case Windows::WM_SETTEXT: WMSetText(Message); return;
            case Windows::WM_CUT: WMCut(); return;
            case Windows::WM_PASTE: WMPaste(); return;
            case Windows::WM_CLEAR: WMClear(); return;
            case Windows::EM_REPLACESEL: {
                const auto* S = reinterpret_cast<const char*>(Message.LParam);
                ReplaceSelection(S ? S : "", false);
                return;
            }
            // What an input method committed fills the mask as typed text does.
            case Windows::WM_IME_COMPOSITION:
                if (Message.LParam & Windows::GCS_RESULTSTR) {
                    ReplaceSelection(ImeResult(Handle()), true);
                    return;
                }
                break;
            // Escape is the edit's while there is a change to abandon, not the form's.
            case CM_WANTSPECIALKEY:
                if (Message.WParam == Windows::VK_ESCAPE && Modified()) {
                    Message.Result = 1;
                    return;
                }
                break;
            default: break;
        }
    }
    TCustomEdit::Dispatch(Message);
}

// Whatever sets the text (SetEditText, the inherited SetText, Clear) sets an edit text of the mask.
void TCustomMaskEdit::WMSetText(TMessage& Message) {
    const auto* Raw = reinterpret_cast<const char*>(Message.LParam);
    const std::string Shown = FMask.Conform(Raw ? Raw : "");
    if (Shown == EditText()) {
        Message.Result = 1;
        return;
    }
    TMessage M = Message;
    M.LParam = reinterpret_cast<intptr_t>(Shown.c_str());
    TCustomEdit::Dispatch(M);
    Message.Result = M.Result;
}

void TCustomMaskEdit::WMCut() {
    size_t S = 0, E = 0;
    GetSel(S, E);
    if (S == E || PasswordChar() != 0 || !EditCanModify()) return;
    TMessage Copy{Windows::WM_COPY, 0, 0, 0};
    TWinControl::DefaultHandler(Copy);
    std::u32string Cells = FMask.Cells(EditText());
    Blank(Cells, S, E);
    Store(Cells, FMask.NextEditable(S));
}

void TCustomMaskEdit::WMPaste() {
    if (!Windows::IsClipboardFormatAvailable(Windows::CF_TEXT)) return;
    ReplaceSelection(Windows::GetClipboardText(), true);
}

void TCustomMaskEdit::WMClear() {
    size_t S = 0, E = 0;
    GetSel(S, E);
    if (S == E || !EditCanModify()) return;
    std::u32string Cells = FMask.Cells(EditText());
    Blank(Cells, S, E);
    Store(Cells, FMask.NextEditable(S));
}

void TCustomMaskEdit::ReplaceSelection(const std::string& Value, bool AskModify) {
    if (!HandleAllocated()) return;
    size_t S = 0, E = 0, Pos = 0;
    GetSel(S, E);
    std::u32string Cells = FMask.Cells(EditText());
    if (Value.empty()) {
        if (S == E) return;
        Blank(Cells, S, E);
        Pos = FMask.NextEditable(S);
    } else if (!Fill(Cells, S, E, DecodeUtf8(Value), Pos)) {
        return;
    }
    if (!AskModify || EditCanModify()) Store(Cells, Pos);
}

// ---- positions and storing ----
namespace {
size_t CodePointsBefore(const std::string& S, int32_t Offset) {
    return DecodeUtf8(S.substr(0, std::min(S.size(), size_t(std::max(Offset, 0))))).size();
}
}  // namespace

void TCustomMaskEdit::GetSel(size_t& Start, size_t& End) {
    const std::string T = EditText();
    const int32_t S = SelStart();
    Start = CodePointsBefore(T, S);
    End = CodePointsBefore(T, S + SelLength());
}

void TCustomMaskEdit::SetCaret(size_t Pos) {
    if (!HandleAllocated()) return;
    const std::u32string U = DecodeUtf8(EditText());
    SetSelStart(int32_t(EncodeUtf8(U.substr(0, std::min(Pos, U.size()))).size()));
}

void TCustomMaskEdit::Blank(std::u32string& Cells, size_t Start, size_t End) const {
    const auto& P = FMask.Positions();
    for (size_t I = Start; I < std::min(End, Cells.size()); ++I)
        if (!P[I].IsLiteral()) Cells[I] = char32_t(FMask.Blank());
}

// A literal of the mask met where it stands passes it: a pasted "12/31" fills a date. The first
// character that fits nowhere ends the filling.
bool TCustomMaskEdit::Fill(std::u32string& Cells, size_t Start, size_t End, const std::u32string& Value,
                           size_t& Pos) const {
    const auto& Positions = FMask.Positions();
    const size_t N = FMask.Count();
    std::u32string New = Cells;
    Blank(New, Start, End);
    size_t P = Start;
    bool Any = false;
    for (const char32_t C : Value) {
        if (P < N && Positions[P].IsLiteral() && Positions[P].Literal == uint32_t(C)) {
            ++P;
            continue;
        }
        const size_t Q = FMask.NextEditable(P);
        const uint32_t Ch = Q < N ? Positions[Q].Convert(uint32_t(C)) : 0;
        if (Q < N && Positions[Q].Accepts(Ch)) {
            New[Q] = char32_t(Ch);
            P = Q + 1;
            Any = true;
            continue;
        }
        // The caret stepped over this literal already: "(555)" pasted after the "(".
        if (P > 0 && Positions[P - 1].IsLiteral() && Positions[P - 1].Literal == uint32_t(C)) continue;
        break;
    }
    if (!Any) return false;
    Cells = std::move(New);
    Pos = FMask.NextEditable(P);
    return true;
}

void TCustomMaskEdit::Store(const std::u32string& Cells, size_t Pos) {
    const std::string Old = EditText();
    const std::string New = EncodeUtf8(Cells);
    if (New != Old) {
        const std::u32string Was = DecodeUtf8(Old);
        size_t From = 0, To = Old.size();
        std::string Piece = New;
        if (Was.size() == Cells.size()) {
            size_t A = 0, B = Cells.size();
            while (A < B && Was[A] == Cells[A]) ++A;
            while (B > A && Was[B - 1] == Cells[B - 1]) --B;
            From = EncodeUtf8(Cells.substr(0, A)).size();
            To = Old.size() - EncodeUtf8(Cells.substr(B)).size();
            Piece = EncodeUtf8(Cells.substr(A, B - A));
        }
        // Straight to the native edit: it replaces even while read-only, and announces one change.
        TMessage Sel{Windows::EM_SETSEL, WPARAM(From), LPARAM(To), 0};
        TWinControl::DefaultHandler(Sel);
        TMessage Replace{Windows::EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(Piece.c_str()), 0};
        TWinControl::DefaultHandler(Replace);
        if (EditText() != New) {
            // The native edit had its own say (a limit, its CharCase): the whole text, once more.
            TMessage Set{Windows::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(New.c_str()), 0};
            TWinControl::DefaultHandler(Set);
            SetModified(true);
        }
    }
    SetCaret(Pos);
}

}  // namespace Vcl
