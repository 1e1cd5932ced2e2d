// The edit-mask language: parsing, formatting, saving and validating texts.
//
// Sections: code points · parsing · positions · texts · the unit's functions.
#include "platform/vcl/MaskUtils.h"

#include <algorithm>

namespace Vcl {

namespace {
// Parses a mask string into a list of positions and converts texts between a plain value, an edit
// text with one code point per position, and the saved form. UTF-8 is decoded on entry and encoded
// on exit, so the work in between indexes cells and positions with the same number. The
// constructor fills the positions, the blank, the '!' flag and the save flag, and the other
// methods of the mask only read them. Format lays a value out through Fit, and Conform does so
// only when the text is not an edit text already. Saved and FirstInvalid start from Cells, and
// they share with Fit one rule for what counts as blank.
constexpr uint32_t Replacement = 0xFFFD;

bool IsControl(uint32_t C) { return C < 0x20 || C == 0x7F; }
}  // namespace

// ---- code points ----
std::u32string DecodeUtf8(const std::string& S) {
    // Decoding does not fail: a byte that starts no valid sequence becomes one U+FFFD. The result
    // therefore has at most as many code points as S has bytes.
    std::u32string Out;
    Out.reserve(S.size());
    const size_t N = S.size();
    for (size_t I = 0; I < N;) {
        const auto L = uint8_t(S[I]);
        if (L < 0x80) {
            Out += char32_t(L);
            ++I;
            continue;
        }
        size_t Need = 0;
        uint32_t Least = 0;
        // The lead byte gives the length and the smallest value that length may carry. A stray
        // continuation byte, or one from 0xF8 up, leaves Need at 0 and is rejected below.
        if ((L & 0xE0) == 0xC0) {
            Need = 2;
            Least = 0x80;
        } else if ((L & 0xF0) == 0xE0) {
            Need = 3;
            Least = 0x800;
        } else if ((L & 0xF8) == 0xF0) {
            Need = 4;
            Least = 0x10000;
        }
        // A sequence cut off by the end of S is refused here, before the loop would read past it.
        bool Ok = Need != 0 && N - I >= Need;
        // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
        // 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
        uint32_t V = Ok ? L & (0x7Fu >> Need) : 0;
        for (size_t K = 1; Ok && K < Need; ++K) {
            const auto B = uint8_t(S[I + K]);
            Ok = (B & 0xC0) == 0x80;
            V = (V << 6) | (B & 0x3F);
        }
        // Refuses overlong forms (C0 80 would give 0, below 0x80), surrogates and values past the
        // Unicode range.
        Ok = Ok && V >= Least && V <= 0x10FFFF && (V < 0xD800 || V > 0xDFFF);
        Out += char32_t(Ok ? V : Replacement);
        // After a bad sequence only its first byte is skipped, so a good character behind a broken
        // lead survives: E2 41 gives U+FFFD and 'A'.
        I += Ok ? Need : 1;
    }
    return Out;
}

// Malformed input does not round-trip, since a bad byte was decoded to U+FFFD. The masked edit
// also encodes prefixes of its cells to get byte offsets for the native edit.
std::string EncodeUtf8(const std::u32string& S) {
    std::string Out;
    Out.reserve(S.size());
    for (char32_t C : S) AppendUtf8(Out, uint32_t(C));
    return Out;
}

// ASCII digits only: full-width or Arabic-Indic digits are refused by digit positions.
bool IsDigitCodePoint(uint32_t C) { return C >= '0' && C <= '9'; }

// Judges a single code point. Combining marks such as U+0301 are in none of the ranges, so a
// letter position takes a precomposed accented letter but not a separate accent.
bool IsLetterCodePoint(uint32_t C) {
    if (C < 0x80) return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
    if (C < 0x100) return C == 0xAA || C == 0xB5 || C == 0xBA || (C >= 0xC0 && C != 0xD7 && C != 0xF7);
    struct TRange {
        uint32_t Lo, Hi;
    };
    static constexpr TRange Letters[] = {
        {0x0100, 0x02AF},                                        // Latin Extended-A and -B, IPA
        {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D},    // Greek
        {0x037F, 0x037F}, {0x0386, 0x0386}, {0x0388, 0x03F5}, {0x03F7, 0x03FF},
        {0x0400, 0x0481}, {0x048A, 0x052F},                      // Cyrillic
        {0x0531, 0x0556}, {0x0561, 0x0587},                      // Armenian
        {0x05D0, 0x05EA},                                        // Hebrew
        {0x0620, 0x064A},                                        // Arabic
        {0x0E01, 0x0E30},                                        // Thai
        {0x10A0, 0x10FF},                                        // Georgian
        {0x1E00, 0x1FBC}, {0x1FC2, 0x1FCC}, {0x1FD0, 0x1FDB},    // Latin Extended Additional, Greek Extended
        {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FFC},
        {0x3041, 0x3096}, {0x30A1, 0x30FA},                      // kana
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},    // CJK
        {0xAC00, 0xD7A3},                                        // Hangul
        {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},                      // full-width Latin
    };
    // Both ends of a range count, and the search is linear, so the order of the table does not
    // matter.
    for (const TRange& R : Letters)
        if (C >= R.Lo && C <= R.Hi) return true;
    return false;
}

