// The native edit window class "EDIT": single-line editing in the client area.
//
// Sections: state · UTF-8 and clean text · words · measuring the line · placing and scrolling
// · selection, changes and undo · clipboard commands · keys · mouse · the caret's blink and
// drag-scrolling · context menu · the composition · painting · the window procedure ·
// registration. What an input method composes is kept and read in Edit_Ime.cpp; here it is drawn.
//
// The text is UTF-8 and every position is a byte offset on a code-point boundary. Whatever
// enters the text (set, typed, pasted, replaced) is cleaned first: it ends at a NUL, as a C
// string does, whichever way it comes; each ill-formed part of the UTF-8 becomes U+FFFD (per
// maximal subpart); ES_UPPERCASE / ES_LOWERCASE convert every letter by its simple case mapping.
// Line breaks set or replaced stay in the text and show as any control character does; a paste
// inserts only the first line (the edit is one line, ES_MULTILINE or not).
// ES_NUMBER refuses typed characters other than digits with a beep, not pasted ones. The line
// sits at the top of the formatting rectangle (the client area less the margins). The limit
// counts bytes and never splits a code point. Other refused actions (read-only, limit reached)
// would beep on the platform; here they do nothing. Any message sent to the parent may destroy
// the edit, so notifications come last.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/Clipboard.h"
#include "platform/win/EditWords_p.h"
#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/Imm_p.h"
#include "platform/win/Menu.h"
#include "platform/win/TextLayout.h"
#include "platform/win/User_p.h"
#include "platform/win/Utf8.h"
#include "platform/win/WinEvent.h"

namespace Windows::detail {
namespace {

// ---- state ----
constexpr size_t DefaultLimit = 30000;
constexpr size_t NoLimit = 0x7FFFFFFE;
constexpr uint32_t DefaultPasswordChar = '*';
// The edit's own timers on its window, of ids a program's timers there are unlikely to have.
constexpr UINT_PTR BlinkTimer = 0xED170001, DragTimer = 0xED170002;
// Drag-scrolling: while the button is held with the pointer beyond the formatting rectangle's
// left or right edge, every DragScrollInterval ms the caret steps one character towards it, and
// one more for each DragScrollStepPixels the pointer is beyond the edge, the line scrolling along.
constexpr UINT DragScrollInterval = 50;
constexpr int32_t DragScrollStepPixels = 20;

// The line as measured: the text in runs of whole code points, each with its length and width,
// under running sums (a Fenwick tree), and the advances of the code points met so far. Finding
// the x of a boundary, the boundary at an x, or taking in an edit costs one search over the runs
// and the scan of a run or two, however long the text. Defined under "measuring the line".
class TLine {
public:
    TLine() { FAscii.fill(-1); }
    // Whether it measures the text in this font, showing each code point as Mask unless 0, in
    // a paragraph that reads right to left or not.
    bool Matches(HFONT Font, uint32_t Mask, bool Rtl) const {
        return FBuilt && Font == FFont && Mask == FMask && Rtl == FRtl;
    }
    bool Unusable() const { return FNoFont; }  // no font could be had: every width is 0
    void Build(const std::string& T, HFONT Font, uint32_t Mask, bool Rtl);
    // The whole line laid out, when the text needs more than single advances (shaping,
    // fallback faces, right to left): then it answers every position and width below.
    const TEditLayout* Layout() const { return FLaid ? &FLayout : nullptr; }
    void Forget() { FBuilt = false; }  // the text was replaced as a whole
    // T now holds Inserted bytes at Pos where Removed bytes were.
    void Splice(const std::string& T, size_t Pos, size_t Removed, size_t Inserted);

    int64_t Width() const { return FLaid ? FLayout.Width() : FTotal.Width; }
    int64_t XOf(const std::string& T, size_t Pos);
    // The boundary nearest to line x X: before the first character whose middle lies beyond it.
    size_t Nearest(const std::string& T, int64_t X);
    // The start of the first character that ends beyond X; the text's end when none does.
    size_t EndingBeyond(const std::string& T, int64_t X);
    // The first boundary at or beyond X (Strict: beyond); the text's end when none is.
    size_t BoundaryFrom(const std::string& T, int64_t X, bool Strict);

private:
    struct TSum {
        size_t Bytes = 0;
        int64_t Width = 0;
        TSum& operator+=(const TSum& O) {
            Bytes += O.Bytes;
            Width += O.Width;
            return *this;
        }
    };
    void SpliceRuns(const std::string& T, size_t Pos, size_t Removed, size_t Inserted);
    // The whole text anew, or Inserted bytes at Pos where Removed were: text of single advances
    // stays so unless what came in needs more; laid-out text stays laid out.
    void Relayout(const std::string& T, bool Whole, size_t Pos = 0, size_t Removed = 0, size_t Inserted = 0) {
        if (FMask || FNoFont) {
            FLaid = false;
            return;
        }
        if (!Whole && FLaid) {
            FLayout.Splice(T, Pos, Removed, Inserted);
            return;
        }
        FLaid = TEditLayout::Needed(Whole ? std::string_view(T) : std::string_view(T).substr(Pos, Inserted), FFont, FRtl);
        if (FLaid) FLayout.Build(T, FFont, FRtl);
    }
    int32_t Advance(const std::string& T, size_t I, size_t N);
    int32_t MeasureBytes(const char* S, size_t N);
    // Cuts T[From, To) into runs, measured.
    std::vector<TSum> Cut(const std::string& T, size_t From, size_t To);
    void Sum();  // the tree over FRuns anew
    // The longest prefix of runs whose sum satisfies Before, and that sum.
    template <class TPred>
    std::pair<size_t, TSum> Descend(TPred Before) const;
    // The run holding byte Pos (the last run for the text's end) and the sum of those before it.
    std::pair<size_t, TSum> RunAt(size_t Pos) const;

    bool FBuilt = false, FNoFont = false;
    bool FRtl = false, FLaid = false;
    TEditLayout FLayout;
    HFONT FFont = nullptr;
    uint32_t FMask = 0;
    std::string FMaskText;
    int32_t FMaskWidth = 0;
    std::vector<TSum> FRuns, FTree;  // FTree[K] sums the runs (K − lowbit(K), K], 1-based
    TSum FTotal;
    std::array<int32_t, 128> FAscii;  // −1: not measured yet
    std::unordered_map<uint32_t, int32_t> FOther;
};

struct TEditState {
    std::string Text;
    TLine Line;
    size_t Anchor = 0;     // the end of the selection that stays put
    size_t Caret = 0;      // the end that moves, where the caret shows
    int32_t ScrollX = 0;   // pixels of the line scrolled out to the left
    HFONT Font = nullptr;  // nil: the stock font
    size_t Limit = DefaultLimit;
    uint32_t PasswordChar = 0;  // 0 while ES_PASSWORD is set: DefaultPasswordChar
    int32_t LeftMargin = 0, RightMargin = 0;
    bool Modified = false;
    bool Focused = false;
    bool Dragging = false;
    // The pointer's client x in a drag beyond the formatting rectangle, scrolling on DragTimer.
    bool DragScrolling = false;
    int32_t DragX = 0;
    // The caret's blink: off for this half of it; where the last paint put it (client
    // coordinates, empty where it does not show); the interval BlinkTimer runs at (0: none).
    bool CaretOff = false;
    TRect CaretRect{};
    UINT BlinkMs = 0;
    // One level of undo: what undoing the last change puts back (UndoRemoved in place of the
    // UndoInserted bytes at UndoPos). Undoing turns it into the change that redoes. A run of
    // typing, or of Backspace and Delete, is one change while Run says which run is going on.
    bool CanUndo = false;
    enum class TRun : uint8_t { None, Typing, Deleting } Run = TRun::None;
    size_t UndoPos = 0, UndoInserted = 0;
    std::string UndoRemoved;

    size_t SelStart() const { return std::min(Anchor, Caret); }
    size_t SelEnd() const { return std::max(Anchor, Caret); }
};

// Kept for the life of the process: windows may outlive the statics of this library.
std::unordered_map<HWND, TEditState>& Edits() {
    static auto* M = new std::unordered_map<HWND, TEditState>;
    return *M;
}

TEditState* Find(HWND Wnd) {
    auto& M = Edits();
    auto It = M.find(Wnd);
    return It == M.end() ? nullptr : &It->second;
}

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongPtr(Wnd, GWL_STYLE)); }
bool IsReadOnly(HWND Wnd) { return (StyleOf(Wnd) & ES_READONLY) != 0; }
bool IsMasked(HWND Wnd) { return (StyleOf(Wnd) & ES_PASSWORD) != 0; }

void Invalidate(HWND Wnd) { InvalidateRect(Wnd, nullptr, FALSE); }

