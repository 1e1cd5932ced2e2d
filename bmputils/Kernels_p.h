// The row-kernel variants behind detail::Kernels(), for the tests and benchmarks that pin one.
// Not installed.
#pragma once

#include <cstdint>

#include "bmputils/QIVBmpUtils_p.h"

namespace QIVBmpUtils::detail {

// Each returns nullptr when this build or this processor cannot run it.
const TPixelKernels* SseKernels();
const TPixelKernels* Avx2Kernels();
const TPixelKernels* Avx512Kernels();

// The variant Request names ("portable", "sse", "avx2", "avx512") when this machine runs it,
// else the widest one it runs; Kernels() is ChooseKernels(getenv("QIV_KERNELS")), taken once.
const TPixelKernels& ChooseKernels(const char* Request);

// Defined in Kernels_avx2.cpp; call only where Avx2Kernels() is not null.
void FillAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Value);
void StreamAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Value);
void BlendAvx2(TArgb* Dest, ptrdiff_t Count, TArgb Color);

// Defined in Kernels_avx512.cpp; call only where Avx512Kernels() is not null.
void FillAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Value);
void StreamAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Value);
void BlendAvx512(TArgb* Dest, ptrdiff_t Count, TArgb Color);

}  // namespace QIVBmpUtils::detail
