// Measuring short strings in Latin and in scripts that are shaped (Arabic, Devanagari), side by
// side in one run, and typing into the native edit holding a long line of mixed scripts.
//
// Sections: corpora · measuring · typing in a long line · main.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/win/Edit_p.h"
#include "platform/win/Windows.h"

namespace {

using namespace Windows;

// ---- corpora ----
// 10,000 strings of 3 to 16 pieces drawn from Pieces: the Latin set is the one bench_text
// measures (mostly ASCII, some accented letters).
std::vector<std::string> Corpus(const std::vector<const char*>& Pieces, unsigned Seed) {
    std::mt19937 Rng(Seed);
    std::uniform_int_distribution<int> Len(3, 16), Pick(0, int(Pieces.size()) - 1);
    std::vector<std::string> V(10000);
    for (std::string& S : V)
        for (int I = Len(Rng); I > 0; --I) S += Pieces[size_t(Pick(Rng))];
    return V;
}

const std::vector<std::string>& Latin() {
    static const auto V = Corpus({"a", "e", "i", "o", "n", "r", "s", "t", "l", "W", "M", " ", "0", "7", ".", "\xC3\xA9",
                                  "\xC3\xB6", "\xE2\x82\xAC"},
                                 4711);
    return V;
}

// Letters that join, lam-alef, a space now and then.
const std::vector<std::string>& Arabic() {
    static const auto V = Corpus({"\xD9\x85", "\xD8\xB1", "\xD8\xAD", "\xD8\xA8", "\xD8\xA7", "\xD9\x84", "\xD8\xB9",
                                  "\xD9\x86", "\xD9\x8A", "\xD9\x84\xD8\xA7", " "},
                                 4712);
    return V;
}

// Consonants, vowel signs and conjuncts.
const std::vector<std::string>& Devanagari() {
    static const auto V = Corpus({"\xE0\xA4\x95", "\xE0\xA4\xA8", "\xE0\xA4\xAE", "\xE0\xA4\xB8", "\xE0\xA4\xA4",
                                  "\xE0\xA4\xBF", "\xE0\xA5\x87", "\xE0\xA4\xBE", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",
                                  "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4", " "},
                                 4713);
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

}  // namespace

BENCHMARK_MAIN();
