// Every row-kernel variant this machine runs, checked word for word against BlendPixel and a
// plain fill, including the words around the row that must stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bmputils/Kernels_p.h"

namespace {

using namespace QIVBmpUtils;
using detail::TPixelKernels;

std::vector<const TPixelKernels*> Variants() {
    std::vector<const TPixelKernels*> V{&detail::PortableKernels()};
    if (auto* K = detail::SseKernels()) V.push_back(K);
    if (auto* K = detail::Avx2Kernels()) V.push_back(K);
    if (auto* K = detail::Avx512Kernels()) V.push_back(K);
    return V;
}

std::vector<std::string> VariantNames() {
    std::vector<std::string> Names;
    for (const TPixelKernels* K : Variants()) Names.emplace_back(K->Name);
    return Names;
}

const TPixelKernels& Named(const std::string& Name) {
    for (const TPixelKernels* K : Variants())
        if (Name == K->Name) return *K;
    std::abort();
}

// A row inside guard words, its first word at a chosen distance from a 64-byte boundary.
constexpr int32_t Guard = 16;
struct TRow {
    std::vector<TArgb> Store;
    size_t Base = 0;  // index of a 64-byte aligned word in Store
    TRow(int32_t Count, std::mt19937& Rng) : Store(size_t(Count) + 2 * Guard + 32 + 16) {
        for (TArgb& W : Store) W = TArgb(Rng());
        Base = (64 - reinterpret_cast<uintptr_t>(Store.data()) % 64) % 64 / sizeof(TArgb) + Guard;
    }
    TArgb* At(int32_t Offset) { return Store.data() + Base + Offset; }
};

// Index of the first differing word, or -1; the guards count, so a stray write shows.
std::string Mismatch(const std::vector<TArgb>& Want, const std::vector<TArgb>& Got, size_t RowStart) {
    for (size_t I = 0; I < Want.size(); ++I)
        if (Want[I] != Got[I]) {
            char Msg[128];
            std::snprintf(Msg, sizeof Msg, "word %td from the row start: want %08X, got %08X",
                          ptrdiff_t(I) - ptrdiff_t(RowStart), Want[I], Got[I]);
            return Msg;
        }
    return "";
}

// Parameterised by the variant's name, so each test case is named after it.
class Kernel : public testing::TestWithParam<std::string> {
protected:
    const TPixelKernels& K = Named(GetParam());
    std::mt19937 Rng{20240611};