void Notify(HWND Wnd, WORD Code) {
    if (!IsWindow(Wnd)) return;
    if (Code == EN_CHANGE) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Wnd, OBJID_CLIENT, CHILDID_SELF);
    const HWND Parent = GetParent(Wnd);
    if (!Parent) return;
    const auto Id = int32_t(GetWindowLongPtr(Wnd, GWLP_ID));
    SendMessage(Parent, WM_COMMAND, MAKEWPARAM(Id, Code), reinterpret_cast<LPARAM>(Wnd));
}

// ---- UTF-8 and clean text ----
bool IsContinuation(char C) { return (uint8_t(C) & 0xC0) == 0x80; }

// The code point at a boundary of clean text.
uint32_t CodePointAt(const std::string& S, size_t I) {
    const auto L = uint8_t(S[I]);
    if (L < 0x80) return L;
    const size_t N = (L & 0xE0) == 0xC0 ? 2 : (L & 0xF0) == 0xE0 ? 3 : 4;
    uint32_t V = L & (0x7Fu >> N);
    for (size_t K = 1; K < N && I + K < S.size(); ++K) V = (V << 6) | (uint8_t(S[I + K]) & 0x3F);
    return V;
}

size_t NextPos(const std::string& S, size_t I) {
    if (I >= S.size()) return S.size();
    ++I;
    while (I < S.size() && IsContinuation(S[I])) ++I;
    return I;
}

size_t PrevPos(const std::string& S, size_t I) {
    if (I == 0) return 0;
    --I;
    while (I > 0 && IsContinuation(S[I])) --I;
    return I;
}

// The boundary at or before I.
size_t FloorPos(const std::string& S, size_t I) {
    I = std::min(I, S.size());
    while (I > 0 && I < S.size() && IsContinuation(S[I])) --I;
    return I;
}

// The length of the code point starting at a boundary of clean text.
size_t LengthAt(const std::string& S, size_t I) {
    const auto L = uint8_t(S[I]);
    return std::min<size_t>(L < 0x80 ? 1 : L < 0xE0 ? 2 : L < 0xF0 ? 3 : 4, S.size() - I);
}

// Per code point, as the platform converts a character at a time: ß stays ß, é becomes É. With
// both styles the lower case wins.
std::string Clean(const char* Raw, size_t Length, DWORD Style) {
    std::string Out = TextFromBytes(std::string_view(Raw ? Raw : "", Raw ? Length : 0));
    if (!(Style & (ES_UPPERCASE | ES_LOWERCASE))) return Out;
    std::string Cased;
    Cased.reserve(Out.size());
    for (size_t I = 0; I < Out.size(); I += LengthAt(Out, I)) {
        const auto C = UChar32(CodePointAt(Out, I));
        AppendUtf8(Cased, uint32_t((Style & ES_LOWERCASE) ? u_tolower(C) : u_toupper(C)));
    }
    return Cased;
}

std::string Clean(const std::string& Raw, DWORD Style) { return Clean(Raw.data(), Raw.size(), Style); }
std::string Clean(const char* Raw, DWORD Style) { return Clean(Raw, Raw ? std::strlen(Raw) : 0, Style); }

// What a paste inserts: the first line of what came, clean.
std::string PasteText(const std::string& Raw, DWORD Style) {
    return Clean(Raw.data(), std::min(Raw.find_first_of("\r\n"), Raw.size()), Style);
}

// ---- words ----
TCodePointUnits WordsOf(HWND Wnd, const TEditState& E) { return TCodePointUnits(E.Text, IsMasked(Wnd)); }

// ---- measuring the line ----
// The platform's text calls do not kern, so the line's width up to a boundary is the sum of the
// single advances before it. A run is cut after RunBytes; an edit measures again only the runs
// it touches.
constexpr size_t RunBytes = 1024;

