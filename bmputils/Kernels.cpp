// Row kernels behind FillPixels and the blended fills: the portable ones, the SSE2 ones of the
// x86-64 baseline, and the run-time choice among them and the AVX2 and AVX-512 ones
// (Kernels_avx2.cpp, Kernels_avx512.cpp), by what the processor has (platform/win/Processor_p.h).
//
// Blend works in 16-bit lanes: D + floor((S - D)·A/256) = (D·(256 - A) + S·A) >> 8, and the
// sum is at most 255·256, so it never overflows an unsigned 16-bit lane.
#include <cstdlib>
#include <string_view>

#include "bmputils/Kernels_p.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QIVBmpUtils::detail {
namespace {

void FillPortable(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
}

void BlendPortable(TArgb* Dest, ptrdiff_t Count, TArgb Color) {
    for (ptrdiff_t I = 0; I < Count; ++I) BlendPixel(Color, Dest + I);
}

#if defined(__SSE2__)

void FillSse(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count < 4) {
        for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
        return;
    }
    const __m128i V = _mm_set1_epi32(int(Value));
    TArgb* const End = Dest + Count;
    // The unaligned first and last stores overlap the aligned middle; a fill may write twice.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), V);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(End - 4), V);
    if (Count <= 8) return;
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 16) & ~uintptr_t(15));
    for (; P + 16 <= End; P += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(P), V);
        _mm_store_si128(reinterpret_cast<__m128i*>(P + 4), V);
        _mm_store_si128(reinterpret_cast<__m128i*>(P + 8), V);
        _mm_store_si128(reinterpret_cast<__m128i*>(P + 12), V);
    }
    for (; P + 4 <= End; P += 4) _mm_store_si128(reinterpret_cast<__m128i*>(P), V);
}

// Cached stores up to the first 64-byte boundary and from the last one on (a fill may write a
// word twice), streamed whole cache lines between them.
void StreamSse(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count < 32) {
        FillSse(Dest, Count, Value);
        return;
    }
    const __m128i V = _mm_set1_epi32(int(Value));
    TArgb* const End = Dest + Count;
    for (int I = 0; I < 16; I += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + I), V);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(End - 16 + I), V);
    }
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 64) & ~uintptr_t(63));
    for (; P + 16 <= End; P += 16) {
        __m128i* Q = reinterpret_cast<__m128i*>(P);
        _mm_stream_si128(Q, V);
        _mm_stream_si128(Q + 1, V);
        _mm_stream_si128(Q + 2, V);
        _mm_stream_si128(Q + 3, V);
    }
}

struct TBlendSse {
    __m128i Inv;    // 256 - A in every lane
    __m128i SA;     // S·A per colour lane, 0 in the alpha lane
    __m128i Alpha;  // 0xFF000000 per pixel
    explicit TBlendSse(TArgb Color) {
        const int A = int(Color >> 24);
        Inv = _mm_set1_epi16(short(256 - A));
        SA = _mm_set_epi16(0, short(((Color >> 16) & 0xFF) * A), short(((Color >> 8) & 0xFF) * A),
                           short((Color & 0xFF) * A), 0, short(((Color >> 16) & 0xFF) * A),
                           short(((Color >> 8) & 0xFF) * A), short((Color & 0xFF) * A));
        Alpha = _mm_set1_epi32(int(0xFF000000u));
    }
    __m128i Half(__m128i D16) const { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(D16, Inv), SA), 8); }
    __m128i Four(__m128i D) const {
        const __m128i Z = _mm_setzero_si128();
        const __m128i Lo = Half(_mm_unpacklo_epi8(D, Z));
        const __m128i Hi = Half(_mm_unpackhi_epi8(D, Z));
        return _mm_or_si128(_mm_packus_epi16(Lo, Hi), Alpha);
    }
    // Fewer than four pixels, without touching a word outside them.
    void Tail(TArgb* P, ptrdiff_t N) const {
        const __m128i Z = _mm_setzero_si128();
        if (N >= 2) {
            const __m128i D = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
            const __m128i R = _mm_or_si128(_mm_packus_epi16(Half(_mm_unpacklo_epi8(D, Z)), Z), Alpha);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(P), R);
            P += 2;
            N -= 2;
        }
        if (N == 1) {
            const __m128i D = _mm_cvtsi32_si128(int(*P));
            *P = TArgb(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(Half(_mm_unpacklo_epi8(D, Z)), Z), Alpha)));
        }
    }
};

