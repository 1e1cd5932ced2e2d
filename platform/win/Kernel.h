// Kernel stand-in: the arithmetic helper the drawing code uses.
#pragma once

#include <cstdint>

namespace Windows {

// A × B / C with a 64-bit product, rounded to nearest, halves away from zero; −1 when C is 0
// or the result does not fit 32 bits.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);

}  // namespace Windows
