// Internals of the bitmap utilities: the two routines every pixel write goes through, and
// the row kernels behind them. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bmputils/QIVBmpUtils.h"

namespace QIVBmpUtils::detail {

// Row kernels, chosen once at run time (SSE2/portable or AVX2); each is bit-identical to the
// per-pixel formulas below. Counts are 64-bit: a whole surface is one run and may hold 2³¹
// pixels or more; a count <= 0 touches nothing.
struct TPixelKernels {
    void (*Fill)(TArgb* Dest, ptrdiff_t Count, TArgb Value);
    // Fill with stores that bypass the caches, for writes too large to stay in them; the words
    // are only certain to be visible to other threads after StreamFence().
    void (*Stream)(TArgb* Dest, ptrdiff_t Count, TArgb Value);
    // BlendPixel(Color, p) for Count consecutive pixels.
    void (*Blend)(TArgb* Dest, ptrdiff_t Count, TArgb Color);
    const char* Name;
};
const TPixelKernels& Kernels();
// The portable kernels, to check the chosen ones against.
const TPixelKernels& PortableKernels();

// From this many pixels written by one operation on, fills stream past the caches. Measured on
// this machine (32 MiB L3 shared with other tenants): cached stores win up to about 12 MiB and
// lose from about 14 MiB, by 2x at 33 MB; the line sits at half the L3.
constexpr ptrdiff_t StreamFromPixels = ptrdiff_t(16) << 20 >> 2;
inline bool Streams(ptrdiff_t Pixels) { return Pixels >= StreamFromPixels; }

// Orders the streamed stores before any later store; one per operation, not per row: a fence
// per 4K row cost 12 %.
inline void StreamFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace QIVBmpUtils::detail

namespace QIVBmpUtils {

// Weight alpha/256, floored; the destination's alpha is ignored and the result is opaque.
inline void BlendPixel(TArgb Color, TArgb* Dest) {
    const int32_t A = int32_t(Color >> 24);
    const TArgb D = *Dest;
    const int32_t R = int32_t((D >> 16) & 0xFF);
    const int32_t G = int32_t((D >> 8) & 0xFF);
    const int32_t B = int32_t(D & 0xFF);
    // Arithmetic shift: floor division by 256 of a signed product.
    const int32_t NR = R + (((int32_t((Color >> 16) & 0xFF) - R) * A) >> 8);
    const int32_t NG = G + (((int32_t((Color >> 8) & 0xFF) - G) * A) >> 8);
    const int32_t NB = B + (((int32_t(Color & 0xFF) - B) * A) >> 8);
    *Dest = 0xFF000000u | (TArgb(NR) << 16) | (TArgb(NG) << 8) | TArgb(NB);
}

// Stores Value into Count consecutive words; nothing for Count <= 0. Stream: the run is part of
// an operation past detail::StreamFromPixels, which calls detail::StreamFence() when done.
inline void FillPixels(TArgb* Dest, ptrdiff_t Count, TArgb Value, bool Stream) {
    if (Count <= 0) return;
    if (Count < 8) {
        for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
        return;
    }
    (Stream ? detail::Kernels().Stream : detail::Kernels().Fill)(Dest, Count, Value);
}

inline void FillPixels(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (!detail::Streams(Count)) return FillPixels(Dest, Count, Value, false);
    FillPixels(Dest, Count, Value, true);
    detail::StreamFence();
}

}  // namespace QIVBmpUtils
