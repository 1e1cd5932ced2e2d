// AVX2 row kernels; this file alone is compiled with -mavx2 and is reached only through
// Avx2Kernels(), after the processor was asked.
#include <immintrin.h>

#include "bmputils/Kernels_p.h"

namespace QIVBmpUtils::detail {

// Aligned 32-byte stores, four cache lines a loop from a 64-byte boundary: on par with glibc's
// memset (`rep stosb` from 2 KB on) for a frame within L3, ahead of it below that and beyond.
// Non-temporal stores lose within L3 (2x at 8 MB): StreamAvx2 is for the writes beyond it.
void FillAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count < 4) {
        for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
        return;
    }
    TArgb* const End = Dest + Count;
    // The unaligned first and last stores overlap the rest; a fill may write a word twice.
    if (Count <= 8) {
        const __m128i V = _mm_set1_epi32(int(Value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), V);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(End - 4), V);
        return;
    }
    const __m256i V = _mm256_set1_epi32(int(Value));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 8), V);
    if (Count <= 16) return;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + 8), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 16), V);
    if (Count <= 32) return;
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 64) & ~uintptr_t(63));
    for (; P + 64 <= End; P += 64) {
        __m256i* Q = reinterpret_cast<__m256i*>(P);
        _mm256_store_si256(Q, V);
        _mm256_store_si256(Q + 1, V);
        _mm256_store_si256(Q + 2, V);
        _mm256_store_si256(Q + 3, V);
        _mm256_store_si256(Q + 4, V);
        _mm256_store_si256(Q + 5, V);
        _mm256_store_si256(Q + 6, V);
        _mm256_store_si256(Q + 7, V);
    }
    for (; P + 8 <= End; P += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(P), V);
}

// Cached stores up to the first 64-byte boundary and from the last one on (a fill may write a
// word twice), streamed whole cache lines between them, four a loop where there are four.
void StreamAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count < 64) {
        FillAvx2(Dest, Count, Value);
        return;
    }
    const __m256i V = _mm256_set1_epi32(int(Value));
    TArgb* const End = Dest + Count;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + 8), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 16), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 8), V);
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 64) & ~uintptr_t(63));
    for (; P + 64 <= End; P += 64) {
        __m256i* Q = reinterpret_cast<__m256i*>(P);
        _mm256_stream_si256(Q, V);
        _mm256_stream_si256(Q + 1, V);
        _mm256_stream_si256(Q + 2, V);
        _mm256_stream_si256(Q + 3, V);
        _mm256_stream_si256(Q + 4, V);
        _mm256_stream_si256(Q + 5, V);
        _mm256_stream_si256(Q + 6, V);
        _mm256_stream_si256(Q + 7, V);
    }
    for (; P + 16 <= End; P += 16) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(P), V);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(P + 8), V);
    }
}

namespace {

struct TBlendAvx2 {
    __m256i Inv;    // 256 - A in every lane
    __m256i SA;     // S·A per colour lane, 0 in the alpha lane
    __m256i Alpha;  // 0xFF000000 per pixel
    explicit TBlendAvx2(TArgb Color) {
        const int A = int(Color >> 24);
        const uint64_t Lanes = (uint64_t(((Color >> 16) & 0xFF) * A) << 32) | (uint64_t(((Color >> 8) & 0xFF) * A) << 16) |
                               uint64_t((Color & 0xFF) * A);
        Inv = _mm256_set1_epi16(short(256 - A));
        SA = _mm256_set1_epi64x(int64_t(Lanes));
        Alpha = _mm256_set1_epi32(int(0xFF000000u));
    }
    // Unpack and pack both work within each 128-bit half, so they undo each other.
    __m256i Eight(__m256i D) const {
        const __m256i Z = _mm256_setzero_si256();
        const __m256i Lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(D, Z), Inv), SA), 8);
        const __m256i Hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(D, Z), Inv), SA), 8);
        return _mm256_or_si256(_mm256_packus_epi16(Lo, Hi), Alpha);
    }
    // Up to four pixels in 16-byte registers, without touching a word outside them.
    __m128i Half(__m128i D16) const {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(D16, _mm256_castsi256_si128(Inv)), _mm256_castsi256_si128(SA)), 8);
    }
    void Few(TArgb* P, ptrdiff_t N) const {
        const __m128i Z = _mm_setzero_si128();
        const __m128i A = _mm256_castsi256_si128(Alpha);
        if (N >= 4) {
            const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
            const __m128i R = _mm_packus_epi16(Half(_mm_unpacklo_epi8(D, Z)), Half(_mm_unpackhi_epi8(D, Z)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(P), _mm_or_si128(R, A));
            P += 4;
            N -= 4;
        }
        if (N >= 2) {
            const __m128i D = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(P), _mm_or_si128(_mm_packus_epi16(Half(_mm_unpacklo_epi8(D, Z)), Z), A));
            P += 2;
            N -= 2;
        }
        if (N == 1) {
            const __m128i D = _mm_cvtsi32_si128(int(*P));
            *P = TArgb(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(Half(_mm_unpacklo_epi8(D, Z)), Z), A)));
        }
    }
    void EightAt(TArgb* P) const {
        __m256i* V = reinterpret_cast<__m256i*>(P);
        _mm256_storeu_si256(V, Eight(_mm256_loadu_si256(V)));
    }
};

}  // namespace

void BlendAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Color) {
    if (Count <= 0) return;
    const TBlendAvx2 B(Color);
    ptrdiff_t I = 0;
    if (Count >= 32) {
        // Blending is not idempotent, so the head up to a 32-byte boundary goes on its own.
        const ptrdiff_t Head = ptrdiff_t((0u - (reinterpret_cast<uintptr_t>(Dest) >> 2)) & 7u);
        B.Few(Dest, Head);
        I = Head;
        for (; I + 16 <= Count; I += 16) {
            __m256i* P = reinterpret_cast<__m256i*>(Dest + I);
            const __m256i R0 = B.Eight(_mm256_load_si256(P));
            const __m256i R1 = B.Eight(_mm256_load_si256(P + 1));
            _mm256_store_si256(P, R0);
            _mm256_store_si256(P + 1, R1);
        }
    }
    for (; I + 8 <= Count; I += 8) B.EightAt(Dest + I);
    B.Few(Dest + I, Count - I);
}

}  // namespace QIVBmpUtils::detail