// The edit's font, selected into a DC for as long as this lives.
class TFontScope {
public:
    TFontScope(HDC DC, HFONT Font) : FDC(DC), FOld(SelectObject(DC, Font ? Font : GetStockFont())) {}
    ~TFontScope() {
        if (FOld) SelectObject(FDC, FOld);
    }
    TFontScope(const TFontScope&) = delete;
    TFontScope& operator=(const TFontScope&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// A screen DC with the edit's font selected, for measuring outside painting.
class TScreenDC {
public:
    explicit TScreenDC(HFONT Font) : FDC(GetDC(nullptr)), FFont(FDC, Font) {}
    ~TScreenDC() { ReleaseDC(nullptr, FDC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
    TFontScope FFont;
};

int32_t Extent(HDC DC, const char* Text, size_t Length) {
    TSize Size{};
    GetTextExtentPoint32A(DC, Text, int(Length), &Size);
    return Size.cx;
}

// Whether the font can be had at all: the text calls raise when no font file can.
bool FontUsable(HFONT Font) {
    try {
        TScreenDC DC(Font);
        TSize Size{};
        GetTextExtentPoint32A(DC.Get(), "", 0, &Size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int32_t TLine::MeasureBytes(const char* S, size_t N) {
    if (FNoFont) return 0;
    try {
        TScreenDC DC(FFont);
        return Extent(DC.Get(), S, N);
    } catch (const std::exception&) {
        FNoFont = true;
        return 0;
    }
}

int32_t TLine::Advance(const std::string& T, size_t I, size_t N) {
    if (FMask) return FMaskWidth;
    if (FNoFont) return 0;
    const auto L = uint8_t(T[I]);
    if (L < 0x80) {
        if (FAscii[L] < 0) FAscii[L] = MeasureBytes(T.data() + I, 1);
        return FAscii[L];
    }
    const uint32_t C = CodePointAt(T, I);
    if (const auto It = FOther.find(C); It != FOther.end()) return It->second;
    const int32_t W = MeasureBytes(T.data() + I, N);
    if (!FNoFont) FOther.emplace(C, W);
    return W;
}

void TLine::Build(const std::string& T, HFONT Font, uint32_t Mask, bool Rtl) {
    FRtl = Rtl;
    if (Font != FFont || FNoFont) {
        FAscii.fill(-1);
        FOther.clear();
    }
    FBuilt = true;
    FFont = Font;
    FMask = Mask;
    FNoFont = !FontUsable(Font);
    FMaskText.clear();
    if (Mask) AppendUtf8(FMaskText, Mask);
    FMaskWidth = Mask ? MeasureBytes(FMaskText.data(), FMaskText.size()) : 0;
    FRuns = Cut(T, 0, T.size());
    Sum();
    Relayout(T, true);
}

std::vector<TLine::TSum> TLine::Cut(const std::string& T, size_t From, size_t To) {
    std::vector<TSum> Runs;
    TSum Run;
    for (size_t I = From; I < To;) {
        const size_t N = LengthAt(T, I);
        Run.Bytes += N;
        Run.Width += Advance(T, I, N);
        I += N;
        // A run at the end shorter than RunBytes joins the one before.
        if (Run.Bytes >= RunBytes && To - I >= RunBytes) {
            Runs.push_back(Run);
            Run = TSum{};
        }
    }
    if (Run.Bytes) Runs.push_back(Run);
    return Runs;
}

void TLine::Sum() {
    FTree.assign(FRuns.size() + 1, TSum{});
    FTotal = TSum{};
    for (size_t K = 1; K < FTree.size(); ++K) {
        FTree[K] += FRuns[K - 1];
        FTotal += FRuns[K - 1];
        const size_t Up = K + (K & -K);
        if (Up < FTree.size()) FTree[Up] += FTree[K];
    }
}

template <class TPred>
std::pair<size_t, TLine::TSum> TLine::Descend(TPred Before) const {
    size_t K = 0;
    TSum Acc;
    for (size_t Step = std::bit_floor(FRuns.size()); Step; Step >>= 1) {
        if (K + Step > FRuns.size()) continue;
        TSum Next = Acc;
        Next += FTree[K + Step];
        if (Before(Next)) {
            K += Step;
            Acc = Next;
        }
    }
    return {K, Acc};
}

std::pair<size_t, TLine::TSum> TLine::RunAt(size_t Pos) const {
    auto [K, Acc] = Descend([Pos](const TSum& S) { return S.Bytes <= Pos; });
    if (K == FRuns.size() && K > 0) {
        --K;
        Acc.Bytes -= FRuns[K].Bytes;
        Acc.Width -= FRuns[K].Width;
    }
    return {K, Acc};
}

void TLine::Splice(const std::string& T, size_t Pos, size_t Removed, size_t Inserted) {
    if (!FBuilt) return;
    SpliceRuns(T, Pos, Removed, Inserted);
    Relayout(T, false, Pos, Removed, Inserted);
}

void TLine::SpliceRuns(const std::string& T, size_t Pos, size_t Removed, size_t Inserted) {
    // The runs the edit touches, from the one holding Pos to the one holding its last byte.
    size_t First = 0, Last = 0;  // [First, Last)
    size_t From = 0;
    if (!FRuns.empty()) {
        const auto [A, Before] = RunAt(Pos);
        First = A;
        From = Before.Bytes;
        Last = (Removed ? RunAt(Pos + Removed - 1).first : A) + 1;
    }
    size_t OldBytes = 0;
    for (size_t K = First; K < Last; ++K) OldBytes += FRuns[K].Bytes;
    size_t To = From + OldBytes - Removed + Inserted;
    // What is left of them is too short to stand alone: it takes in a neighbour.
    if (To - From < RunBytes / 2 && Last < FRuns.size()) To += FRuns[Last++].Bytes;
    if (To - From < RunBytes / 2 && First > 0) From -= FRuns[--First].Bytes;
    std::vector<TSum> New = Cut(T, From, To);
    if (New.size() == Last - First) {
        // As many runs as before: the sums change in place.
        for (size_t K = First; K < Last; ++K) {
            const TSum Old = FRuns[K];
            FRuns[K] = New[K - First];
            TSum Delta;
            Delta.Bytes = FRuns[K].Bytes - Old.Bytes;  // wraps for a shorter run; the sums wrap back
            Delta.Width = FRuns[K].Width - Old.Width;
            for (size_t I = K + 1; I < FTree.size(); I += I & -I) FTree[I] += Delta;
            FTotal += Delta;
        }
        return;
    }
    FRuns.erase(FRuns.begin() + ptrdiff_t(First), FRuns.begin() + ptrdiff_t(Last));
    FRuns.insert(FRuns.begin() + ptrdiff_t(First), New.begin(), New.end());
    Sum();
}

int64_t TLine::XOf(const std::string& T, size_t Pos) {
    if (FLaid) return FLayout.XOf(Pos);
    if (FRuns.empty()) return 0;
    const auto [K, Before] = RunAt(Pos);
    int64_t X = Before.Width;
    for (size_t I = Before.Bytes; I < Pos;) {
        const size_t N = LengthAt(T, I);
        X += Advance(T, I, N);
        I += N;
    }
    return X;
}

size_t TLine::Nearest(const std::string& T, int64_t X) {
    if (FLaid) return FLayout.Nearest(X);
    // No character before the first run that ends beyond X has its middle beyond it.
    const auto [K, Before] = Descend([X](const TSum& S) { return S.Width <= X; });
    if (K == FRuns.size()) return T.size();
    int64_t Left = Before.Width;
    const size_t End = Before.Bytes + FRuns[K].Bytes;
    for (size_t I = Before.Bytes; I < End;) {
        const size_t N = LengthAt(T, I);
        const int32_t W = Advance(T, I, N);
        if (2 * X < 2 * Left + W) return I;
        Left += W;
        I += N;
    }
    return End;
}

size_t TLine::EndingBeyond(const std::string& T, int64_t X) {
    if (FLaid) return std::min(FLayout.Nearest(X), FloorPos(T, T.size()));
    const auto [K, Before] = Descend([X](const TSum& S) { return S.Width <= X; });
    if (K == FRuns.size()) return T.size();
    int64_t Right = Before.Width;
    const size_t End = Before.Bytes + FRuns[K].Bytes;
    for (size_t I = Before.Bytes; I < End;) {
        const size_t N = LengthAt(T, I);
        Right += Advance(T, I, N);
        if (X < Right) return I;
        I += N;
    }
    return End;
}

size_t TLine::BoundaryFrom(const std::string& T, int64_t X, bool Strict) {
    if (Strict ? 0 > X : 0 >= X) return 0;
    if (FLaid) return FLayout.Nearest(X);
    const auto [K, Before] =
        Descend([X, Strict](const TSum& S) { return Strict ? S.Width <= X : S.Width < X; });
    if (K == FRuns.size()) return T.size();
    int64_t Right = Before.Width;
    const size_t End = Before.Bytes + FRuns[K].Bytes;
    for (size_t I = Before.Bytes; I < End;) {
        const size_t N = LengthAt(T, I);
        Right += Advance(T, I, N);
        I += N;
        if (Strict ? Right > X : Right >= X) return I;
    }
    return End;
}

// The line measured in the edit's present font and mask.
TLine& LineOf(HWND Wnd, TEditState& E) {
    const uint32_t Mask = IsMasked(Wnd) ? (E.PasswordChar ? E.PasswordChar : DefaultPasswordChar) : 0;
    const bool Rtl = (GetWindowLongPtr(Wnd, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
    if (!E.Line.Matches(E.Font, Mask, Rtl) || (E.Line.Unusable() && FontUsable(E.Font)))
        E.Line.Build(E.Text, E.Font, Mask, Rtl);
    return E.Line;
}

// Every change of the text goes through these two, so that the line follows it.
void SpliceText(TEditState& E, size_t Pos, size_t Removed, const std::string& Insert) {
    E.Text.replace(Pos, Removed, Insert);
    E.Line.Splice(E.Text, Pos, Removed, Insert.size());
}

void SetWholeText(TEditState& E, std::string Text) {
    E.Text = std::move(Text);
    E.Line.Forget();
}

// ---- placing and scrolling ----
TRect FormatRect(HWND Wnd, const TEditState& E) {
    TRect R;
    GetClientRect(Wnd, &R);
    R.Left = std::min(R.Left + E.LeftMargin, R.Right);
    R.Right = std::max(R.Right - E.RightMargin, R.Left);
    return R;
}

// Whether the whole line shows, with a column to spare for the caret after it.
bool Fits(int64_t Width, const TRect& R) { return Width + 1 <= R.Width(); }

int64_t MaxScroll(int64_t Width, const TRect& R) { return std::max<int64_t>(0, Width + 1 - R.Width()); }

// Where the line starts, client coordinates: aligned when it fits, else left-aligned and scrolled.
int64_t LineLeft(HWND Wnd, const TEditState& E, int64_t Width, const TRect& R) {
    if (!Fits(Width, R)) return R.Left - std::clamp<int64_t>(E.ScrollX, 0, MaxScroll(Width, R));
    const bool Right = (GetWindowLongPtr(Wnd, GWL_EXSTYLE) & WS_EX_RIGHT) != 0;
    switch (Right ? ES_RIGHT : StyleOf(Wnd) & (ES_CENTER | ES_RIGHT)) {
        case ES_CENTER: return R.Left + (R.Width() - Width) / 2;
        case ES_RIGHT: return R.Right - 1 - Width;
        default: return R.Left;
    }
}

// Scrolls so that the caret at Pos shows: a caret that left the view brings it along by a third
// of its width, or further when it jumped further; Creep brings it only as far as needed.
void KeepInView(HWND Wnd, TEditState& E, size_t Pos, bool Creep) {
    TLine& L = LineOf(Wnd, E);
    const TRect R = FormatRect(Wnd, E);
    const int32_t W = R.Width();
    if (W <= 0 || Fits(L.Width(), R)) {
        E.ScrollX = 0;
        return;
    }
    const int64_t Max = std::min<int64_t>(MaxScroll(L.Width(), R), INT32_MAX);
    const int64_t Cx = L.XOf(E.Text, Pos);
    const int32_t Jump = Creep ? 1 : std::max(1, W / 3);
    int64_t S = std::clamp<int64_t>(E.ScrollX, 0, Max);
    if (Cx < S)
        S = std::min(S - Jump, Cx);
    else if (Cx > S + W - 1)
        S = std::max(S + Jump, Cx - (W - 1));
    E.ScrollX = int32_t(std::clamp<int64_t>(S, 0, Max));
}

void KeepCaretInView(HWND Wnd, TEditState& E) { KeepInView(Wnd, E, E.Caret, false); }

// X in client coordinates, as a distance from the line's start.
int64_t LineX(HWND Wnd, TEditState& E, int32_t X) {
    return X - LineLeft(Wnd, E, LineOf(Wnd, E).Width(), FormatRect(Wnd, E));
}

// The client x of the caret at Pos.
int64_t CaretX(HWND Wnd, TEditState& E, size_t Pos) {
    TLine& L = LineOf(Wnd, E);
    return LineLeft(Wnd, E, L.Width(), FormatRect(Wnd, E)) + L.XOf(E.Text, FloorPos(E.Text, Pos));
}

// The boundary nearest to client X.
size_t PosFromX(HWND Wnd, TEditState& E, int32_t X) { return LineOf(Wnd, E).Nearest(E.Text, LineX(Wnd, E, X)); }

// The start of the character under client X (the first or last one beyond the line's ends).
size_t CharFromX(HWND Wnd, TEditState& E, int32_t X) {
    const size_t P = LineOf(Wnd, E).EndingBeyond(E.Text, LineX(Wnd, E, X));
    return P < E.Text.size() ? P : PrevPos(E.Text, E.Text.size());
}

// ---- selection, changes and undo ----
void Select(HWND Wnd, TEditState& E, size_t Anchor, size_t Caret) {
    Anchor = FloorPos(E.Text, Anchor);
    Caret = FloorPos(E.Text, Caret);
    if (Anchor != E.Anchor || Caret != E.Caret) E.Run = TEditState::TRun::None;
    E.Anchor = Anchor;
    E.Caret = Caret;
    KeepCaretInView(Wnd, E);
    Invalidate(Wnd);
}

// How a change is kept for undo: as a change of its own, joined to a run of typing or of
// deleting keys when it continues one, or not at all (nothing is left to undo).
enum class TUndo : uint8_t { Record, Type, Delete, Forget };

struct TChange {
    bool Changed = false;
    bool Truncated = false;  // the limit cut the insertion short
};

// Replaces the selection with Insert (clean text) as far as the limit allows; the caret ends up
// after it.
TChange Replace(HWND Wnd, TEditState& E, std::string Insert, TUndo Undo) {
    TChange C;
    const size_t S = E.SelStart(), End = E.SelEnd();
    const size_t Kept = E.Text.size() - (End - S);
    const size_t Room = E.Limit > Kept ? E.Limit - Kept : 0;
    if (Insert.size() > Room) {
        C.Truncated = true;
        // Nothing of it fits: refused as a whole, the selection stays.
        if (FloorPos(Insert, Room) == 0) return C;
        Insert.resize(FloorPos(Insert, Room));
    }
    if (Insert.empty() && S == End) return C;
    using TRun = TEditState::TRun;
    const bool Deleting = E.CanUndo && E.Run == TRun::Deleting && E.UndoInserted == 0 && Insert.empty();
    if (Undo == TUndo::Forget) {
        E.CanUndo = false;
        E.UndoRemoved.clear();
    } else if (Undo == TUndo::Type && E.CanUndo && E.Run == TRun::Typing && S == End &&
               S == E.UndoPos + E.UndoInserted) {
        E.UndoInserted += Insert.size();
    } else if (Undo == TUndo::Delete && Deleting && End == E.UndoPos) {  // Backspace
        E.UndoRemoved.insert(0, E.Text, S, End - S);
        E.UndoPos = S;
    } else if (Undo == TUndo::Delete && Deleting && S == E.UndoPos) {  // Delete
        E.UndoRemoved.append(E.Text, S, End - S);
    } else {
        E.UndoPos = S;
        E.UndoRemoved.assign(E.Text, S, End - S);
        E.UndoInserted = Insert.size();
        E.CanUndo = true;
    }
    SpliceText(E, S, End - S, Insert);
    E.Anchor = E.Caret = S + Insert.size();
    E.Run = Undo == TUndo::Type ? TRun::Typing : Undo == TUndo::Delete ? TRun::Deleting : TRun::None;
    E.Modified = true;
    KeepCaretInView(Wnd, E);
    Invalidate(Wnd);
    C.Changed = true;
    return C;
}

// Sends what a change calls for; the edit may be gone afterwards.
void Announce(HWND Wnd, TChange C) {
    if (C.Truncated) Notify(Wnd, EN_MAXTEXT);
    if (C.Changed) Notify(Wnd, EN_CHANGE);
}

// What Backspace and Delete take: the selection, or else the character from From to To.
TChange DeleteKey(HWND Wnd, TEditState& E, size_t From, size_t To) {
    if (E.Anchor == E.Caret) {
        if (From == To) return {};
        E.Anchor = From;
        E.Caret = To;
    }
    return Replace(Wnd, E, std::string(), TUndo::Delete);
}

// Puts back what the last change took and selects it.
bool Undo(HWND Wnd, TEditState& E) {
    if (!E.CanUndo) return false;
    std::string Now = E.Text.substr(E.UndoPos, E.UndoInserted);
    SpliceText(E, E.UndoPos, E.UndoInserted, E.UndoRemoved);
    E.UndoInserted = E.UndoRemoved.size();
    E.UndoRemoved = std::move(Now);
    E.Anchor = E.UndoPos;
    E.Caret = E.UndoPos + E.UndoInserted;
    E.Run = TEditState::TRun::None;
    E.Modified = true;
    KeepCaretInView(Wnd, E);
    Invalidate(Wnd);
    return true;
}

void SetText(HWND Wnd, TEditState& E, const char* Text) {
    SetWholeText(E, Clean(Text, StyleOf(Wnd)));
    E.Anchor = E.Caret = 0;
    E.ScrollX = 0;
    E.Modified = false;
    E.CanUndo = false;
    E.Run = TEditState::TRun::None;
    E.UndoRemoved.clear();
    // The window keeps a copy too, for whatever reads it without asking the edit.
    DefWindowProc(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(E.Text.c_str()));
    Invalidate(Wnd);
}

// ---- clipboard commands ----
// A password is never handed out; a read-only edit only gives.
void Copy(HWND Wnd, const TEditState& E) {
    if (IsMasked(Wnd) || E.Anchor == E.Caret) return;
    SetClipboardText(E.Text.substr(E.SelStart(), E.SelEnd() - E.SelStart()));
}

// What the user selected (by mouse or keyboard) becomes the primary selection, as X users expect.
void OfferPrimary(HWND Wnd, const TEditState& E) {
    if (IsMasked(Wnd) || E.Anchor == E.Caret) return;
    SetPrimarySelection(E.Text.substr(E.SelStart(), E.SelEnd() - E.SelStart()));
}

TChange ClearSelection(HWND Wnd, TEditState& E) {
    if (IsReadOnly(Wnd)) return {};
    return Replace(Wnd, E, std::string(), TUndo::Record);
}

TChange Cut(HWND Wnd, TEditState& E) {
    if (IsMasked(Wnd) || IsReadOnly(Wnd) || E.Anchor == E.Caret) return {};
    Copy(Wnd, E);
    return Replace(Wnd, E, std::string(), TUndo::Record);
}

// With nothing to paste a password's selection goes all the same, as the platform's does.
TChange Paste(HWND Wnd, TEditState& E) {
    if (IsReadOnly(Wnd)) return {};
    if (!IsClipboardFormatAvailable(CF_TEXT)) return IsMasked(Wnd) ? ClearSelection(Wnd, E) : TChange{};
    return Replace(Wnd, E, PasteText(GetClipboardText(), StyleOf(Wnd)), TUndo::Record);
}

// ---- keys ----
LRESULT Char(HWND Wnd, TEditState& E, uint32_t Ch);

LRESULT KeyDown(HWND Wnd, TEditState& E, WPARAM Key) {
    const bool Shift = GetKeyState(VK_SHIFT) < 0, Ctrl = GetKeyState(VK_CONTROL) < 0;
    const std::string& T = E.Text;
    size_t To = E.Caret;
    // Laid-out text moves by clusters, the arrows in the direction they point on screen.
    const TEditLayout* Lay = (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE) ? LineOf(Wnd, E).Layout() : nullptr;
    const auto Collapse = [&](bool Leftwards) {
        if (!Lay) return Leftwards ? E.SelStart() : E.SelEnd();
        const bool StartLeft = Lay->XOf(E.SelStart()) <= Lay->XOf(E.SelEnd());
        return StartLeft == Leftwards ? E.SelStart() : E.SelEnd();
    };
    switch (Key) {
        case VK_LEFT:
            if (!Shift && !Ctrl && E.Anchor != E.Caret)
                To = Collapse(true);
            else
                To = Ctrl ? WordLeft(WordsOf(Wnd, E), E.Caret) : Lay ? Lay->MoveVisual(E.Caret, -1) : PrevPos(T, E.Caret);
            break;
        case VK_RIGHT:
            if (!Shift && !Ctrl && E.Anchor != E.Caret)
                To = Collapse(false);
            else
                To = Ctrl ? WordRight(WordsOf(Wnd, E), E.Caret) : Lay ? Lay->MoveVisual(E.Caret, 1) : NextPos(T, E.Caret);
            break;
        case VK_HOME: To = 0; break;
        case VK_END: To = T.size(); break;
        case VK_DELETE:
            // Shift: a selection is cut, else the character before the caret goes as Backspace
            // takes it. Ctrl: up to the end of the line.
            if (Shift && E.Anchor != E.Caret) {
                Announce(Wnd, Cut(Wnd, E));
            } else if (Shift) {
                if (!Ctrl) Char(Wnd, E, 0x08);
            } else if (!IsReadOnly(Wnd)) {
                const size_t To = Ctrl ? T.size() : E.Caret < T.size() && Lay ? Lay->StopAfter(E.Caret) : NextPos(T, E.Caret);
                Announce(Wnd, DeleteKey(Wnd, E, E.Caret, To));
            }
            return 0;
        case VK_INSERT:
            if (Ctrl && !Shift)
                Copy(Wnd, E);
            else if (Shift && !Ctrl)
                Announce(Wnd, Paste(Wnd, E));
            return 0;
        default: return 0;
    }
    Select(Wnd, E, Shift ? E.Anchor : To, To);
    if (Shift) OfferPrimary(Wnd, E);
    return 0;
}

LRESULT Char(HWND Wnd, TEditState& E, uint32_t Ch) {
    switch (Ch) {
        case 0x01:  // Ctrl+A
            Select(Wnd, E, 0, E.Text.size());
            OfferPrimary(Wnd, E);
            return 0;
        case 0x03: Copy(Wnd, E); return 0;                      // Ctrl+C
        case 0x16: Announce(Wnd, Paste(Wnd, E)); return 0;      // Ctrl+V
        case 0x18: Announce(Wnd, Cut(Wnd, E)); return 0;        // Ctrl+X
        case 0x1A:                                              // Ctrl+Z
            if (!IsReadOnly(Wnd) && Undo(Wnd, E)) Notify(Wnd, EN_CHANGE);
            return 0;
        case 0x08:  // Backspace
            if (IsReadOnly(Wnd)) return 0;
            {
                // The cluster's last code point, or the whole of an emoji sequence or flag.
                const TEditLayout* Lay = E.Caret > 0 ? LineOf(Wnd, E).Layout() : nullptr;
                const size_t From = Lay ? BackspaceFrom(E.Text, Lay->StopBefore(E.Caret), E.Caret) : PrevPos(E.Text, E.Caret);
                Announce(Wnd, DeleteKey(Wnd, E, From, E.Caret));
            }
            return 0;
        default: break;
    }
    // Control characters (Enter and Tab among them) and what is no code point insert nothing.
    if (Ch < 0x20 || Ch == 0x7F || Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF) || IsReadOnly(Wnd)) return 0;
    if ((StyleOf(Wnd) & ES_NUMBER) && (Ch < '0' || Ch > '9')) {
        MessageBeep(MB_OK);
        return 0;
    }
    std::string S;
    AppendUtf8(S, Ch);
    Announce(Wnd, Replace(Wnd, E, Clean(S, StyleOf(Wnd)), TUndo::Type));
    return 0;
}

// ---- mouse ----
LRESULT ButtonDown(HWND Wnd, WPARAM Keys, int32_t X, bool Double) {
    if (GetFocus() != Wnd) {
        SetFocus(Wnd);
        if (GetFocus() != Wnd) return 0;
    }
    TEditState* E = Find(Wnd);
    if (!E) return 0;
    if (Double) {
        const auto [B, End] = WordAround(WordsOf(Wnd, *E), CharFromX(Wnd, *E, X));
        Select(Wnd, *E, B, End);
    } else {
        const size_t P = PosFromX(Wnd, *E, X);
        Select(Wnd, *E, (Keys & MK_SHIFT) ? E->Anchor : P, P);
    }
    E->Dragging = true;
    SetCapture(Wnd);
    return 0;
}

// A right-click outside the selection puts the caret there first; inside, the selection stays
// for the context menu to act on.
LRESULT RightButtonDown(HWND Wnd, int32_t X) {
    if (GetFocus() != Wnd) {
        SetFocus(Wnd);
        if (GetFocus() != Wnd) return 0;
    }
    TEditState* E = Find(Wnd);
    if (!E) return 0;
    const size_t P = PosFromX(Wnd, *E, X);
    if (E->Anchor == E->Caret || P < E->SelStart() || P > E->SelEnd()) Select(Wnd, *E, P, P);
    return 0;
}

// ---- the caret's blink and drag-scrolling ----
// Both run on timers of the edit's window (with procedures of their own, so that a class library
// subclassing the edit never sees their WM_TIMER) and die with it.
void InvalidateCaret(HWND Wnd, const TEditState& E) {
    const TRect& R = E.CaretRect;
    if (R.Right > R.Left && R.Bottom > R.Top) InvalidateRect(Wnd, &R, FALSE);
}

void BlinkTick(HWND Wnd, UINT, UINT_PTR, DWORD);

// The caret shows solid from now on, and blinks at the blink time while the edit has the focus.
void RestartBlink(HWND Wnd, TEditState& E) {
    if (E.CaretOff) {
        E.CaretOff = false;
        InvalidateCaret(Wnd, E);
    }
    const UINT Ms = E.Focused ? GetCaretBlinkTime() : INFINITE;
    if (Ms == INFINITE) {
        if (E.BlinkMs) KillTimer(Wnd, BlinkTimer);
        E.BlinkMs = 0;
        return;
    }
    E.BlinkMs = SetTimer(Wnd, BlinkTimer, Ms, &BlinkTick) ? Ms : 0;
}

// Half a blink: only the caret's column is repainted. A new blink time takes over here.
void BlinkTick(HWND Wnd, UINT, UINT_PTR, DWORD) {
    TEditState* E = Find(Wnd);
    if (!E) {
        KillTimer(Wnd, BlinkTimer);
        return;
    }
    if (!E->Focused || GetCaretBlinkTime() != E->BlinkMs) {
        RestartBlink(Wnd, *E);
        return;
    }
    E->CaretOff = !E->CaretOff;
    InvalidateCaret(Wnd, *E);
}

// Where the caret is, as far as its blink cares.
struct TCaretSpot {
    size_t Caret, Anchor, Length;
    int32_t ScrollX;
    bool Focused;
    friend bool operator==(const TCaretSpot&, const TCaretSpot&) = default;
};

TCaretSpot SpotOf(const TEditState& E) { return {E.Caret, E.Anchor, E.Text.size(), E.ScrollX, E.Focused}; }

// Every key and click, and whatever moved the caret or the line, shows the caret solid and starts
// its blink over.
void FollowCaret(HWND Wnd, TEditState& E, UINT Msg, const TCaretSpot& Before) {
    switch (Msg) {
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN: RestartBlink(Wnd, E); return;
        default:
            if (!(SpotOf(E) == Before)) RestartBlink(Wnd, E);
            return;
    }
}

// Accessibility events for a moved caret and a changed selection, after the text's own.
void AnnounceCaret(HWND Wnd, const TEditState& E, const TCaretSpot& Before) {
    const bool HadSelection = Before.Anchor != Before.Caret, HasSelection = E.Anchor != E.Caret;
    const bool Moved = E.Caret != Before.Caret;
    if (Moved) NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, Wnd, OBJID_CARET, CHILDID_SELF);
    if ((HadSelection || HasSelection) && (Moved || E.Anchor != Before.Anchor || E.Text.size() != Before.Length))
        NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, Wnd, OBJID_CLIENT, CHILDID_SELF);
}

// How far client x X lies beyond the formatting rectangle: negative to its left, positive to
// its right, 0 inside.
int32_t Beyond(HWND Wnd, const TEditState& E, int32_t X) {
    const TRect F = FormatRect(Wnd, E);
    if (X < F.Left) return X - F.Left;
    if (X >= F.Right) return X - (F.Right - 1);
    return 0;
}

// One character from Pos towards Dir (−1 left, 1 right) on screen.
size_t StepOnScreen(HWND Wnd, TEditState& E, size_t Pos, int Dir) {
    if (const TEditLayout* Lay = LineOf(Wnd, E).Layout()) return Lay->MoveVisual(Pos, Dir);
    return Dir < 0 ? PrevPos(E.Text, Pos) : NextPos(E.Text, Pos);
}

void StopDrag(HWND Wnd, TEditState& E) {
    E.Dragging = false;
    if (E.DragScrolling) KillTimer(Wnd, DragTimer);
    E.DragScrolling = false;
}

// The line creeps towards the pointer beyond the edge, faster the further beyond it is.
void DragTick(HWND Wnd, UINT, UINT_PTR, DWORD) {
    TEditState* E = Find(Wnd);
    const int64_t Past = E && E->Dragging ? Beyond(Wnd, *E, E->DragX) : 0;
    if (Past == 0) {
        KillTimer(Wnd, DragTimer);
        if (E) E->DragScrolling = false;
        return;
    }
    size_t To = E->Caret;
    for (int64_t K = 0, Steps = 1 + std::abs(Past) / DragScrollStepPixels; K < Steps; ++K)
        To = StepOnScreen(Wnd, *E, To, Past < 0 ? -1 : 1);
    KeepInView(Wnd, *E, To, true);
    Select(Wnd, *E, E->Anchor, To);
    RestartBlink(Wnd, *E);
}

// The button held: inside the formatting rectangle the selection follows the pointer; beyond its
// edge it reaches the boundary at the edge and the line scrolls on the timer from there.
LRESULT DragTo(HWND Wnd, TEditState& E, WPARAM Keys, int32_t X) {
    if (!E.Dragging) return 0;
    if (!(Keys & MK_LBUTTON)) {
        StopDrag(Wnd, E);
        return 0;
    }
    E.DragX = X;
    const int32_t Past = Beyond(Wnd, E, X);
    Select(Wnd, E, E.Anchor, PosFromX(Wnd, E, X - Past));
    if (Past != 0 && !E.DragScrolling) {
        E.DragScrolling = SetTimer(Wnd, DragTimer, DragScrollInterval, &DragTick) != 0;
    } else if (Past == 0 && E.DragScrolling) {
        KillTimer(Wnd, DragTimer);
        E.DragScrolling = false;
    }
    return 0;
}

// ---- context menu ----
// The items of the edit's own menu in the platform's order, each with the message the edit is
// sent when it is chosen (so a subclass sees the command as any other); no caption: a separator.
struct TContextItem {
    const char* Caption;
    UINT Command;
};
constexpr TContextItem ContextItems[] = {
    {"&Undo", WM_UNDO},   {nullptr, 0},         {"Cu&t", WM_CUT}, {"&Copy", WM_COPY},
    {"&Paste", WM_PASTE}, {"&Delete", WM_CLEAR}, {nullptr, 0},     {"Select &All", EM_SETSEL}};

// Whether a command of the menu would act now: an item is enabled exactly then.
bool CommandActs(HWND Wnd, const TEditState& E, UINT Command) {
    const bool Selection = E.Anchor != E.Caret, Writable = !IsReadOnly(Wnd), Shown = !IsMasked(Wnd);
    switch (Command) {
        case WM_UNDO: return E.CanUndo && Writable;
        case WM_CUT: return Selection && Shown && Writable;
        case WM_COPY: return Selection && Shown;
        case WM_PASTE: return Writable && IsClipboardFormatAvailable(CF_TEXT);
        case WM_CLEAR: return Selection && Writable;
        case EM_SETSEL: return E.SelStart() != 0 || E.SelEnd() != E.Text.size();
        default: return false;
    }
}

// At: where it was asked for, screen coordinates; (−1, −1) from the keyboard, which opens the
// menu in the middle of the edit.
LRESULT ContextMenu(HWND Wnd, LPARAM At) {
    if (GetFocus() != Wnd) SetFocus(Wnd);
    const TEditState* E = Find(Wnd);
    const HMENU Menu = E ? CreatePopupMenu() : nullptr;
    if (!Menu) return 0;
    for (const TContextItem& I : ContextItems)
        AppendMenu(Menu, !I.Caption ? MF_SEPARATOR : CommandActs(Wnd, *E, I.Command) ? MF_STRING : MF_GRAYED, I.Command,
                   I.Caption);
    TPoint P{GET_X_LPARAM(At), GET_Y_LPARAM(At)};
    if (P.X == -1 && P.Y == -1) {
        TRect R;
        GetClientRect(Wnd, &R);
        P = TPoint{R.Width() / 2, R.Height() / 2};
        ClientToScreen(Wnd, &P);
    }
    const auto Command = UINT(TrackPopupMenu(Menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, P.X, P.Y, 0, Wnd, nullptr));
    DestroyMenu(Menu);
    if (Command && IsWindow(Wnd)) SendMessage(Wnd, Command, 0, Command == EM_SETSEL ? -1 : 0);
    return 0;
}

void FillColour(HDC DC, const TRect& R, COLORREF Colour);
TRect Intersect(const TRect& A, const TRect& B);

// ---- the composition ----
// While it lives, the edit's line holds what an input method composes in place of the selection,
// the caret where the framework puts it; it puts the text, the selection and the scrolling back
// as they were when it goes. Only painting makes one, and sends nothing while it lives, so
// nothing outside the paint sees the composition in the text. Both splices measure only the
// runs they touch, however long the line.
class TShownComposition {
public:
    TShownComposition(HWND Wnd, TEditState& E, const TEditComposition& C)
        : From(E.SelStart()), To(From + C.Text.size()), Attr(C.Attr), FE(E), FReplaced(E.Text, From, E.SelEnd() - From),
          FAnchor(E.Anchor), FCaret(E.Caret), FScroll(E.ScrollX) {
        Attr.resize(C.Text.size(), ATTR_INPUT);
        LineOf(Wnd, E);
        SpliceText(E, From, FReplaced.size(), C.Text);
        E.Anchor = E.Caret = From + std::min(C.Cursor, C.Text.size());
        const auto IsTarget = [](uint8_t A) { return A == ATTR_TARGET_CONVERTED || A == ATTR_TARGET_NOTCONVERTED; };
        const auto T = std::find_if(Attr.begin(), Attr.end(), IsTarget);
        Target = From + size_t(T - Attr.begin());
        TargetEnd = From + size_t(std::find_if_not(T, Attr.end(), IsTarget) - Attr.begin());
        KeepInView(Wnd, E, E.Caret, false);
    }
    ~TShownComposition() {
        SpliceText(FE, From, To - From, FReplaced);
        FE.Anchor = FAnchor;
        FE.Caret = FCaret;
        FE.ScrollX = FScroll;
    }
    TShownComposition(const TShownComposition&) = delete;
    TShownComposition& operator=(const TShownComposition&) = delete;

    size_t From, To;                   // the composition in the text while shown
    size_t Target = 0, TargetEnd = 0;  // the clause being converted, highlighted; empty: none
    std::vector<uint8_t> Attr;

private:
    TEditState& FE;
    std::string FReplaced;
    size_t FAnchor, FCaret;
    int32_t FScroll;
};

// Each clause of the composition (a run of one attribute) underlined, the one being converted
// thicker, a pixel of gap where one clause meets the next.
void UnderlineComposition(HDC DC, TLine& L, const std::string& T, const TShownComposition& V, int64_t X0, int32_t Bottom,
                          const TRect& F, COLORREF Colour) {
    for (size_t A = V.From; A < V.To;) {
        const uint8_t Kind = V.Attr[A - V.From];
        size_t B = A;
        while (B < V.To && V.Attr[B - V.From] == Kind) ++B;
        const int32_t Thick = (Kind == ATTR_TARGET_CONVERTED || Kind == ATTR_TARGET_NOTCONVERTED) ? 2 : 1;
        std::vector<std::pair<int64_t, int64_t>> Pieces;
        if (const TEditLayout* Lay = L.Layout())
            Pieces = Lay->Pieces(A, B);
        else
            Pieces.emplace_back(L.XOf(T, A), L.XOf(T, B));
        for (const auto& [P, Q] : Pieces) {
            const int64_t Left = X0 + P + (A > V.From ? 1 : 0);
            FillColour(DC,
                       Intersect(TRect{int32_t(std::clamp<int64_t>(Left, F.Left, F.Right)), Bottom - Thick,
                                       int32_t(std::clamp<int64_t>(X0 + Q, F.Left, F.Right)), Bottom},
                                 F),
                       Colour);
        }
        A = B;
    }
}

// ---- painting ----
// The parent's answer, or the window colours.
HBRUSH Colours(HWND Wnd, HDC DC) {
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_WINDOW));
    const DWORD Style = StyleOf(Wnd);
    const UINT Msg = (Style & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    const HWND Parent = GetParent(Wnd);
    const LRESULT Answer =
        Parent ? SendMessage(Parent, Msg, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)) : 0;
    if (Answer) return reinterpret_cast<HBRUSH>(Answer);
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

void FillColour(HDC DC, const TRect& R, COLORREF Colour) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    const HBRUSH B = CreateSolidBrush(Colour);
    FillRect(DC, &R, B);
    DeleteObject(B);
}

TRect Intersect(const TRect& A, const TRect& B) {
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    R.Right = std::max(R.Right, R.Left);
    R.Bottom = std::max(R.Bottom, R.Top);
    return R;
}

// A laid-out line: the pieces of it near the view, then each piece of the selection on screen
// highlighted and those pieces drawn again over it in the highlight colour. Slack: how far ink
// may reach beyond a piece.
void PaintLaidOut(HDC DC, const TEditLayout& Lay, const std::string& T, int64_t X0, int32_t Top, int32_t Height,
                  int64_t Slack, const TRect& F, size_t S, size_t End, COLORREF TextColour) {
    const UINT Options = ETO_CLIPPED | (Lay.Rtl() ? ETO_RTLREADING : 0);
    const std::vector<TEditLayout::TShown> Shown = Lay.Shown(F.Left - X0 - Slack, F.Right - X0 + Slack);
    const auto Draw = [&](const TRect& Clip) {
        for (const TEditLayout::TShown& P : Shown)
            ExtTextOutA(DC, int32_t(X0 + P.X), Top, Options, &Clip, T.data() + P.Begin, UINT(P.End - P.Begin), nullptr);
    };
    SetTextColor(DC, TextColour);
    Draw(F);
    if (S == End) return;
    SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    for (const auto& [A, B] : Lay.Pieces(S, End, F.Left - X0, F.Right - X0)) {
        const TRect H = Intersect(TRect{int32_t(std::max<int64_t>(X0 + A, F.Left)), Top,
                                        int32_t(std::min<int64_t>(X0 + B, F.Right)), Top + Height},
                                  F);
        FillRect(DC, &H, GetSysColorBrush(COLOR_HIGHLIGHT));
        Draw(H);
    }
}

// Background, text, selection and caret; client coordinates, clipped to the client area.
void Paint(HWND Wnd, HDC DC) {
    if (!Find(Wnd)) return;
    TRect Client;
    GetClientRect(Wnd, &Client);
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, Client.Left, Client.Top, Client.Right, Client.Bottom);
    const HBRUSH Brush = Colours(Wnd, DC);
    TEditState* E = Find(Wnd);
    if (!E) {  // gone with the parent's answer
        RestoreDC(DC, Saved);
        return;
    }
    FillRect(DC, &Client, Brush);
    const DWORD Style = StyleOf(Wnd);
    std::optional<TRect> CaretAt;  // told to the input method once the paint is done
    const bool Enabled = !(Style & WS_DISABLED);
    const COLORREF TextColour = Enabled ? GetTextColor(DC) : GetSysColor(COLOR_GRAYTEXT);
    try {
        TFontScope Font(DC, E->Font);
        std::optional<TShownComposition> Composed;
        if (const TEditComposition* C = EditComposition(Wnd); C && !C->Text.empty()) Composed.emplace(Wnd, *E, *C);
        TLine& L = LineOf(Wnd, *E);
        const std::string& T = E->Text;
        TEXTMETRIC M{};
        try {
            GetTextMetricsA(DC, &M);
        } catch (const std::exception&) {
            M = TEXTMETRIC{};
        }
        const TRect F = FormatRect(Wnd, *E);
        const int64_t X0 = LineLeft(Wnd, *E, L.Width(), F);
        const int32_t Top = F.Top;
        // Only the characters near the formatting rectangle are drawn; the slack covers ink that
        // reaches beyond a character's advance.
        const int64_t Slack = 4 * int64_t(M.tmHeight) + 2 * int64_t(M.tmMaxCharWidth);
        const size_t Shown = L.EndingBeyond(T, F.Left - X0 - Slack);
        const size_t ShownEnd = std::max(Shown, L.BoundaryFrom(T, F.Right - X0 + Slack, true));
        std::string Mask;
        if (IsMasked(Wnd)) AppendUtf8(Mask, E->PasswordChar ? E->PasswordChar : DefaultPasswordChar);
        SetBkMode(DC, TRANSPARENT);
        SetTextAlign(DC, TA_LEFT | TA_TOP);
        auto Run = [&](size_t A, size_t B) {
            A = std::max(A, Shown);
            B = std::min(B, ShownEnd);
            if (A >= B) return;
            const auto X = int32_t(X0 + L.XOf(T, A));
            if (Mask.empty()) {
                ExtTextOutA(DC, X, Top, ETO_CLIPPED, &F, T.data() + A, UINT(B - A), nullptr);
                return;
            }
            std::string Masked;
            for (size_t I = A; I < B; I = NextPos(T, I)) Masked += Mask;
            ExtTextOutA(DC, X, Top, ETO_CLIPPED, &F, Masked.data(), UINT(Masked.size()), nullptr);
        };
        // While composing, the clause being converted shows as the selection would.
        const bool ShowSelection = Composed ? Composed->Target < Composed->TargetEnd
                                            : Enabled && E->Anchor != E->Caret && (E->Focused || (Style & ES_NOHIDESEL));
        const size_t S = !ShowSelection ? 0 : Composed ? Composed->Target : E->SelStart();
        const size_t End = !ShowSelection ? 0 : Composed ? Composed->TargetEnd : E->SelEnd();
        if (const TEditLayout* Lay = L.Layout()) {
            PaintLaidOut(DC, *Lay, T, X0, Top, M.tmHeight, Slack, F, S, End, TextColour);
        } else {
            SetTextColor(DC, TextColour);
            Run(0, S);
            Run(End, T.size());
            if (ShowSelection) {
                const TRect H =
                    Intersect(TRect{int32_t(X0 + L.XOf(T, S)), Top, int32_t(X0 + L.XOf(T, End)), Top + M.tmHeight}, F);
                FillRect(DC, &H, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
                Run(S, End);
            }
        }
        if (Composed) UnderlineComposition(DC, L, T, *Composed, X0, Top + M.tmHeight, F, TextColour);
        E->CaretRect = TRect{};
        if (E->Focused && Enabled) {
            const int64_t Cx = X0 + L.XOf(T, E->Caret);
            if (Cx >= F.Left && Cx < F.Right)
                E->CaretRect = Intersect(TRect{int32_t(Cx), Top, int32_t(Cx) + 1, Top + M.tmHeight}, F);
            if (!E->CaretOff) FillColour(DC, E->CaretRect, TextColour);
            const int32_t At = int32_t(std::clamp<int64_t>(Cx, F.Left, F.Right));
            CaretAt = TRect{At, Top, At + 1, Top + M.tmHeight};
        }
    } catch (const std::exception&) {
        // Out of memory while laying the text out: the background stays without text.
    }
    RestoreDC(DC, Saved);
    if (CaretAt) EditImeCaretAt(Wnd, *CaretAt);
}

LRESULT EraseBackground(HWND Wnd, HDC DC) {
    if (!DC) return 0;
    TRect Client;
    GetClientRect(Wnd, &Client);
    const int Saved = SaveDC(DC);
    const HBRUSH Brush = Colours(Wnd, DC);
    if (IsWindow(Wnd)) FillRect(DC, &Client, Brush);
    RestoreDC(DC, Saved);
    return 1;
}

LRESULT Clamp16(size_t V) { return LRESULT(std::min<size_t>(V, 0xFFFF)); }

// ---- the window procedure ----
LRESULT Handle(HWND Wnd, TEditState& E, UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_SETTEXT:
            SetText(Wnd, E, reinterpret_cast<const char*>(LParam));
            Notify(Wnd, EN_CHANGE);
            return TRUE;
        case WM_GETTEXT: {
            auto* Buffer = reinterpret_cast<char*>(LParam);
            if (!Buffer || WParam == 0) return 0;
            const size_t N = FloorPos(E.Text, std::min(E.Text.size(), size_t(WParam) - 1));
            std::memcpy(Buffer, E.Text.data(), N);
            Buffer[N] = '\0';
            return LRESULT(N);
        }
        case WM_GETTEXTLENGTH: return LRESULT(E.Text.size());
        case WM_SETFONT:
            E.Font = reinterpret_cast<HFONT>(WParam);
            E.Line = TLine{};  // a handle may come back for another font
            KeepCaretInView(Wnd, E);
            if (LParam) InvalidateRect(Wnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(E.Font);
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        case WM_SETFOCUS:
            E.Focused = true;
            Invalidate(Wnd);
            Notify(Wnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            E.Focused = false;
            StopDrag(Wnd, E);
            Invalidate(Wnd);
            Notify(Wnd, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            if (!WParam) StopDrag(Wnd, E);
            Invalidate(Wnd);
            return 0;
        case WM_SIZE:
        case WM_STYLECHANGED:
            SetImeBlocked(Wnd, IsMasked(Wnd));
            KeepCaretInView(Wnd, E);
            Invalidate(Wnd);
            return DefWindowProc(Wnd, Msg, WParam, LParam);
        case WM_ERASEBKGND: return EraseBackground(Wnd, reinterpret_cast<HDC>(WParam));
        case WM_PAINT: {
            if (WParam) {
                Paint(Wnd, reinterpret_cast<HDC>(WParam));
                return 0;
            }
            PAINTSTRUCT PS;
            if (const HDC DC = BeginPaint(Wnd, &PS)) {
                Paint(Wnd, DC);
                EndPaint(Wnd, &PS);
            }
            return 0;
        }
        case WM_KEYDOWN: return KeyDown(Wnd, E, WParam);
        case WM_CHAR: return Char(Wnd, E, uint32_t(WParam));
        case WM_LBUTTONDOWN: return ButtonDown(Wnd, WParam, GET_X_LPARAM(LParam), false);
        case WM_LBUTTONDBLCLK: return ButtonDown(Wnd, WParam, GET_X_LPARAM(LParam), true);
        case WM_RBUTTONDOWN: return RightButtonDown(Wnd, GET_X_LPARAM(LParam));
        case WM_CONTEXTMENU: return ContextMenu(Wnd, LParam);
        case WM_MOUSEMOVE: return DragTo(Wnd, E, WParam, GET_X_LPARAM(LParam));
        case WM_LBUTTONUP:
            if (E.Dragging) {
                StopDrag(Wnd, E);
                OfferPrimary(Wnd, E);
                if (GetCapture() == Wnd) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(LParam) != Wnd) StopDrag(Wnd, E);
            return 0;
        case WM_MBUTTONDOWN:  // the middle button pastes the primary selection where it is clicked
            if (IsReadOnly(Wnd)) return 0;
            if (const std::string T = GetPrimarySelection(); !T.empty()) {
                const size_t P = PosFromX(Wnd, E, GET_X_LPARAM(LParam));
                Select(Wnd, E, P, P);
                Announce(Wnd, Replace(Wnd, E, PasteText(T, StyleOf(Wnd)), TUndo::Record));
            }
            return 0;
        case WM_CUT: Announce(Wnd, Cut(Wnd, E)); return 0;
        case WM_COPY: Copy(Wnd, E); return 0;
        case WM_PASTE: Announce(Wnd, Paste(Wnd, E)); return 0;
        case WM_CLEAR: Announce(Wnd, ClearSelection(Wnd, E)); return 0;
        case WM_UNDO:
        case EM_UNDO: {
            // A single-line edit answers TRUE whether or not it undid anything.
            const bool SingleLine = !(StyleOf(Wnd) & ES_MULTILINE);
            if (IsReadOnly(Wnd) || !Undo(Wnd, E)) return SingleLine;
            Notify(Wnd, EN_CHANGE);
            return TRUE;
        }
        case EM_CANUNDO: return E.CanUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            E.CanUndo = false;
            E.Run = TEditState::TRun::None;
            E.UndoRemoved.clear();
            return 0;
        case EM_GETSEL: {
            if (auto* P = reinterpret_cast<DWORD*>(WParam)) *P = DWORD(E.SelStart());
            if (auto* P = reinterpret_cast<DWORD*>(LParam)) *P = DWORD(E.SelEnd());
            return MAKELRESULT(int32_t(Clamp16(E.SelStart())), int32_t(Clamp16(E.SelEnd())));
        }
        case EM_SETSEL: {
            // 32-bit values: −1 arrives sign-extended or not, as the caller's WPARAM was made. A
            // start of −1 deselects; any other negative value reads as unsigned, past the end, so
            // (−2, −1) puts the caret at the end for EM_REPLACESEL to append.
            const uint32_t Start = uint32_t(WParam), End = uint32_t(LParam);
            const size_t N = E.Text.size();
            if (Start == UINT32_MAX)
                Select(Wnd, E, E.Caret, E.Caret);
            else
                Select(Wnd, E, std::min(size_t(Start), N), std::min(size_t(End), N));
            return 0;
        }
        case EM_REPLACESEL:
            Announce(Wnd, Replace(Wnd, E, Clean(reinterpret_cast<const char*>(LParam), StyleOf(Wnd)),
                                  WParam ? TUndo::Record : TUndo::Forget));
            return 0;
        case EM_LIMITTEXT: E.Limit = WParam ? std::min(size_t(WParam), NoLimit) : NoLimit; return 0;
        case EM_GETLIMITTEXT: return LRESULT(E.Limit);
        case EM_GETMODIFY: return E.Modified ? TRUE : FALSE;
        case EM_SETMODIFY: E.Modified = WParam != 0; return 0;
        case EM_SETREADONLY: {
            const DWORD S = StyleOf(Wnd);
            SetWindowLongPtr(Wnd, GWL_STYLE, intptr_t(WParam ? (S | ES_READONLY) : (S & ~ES_READONLY)));
            Invalidate(Wnd);
            return TRUE;
        }
        case EM_SETPASSWORDCHAR: {
            E.PasswordChar = uint32_t(WParam);
            const DWORD S = StyleOf(Wnd);
            SetWindowLongPtr(Wnd, GWL_STYLE, intptr_t(WParam ? (S | ES_PASSWORD) : (S & ~ES_PASSWORD)));
            SetImeBlocked(Wnd, WParam != 0);  // a password is never composed
            KeepCaretInView(Wnd, E);
            Invalidate(Wnd);
            return 0;
        }
        case EM_GETPASSWORDCHAR:
            return IsMasked(Wnd) ? LRESULT(E.PasswordChar ? E.PasswordChar : DefaultPasswordChar) : 0;
        case EM_SCROLLCARET:
            KeepCaretInView(Wnd, E);
            Invalidate(Wnd);
            return TRUE;
        case EM_GETFIRSTVISIBLELINE: {
            TLine& L = LineOf(Wnd, E);
            const TRect R = FormatRect(Wnd, E);
            if (Fits(L.Width(), R)) return 0;
            return LRESULT(L.BoundaryFrom(E.Text, std::clamp<int64_t>(E.ScrollX, 0, MaxScroll(L.Width(), R)), false));
        }
        case EM_GETLINECOUNT: return 1;
        case EM_LINEINDEX: return int32_t(uint32_t(WParam)) <= 0 && int32_t(uint32_t(WParam)) >= -1 ? 0 : -1;
        case EM_LINELENGTH: return LRESULT(E.Text.size());
        case EM_LINEFROMCHAR: return 0;
        case EM_GETRECT:
            if (auto* R = reinterpret_cast<TRect*>(LParam)) *R = FormatRect(Wnd, E);
            return 0;
        case EM_SETMARGINS:
            if (WParam & EC_LEFTMARGIN) E.LeftMargin = LOWORD(uintptr_t(LParam));
            if (WParam & EC_RIGHTMARGIN) E.RightMargin = HIWORD(uintptr_t(LParam));
            KeepCaretInView(Wnd, E);
            Invalidate(Wnd);
            return 0;
        case EM_GETMARGINS: return MAKELRESULT(E.LeftMargin, E.RightMargin);
        case EM_POSFROMCHAR:
            // −1 at the end too: there is no character there.
            if (WParam >= E.Text.size()) return -1;
            return MAKELRESULT(int32_t(CaretX(Wnd, E, size_t(WParam))), FormatRect(Wnd, E).Top);
        case EM_CHARFROMPOS: return MAKELRESULT(int32_t(Clamp16(PosFromX(Wnd, E, GET_X_LPARAM(LParam)))), 0);
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_SETCONTEXT: return EditImeMessage(Wnd, Msg, WParam, LParam);
        default: return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

}  // namespace

LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NCCREATE) {
        const auto* CS = reinterpret_cast<const CREATESTRUCT*>(LParam);
        TEditState& E = Edits()[Wnd];
        E = TEditState{};
        if (CS && (CS->style & ES_PASSWORD)) E.PasswordChar = DefaultPasswordChar;
        SetWholeText(E, Clean(CS ? CS->lpszName : nullptr, CS ? CS->style : 0));
        if (!DefWindowProc(Wnd, Msg, WParam, LParam)) return FALSE;
        DefWindowProc(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(E.Text.c_str()));
        if (CS && (CS->style & ES_PASSWORD)) SetImeBlocked(Wnd, true);
        return TRUE;
    }
    if (Msg == WM_NCDESTROY) {
        Edits().erase(Wnd);
        EditImeForget(Wnd);
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    TEditState* E = Find(Wnd);
    if (!E) {
        // A window that got this procedure after its creation starts with its own text.
        if (!IsWindow(Wnd)) return 0;
        const std::string Own = LookupWindow(Wnd)->Text;
        E = &Edits()[Wnd];
        SetWholeText(*E, Clean(Own, StyleOf(Wnd)));
    }
    const TCaretSpot Before = SpotOf(*E);
    const LRESULT R = Handle(Wnd, *E, Msg, WParam, LParam);
    if (TEditState* After = Find(Wnd)) {
        FollowCaret(Wnd, *After, Msg, Before);
        AnnounceCaret(Wnd, *After, Before);
    }
    return R;
}

void EditCommit(HWND Wnd, const std::string& Text) {
    TEditState* E = Find(Wnd);
    if (!E) return;
    // A result is typing: control characters (line breaks, Tab) insert nothing, as typed ones do.
    std::string Typed = Clean(Text, StyleOf(Wnd));
    std::erase_if(Typed, [](char C) { return uint8_t(C) < 0x20 || C == 0x7F; });
    if (Typed.empty()) return;
    const bool Digits = std::all_of(Typed.begin(), Typed.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (IsReadOnly(Wnd) || ((StyleOf(Wnd) & ES_NUMBER) && !Digits)) {
        MessageBeep(MB_OK);
        return;
    }
    const TChange C = Replace(Wnd, *E, Typed, TUndo::Record);
    if (C.Truncated) MessageBeep(MB_OK);  // what did not fit is not taken in without a sound
    Announce(Wnd, C);
}

int32_t EditCaretX(HWND Wnd, size_t Pos) {
    TEditState* E = Find(Wnd);
    return E ? int32_t(std::clamp<int64_t>(CaretX(Wnd, *E, Pos), INT32_MIN, INT32_MAX)) : 0;
}

size_t EditCaretPos(HWND Wnd) {
    const TEditState* E = Find(Wnd);
    return E ? E->Caret : 0;
}

// ---- registration ----
bool RegisterEditClass() {
    WNDCLASS C{};
    if (GetClassInfo(nullptr, EditClassName, &C)) return true;
    C.style = CS_DBLCLKS;
    C.lpfnWndProc = &EditWndProc;
    C.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    C.lpszClassName = EditClassName;
    return RegisterClass(&C) != 0;
}

}  // namespace Windows::detail
