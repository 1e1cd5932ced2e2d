// Measuring short strings in Latin and in scripts that are shaped (Arabic, Devanagari), side by
// side in one run; the same for strings each measured for the first time, against HarfBuzz
// shaping them in the same font; and typing into the native edit holding a long line of mixed
// scripts.
//
// Sections: counting allocations · corpora · measuring · measuring new strings · typing in a long
// line · main.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/win/Edit_p.h"
#include "platform/win/Font_p.h"
#include "platform/win/Windows.h"

// ---- counting allocations ----
// Every heap call of the program goes through these on to glibc's allocator; while Counting is
// set they are counted, so that a row can show what measuring a string allocates.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
bool Counting = false;
size_t Allocations = 0;
}  // namespace
extern "C" void* malloc(size_t N) {
    Allocations += Counting;
    return __libc_malloc(N);
}
extern "C" void* calloc(size_t N, size_t Size) {
    Allocations += Counting;
    return __libc_calloc(N, Size);
}
extern "C" void* realloc(void* P, size_t N) {
    Allocations += Counting;
    return __libc_realloc(P, N);
}

namespace {

using namespace Windows;

// Heap calls per string measured by the layout in its timed steps, by corpus, for the table
// after the run.
std::map<const void*, double> AllocationsPerString;

// Counts the heap calls of the timed steps of State, each of which measures Strings; per string
// into *PerString too unless nil.
class TCountAllocations {
public:
    TCountAllocations(benchmark::State& State, size_t Strings, double* PerString = nullptr)
        : FState(State), FStrings(Strings), FPerString(PerString) {
        Allocations = 0;
        Counting = true;
    }
    ~TCountAllocations() {
        Counting = false;
        const double PerString = FState.iterations() ? double(Allocations) / double(FState.iterations() * FStrings) : 0;
        FState.counters["allocs/string"] = PerString;
        if (FPerString) *FPerString = PerString;
    }

private:
    benchmark::State& FState;
    size_t FStrings;
    double* FPerString;
};

// ---- corpora ----
// Count strings of 3 to 16 pieces drawn from Pieces; Distinct: no string twice.
std::vector<std::string> Corpus(const std::vector<const char*>& Pieces, unsigned Seed, size_t Count = 10000,
                                bool Distinct = false) {
    std::mt19937 Rng(Seed);
    std::uniform_int_distribution<int> Len(3, 16), Pick(0, int(Pieces.size()) - 1);
    std::vector<std::string> V;
    std::unordered_set<std::string> Seen;
    while (V.size() < Count) {
        std::string S;
        for (int I = Len(Rng); I > 0; --I) S += Pieces[size_t(Pick(Rng))];
        if (!Distinct || Seen.insert(S).second) V.push_back(std::move(S));
    }
    return V;
}

// The Latin set is the one bench_text measures (mostly ASCII, some accented letters).
const std::vector<const char*> LatinPieces{"a", "e", "i", "o", "n", "r", "s", "t", "l", "W", "M", " ", "0", "7", ".",
                                           "\xC3\xA9", "\xC3\xB6", "\xE2\x82\xAC"};
// Letters that join, lam-alef, a space now and then.
const std::vector<const char*> ArabicPieces{"\xD9\x85", "\xD8\xB1", "\xD8\xAD", "\xD8\xA8", "\xD8\xA7", "\xD9\x84",
                                            "\xD8\xB9", "\xD9\x86", "\xD9\x8A", "\xD9\x84\xD8\xA7", " "};
// Consonants, vowel signs and conjuncts.
const std::vector<const char*> DevanagariPieces{
    "\xE0\xA4\x95", "\xE0\xA4\xA8", "\xE0\xA4\xAE", "\xE0\xA4\xB8", "\xE0\xA4\xA4", "\xE0\xA4\xBF",
    "\xE0\xA5\x87", "\xE0\xA4\xBE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4", " "};

const std::vector<std::string>& Latin() {
    static const auto V = Corpus(LatinPieces, 4711);
    return V;
}
const std::vector<std::string>& Arabic() {
    static const auto V = Corpus(ArabicPieces, 4712);
    return V;
}
const std::vector<std::string>& Devanagari() {
    static const auto V = Corpus(DevanagariPieces, 4713);
    return V;
}

// 40,000 distinct strings: each comes round again only after 30,000 others, more than the
// caches of shaped lines and runs hold, so every string measured is new to them.
constexpr size_t NewStrings = 40000, PerStep = 10000;
const std::vector<std::string>& NewArabic() {
    static const auto V = Corpus(ArabicPieces, 4714, NewStrings, true);
    return V;
}
const std::vector<std::string>& NewDevanagari() {
    static const auto V = Corpus(DevanagariPieces, 4715, NewStrings, true);
    return V;
}

// A memory DC with DejaVu Sans at character height 11 (the others through fallback).
struct TSansDC {
    TSansDC() {
        LOGFONT L{};
        L.lfHeight = -11;
        L.lfWeight = FW_NORMAL;
        std::strcpy(L.lfFaceName, "DejaVu Sans");
        Font = CreateFontIndirect(&L);
        DC = CreateCompatibleDC(nullptr);
        SelectObject(DC, Font);
    }
    ~TSansDC() {
        DeleteDC(DC);
        DeleteObject(Font);
    }
    HFONT Font;
    HDC DC;
};

// ---- measuring ----
// 10,000 GetTextExtentPoint32A calls per iteration, after one warm-up pass (faces, glyphs and
// shaped runs cached).
void Measure(benchmark::State& State, const std::vector<std::string>& Texts) {
    TSansDC D;
    TSize Sz;
    for (const std::string& S : Texts) GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Sz);
    int64_t Sum = 0;
    for (auto _ : State) {
        for (const std::string& S : Texts) {
            GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Sz);
            Sum += Sz.cx;
        }
        benchmark::DoNotOptimize(Sum);
    }
    State.counters["strings/s"] = benchmark::Counter(double(Texts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(Measure, Latin10k, Latin())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Measure, Arabic10k, Arabic())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Measure, Devanagari10k, Devanagari())->Unit(benchmark::kMillisecond);

