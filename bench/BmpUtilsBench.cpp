// The bitmap utilities against the libraries a user would otherwise pick, in one run.
//
// Sections: surfaces and sizes · fills (Clear, FillRect vs memset, pixman_fill) · copies (DrawTo
// vs memcpy) · blended fill
// (FillRectT vs pixman solid OVER) · row kernels per variant (cached, bulk and streaming fills,
// blend) · a control's frame paint, layered and in one pass · a control's geometry rebuild · the
// ratio table printed after the run, with the stores chosen · main.
//
// By default each benchmark runs nine times for 0.1 s, the runs of all benchmarks interleaved in
// random order (so a noisy neighbour on the machine hits ours and the peers alike), and only
// the aggregates are shown; the ratio table uses the medians. Any of those four
// --benchmark_* flags given on the command line replaces its default.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bmputils/Kernels_p.h"
#include "bmputils/QIVBmpUtils.h"
#include "bench/RatioReporter.h"
#include "platform/win/Processor_p.h"

namespace {

using namespace QIVBmpUtils;

// ---- surfaces and sizes ----

struct TSize {
    int32_t W, H;
};
// A short edit row, a control, a full-HD and a 4K surface.
constexpr TSize Sizes[] = {{121, 21}, {400, 40}, {1920, 1080}, {3840, 2160}};

std::string Tag(TSize S) { return std::to_string(S.W) + "x" + std::to_string(S.H); }

constexpr TArgb Opaque = 0xFF336699u;  // four different bytes: no memset shortcut
constexpr TArgb HalfAlpha = 0x80336699u;

// A surface already written once, so no page is first touched inside the timing.
std::unique_ptr<TQIVBitmap> Surface(TSize S) {
    auto B = std::make_unique<TQIVBitmap>(S.W, S.H);
    std::memset(B->Bits, 0x5A, size_t(S.W) * S.H * sizeof(TArgb));
    return B;
}

void SetBytes(benchmark::State& St, TSize S) {
    St.SetBytesProcessed(int64_t(St.iterations()) * S.W * S.H * int64_t(sizeof(TArgb)));
}

// ---- fills ----

void Clear(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        B->Clear(Opaque);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

void FillRect(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        B->FillRect(0, 0, S.W, S.H, Opaque);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

void Memset(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    void* P = B->Bits;
    const size_t N = size_t(S.W) * S.H * sizeof(TArgb);
    for (auto _ : St) {
        benchmark::DoNotOptimize(P);
        std::memset(P, 0x66, N);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

void PixmanFill(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        if (!pixman_fill(B->Bits, S.W, 32, 0, 0, S.W, S.H, Opaque)) {
            St.SkipWithError("pixman_fill refused the surface");
            break;
        }
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// ---- copies ----

// DrawTo (BitBlt) of a surface into another of its size; past the copy limit it streams.
void DrawTo(benchmark::State& St, TSize S) {
    auto Src = Surface(S), Dst = Surface(S);
    for (auto _ : St) {
        Src->DrawTo(Dst->DC, 0, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

void Memcpy(benchmark::State& St, TSize S) {
    auto Src = Surface(S), Dst = Surface(S);
    const size_t N = size_t(S.W) * S.H * sizeof(TArgb);
    for (auto _ : St) {
        benchmark::DoNotOptimize(Src->Bits);
        std::memcpy(Dst->Bits, Src->Bits, N);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// ---- blended fill ----

void FillRectT(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        B->FillRectT(0, 0, S.W, S.H, HalfAlpha);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// pixman takes premultiplied colour: the same colour at alpha 0x80 is 0x80, 0x33·0x80/0xFF, ...
void PixmanOver(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    auto Pre = [](uint32_t C) { return uint16_t(C * 0x80 / 0xFF * 0x101); };
    const pixman_color_t Colour{Pre(0x33), Pre(0x66), Pre(0x99), 0x8080};
    pixman_image_t* Src = pixman_image_create_solid_fill(&Colour);
    pixman_image_t* Dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, S.W, S.H, B->Bits, S.W * int(sizeof(TArgb)));
    for (auto _ : St) {
        pixman_image_composite32(PIXMAN_OP_OVER, Src, nullptr, Dst, 0, 0, 0, 0, 0, 0, S.W, S.H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(Dst);
    pixman_image_unref(Src);
    SetBytes(St, S);
}

// ---- row kernels per variant ----

void KernelFill(benchmark::State& St, const detail::TPixelKernels* K, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        K->Fill(B->Bits, S.W * S.H, Opaque);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// The fill for operations past the bulk line (string stores for long runs) on the same surface.
void KernelBulk(benchmark::State& St, const detail::TPixelKernels* K, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        K->Bulk(B->Bits, S.W * S.H, Opaque);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// The streaming fill on the same surface, fence included, to set the threshold against the above.
void KernelStream(benchmark::State& St, const detail::TPixelKernels* K, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        K->Stream(B->Bits, S.W * S.H, Opaque);
        detail::StreamFence();
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

void KernelBlend(benchmark::State& St, const detail::TPixelKernels* K, TSize S) {
    auto B = Surface(S);
    for (auto _ : St) {
        K->Blend(B->Bits, S.W * S.H, HalfAlpha);
        benchmark::ClobberMemory();
    }
    SetBytes(St, S);
}

// ---- a control's frame ----

// The edit control's geometry: border 1, shadow 1, all four corners rounded.
constexpr int32_t BorderSize = 1, ShadowSize = 1;

struct TFrame {
    TAARecords Outer, Face, Shadow;
    void Build(const TQIVBitmap& B, int32_t CR) {
        const int32_t W = B.Width, H = B.Height, Bo = BorderSize, S = ShadowSize;
        Outer.Clear();
        Face.Clear();
        Shadow.Clear();
        B.BuildRegionData(0, 0, W - S + 1, H - S + 1, CR, true, true, true, true, Outer);
        B.BuildRegionData(Bo, Bo, W - Bo - S + 1, H - Bo - S + 1, CR, true, true, true, true, Face);
        B.BuildRegionData(S, S, W + 1, H + 1, CR, true, true, true, true, Shadow);
    }
};

void PaintFrame(benchmark::State& St, TSize S) {
    auto B = Surface(S);
    TFrame F;
    F.Build(*B, 10);
    for (auto _ : St) {
        B->Clear(0xFFF0F0F0u);
        F.Shadow.DrawFill(B.get(), 0xFF808080u);
        F.Shadow.DrawAA(B.get(), 0xFF808080u);
        F.Outer.DrawFill(B.get(), 0xFF3C7FB1u);
        F.Outer.DrawAA(B.get(), 0xFF3C7FB1u);
        F.Face.DrawFill(B.get(), 0xFFFFFFFFu);
        F.Face.DrawAA(B.get(), 0xFFFFFFFFu);
        benchmark::ClobberMemory();
    }
    St.SetItemsProcessed(int64_t(St.iterations()));
    SetBytes(St, S);
}

// The same frame composed one pass per layer (the layered reference) or in one pass; a
// transparent frame is composed over what the surface holds (the parent's paint, not timed).
void ComposeFrame(benchmark::State& St, TSize S, bool OnePass, bool Opaque) {
    auto B = Surface(S);
    TFrame F;
    F.Build(*B, 10);
    B->Clear(0xFF204060u);
    const TFrameLayer Layers[] = {{&F.Shadow, 0xFF808080u, true}, {&F.Outer, 0xFF3C7FB1u, true}, {&F.Face, 0xFFFFFFFFu, true}};
    const TArgb Back = 0xFFF0F0F0u;
    TFrameComposer Composer;
    for (auto _ : St) {
        if (OnePass)
            Composer.Compose(B.get(), Opaque ? &Back : nullptr, Layers, 3);
        else
            TFrameComposer::ComposeLayered(B.get(), Opaque ? &Back : nullptr, Layers, 3);
        benchmark::ClobberMemory();
    }
    St.SetItemsProcessed(int64_t(St.iterations()));
    SetBytes(St, S);
}

void RebuildGeometry(benchmark::State& St, TSize S, int32_t CR) {
    auto B = Surface(S);
    TFrame F;
    const int32_t W = S.W, H = S.H, Sh = ShadowSize;
    for (auto _ : St) {
        F.Build(*B, CR);
        Windows::HRGN Window = B->BuildBorderRegion(-1, -1, W - Sh + 2, H - Sh + 2, CR, true, true, true, true);
        Windows::HRGN Clip = B->BuildBorderRegion(Sh - 1, Sh - 1, W + 2, H + 2, CR, true, true, true, true);
        benchmark::DoNotOptimize(Window);
        benchmark::DoNotOptimize(Clip);
        Windows::DeleteObject(Window);
        Windows::DeleteObject(Clip);
        benchmark::ClobberMemory();
    }
    St.SetItemsProcessed(int64_t(St.iterations()));
    St.counters["records"] = double(F.Outer.Rects.size() + F.Outer.Points.size() + F.Face.Rects.size() +
                                    F.Face.Points.size() + F.Shadow.Rects.size() + F.Shadow.Points.size());
}

// ---- the ratio table ----

std::string Size(int64_t Bytes) {
    if (Bytes == Windows::detail::NeverBytes) return "never";
    char B[32];
    if (Bytes % (1 << 20) == 0) std::snprintf(B, sizeof B, "%lld MiB", static_cast<long long>(Bytes >> 20));
    else std::snprintf(B, sizeof B, "%lld KiB", static_cast<long long>(Bytes >> 10));
    return B;
}

// What the processor offered and which store each operation size gets.
std::string StoreChoice() {
    const Windows::detail::TProcessor& P = Windows::detail::Processor();
    const Windows::detail::TStoreLimits& L = Windows::detail::StoreLimits();
    std::string Features;
    for (auto [On, Name] : {std::pair{P.Erms, "erms"}, {P.Fsrm, "fsrm"}, {P.Avx2, "avx2"}, {P.Avx512, "avx512"}})
        if (On) Features += std::string(Features.empty() ? "" : " ") + Name;
    return "rep stos from " + Size(L.BulkFrom) + ", streamed fills from " + Size(L.FillStreamFrom) +
           ", streamed copies from " + Size(L.CopyStreamFrom) + " (L2 " + Size(P.L2) + ", L3 " + Size(P.L3) + " by " +
           P.CacheSource + "; " + (Features.empty() ? "no string or wide vector features" : Features) + ")";
}


// Markdown, so a run's table can go into bench/README.md as printed.
void PrintRatios(const std::map<std::string, double>& Ns) {
    struct TPair {
        const char* Ours;
        const char* Peer;
    } Pairs[] = {
        {"Fill/Clear", "Fill/memset"},       {"Fill/FillRect", "Fill/memset"},
        {"Fill/Clear", "Fill/pixman_fill"},  {"Fill/FillRect", "Fill/pixman_fill"},
        {"Copy/DrawTo", "Copy/memcpy"},
        {"Blend/FillRectT", "Blend/pixman_over"},
        {"Frame/OnePass/opaque", "Frame/Layered/opaque"},
        {"Frame/OnePass/transparent", "Frame/Layered/transparent"},
        {"Frame/OnePass/opaque", "Fill/memset"},
        {"Frame/OnePass/transparent", "Fill/memset"},
    };
    auto Find = [&](const std::string& Name) { return Ns.count(Name) ? Ns.at(Name) : -1.0; };
    std::printf("\nbmputils kernels: %s; %s (medians of real time)\n\n", detail::Kernels().Name, StoreChoice().c_str());
    std::printf("| ours | peer | size | ours µs | peer µs | ours ÷ peer |\n|---|---|---|--:|--:|--:|\n");
    for (const TPair& P : Pairs)
        for (TSize S : Sizes) {
            const double A = Find(std::string(P.Ours) + "/" + Tag(S)), B = Find(std::string(P.Peer) + "/" + Tag(S));
            if (A < 0 || B < 0) continue;
            std::printf("| %s | %s | %s | %.3f | %.3f | %.2f |\n", P.Ours, P.Peer, Tag(S).c_str(), A / 1e3, B / 1e3, A / B);
        }
    const char* Rows[] = {"Control/Paint", "Control/Rebuild/CR4", "Control/Rebuild/CR10", "Control/Rebuild/CR20"};
    auto Measured = [&](const char* Row) {
        return std::any_of(std::begin(Sizes), std::end(Sizes), [&](TSize S) { return Find(std::string(Row) + "/" + Tag(S)) >= 0; });
    };
    if (std::none_of(std::begin(Rows), std::end(Rows), Measured)) {
        std::fflush(stdout);
        return;
    }
    std::printf("\n| control | ");
    for (TSize S : Sizes) std::printf("%s µs | ", Tag(S).c_str());
    std::printf("\n|---|");
    for (size_t I = 0; I < std::size(Sizes); ++I) std::printf("--:|");
    std::printf("\n");
    for (const char* Row : Rows) {
        if (!Measured(Row)) continue;
        std::printf("| %s | ", Row);
        for (TSize S : Sizes) {
            const double T = Find(std::string(Row) + "/" + Tag(S));
            T < 0 ? std::printf("– | ") : std::printf("%.2f | ", T / 1e3);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void Register() {
    for (TSize S : Sizes) {
        const std::string T = "/" + Tag(S);
        benchmark::RegisterBenchmark(("Fill/Clear" + T).c_str(), Clear, S);
        benchmark::RegisterBenchmark(("Fill/FillRect" + T).c_str(), FillRect, S);
        benchmark::RegisterBenchmark(("Fill/memset" + T).c_str(), Memset, S);
        benchmark::RegisterBenchmark(("Fill/pixman_fill" + T).c_str(), PixmanFill, S);
    }
    for (TSize S : Sizes) {
        const std::string T = "/" + Tag(S);
        benchmark::RegisterBenchmark(("Copy/DrawTo" + T).c_str(), DrawTo, S);
        benchmark::RegisterBenchmark(("Copy/memcpy" + T).c_str(), Memcpy, S);
    }
    for (TSize S : Sizes) {
        const std::string T = "/" + Tag(S);
        benchmark::RegisterBenchmark(("Blend/FillRectT" + T).c_str(), FillRectT, S);
        benchmark::RegisterBenchmark(("Blend/pixman_over" + T).c_str(), PixmanOver, S);
    }
    std::vector<const detail::TPixelKernels*> Variants{&detail::PortableKernels()};
    if (auto* K = detail::SseKernels()) Variants.push_back(K);
    if (auto* K = detail::Avx2Kernels()) Variants.push_back(K);
    if (auto* K = detail::Avx512Kernels()) Variants.push_back(K);
    for (const detail::TPixelKernels* K : Variants)
        for (TSize S : Sizes) {
            const std::string T = std::string("/") + K->Name + "/" + Tag(S);
            benchmark::RegisterBenchmark(("Kernel/Fill" + T).c_str(), KernelFill, K, S);
            benchmark::RegisterBenchmark(("Kernel/Bulk" + T).c_str(), KernelBulk, K, S);
            benchmark::RegisterBenchmark(("Kernel/Stream" + T).c_str(), KernelStream, K, S);
            benchmark::RegisterBenchmark(("Kernel/Blend" + T).c_str(), KernelBlend, K, S);
        }
    for (TSize S : Sizes) benchmark::RegisterBenchmark(("Control/Paint" + std::string("/") + Tag(S)).c_str(), PaintFrame, S);
    for (const char* Mode : {"opaque", "transparent"})
        for (bool OnePass : {false, true})
            for (TSize S : Sizes)
                benchmark::RegisterBenchmark(
                    ("Frame/" + std::string(OnePass ? "OnePass/" : "Layered/") + Mode + "/" + Tag(S)).c_str(),
                    ComposeFrame, S, OnePass, std::string(Mode) == "opaque");
    for (int32_t CR : {4, 10, 20})
        for (TSize S : Sizes)
            benchmark::RegisterBenchmark(("Control/Rebuild/CR" + std::to_string(CR) + "/" + Tag(S)).c_str(),
                                         RebuildGeometry, S, CR);
}

}  // namespace

// ---- main ----

int main(int argc, char** argv) {
    std::vector<char*> Args(argv, argv + argc);
    auto Given = [&](const char* Flag) {
        return std::any_of(Args.begin() + 1, Args.end(), [&](const char* A) { return std::strncmp(A, Flag, std::strlen(Flag)) == 0; });
    };
    const bool Colour = isatty(STDOUT_FILENO) && !Given("--benchmark_color=false") && !Given("--benchmark_color=no");
    // Short interleaved repetitions, so a burst of load elsewhere spoils a few runs of every
    // benchmark rather than all runs of one, and the median drops them.
    static char Defaults[][48] = {"--benchmark_repetitions=9", "--benchmark_min_time=0.1",
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"};
    for (char* D : Defaults)
        if (!Given(std::string(D, std::strchr(D, '=')).c_str())) Args.insert(Args.begin() + 1, D);
    int N = int(Args.size());
    Args.push_back(nullptr);
    benchmark::Initialize(&N, Args.data());
    if (benchmark::ReportUnrecognizedArguments(N, Args.data())) return 1;
    benchmark::AddCustomContext("bmputils kernels", detail::Kernels().Name);
    benchmark::AddCustomContext("bmputils stores", StoreChoice());
    Register();
    TRatioReporter Reporter(Colour);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintRatios(Reporter.Ns);
    benchmark::Shutdown();
    return 0;
}