// Maps one code point to exactly one, as a cell holds no more; whatever has no rule here, such as
// U+00DF, comes back unchanged.
uint32_t UpperCodePoint(uint32_t C) {
    if (C >= 'a' && C <= 'z') return C - 0x20;
    if (C < 0x80) return C;
    if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return C - 0x20;
    // The capital of U+00FF lies outside Latin-1, so the offset of 0x20 does not hold for it.
    if (C == 0xFF) return 0x178;
    if (C >= 0x100 && C <= 0x17F) {
        if (C == 0x131) return 'I';
        if (C == 0x17F) return 'S';
        // Pairs: upper on even code points, then on odd ones from U+0139 and from U+0179.
        const bool OddUpper = (C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E);
        // These stand outside the pairing and must be caught before the parity rule, which would
        // turn U+0149 into U+0148.
        if (C == 0x130 || C == 0x138 || C == 0x149 || C == 0x178) return C;
        // U+0101 is odd where capitals are even, so it becomes U+0100; U+013A is even where
        // capitals are odd, so it becomes U+0139.
        return ((C & 1) != 0) != OddUpper ? C - 1 : C;
    }
    // Final sigma shares its capital with the ordinary sigma; the plain offset would give the
    // unassigned U+03A2.
    if (C >= 0x3B1 && C <= 0x3C9) return C == 0x3C2 ? 0x3A3 : C - 0x20;
    if (C == 0x3AC) return 0x386;
    if (C >= 0x3AD && C <= 0x3AF) return C - 0x25;
    if (C == 0x3CC) return 0x38C;
    if (C == 0x3CD || C == 0x3CE) return C - 0x3F;
    if (C >= 0x430 && C <= 0x44F) return C - 0x20;
    if (C >= 0x450 && C <= 0x45F) return C - 0x50;
    if (C >= 0xFF41 && C <= 0xFF5A) return C - 0x20;
    return C;
}

// Not an exact inverse of UpperCodePoint: U+0131 goes up to 'I' and comes down as 'i', and final
// sigma comes back as the ordinary one.
uint32_t LowerCodePoint(uint32_t C) {
    if (C >= 'A' && C <= 'Z') return C + 0x20;
    if (C < 0x80) return C;
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return C + 0x20;
    // Must come before the pair rule, which would give U+0179.
    if (C == 0x178) return 0xFF;
    if (C >= 0x100 && C <= 0x17F) {
        if (C == 0x130) return 'i';
        const bool OddUpper = (C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E);
        // Needed for U+0138 above all: it is even and would otherwise be taken for the capital of
        // U+0139.
        if (C == 0x131 || C == 0x138 || C == 0x149 || C == 0x17F) return C;
        return ((C & 1) != 0) == OddUpper ? C + 1 : C;
    }
    if (C >= 0x391 && C <= 0x3A9 && C != 0x3A2) return C + 0x20;
    if (C == 0x386) return 0x3AC;
    if (C >= 0x388 && C <= 0x38A) return C + 0x25;
    if (C == 0x38C) return 0x3CC;
    if (C == 0x38E || C == 0x38F) return C + 0x3F;
    if (C >= 0x410 && C <= 0x42F) return C + 0x20;
    if (C >= 0x400 && C <= 0x40F) return C + 0x50;
    if (C >= 0xFF21 && C <= 0xFF3A) return C + 0x20;
    return C;
}

