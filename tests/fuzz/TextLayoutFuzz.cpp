// libFuzzer target: the edit's laid-out line over any text. An input is a byte of settings
// (direction, font, how often the text repeats), the text, and after a 0xFF byte a few edits.
// The text is made clean as the edit makes it (valid UTF-8, no line breaks) and repeated, so
// that a line of several pieces comes out of a short input.
//
// A finding is a crash, undefined behaviour, or a layout that disagrees with itself: a caret
// stop outside the line, a move that lands off a stop, a line in pieces that measures other
// than the same line laid out whole, or an edited line other than the same text laid out anew.
#include <fribidi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Font_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/TextLayout.h"
#include "platform/win/Utf8.h"

namespace {

using namespace Windows;
using namespace Windows::detail;

#define Check(Ok) ((Ok) ? void(0) : (std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #Ok), std::abort()))

std::string Clean(const uint8_t* D, size_t N) {
    std::string T;
    const auto* S = reinterpret_cast<const char*>(D);
    for (size_t Pos = 0; Pos < N;) {
        const char32_t C = NextCodePoint(S, N, Pos);
        if (C != U'\r' && C != U'\n') AppendUtf8(T, uint32_t(C));
    }
    return T;
}

HFONT Font(int Which) {
    static const std::array<HFONT, 2> Fonts = [] {
        Testing::RegisterFixedFont("Fuzz Boxes", 7, 9, 2);
        LOGFONT L{};
        L.lfHeight = -13;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        const HFONT A = CreateFontIndirect(&L);
        std::strcpy(L.lfFaceName, "Fuzz Boxes");
        return std::array<HFONT, 2>{A, CreateFontIndirect(&L)};
    }();
    return Fonts[Which & 1];
}

// Brackets pair up across the whole line.
bool HasBrackets(const std::string& T) {
    for (size_t Pos = 0; Pos < T.size();)
        if (fribidi_get_bracket(NextCodePoint(T.data(), T.size(), Pos)) != FRIBIDI_NO_BRACKET) return true;
    return false;
}

// Every caret stop's x, as the line in pieces says.
std::vector<int64_t> Xs(const TEditLayout& L, const std::vector<size_t>& Stops) {
    std::vector<int64_t> X;
    for (size_t S : Stops) X.push_back(L.XOf(S));
    return X;
}

// The same from the line laid out whole.
std::vector<int64_t> WholeXs(const std::string& T, HFONT F, bool Rtl, const std::vector<size_t>& Stops) {
    std::vector<char32_t> Cp;
    std::vector<size_t> Offset;
    for (size_t Pos = 0; Pos < T.size();) {
        Offset.push_back(Pos);
        Cp.push_back(NextCodePoint(T.data(), T.size(), Pos));
    }
    TLineLayout L;
    {
        std::lock_guard G(FontLock());
        LayoutLine(*FaceOf(*Lookup<TFontObj>(F)), Cp.data(), Cp.size(),
                   Rtl ? TParaDir::RightToLeft : TParaDir::LeftToRight, L);
    }
    std::vector<int64_t> X;
    for (size_t S : Stops)
        X.push_back(L.CaretX(size_t(std::lower_bound(Offset.begin(), Offset.end(), S) - Offset.begin())));
    return X;
}

void CheckLine(const TEditLayout& L, const std::string& T) {
    const std::vector<size_t> Stops = CaretStops(T);
    Check(Stops.front() == 0 && Stops.back() == T.size());
    Check(L.Width() >= 0);
    for (size_t S : Stops) {
        const int64_t X = L.XOf(S);
        Check(X >= 0 && X <= L.Width());
        Check(std::binary_search(Stops.begin(), Stops.end(), L.Nearest(X)));
        Check(L.XOf(L.Nearest(X)) == X);
        for (int Dir : {-1, 1}) {
            const size_t M = L.MoveVisual(S, Dir);
            Check(std::binary_search(Stops.begin(), Stops.end(), M));
            Check(M == S || (Dir > 0 ? L.XOf(M) > X : L.XOf(M) < X));
        }
        Check(L.StopBefore(S) <= S && L.StopAfter(S) >= S);
    }
    int64_t Prev = INT64_MIN;
    for (const auto& [A, B] : L.Pieces(0, T.size())) {
        Check(A > Prev && A <= B && A >= 0 && B <= L.Width());
        Prev = B;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1 || Size > 400) return 0;
    const uint8_t Settings = Data[0];
    const bool Rtl = Settings & 1;
    const HFONT F = Font(Settings >> 1);
    const size_t Repeat = 1 + (Settings >> 2) % 16;
    const uint8_t* End = std::find(Data + 1, Data + Size, uint8_t(0xFF));
    const std::string Once = Clean(Data + 1, size_t(End - Data - 1));
    std::string T;
    for (size_t K = 0; K < Repeat; ++K) T += Once;

    TEditLayout L;
    L.Build(T, F, Rtl);
    CheckLine(L, T);
    // A bracket pair is kept in one piece up to a length; beyond, the pieces may differ.
    const auto Comparable = [](const std::string& S) { return S.size() <= 4 * TEditLayout::ChunkBytes || !HasBrackets(S); };
    if (Comparable(T)) Check(Xs(L, CaretStops(T)) == WholeXs(T, F, Rtl, CaretStops(T)));

    // Edits: a position, a count of bytes to remove, and a piece of the text to insert.
    for (const uint8_t* P = End + (End < Data + Size); P + 3 <= Data + Size; P += 3) {
        const std::vector<size_t> Stops = CaretStops(T);
        const size_t Pos = Stops[P[0] % Stops.size()];
        const size_t Removed = std::min<size_t>(T.size() - Pos, P[1] % 40);
        // Whole code points out, a piece of the text in.
        size_t Cut = Pos + Removed;
        while (Cut < T.size() && (uint8_t(T[Cut]) & 0xC0) == 0x80) ++Cut;
        const size_t From = Stops[P[2] % Stops.size()];
        size_t N = std::min<size_t>(T.size() - From, 12);
        while (From + N < T.size() && (uint8_t(T[From + N]) & 0xC0) == 0x80) ++N;
        const std::string Insert = T.substr(From, N);
        T.replace(Pos, Cut - Pos, Insert);
        L.Splice(T, Pos, Cut - Pos, Insert.size());
        TEditLayout Fresh;
        Fresh.Build(T, F, Rtl);
        CheckLine(L, T);
        if (!Comparable(T)) continue;
        Check(L.Width() == Fresh.Width());
        Check(Xs(L, CaretStops(T)) == Xs(Fresh, CaretStops(T)));
    }
    return 0;
}
