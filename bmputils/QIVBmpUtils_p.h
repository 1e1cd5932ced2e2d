// Internals of the bitmap utilities: the two routines every pixel write goes through, and
// the row kernels behind them. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Processor_p.h"

namespace QIVBmpUtils::detail {

// Row kernels, chosen once at run time (portable, SSE2, AVX2 or AVX-512); each is bit-identical
// to the per-pixel formulas below. Counts are 64-bit: a whole surface is one run and may hold
// 2³¹ pixels or more; a count <= 0 touches nothing.
struct TPixelKernels {
    // Cached vector stores.
    void (*Fill)(TArgb* Dest, ptrdiff_t Count, TArgb Value);
    // Fill for the runs of an operation past the bulk line: string stores (`rep stosd`) for
    // runs of 2 KiB or more, Fill below.
    void (*Bulk)(TArgb* Dest, ptrdiff_t Count, TArgb Value);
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

// How an operation stores its pixels, from how many it writes in all: vector stores while they
// fit the core's L2, string stores beyond, non-temporal stores past what the caches can hold
// (the limits in platform/win/Processor_p.h, derived from this processor's caches).
enum class TStore : uint8_t { Cached, Bulk, Stream };
inline TStore StoreFor(ptrdiff_t Pixels) {
    static const Windows::detail::TStoreLimits& L = Windows::detail::StoreLimits();
    const int64_t Bytes = int64_t(Pixels) * int64_t(sizeof(TArgb));
    return Bytes >= L.FillStreamFrom ? TStore::Stream : Bytes >= L.BulkFrom ? TStore::Bulk : TStore::Cached;
}

// Orders the streamed stores before any later store; one per operation, not per row: a fence
// per 4K row cost 12 %.
inline void StreamFence() { Windows::detail::StreamFence(); }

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

// Stores Value into Count consecutive words; nothing for Count <= 0. Store: how the operation
// the run belongs to stores (detail::StoreFor all it writes); one that streams calls
// detail::StreamFence() when done.
inline void FillPixels(TArgb* Dest, ptrdiff_t Count, TArgb Value, detail::TStore Store) {
    if (Count <= 0) return;
    if (Count < 8) {
        for (ptrdiff_t I = 0; I < Count; ++I) Dest[I] = Value;
        return;
    }
    const detail::TPixelKernels& K = detail::Kernels();
    (Store == detail::TStore::Cached ? K.Fill : Store == detail::TStore::Bulk ? K.Bulk : K.Stream)(Dest, Count, Value);
}

// One run that is a whole operation.
inline void FillPixels(TArgb* Dest, ptrdiff_t Count, TArgb Value) {
    const detail::TStore Store = detail::StoreFor(Count);
    FillPixels(Dest, Count, Value, Store);
    if (Store == detail::TStore::Stream) detail::StreamFence();
}

}  // namespace QIVBmpUtils