// ---- parsing ----
namespace {

// The mask part ends at the first ';' not escaped; -1 when there is none.
struct TFields {
    std::u32string Mask;
    bool HasSave = false, HasBlank = false;
    std::u32string Save, Blank;
};

// "00/00;0;_" splits into the mask "00/00", the save field "0" and the blank field "_".
TFields SplitFields(const std::string& EditMask) {
    TFields F;
    const std::u32string U = DecodeUtf8(EditMask);
    size_t I = 0;
    for (; I < U.size(); ++I) {
        if (U[I] == U';') break;
        // Steps over the escaped character so that "\;" does not end the mask. The backslash stays
        // in the mask part, where the constructor interprets it.
        if (U[I] == U'\\' && I + 1 < U.size()) ++I;
    }
    F.Mask = U.substr(0, I);
    if (I >= U.size()) return F;
    const size_t SaveStart = I + 1;
    // Escapes have no meaning from here on. The blank field is everything after the second ';', so
    // "00;0;;" makes ';' itself the blank.
    const size_t Second = U.find(U';', SaveStart);
    F.HasSave = true;
    F.Save = U.substr(SaveStart, Second == std::u32string::npos ? std::u32string::npos : Second - SaveStart);
    if (Second != std::u32string::npos) {
        F.HasBlank = true;
        F.Blank = U.substr(Second + 1);
    }
    return F;
}

// Capital class letters and '0' demand an entry; '9', '#' and the small letters may stay blank.
// Any other character sets only Literal, which relies on a fresh TMaskPosition being a literal.
TMaskPosition PositionFor(char32_t C, TMaskCase Case) {
    TMaskPosition P;
    P.Case = Case;
    switch (C) {
        case U'0': P.CharType = mcDigit, P.Required = true; break;
        case U'9': P.CharType = mcDigit; break;
        case U'#': P.CharType = mcDigitOrSign; break;
        case U'L': P.CharType = mcLetter, P.Required = true; break;
        case U'l': P.CharType = mcLetter; break;
        case U'A': P.CharType = mcAlphaNumeric, P.Required = true; break;
        case U'a': P.CharType = mcAlphaNumeric; break;
        case U'C': P.CharType = mcAnyChar, P.Required = true; break;
        case U'c': P.CharType = mcAnyChar; break;
        default: P.Literal = uint32_t(C); break;
    }
    return P;
}

}  // namespace

TEditMask::TEditMask(const std::string& EditMask) {
    const TFields F = SplitFields(EditMask);
    // Only a save field starting with '0' drops the literals; "00", "00;" and "00;1" all keep
    // them.
    FSaveLiterals = !(F.HasSave && !F.Save.empty() && F.Save[0] == U'0');
    // A blank field that is empty, longer than one code point or a control character is ignored,
    // and FBlank keeps its initial value.
    if (F.HasBlank && F.Blank.size() == 1 && !IsControl(F.Blank[0])) FBlank = uint32_t(F.Blank[0]);

    const std::u32string& M = F.Mask;
    FPositions.reserve(M.size());
    TMaskCase Case = mkNone;
    for (size_t I = 0; I < M.size(); ++I) {
        const char32_t C = M[I];
        TMaskPosition P;
        if (C == U'\\') {
            if (I + 1 >= M.size()) break;  // a trailing escape escapes nothing
            // Bypasses PositionFor, so "\0" is the literal '0' and not a digit position.
            P.Literal = uint32_t(M[++I]);
        } else if (C == U'!') {
            // Takes no position and affects the whole mask, wherever it stands.
            FReverse = true;
            continue;
        } else if (C == U'>') {
            Case = mkUpper;
            continue;
        } else if (C == U'<') {
            // "<>" ends case conversion. It has to be recognised as a pair, or the '>' would be
            // read on its own and switch to upper case.
            if (I + 1 < M.size() && M[I + 1] == U'>') {
                ++I;
                Case = mkNone;
            } else {
                Case = mkLower;
            }
            continue;
        } else {
            P = PositionFor(C, Case);
        }
        // The edit is one line: a line break or other control character cannot be shown in place.
        if (P.IsLiteral() && IsControl(P.Literal)) continue;
        FPositions.push_back(P);
    }
}

// ---- positions ----
bool TMaskPosition::Accepts(uint32_t Ch) const {
    // Checked ahead of the class, so that even an any-character position refuses control
    // characters and surrogates.
    if (IsControl(Ch) || Ch > 0x10FFFF || (Ch >= 0xD800 && Ch <= 0xDFFF)) return false;
    switch (CharType) {
        case mcLiteral: return false;
        case mcDigit: return IsDigitCodePoint(Ch);
        case mcDigitOrSign: return IsDigitCodePoint(Ch) || Ch == '+' || Ch == '-';
        case mcLetter: return IsLetterCodePoint(Ch);
        case mcAlphaNumeric: return IsLetterCodePoint(Ch) || IsDigitCodePoint(Ch);
        case mcAnyChar: return true;
    }
    return false;
}

