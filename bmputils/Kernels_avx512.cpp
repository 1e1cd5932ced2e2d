// AVX-512 (F and BW) row kernels; this file alone is compiled with -mavx512f -mavx512bw and is
// reached only through Avx512Kernels(), after the processor was asked. Masked loads and stores
// take the rows' ragged ends without touching a word outside them.
#include <immintrin.h>

#include <algorithm>

#include "bmputils/Kernels_p.h"

namespace QIVBmpUtils::detail {

namespace {

inline __mmask16 FirstLanes(ptrdiff_t N) { return __mmask16((1u << N) - 1u); }  // N <= 16

}  // namespace

// 64-byte stores, four cache lines a loop from a 64-byte boundary; the unaligned first and last
// stores overlap the rest (a fill may write a word twice). Within the L2 they beat 32-byte stores
// by a fifth from 64 KB on.
void FillAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count <= 0) return;
    const __m512i V = _mm512_set1_epi32(int(Value));
    if (Count <= 16) {
        _mm512_mask_storeu_epi32(Dest, FirstLanes(Count), V);
        return;
    }
    TArgb* const End = Dest + Count;
    _mm512_storeu_si512(Dest, V);
    _mm512_storeu_si512(End - 16, V);
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 64) & ~uintptr_t(63));
    for (; P + 64 <= End; P += 64) {
        _mm512_store_si512(P, V);
        _mm512_store_si512(P + 16, V);
        _mm512_store_si512(P + 32, V);
        _mm512_store_si512(P + 48, V);
    }
    for (; P + 16 <= End; P += 16) _mm512_store_si512(P, V);
}

// Cached stores up to the first 64-byte boundary and from the last one on, streamed whole cache
// lines between them.
void StreamAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count < 64) {
        FillAvx512(Dest, Count, Value);
        return;
    }
    const __m512i V = _mm512_set1_epi32(int(Value));
    TArgb* const End = Dest + Count;
    _mm512_storeu_si512(Dest, V);
    _mm512_storeu_si512(End - 16, V);
    TArgb* P = reinterpret_cast<TArgb*>((reinterpret_cast<uintptr_t>(Dest) + 64) & ~uintptr_t(63));
    TArgb* const Last = reinterpret_cast<TArgb*>(reinterpret_cast<uintptr_t>(End) & ~uintptr_t(63));
    for (; P + 64 <= Last; P += 64) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(P), V);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(P + 16), V);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(P + 32), V);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(P + 48), V);
    }
    for (; P < Last; P += 16) _mm512_stream_si512(reinterpret_cast<__m512i*>(P), V);
}

namespace {

struct TBlendAvx512 {
    __m512i Inv;    // 256 - A in every lane
    __m512i SA;     // S·A per colour lane, 0 in the alpha lane
    __m512i Alpha;  // 0xFF000000 per pixel
    explicit TBlendAvx512(TArgb Color) {
        const int A = int(Color >> 24);
        const uint64_t Lanes = (uint64_t(((Color >> 16) & 0xFF) * A) << 32) | (uint64_t(((Color >> 8) & 0xFF) * A) << 16) |
                               uint64_t((Color & 0xFF) * A);
        Inv = _mm512_set1_epi16(short(256 - A));
        SA = _mm512_set1_epi64(int64_t(Lanes));
        Alpha = _mm512_set1_epi32(int(0xFF000000u));
    }
    // Unpack and pack both work within each 128-bit quarter, so they undo each other.
    __m512i Sixteen(__m512i D) const {
        const __m512i Z = _mm512_setzero_si512();
        const __m512i Lo = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(D, Z), Inv), SA), 8);
        const __m512i Hi = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(D, Z), Inv), SA), 8);
        return _mm512_or_si512(_mm512_packus_epi16(Lo, Hi), Alpha);
    }
    // The first N < 16 pixels at P, and no other word.
    void Few(TArgb* P, ptrdiff_t N) const {
        if (N <= 0) return;
        const __mmask16 M = FirstLanes(N);
        _mm512_mask_storeu_epi32(P, M, Sixteen(_mm512_maskz_loadu_epi32(M, P)));
    }
};

}  // namespace

void BlendAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Color) {
    if (Count <= 0) return;
    const TBlendAvx512 B(Color);
    // Blending is not idempotent, so the head up to a 64-byte boundary goes on its own.
    const ptrdiff_t Head = std::min<ptrdiff_t>(Count, ptrdiff_t((0u - (reinterpret_cast<uintptr_t>(Dest) >> 2)) & 15u));
    B.Few(Dest, Head);
    ptrdiff_t I = Head;
    for (; I + 32 <= Count; I += 32) {
        const __m512i R0 = B.Sixteen(_mm512_load_si512(Dest + I));
        const __m512i R1 = B.Sixteen(_mm512_load_si512(Dest + I + 16));
        _mm512_store_si512(Dest + I, R0);
        _mm512_store_si512(Dest + I + 16, R1);
    }
    if (I + 16 <= Count) {
        _mm512_store_si512(Dest + I, B.Sixteen(_mm512_load_si512(Dest + I)));
        I += 16;
    }
    B.Few(Dest + I, Count - I);
}

}  // namespace QIVBmpUtils::detail