// ---- measuring new strings ----
// 10,000 GetTextExtentPoint32A calls per iteration, each string new to the caches (after one
// warm-up pass over all of them: faces and glyphs loaded).
void MeasureNew(benchmark::State& State, const std::vector<std::string>& Texts) {
    TSansDC D;
    TSize Sz;
    for (const std::string& S : Texts) GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Sz);
    int64_t Sum = 0;
    size_t Next = 0;
    {
        const TCountAllocations Count(State, PerStep, &AllocationsPerString[&Texts]);
        for (auto _ : State) {
            for (size_t K = 0; K < PerStep; ++K, Next = (Next + 1) % Texts.size()) {
                const std::string& S = Texts[Next];
                GetTextExtentPoint32A(D.DC, S.data(), int(S.size()), &Sz);
                Sum += Sz.cx;
            }
            benchmark::DoNotOptimize(Sum);
        }
    }
    State.counters["strings/s"] = benchmark::Counter(double(PerStep), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: the same strings shaped by hb_shape, once each, with the HarfBuzz font the layout
// shapes them in (the face that draws Sample), one buffer for all, the advances summed.
void HbShapeNew(benchmark::State& State, const std::vector<std::string>& Texts, char32_t Sample) {
    TSansDC D;
    hb_font_t* Font = nullptr;
    {
        std::lock_guard G(detail::FontLock());
        detail::TFontFace* F = detail::FaceOf(*detail::Lookup<detail::TFontObj>(D.Font));
        if (F && !F->Has(Sample)) F = F->FallbackFor(Sample, false);
        Font = F ? F->Shaper() : nullptr;
    }
    if (!Font) return State.SkipWithError("no face shapes the sample");
    hb_buffer_t* B = hb_buffer_create();
    int64_t Sum = 0;
    size_t Next = 0;
    {
        const TCountAllocations Count(State, PerStep);
        for (auto _ : State) {
            for (size_t K = 0; K < PerStep; ++K, Next = (Next + 1) % Texts.size()) {
                const std::string& S = Texts[Next];
                hb_buffer_clear_contents(B);
                hb_buffer_add_utf8(B, S.data(), int(S.size()), 0, int(S.size()));
                hb_buffer_guess_segment_properties(B);
                hb_shape(Font, B, nullptr, 0);
                unsigned N = 0;
                const hb_glyph_position_t* P = hb_buffer_get_glyph_positions(B, &N);
                for (unsigned G = 0; G < N; ++G) Sum += P[G].x_advance;
            }
            benchmark::DoNotOptimize(Sum);
        }
    }
    hb_buffer_destroy(B);
    State.counters["strings/s"] = benchmark::Counter(double(PerStep), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(MeasureNew, Arabic10k, NewArabic())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HbShapeNew, Arabic10k, NewArabic(), U'\u0645')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeasureNew, Devanagari10k, NewDevanagari())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HbShapeNew, Devanagari10k, NewDevanagari(), U'\u0915')->Unit(benchmark::kMillisecond);

