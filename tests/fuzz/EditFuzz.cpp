// The native edit under libFuzzer, headless: an input picks the edit's style, font and width,
// then drives it step by step with text (any bytes) set, replaced and pasted, keys, typed code
// points, clicks and drags, selections, undo (now and then undone again and checked), and
// paints. After each step the text is well-formed UTF-8, the selection lies on boundaries within
// it, the positions it reports agree with measuring the text's prefix, and painting works. Line
// breaks come in only with text set or replaced (or put back by an undo), never by a paste or a
// key; text set reads back as it was cleaned, line breaks and all. A typed non-digit in an
// ES_NUMBER edit changes nothing and beeps. Input methods compose (any bytes and attributes),
// commit, cancel and complete between the edits: what is being composed is never in the text,
// and shown it is well-formed UTF-8 with its attributes and cursor inside it; only a commit or a
// completion changes the text. Windows and GDI objects go with the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/win/Clipboard.h"
#include "platform/win/Edit_p.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/Imm.h"
#include "platform/win/TextLayout.h"
#include "platform/win/User.h"
#include "platform/win/Utf8.h"
#include "tests/platform/win/TestDib.h"

namespace {

using namespace Windows;

constexpr size_t MaxSteps = 200;
constexpr size_t MaxText = 4096;

void Check(bool Ok) {
    if (!Ok) std::abort();
}

// The input, read a byte or a run at a time; zeros once it runs out.
struct TReader {
    const uint8_t* P;
    size_t N;
    bool Empty() const { return N == 0; }
    uint8_t Byte() {
        if (!N) return 0;
        --N;
        return *P++;
    }
    int16_t Word() { return int16_t(Byte() | Byte() << 8); }
    std::string Bytes(size_t Max) {
        const size_t L = std::min<size_t>({Byte() % (Max + 1), N, MaxText});
        std::string S(reinterpret_cast<const char*>(P), L);
        P += L;
        N -= L;
        return S;
    }
};

bool IsContinuation(char C) { return (uint8_t(C) & 0xC0) == 0x80; }

// Well-formed UTF-8.
bool CleanText(const std::string& S) {
    for (size_t I = 0; I < S.size();) {
        const auto L = uint8_t(S[I]);
        size_t N = 1;
        uint32_t V = L, Least = 0;
        if (L >= 0x80) {
            if ((L & 0xE0) == 0xC0) N = 2, V = L & 0x1F, Least = 0x80;
            else if ((L & 0xF0) == 0xE0) N = 3, V = L & 0x0F, Least = 0x800;
            else if ((L & 0xF8) == 0xF0) N = 4, V = L & 0x07, Least = 0x10000;
            else return false;
        }
        if (I + N > S.size()) return false;
        for (size_t K = 1; K < N; ++K) {
            if (!IsContinuation(S[I + K])) return false;
            V = V << 6 | (uint8_t(S[I + K]) & 0x3F);
        }
        if (V < Least || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) return false;
        I += N;
    }
    return true;
}

size_t LineBreaks(const std::string& S) {
    return size_t(std::count_if(S.begin(), S.end(), [](char C) { return C == '\r' || C == '\n'; }));
}

DWORD StyleOf(HWND Edit) { return DWORD(GetWindowLongPtr(Edit, GWL_STYLE)); }

bool Boundary(const std::string& S, size_t I) { return I <= S.size() && (I == S.size() || !IsContinuation(S[I])); }

std::string TextOf(HWND Edit) {
    const auto Len = size_t(SendMessage(Edit, WM_GETTEXTLENGTH, 0, 0));
    std::string S(Len + 1, '\x7F');
    const auto Got = size_t(SendMessage(Edit, WM_GETTEXT, WPARAM(S.size()), reinterpret_cast<LPARAM>(S.data())));
    Check(Got == Len && S[Len] == '\0');
    S.resize(Len);
    return S;
}

int32_t Extent(HDC DC, const std::string& S, size_t From, size_t To) {
    TSize Size{};
    GetTextExtentPoint32A(DC, S.data() + From, int(To - From), &Size);
    return Size.cx;
}

void Checks(HWND Edit, HFONT Font, HDC Measure, HDC Canvas, TReader& In) {
    const std::string T = TextOf(Edit);
    Check(CleanText(T));
    DWORD S = 0, E = 0;
    SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    Check(S <= E && Boundary(T, S) && Boundary(T, E));
    // No character at the end: no position there. Positions, from the line's start, are the
    // widths of the prefixes (shown as they are while nothing is masked, and measured by single
    // advances: no shaping, nothing right to left); 16 bits of them travel in the answer.
    Check(SendMessage(Edit, EM_POSFROMCHAR, T.size(), 0) == -1);
    if (!SendMessage(Edit, EM_GETPASSWORDCHAR, 0, 0) && !detail::TEditLayout::Needed(T, Font, false)) {
        SelectObject(Measure, Font ? Font : GetStockFont());
        const auto X0 = uint16_t(detail::EditCaretX(Edit, 0));
        for (size_t P : {size_t(S), size_t(E), T.size()}) {
            const auto X = uint16_t(detail::EditCaretX(Edit, P));
            Check(X == uint16_t(X0 + Extent(Measure, T, 0, P)));
            Check(P == T.size() || X == LOWORD(uintptr_t(SendMessage(Edit, EM_POSFROMCHAR, P, 0))));
        }
    }
    const auto Hit = size_t(LOWORD(uintptr_t(SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(In.Word() % 400, 5)))));
    Check(Boundary(T, std::min<size_t>(Hit, T.size())) && Hit <= std::min<size_t>(T.size(), 0xFFFF));
    const auto First = size_t(SendMessage(Edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    Check(Boundary(T, First));
    SendMessage(Edit, WM_PAINT, reinterpret_cast<WPARAM>(Canvas), 0);
}

std::pair<DWORD, DWORD> SelOf(HWND Edit) {
    DWORD S = 0, E = 0;
    SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return {S, E};
}

// An undo puts text back where the change was and selects it; the undo of that undo gives
// back the text as it was, with what it puts back selected from the same place. With nothing
// to undo, or read-only, nothing changes, and a single-line edit answers TRUE all the same.
void UndoTwice(HWND Edit) {
    const std::string Before = TextOf(Edit);
    const DWORD Style = StyleOf(Edit);
    if (!SendMessage(Edit, EM_CANUNDO, 0, 0) || (Style & ES_READONLY)) {
        Check(SendMessage(Edit, EM_UNDO, 0, 0) == ((Style & ES_MULTILINE) ? FALSE : TRUE));
        Check(TextOf(Edit) == Before);
        return;
    }
    Check(SendMessage(Edit, EM_UNDO, 0, 0) != 0);
    const std::string Undone = TextOf(Edit);
    const auto [A, B] = SelOf(Edit);
    Check(SendMessage(Edit, EM_UNDO, 0, 0) != 0);
    const std::string Redone = TextOf(Edit);
    const auto [A2, B2] = SelOf(Edit);
    Check(Redone == Before && A2 == A && B <= Undone.size() && B2 <= Redone.size());
    Check(Undone.substr(0, A) + Redone.substr(A, B2 - A) + Undone.substr(B) == Redone);
}

// What an input method does now and then between the edits. The composition is only drawn, so
// the text stays as it was unless a result comes in; what is shown is clean and consistent.
void ImeStep(HWND Edit, HWND Parent, uint8_t Pick, TReader& In) {
    const std::string Before = TextOf(Edit);
    bool MayChange = false;
    switch (Pick % 6) {
        case 0:
        case 1: {
            const std::string Text = In.Bytes(32), Attr = In.Bytes(16);
            Testing::ImeCompose(Text, std::vector<uint8_t>(Attr.begin(), Attr.end()), In.Byte() % 40);
            break;
        }
        case 2:
            Testing::ImeCommit(In.Bytes(32));
            MayChange = true;
            break;
        case 3:
        case 4: {  // cancelled or completed, as the application may ask
            const HIMC Imc = ImmGetContext(Edit);
            ImmNotifyIME(Imc, NI_COMPOSITIONSTR, 0, Pick % 6 == 3 ? CPS_CANCEL : CPS_COMPLETE);
            ImmReleaseContext(Edit, Imc);
            MayChange = Pick % 6 == 4;
            break;
        }
        default:  // focus goes away and comes back, the composition committed or dropped
            Testing::ImeCommitsOnFocusLoss(Pick & 0x80);
            SetFocus(Parent);
            SetFocus(Edit);
            MayChange = Pick & 0x80;
            break;
    }
    Testing::ProcessPending();
    Check(MayChange || TextOf(Edit) == Before);
    if (const detail::TEditComposition* C = detail::EditComposition(Edit)) {
        Check(CleanText(C->Text) && Boundary(C->Text, C->Cursor));
        Check(C->Attr.size() == C->Text.size());
    }
}

const int Keys[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_DELETE, VK_INSERT, VK_BACK, 'A', 'C', 'V', 'X', 'Z'};
// The first eight as the bits of the first byte; each can be switched later.
const DWORD Styles[] = {ES_PASSWORD, ES_CENTER,    ES_RIGHT,     ES_UPPERCASE, ES_LOWERCASE,
                        ES_READONLY, ES_NOHIDESEL, ES_MULTILINE, ES_NUMBER};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool Ready = [] {
        WNDCLASS C{};
        C.style = CS_DBLCLKS;
        C.lpfnWndProc = DefWindowProc;
        C.lpszClassName = "FuzzParent";
        Testing::RegisterFixedFont("FuzzBoxes", 6, 9, 2);
        return RegisterClass(&C) != 0 && detail::RegisterEditClass();
    }();
    Check(Ready);
    Testing::ProcessPending();
    const size_t Windows0 = Testing::LiveWindows(), Gdi0 = Testing::LiveGdiObjects();
    EmptyClipboard();
    {
        TReader In{Data, Size};
        DWORD Style = 0;
        for (unsigned Bits = In.Byte(), K = 0; K < 8; ++K)
            if (Bits & (1u << K)) Style |= Styles[K];
        const int32_t Width = 1 + In.Byte() % 240;
        const uint8_t FontPick = In.Byte() % 3;
        LOGFONT L{};
        L.lfHeight = -11;
        L.lfItalic = FontPick == 2;
        std::strcpy(L.lfFaceName, FontPick == 0 ? "FuzzBoxes" : "DejaVu Sans");
        const HFONT Font = CreateFontIndirect(&L);
        const HWND Parent = CreateWindowEx(0, "FuzzParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 60, nullptr,
                                           nullptr, nullptr, nullptr);
        const HWND Edit = CreateWindowEx(0, "EDIT", In.Bytes(64).c_str(), WS_CHILD | WS_VISIBLE | Style, 10, 10,
                                         Width, 20, Parent, nullptr, nullptr, nullptr);
        Check(Edit != nullptr);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SendMessage(Edit, EM_LIMITTEXT, MaxText, 0);
        SetFocus(Edit);
        const HDC Measure = CreateCompatibleDC(nullptr);
        WinTest::TTestDib Surface(260, 24);
        const HDC Canvas = Surface.DC;
        const HGDIOBJ OldFont = SelectObject(Measure, GetStockFont());

        for (size_t Step = 0; Step < MaxSteps && !In.Empty(); ++Step) {
            const uint8_t Op = In.Byte();
            const size_t Breaks = LineBreaks(TextOf(Edit));
            bool MayBreak = false;  // whether the step may bring in line breaks
            switch (Op % 12) {
                case 0: {  // repeated, so that the line is long enough for several runs
                    const std::string S = In.Bytes(255);
                    std::string Text;
                    for (int K = 0; K <= Op >> 4; ++K) Text += S;
                    SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
                    if (!(StyleOf(Edit) & (ES_UPPERCASE | ES_LOWERCASE))) Check(TextOf(Edit) == TextFromBytes(Text));
                    MayBreak = true;
                    break;
                }
                case 1: {
                    const std::string S = In.Bytes(64);
                    std::string Text;
                    for (int K = 0; K <= (Op >> 4 & 7) * 8; ++K) Text += S;
                    SendMessage(Edit, EM_REPLACESEL, Op >> 7, reinterpret_cast<LPARAM>(Text.c_str()));
                    MayBreak = true;
                    break;
                }
                case 2:
                case 3: {  // a key with Shift and Ctrl as the op's high bits say
                    const int Key = Keys[In.Byte() % std::size(Keys)];
                    Testing::PressKey(Key, Op & 0x40, Op & 0x80);
                    MayBreak = Key == 'Z';
                    break;
                }
                case 4: {  // a typed code point, control characters and non-characters included
                    const uint32_t B = In.Byte();
                    const uint32_t Cp = B < 0x40 ? B : B < 0xC0 ? 0x20 + B : uint32_t(In.Byte() << 8 | In.Byte()) << (B & 3);
                    const std::string Before = TextOf(Edit);
                    const size_t Beeps = Testing::Beeps();
                    SendMessage(Edit, WM_CHAR, Cp, 0);
                    const DWORD Style = StyleOf(Edit);
                    const bool Printable = Cp >= 0x20 && Cp != 0x7F && Cp <= 0x10FFFF && (Cp < 0xD800 || Cp > 0xDFFF);
                    const bool Refused = (Style & ES_NUMBER) && !(Style & ES_READONLY) && Printable && (Cp < '0' || Cp > '9');
                    Check(Testing::Beeps() == Beeps + Refused);
                    Check(!Refused || TextOf(Edit) == Before);
                    MayBreak = Cp == 0x1A;  // Ctrl+Z
                    break;
                }
                case 5: {
                    const LPARAM At = MAKELPARAM(In.Word() % 300, 5);
                    const UINT Msgs[] = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_LBUTTONUP};
                    SendMessage(Edit, Msgs[(Op >> 4) % 4], (Op & 0x80) ? MK_LBUTTON | MK_SHIFT : MK_LBUTTON, At);
                    break;
                }
                case 6: {
                    const int32_t A = In.Word(), B = In.Word();
                    SendMessage(Edit, EM_SETSEL, WPARAM(uint32_t(A)), LPARAM(uint32_t(B)));
                    break;
                }
                case 7: {
                    const UINT Msgs[] = {EM_UNDO, WM_UNDO, EM_EMPTYUNDOBUFFER, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SCROLLCARET};
                    const UINT Msg = Msgs[(Op >> 4) % 8];
                    MayBreak = Msg == EM_UNDO || Msg == WM_UNDO;
                    if (Msg == EM_UNDO && (Op & 0x80)) {
                        UndoTwice(Edit);
                        break;
                    }
                    SendMessage(Edit, Msg, 0, 0);
                    break;
                }
                case 8:
                    SetClipboardText(In.Bytes(255));
                    break;
                case 9:
                    switch ((Op >> 4) % 5) {
                        case 0: SendMessage(Edit, EM_SETPASSWORDCHAR, (Op & 0x80) ? In.Byte() : 0, 0); break;
                        case 1: SendMessage(Edit, EM_LIMITTEXT, 1 + In.Word() % MaxText, 0); break;
                        case 2: SendMessage(Edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(In.Byte() % 40, In.Byte() % 40)); break;
                        case 3: SendMessage(Edit, WM_SETFONT, (Op & 0x80) ? reinterpret_cast<WPARAM>(Font) : 0, TRUE); break;
                        default: SetWindowPos(Edit, nullptr, 0, 0, In.Byte() % 250, 20, SWP_NOMOVE | SWP_NOZORDER); break;
                    }
                    break;
                case 10:
                    SetWindowLongPtr(Edit, GWL_STYLE, intptr_t(WS_CHILD | WS_VISIBLE | (Styles[In.Byte() % std::size(Styles)] ^ Style)));
                    break;
                default:
                    if (Op < 12)
                        InvalidateRect(Edit, nullptr, TRUE);
                    else
                        ImeStep(Edit, Parent, In.Byte(), In);
                    break;
            }
            Testing::ProcessPending();
            if (!IsWindow(Edit)) break;
            Check(MayBreak || LineBreaks(TextOf(Edit)) <= Breaks);
            Checks(Edit, reinterpret_cast<HFONT>(SendMessage(Edit, WM_GETFONT, 0, 0)), Measure, Canvas, In);
        }
        Testing::ImeCompose("");
        Testing::ImeCommitsOnFocusLoss(true);
        SelectObject(Measure, OldFont);
        DeleteDC(Measure);
        DestroyWindow(Parent);
        Testing::ProcessPending();
        DeleteObject(Font);
    }
    EmptyClipboard();
    Check(Testing::LiveWindows() == Windows0);
    Check(Testing::LiveGdiObjects() == Gdi0);
    return 0;
}