    void CheckBlend(TRow& Row, int32_t Offset, int32_t Count, TArgb Color) {
        std::vector<TArgb> Want = Row.Store;
        const size_t Start = Row.Base + Offset;
        for (int32_t I = 0; I < Count; ++I) BlendPixel(Color, &Want[Start + I]);
        K.Blend(Row.At(Offset), Count, Color);
        ASSERT_EQ(Mismatch(Want, Row.Store, Start), "")
            << K.Name << " Blend, count " << Count << ", offset " << Offset << ", colour " << std::hex << Color;
    }
    enum TWay { Cached, Bulk, Streamed };
    void CheckFill(TRow& Row, int32_t Offset, int32_t Count, TArgb Value, TWay Way = Cached) {
        static const char* const Names[] = {" Fill", " Bulk", " Stream"};
        std::vector<TArgb> Want = Row.Store;
        const size_t Start = Row.Base + Offset;
        for (int32_t I = 0; I < Count; ++I) Want[Start + I] = Value;
        (Way == Cached ? K.Fill : Way == Bulk ? K.Bulk : K.Stream)(Row.At(Offset), Count, Value);
        detail::StreamFence();
        ASSERT_EQ(Mismatch(Want, Row.Store, Start), "")
            << K.Name << Names[Way] << ", count " << Count << ", offset " << Offset << ", value " << std::hex << Value;
    }
};

TEST_P(Kernel, BlendMatchesBlendPixelForEveryAlpha) {
    // Random rows long enough for the aligned wide loop, plus the channel extremes where a
    // rounding or saturation slip would show first.
    const TArgb Extremes[] = {0x00000000u, 0x00FFFFFFu, 0x00FF00FFu, 0x0000FF00u, 0x00010101u, 0x00FEFEFEu};
    for (int32_t A = 0; A <= 255; ++A) {
        for (int Trial = 0; Trial < 4; ++Trial) {
            const TArgb Color = (TArgb(A) << 24) | (Trial < 2 ? Extremes[(A + Trial) % 6] : (Rng() & 0xFFFFFFu));
            const int32_t Count = int32_t(Rng() % 300);
            TRow Row(Count, Rng);
            if (Trial == 1)
                for (int32_t I = 0; I < Count + 8; ++I) *Row.At(I) = Extremes[I % 6] | (Rng() & 0xFF000000u);
            CheckBlend(Row, int32_t(Rng() % 8), Count, Color);
        }
    }
}

TEST_P(Kernel, BlendTouchesExactlyCountPixelsAtEveryAlignment) {
    for (int32_t Count = 0; Count <= 70; ++Count)
        for (int32_t Offset = 0; Offset < 16; ++Offset) {
            TRow Row(Count, Rng);
            CheckBlend(Row, Offset, Count, TArgb(Rng()));
        }
}

TEST_P(Kernel, FillStoresExactlyCountWordsAtEveryAlignment) {
    // Short rows: the masked, overlapping and aligned stores of each width and their tails.
    const TArgb Values[] = {0xFF336699u, 0x00000000u, 0xFFFFFFFFu, 0x7F7F7F7Fu, 0x80FF0001u};
    for (TArgb Value : Values)
        for (int32_t Count = 0; Count <= 70; ++Count)
            for (int32_t Offset = 0; Offset < 16; ++Offset) {
                TRow Row(Count, Rng);
                CheckFill(Row, Offset, Count, Value);
            }
}

TEST_P(Kernel, LongRowsAroundTheStrategyThresholds) {
    // Bulk takes string stores from 512 words on; the wide loops run four lines at a time.
    for (int32_t Count : {511, 512, 513, 1000, 4099, 100003})
        for (int32_t Offset : {0, 1, 3, 7}) {
            TRow Row(Count, Rng);
            CheckFill(Row, Offset, Count, 0xFF336699u);
            CheckFill(Row, Offset, Count, 0xABABABABu, Bulk);
            CheckFill(Row, Offset, Count, 0x00000000u, Streamed);
            CheckBlend(Row, Offset, Count, 0x80336699u);
        }
}

TEST_P(Kernel, StreamedAndBulkFillsStoreExactlyCountWordsAtEveryAlignment) {
    // Cached head and tail around the streamed lines: one line, two, four at a loop and the
    // rest; below a couple of lines it falls back to the plain fill.
    for (TArgb Value : {0xFF336699u, 0xFFFFFFFFu})
        for (int32_t Count = 0; Count <= 300; ++Count)
            for (int32_t Offset = 0; Offset < 16; ++Offset) {
                TRow Row(Count, Rng);
                CheckFill(Row, Offset, Count, Value, Streamed);
                CheckFill(Row, Offset, Count, Value, Bulk);
            }
}

TEST_P(Kernel, NonPositiveCountsWriteNothing) {
    for (int32_t Count : {0, -1, -8, -33, INT32_MIN}) {
        TRow Row(0, Rng);
        CheckFill(Row, 3, Count, 0xFF336699u);
        CheckFill(Row, 3, Count, 0u);
        CheckFill(Row, 3, Count, 0xFF336699u, Streamed);
        CheckFill(Row, 3, Count, 0xFF336699u, Bulk);
        CheckBlend(Row, 3, Count, 0x80336699u);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Kernel, testing::ValuesIn(VariantNames()),
                         [](const testing::TestParamInfo<std::string>& I) { return I.param; });

TEST(KernelChoice, RequestPicksAVariantTheMachineRuns) {
    const TPixelKernels* Widest = Variants().back();
    const TPixelKernels* Sse = detail::SseKernels();
    const TPixelKernels* Avx2 = detail::Avx2Kernels();
    const TPixelKernels* Avx512 = detail::Avx512Kernels();
    struct TCase {
        const char* Request;
        const TPixelKernels* Want;
    } Cases[] = {
        {nullptr, Widest},
        {"", Widest},
        {"fastest", Widest},
        {"AVX2", Widest},  // names are exact
        {"portable", &detail::PortableKernels()},
        {"sse", Sse ? Sse : Widest},
        {"avx2", Avx2 ? Avx2 : Widest},
        {"avx512", Avx512 ? Avx512 : Widest},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(&detail::ChooseKernels(C.Request), C.Want) << "QIV_KERNELS=" << (C.Request ? C.Request : "(unset)");
    EXPECT_EQ(&detail::Kernels(), &detail::ChooseKernels(std::getenv("QIV_KERNELS")));
}

TEST(KernelChoice, FillPixelsUsesTheChosenKernelForLongRuns) {
    // FillPixels stores short runs itself; the chosen kernel must agree with it on either side.
    std::vector<TArgb> Row(64, 0x12345678u);
    for (int32_t Count : {7, 8, 9, 40}) {
        std::fill(Row.begin(), Row.end(), 0x12345678u);
        FillPixels(Row.data() + 1, Count, 0xFF336699u);
        for (int32_t I = 0; I < 64; ++I)
            ASSERT_EQ(Row[I], (I >= 1 && I <= Count) ? 0xFF336699u : 0x12345678u) << "count " << Count << ", word " << I;
    }
}

TEST(KernelChoice, AnOperationStoresByHowMuchItWritesInAll) {
    // Limits of a few KiB, so that each way shows at small sizes.
    const Windows::detail::TStoreLimitsScope Limits({4096, 16384, 8192});
    struct TCase {
        ptrdiff_t Pixels;
        detail::TStore Want;
    } const Cases[] = {{0, detail::TStore::Cached},    {1023, detail::TStore::Cached},
                       {1024, detail::TStore::Bulk},   {4095, detail::TStore::Bulk},
                       {4096, detail::TStore::Stream}, {ptrdiff_t(1) << 40, detail::TStore::Stream}};
    for (const TCase& C : Cases) {
        EXPECT_EQ(int(detail::StoreFor(C.Pixels)), int(C.Want)) << C.Pixels << " pixels";
        if (C.Pixels > 100000) continue;
        std::vector<TArgb> Big(size_t(C.Pixels) + 2, 0x12345678u);
        FillPixels(Big.data() + 1, C.Pixels, 0xFF336699u);
        EXPECT_EQ(Big.front(), 0x12345678u);
        EXPECT_EQ(Big.back(), 0x12345678u);
        EXPECT_EQ(std::count(Big.begin() + 1, Big.end() - 1, 0xFF336699u), C.Pixels) << C.Pixels << " pixels";
    }
}

}  // namespace
