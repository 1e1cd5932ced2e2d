// The native edit's words: see EditWords_p.h.
#include "platform/win/EditWords_p.h"

namespace Windows::detail {

// White space, line breaks among it (a text set from outside may hold them), without the
// no-break spaces, whose purpose is to hold their neighbours together.
TWordClass WordClassOf(uint32_t C) {
    switch (C) {
        case '\t':
        case '\n':
        case 0x0B:
        case 0x0C:
        case '\r':
        case ' ':
        case 0x85:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x205F:
        case 0x3000: return TWordClass::Space;
        case '-':
        case 0x2010: return TWordClass::Hyphen;  // HYPHEN; the non-breaking one stays a letter
        default: return C >= 0x2000 && C <= 0x200A && C != 0x2007 ? TWordClass::Space : TWordClass::Other;
    }
}

namespace {
bool IsContinuation(char C) { return (uint8_t(C) & 0xC0) == 0x80; }
}  // namespace

size_t TCodePointUnits::Next(size_t Pos) const {
    ++Pos;
    while (Pos < FText.size() && IsContinuation(FText[Pos])) ++Pos;
    return Pos;
}

size_t TCodePointUnits::Prev(size_t Pos) const {
    --Pos;
    while (Pos > 0 && IsContinuation(FText[Pos])) --Pos;
    return Pos;
}

TWordClass TCodePointUnits::ClassAt(size_t Pos) const {
    if (FMasked) return TWordClass::Other;
    const auto L = uint8_t(FText[Pos]);
    if (L < 0x80) return WordClassOf(L);
    const size_t N = L >= 0xF0 ? 4 : L >= 0xE0 ? 3 : 2;
    uint32_t V = L & (0x7Fu >> N);
    for (size_t K = 1; K < N && Pos + K < FText.size(); ++K) V = V << 6 | (uint8_t(FText[Pos + K]) & 0x3F);
    return WordClassOf(V);
}

namespace {
// Whether a word starts between units of these classes.
bool Breaks(TWordClass Before, TWordClass After) { return Before != TWordClass::Other && After != TWordClass::Space; }
}  // namespace

bool IsWordStart(const TWordUnits& U, size_t Pos) {
    if (Pos >= U.End()) return false;
    return Pos == 0 || Breaks(U.ClassAt(U.Prev(Pos)), U.ClassAt(Pos));
}

size_t WordRight(const TWordUnits& U, size_t Pos) {
    const size_t End = U.End();
    if (Pos >= End) return End;
    TWordClass Before = U.ClassAt(Pos);
    for (Pos = U.Next(Pos); Pos < End; Pos = U.Next(Pos)) {
        const TWordClass At = U.ClassAt(Pos);
        if (Breaks(Before, At)) break;
        Before = At;
    }
    return Pos;
}

size_t WordLeft(const TWordUnits& U, size_t Pos) {
    if (Pos == 0) return 0;
    Pos = U.Prev(Pos);
    if (Pos == 0) return 0;
    TWordClass At = U.ClassAt(Pos);
    for (; Pos > 0; Pos = U.Prev(Pos)) {
        const TWordClass Before = U.ClassAt(U.Prev(Pos));
        if (Breaks(Before, At)) break;
        At = Before;
    }
    return Pos;
}

std::pair<size_t, size_t> WordAround(const TWordUnits& U, size_t Pos) {
    const size_t End = U.End();
    if (End == 0) return {0, 0};
    if (Pos >= End) Pos = U.Prev(End);
    const size_t Start = IsWordStart(U, Pos) ? Pos : WordLeft(U, Pos);
    return {Start, WordRight(U, Pos)};
}

}  // namespace Windows::detail