// Applies the case that was in force where the position was parsed. Typing and pasting convert
// before asking Accepts; Fit does not call this, so a formatted value keeps its case.
uint32_t TMaskPosition::Convert(uint32_t Ch) const {
    switch (Case) {
        case mkUpper: return UpperCodePoint(Ch);
        case mkLower: return LowerCodePoint(Ch);
        default: return Ch;
    }
}

// Returns Pos itself when it is editable, and the number of positions when nothing editable
// follows.
size_t TEditMask::NextEditable(size_t Pos) const {
    for (size_t I = Pos; I < FPositions.size(); ++I)
        if (!FPositions[I].IsLiteral()) return I;
    return FPositions.size();
}

// Looks strictly before Pos and, like NextEditable, reports "none" as the number of positions, so
// callers must compare with Count(). In "(00)", 3 gives 2 and 1 gives 4.
size_t TEditMask::PrevEditable(size_t Pos) const {
    for (size_t I = std::min(Pos, FPositions.size()); I > 0; --I)
        if (!FPositions[I - 1].IsLiteral()) return I - 1;
    return FPositions.size();
}

// A space counts as unfilled except where any character is allowed; there it is a real entry and
// satisfies a required position.
bool TEditMask::IsBlankCell(size_t Pos, uint32_t Cell) const {
    if (Cell == FBlank) return true;
    return Cell == ' ' && Pos < FPositions.size() && FPositions[Pos].CharType != mcAnyChar;
}

// Does not check the class: a letter placed in a digit position stays there until FirstInvalid
// reports it.
uint32_t TEditMask::Placed(size_t Pos, uint32_t Ch) const {
    if (IsControl(Ch) || IsBlankCell(Pos, Ch)) return FBlank;
    return Ch;
}

// ---- texts ----
std::u32string TEditMask::EmptyCells() const {
    std::u32string Cells(FPositions.size(), char32_t(FBlank));
    for (size_t I = 0; I < FPositions.size(); ++I)
        if (FPositions[I].IsLiteral()) Cells[I] = char32_t(FPositions[I].Literal);
    return Cells;
}

std::u32string TEditMask::Fit(const std::u32string& Value, bool WithLiterals) const {
    std::u32string Cells = EmptyCells();
    const size_t N = FPositions.size();
    // Puts Run into the editable positions [From, To), aligned by '!', cut to fit.
    auto Place = [&](const std::u32string& Run, size_t From, size_t To, bool Editables) {
        std::vector<size_t> Slots;
        for (size_t I = From; I < To; ++I)
            if (!Editables || !FPositions[I].IsLiteral()) Slots.push_back(I);
        // With '!' both the slots and the run are counted from their ends. For "!999", "12" leaves
        // the first slot blank, and "1234" keeps "234"; without '!' the latter keeps "123".
        const size_t K = std::min(Run.size(), Slots.size());
        const size_t SlotFirst = FReverse ? Slots.size() - K : 0;
        const size_t RunFirst = FReverse ? Run.size() - K : 0;
        for (size_t J = 0; J < K; ++J)
            Cells[Slots[SlotFirst + J]] = char32_t(Placed(Slots[SlotFirst + J], uint32_t(Run[RunFirst + J])));
    };
    // Literals in Value get no special treatment here: "1231" under "00/00" gives "12/31", but
    // "12/31" would put its '/' into an editable cell.
    if (!WithLiterals) {
        Place(Value, 0, N, true);
        return Cells;
    }
    // Cut at the literals: each run of editable positions takes what Value has before the
    // literal after the run; a Value without that literal is read as a stream.
    size_t V = 0;
    // V is the read position in Value and never passes its end. Under "00/00", "1/2" is cut at
    // '/', so "1" goes to the first run and "2" to the second, each followed by a blank.
    for (size_t I = 0; I < N;) {
        if (FPositions[I].IsLiteral()) {
            // A literal missing from Value consumes nothing, which lets "1231" continue with "31"
            // after the '/' of the mask.
            if (V < Value.size() && uint32_t(Value[V]) == FPositions[I].Literal) ++V;
            ++I;
            continue;
        }
        size_t J = I;
        while (J < N && !FPositions[J].IsLiteral()) ++J;
        size_t End = std::min(Value.size(), V + (J - I));  // a stream: as many as fit
        if (J == N) {
            // The last run is offered all that remains, so that Place decides by '!' which end is
            // cut off.
            End = Value.size();
        } else {
            const size_t At = Value.find(char32_t(FPositions[J].Literal), V);
            if (At != std::u32string::npos) End = At;
        }
        Place(Value.substr(V, End - V), I, J, false);
        V = End;
        I = J;
    }
    return Cells;
}

