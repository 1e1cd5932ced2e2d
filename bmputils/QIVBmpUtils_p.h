// Internals of the bitmap utilities: the two routines every pixel write goes through, and
// the row kernels behind them. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmputils/QIVBmpUtils.h"

namespace QIVBmpUtils::detail {

// Row kernels, chosen once at run time (SSE2/portable or AVX2); each is bit-identical to the
// per-pixel formulas below. Counts are 64-bit: a whole surface is one run and may hold 2³¹
// pixels or more; a count <= 0 touches nothing.
struct TPixelKernels {
    void (*Fill)(TArgb* Dest, ptrdiff_t Count, TArgb Value);
    // BlendPixel(Color, p) for Count consecutive pixels.
    void (*Blend)(TArgb* Dest, ptrdiff_t Count, TArgb Color);
    const char* Name;
};
const TPixelKernels& Kernels();
// The portable kernels, to check the chosen ones against.
const TPixelKernels& PortableKernels();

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

// Stores Value into Count consecutive words; nothing for Count <= 0.
inline void FillPixels(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    if (Count <= 0) return;
    if (Count < 8) {
        for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
        return;
    }
    detail::Kernels().Fill(Dest, Count, Value);
}

}  // namespace QIVBmpUtils
