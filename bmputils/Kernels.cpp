// Row kernels behind FillPixels and the blended fills: the portable ones and the run-time choice.
#include <cstring>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils::detail {
namespace {

void FillPortable(TArgb* Dest, int32_t Count, TArgb Value) {
    for (int32_t I = 0; I < Count; ++I) Dest[I] = Value;
}

void BlendPortable(TArgb* Dest, int32_t Count, TArgb Color) {
    for (int32_t I = 0; I < Count; ++I) BlendPixel(Color, Dest + I);
}

}  // namespace

const TPixelKernels& PortableKernels() {
    static const TPixelKernels K{FillPortable, BlendPortable, "portable"};
    return K;
}

const TPixelKernels& Kernels() { return PortableKernels(); }

}  // namespace QIVBmpUtils::detail