std::string TEditMask::Format(const std::string& Value, bool WithLiterals) const {
    return EncodeUtf8(Fit(DecodeUtf8(Value), WithLiterals));
}

// An edit text has the right length and every literal in place; its editable cells are only
// normalised to the blank. Anything else is laid out as a value.
std::string TEditMask::Conform(const std::string& Text) const {
    std::u32string U = DecodeUtf8(Text);
    bool IsEditText = U.size() == FPositions.size();
    for (size_t I = 0; IsEditText && I < U.size(); ++I)
        IsEditText = !FPositions[I].IsLiteral() || uint32_t(U[I]) == FPositions[I].Literal;
    if (!IsEditText) return Format(Text);
    for (size_t I = 0; I < U.size(); ++I)
        if (!FPositions[I].IsLiteral()) U[I] = char32_t(Placed(I, uint32_t(U[I])));
    return EncodeUtf8(U);
}

// Guarantees one cell per position, which lets callers index FPositions by cell. A text of the
// right length is returned as it is, without comparing its literals.
std::u32string TEditMask::Cells(const std::string& EditText) const {
    std::u32string U = DecodeUtf8(EditText);
    if (U.size() == FPositions.size()) return U;
    return DecodeUtf8(Conform(EditText));
}

std::string TEditMask::Saved(const std::string& EditText, bool WithLiterals) const {
    const std::u32string Cells = this->Cells(EditText);
    const size_t N = Cells.size();
    if (WithLiterals) {
        // Trimming and padding again with spaces at the same end leaves every position in place.
        std::u32string Out = Cells;
        for (size_t I = 0; I < N; ++I)
            if (!FPositions[I].IsLiteral() && IsBlankCell(I, uint32_t(Cells[I]))) Out[I] = U' ';
        return EncodeUtf8(Out);
    }
    std::vector<size_t> Editable;
    for (size_t I = 0; I < N; ++I)
        if (!FPositions[I].IsLiteral()) Editable.push_back(I);
    // Trims only the end that Fit leaves open: the trailing one, or the leading one with '!'.
    // Inner blanks must stay as spaces to hold later characters in place: with '_' as blank,
    // "1_/3_" is saved as "1 3" and formats back to the same cells. An edit text with nothing
    // entered saves as empty.
    size_t First = 0, Last = Editable.size();
    if (FReverse)
        while (First < Last && IsBlankCell(Editable[First], uint32_t(Cells[Editable[First]]))) ++First;
    else
        while (Last > First && IsBlankCell(Editable[Last - 1], uint32_t(Cells[Editable[Last - 1]]))) --Last;
    std::u32string Out;
    for (size_t K = First; K < Last; ++K) {
        const size_t I = Editable[K];
        Out += IsBlankCell(I, uint32_t(Cells[I])) ? U' ' : Cells[I];
    }
    return EncodeUtf8(Out);
}

int32_t TEditMask::FirstInvalid(const std::string& EditText) const {
    const std::u32string Cells = this->Cells(EditText);
    for (size_t I = 0; I < FPositions.size(); ++I) {
        const TMaskPosition& P = FPositions[I];
        if (P.IsLiteral()) continue;
        const auto C = uint32_t(Cells[I]);
        // A blank is wrong only where an entry is required; any other cell must fit its class.
        // Under "00/99" with '_' as blank, "12/__" passes and "1_/__" returns 1.
        if (IsBlankCell(I, C) ? P.Required : !P.Accepts(C)) return int32_t(I);
    }
    return -1;
}

// ---- the unit's functions ----
std::string FormatMaskText(const std::string& EditMask, const std::string& Value) {
    // An empty mask has no positions, so formatting with it would lose the whole value.
    if (EditMask.empty()) return Value;
    return TEditMask(EditMask).Format(Value);
}

// Parses the whole mask on each call; an empty mask gives true.
bool MaskGetMaskSave(const std::string& EditMask) { return TEditMask(EditMask).SaveLiterals(); }

uint32_t MaskGetMaskBlank(const std::string& EditMask) { return TEditMask(EditMask).Blank(); }

}  // namespace Vcl