void BlendSse(TArgb* Dest, ptrdiff_t Count, TArgb Color) {
    if (Count <= 0) return;
    const TBlendSse B(Color);
    ptrdiff_t I = 0;
    for (; I + 8 <= Count; I += 8) {
        __m128i* P = reinterpret_cast<__m128i*>(Dest + I);
        const __m128i R0 = B.Four(_mm_loadu_si128(P));
        const __m128i R1 = B.Four(_mm_loadu_si128(P + 1));
        _mm_storeu_si128(P, R0);
        _mm_storeu_si128(P + 1, R1);
    }
    if (I + 4 <= Count) {
        __m128i* P = reinterpret_cast<__m128i*>(Dest + I);
        _mm_storeu_si128(P, B.Four(_mm_loadu_si128(P)));
        I += 4;
    }
    B.Tail(Dest + I, Count - I);
}

#endif  // __SSE2__

// glibc's default rep_stosb_threshold: shorter runs start string stores too slowly.
constexpr ptrdiff_t BulkRunFrom = 2048 / sizeof(TArgb);

template <void (*Fill)(TArgb*, ptrdiff_t, TArgb)>
void BulkOf(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count >= BulkRunFrom)
        Windows::detail::StoreWordsBulk(Dest, Count, Value);
    else
        Fill(Dest, Count, Value);
}

}  // namespace

const TPixelKernels& PortableKernels() {
    static const TPixelKernels K{FillPortable, FillPortable, FillPortable, BlendPortable, "portable"};
    return K;
}

const TPixelKernels* SseKernels() {
#if defined(__SSE2__)
    static const TPixelKernels K{FillSse, BulkOf<FillSse>, StreamSse, BlendSse, "sse"};
    return &K;
#else
    return nullptr;
#endif
}

const TPixelKernels* Avx2Kernels() {
#if QIV_HAVE_AVX2_KERNELS
    static const TPixelKernels K{FillAvx2, BulkOf<FillAvx2>, StreamAvx2, BlendAvx2, "avx2"};
    return Windows::detail::Processor().Avx2 ? &K : nullptr;
#else
    return nullptr;
#endif
}

const TPixelKernels* Avx512Kernels() {
#if QIV_HAVE_AVX512_KERNELS
    static const TPixelKernels K{FillAvx512, BulkOf<FillAvx512>, StreamAvx512, BlendAvx512, "avx512"};
    return Windows::detail::Processor().Avx512 ? &K : nullptr;
#else
    return nullptr;
#endif
}

const TPixelKernels& ChooseKernels(const char* Request) {
    const TPixelKernels* Widest = Avx512Kernels();
    if (!Widest) Widest = Avx2Kernels();
    if (!Widest) Widest = SseKernels();
    if (!Widest) Widest = &PortableKernels();
    const std::string_view R = Request ? Request : "";
    if (R == "portable") return PortableKernels();
    if (R == "sse" && SseKernels()) return *SseKernels();
    if (R == "avx2" && Avx2Kernels()) return *Avx2Kernels();
    if (R == "avx512" && Avx512Kernels()) return *Avx512Kernels();
    return *Widest;
}

const TPixelKernels& Kernels() {
    static const TPixelKernels& K = ChooseKernels(std::getenv("QIV_KERNELS"));
    return K;
}

}  // namespace QIVBmpUtils::detail