// ---- typing in a long line ----
// The native edit (300 pixels, stock font, focused, no limit) holding Bytes of words in Latin,
// Arabic, Devanagari, CJK and emoji, the caret in the middle; each step types a letter and
// repaints.
void TypeInMixedLine(benchmark::State& State) {
    const size_t Bytes = size_t(State.range(0));
    static const bool Registered = [] {
        WNDCLASS C{};
        C.lpfnWndProc = DefWindowProc;
        C.lpszClassName = "ShapeBenchParent";
        return RegisterClass(&C) != 0 && detail::RegisterEditClass();
    }();
    if (!Registered) {
        State.SkipWithError("no window classes");
        return;
    }
    const std::string Words =
        "The quick fox \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 "
        "jumps \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 over \xE4\xB8\xAD\xE6\x96\x87 "
        "the dog \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD again ";
    std::string Text;
    while (Text.size() < Bytes) Text += Words;
    const HWND Parent = CreateWindowEx(0, "ShapeBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 340, 40, nullptr, nullptr,
                                       nullptr, nullptr);
    const HWND Edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, Parent, nullptr, nullptr,
                                     nullptr);
    SendMessage(Edit, EM_LIMITTEXT, 0, 0);
    SendMessage(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
    SetFocus(Edit);
    // The middle, on a code point boundary.
    size_t Mid = Text.size() / 2;
    while (Mid > 0 && (uint8_t(Text[Mid]) & 0xC0) == 0x80) --Mid;
    SendMessage(Edit, EM_SETSEL, Mid, Mid);
    Testing::ProcessPending();
    int K = 0;
    for (auto _ : State) {
        // A letter, then Backspace, so the text stays the same length.
        SendMessage(Edit, WM_CHAR, (K++ & 1) ? WPARAM(0x08) : WPARAM('x'), 0);
        UpdateWindow(Edit);
    }
    DestroyWindow(Parent);
    Testing::ProcessPending();
}
BENCHMARK(TypeInMixedLine)->Arg(10 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Ours against the floor, from the medians.
void PrintRatios(const std::map<std::string, double>& Ns) {
    std::printf("\n| new strings | ours ms per 10,000 | hb_shape ms | ours / hb_shape | ours allocations per string |\n"
                "|---|--:|--:|--:|--:|\n");
    for (const auto& [Script, Texts] : {std::pair{"Arabic10k", &NewArabic()}, std::pair{"Devanagari10k", &NewDevanagari()}}) {
        const auto O = Ns.find(std::string("MeasureNew/") + Script), H = Ns.find(std::string("HbShapeNew/") + Script);
        if (O == Ns.end() || H == Ns.end()) continue;
        std::printf("| %s | %.3f | %.3f | %.2f | %.3f |\n", Script, O->second / 1e6, H->second / 1e6, O->second / H->second,
                    AllocationsPerString[Texts]);
    }
}

}  // namespace

// ---- main ----
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter Reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintRatios(Reporter.Ns);
    benchmark::Shutdown();
    return 0;
}
