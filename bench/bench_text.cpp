// Measuring and drawing text through the GDI stand-in, with FreeType called directly as the
// peer a user would otherwise reach for.
//
// Sections: corpus · measuring (GetTextExtentPoint32A vs FreeType per glyph) · layout
// (DrawTextExA CALCRECT) · drawing (TextOutA into a DIB) · main.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

namespace {

using namespace Windows;

// ---- corpus ----
// 10,000 captions of 3 to 16 characters, mostly ASCII with some accented letters, as an edit
// control's labels and field values look.
const std::vector<std::string>& Captions() {
    static const std::vector<std::string> Texts = [] {
        std::mt19937 Rng(4711);
        const char* Pieces[] = {"a", "e", "i", "o", "n", "r", "s",        "t",        "l",
                                "W", "M", " ", "0", "7", ".", "\xC3\xA9", "\xC3\xB6", "\xE2\x82\xAC"};
        std::uniform_int_distribution<int> Len(3, 16), Pick(0, int(std::size(Pieces)) - 1);
        std::vector<std::string> V(10000);
        for (std::string& S : V)
            for (int I = Len(Rng); I > 0; --I) S += Pieces[Pick(Rng)];
        return V;
    }();
    return Texts;
}

// A memory DC with DejaVu Sans at character height 11 selected.
struct TSansDC {
    TSansDC() {
        LOGFONT L{};
        L.lfHeight = -11;
        L.lfWeight = FW_NORMAL;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        Font = CreateFontIndirect(&L);
        DC = CreateCompatibleDC(nullptr);
        SelectObject(DC, Font);
        TSize Warm;
        for (const std::string& S : Captions()) GetTextExtentPoint32A(DC, S.data(), int(S.size()), &Warm);
    }
    ~TSansDC() {
        DeleteDC(DC);
        DeleteObject(Font);
    }
    HFONT Font;
    HDC DC;
};

// ---- measuring ----
void BM_GetTextExtent10k(benchmark::State& State) {
    TSansDC D;
    const auto& Texts = Captions();
    int64_t Sum = 0;
    for (auto _ : State) {
        for (const std::string& S : Texts) {
            TSize Sz;
            GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Sz);
            Sum += Sz.cx;
        }
        benchmark::DoNotOptimize(Sum);
    }
    State.counters["strings/s"] =
        benchmark::Counter(double(Texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GetTextExtent10k)->Unit(benchmark::kMillisecond);

// The same widths from FreeType itself: one FT_Load_Char per character, no cache of ours.
void BM_FreeTypeLoadChar10k(benchmark::State& State) {
    FcInit();
    FcPattern* P = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult R;
    FcPattern* M = FcFontMatch(nullptr, P, &R);
    FcChar8* File = nullptr;
    FT_Library Lib;
    FT_Face Face;
    if (!M || FcPatternGetString(M, FC_FILE, 0, &File) != FcResultMatch || FT_Init_FreeType(&Lib) ||
        FT_New_Face(Lib, reinterpret_cast<const char*>(File), 0, &Face)) {
        State.SkipWithError("DejaVu Sans not found");
        return;
    }
    FT_Set_Pixel_Sizes(Face, 0, 11);
    const auto& Texts = Captions();
    int64_t Sum = 0;
    for (auto _ : State) {
        for (const std::string& S : Texts)
            for (size_t I = 0; I < S.size();) {
                // Enough decoding for the corpus, which is valid UTF-8.
                const unsigned char C = uint8_t(S[I]);
                const int N = C < 0x80 ? 1 : C < 0xE0 ? 2 : C < 0xF0 ? 3 : 4;
                FT_ULong Cp = N == 1 ? C : C & (0x3F >> (N - 1));
                for (int K = 1; K < N; ++K) Cp = Cp << 6 | (uint8_t(S[I + K]) & 0x3F);
                I += size_t(N);
                FT_Load_Char(Face, Cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
                Sum += (Face->glyph->advance.x + 32) >> 6;
            }
        benchmark::DoNotOptimize(Sum);
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    FcPatternDestroy(M);
    FcPatternDestroy(P);
}
BENCHMARK(BM_FreeTypeLoadChar10k)->Unit(benchmark::kMillisecond);

// ---- layout ----
void BM_DrawTextCalcRect10k(benchmark::State& State, UINT Mode) {
    TSansDC D;
    const auto& Texts = Captions();
    const UINT Format = Mode | DT_CALCRECT | DT_NOPREFIX;
    for (auto _ : State)
        for (const std::string& S : Texts) {
            TRect R{0, 0, 40, 0};
            benchmark::DoNotOptimize(DrawTextExA(D.DC, S.data(), int(S.size()), &R, Format, nullptr));
        }
}
BENCHMARK_CAPTURE(BM_DrawTextCalcRect10k, single_line, DT_SINGLELINE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawTextCalcRect10k, word_break_in_40px, DT_WORDBREAK)->Unit(benchmark::kMillisecond);

// ---- drawing ----
void BM_TextOutLine(benchmark::State& State) {
    TSansDC D;
    BITMAPINFO I{};
    I.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    I.bmiHeader.biWidth = 400;
    I.bmiHeader.biHeight = -20;
    I.bmiHeader.biPlanes = 1;
    I.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    HBITMAP Bmp = CreateDIBSection(nullptr, &I, DIB_RGB_COLORS, &Bits, nullptr, 0);
    const HGDIOBJ Old = SelectObject(D.DC, Bmp);
    SetBkMode(D.DC, TRANSPARENT);
    const std::string Line = "The quick brown fox jumps over the lazy dog, 0123456789 \xE2\x82\xAC";
    for (auto _ : State) TextOutA(D.DC, 2, 2, Line.data(), int(Line.size()));
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Line.size()));
    SelectObject(D.DC, Old);
    DeleteObject(Bmp);
}
BENCHMARK(BM_TextOutLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
