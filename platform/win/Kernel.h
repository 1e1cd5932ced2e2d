// Kernel stand-in: the arithmetic helper the drawing code uses and the last-error code.
#pragma once

#include <cstdint>

namespace Windows {

// A × B / C with a 64-bit product, rounded to nearest, halves away from zero; −1 when C is 0
// or the result does not fit 32 bits.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);

// Why the calling thread's last failed call failed, for the calls that set it: the font and
// text calls (ERROR_NO_USABLE_FONT) and every creation call fault injection refuses
// (ERROR_NOT_ENOUGH_MEMORY, FaultInjection.h). A call that succeeds may leave it as it was.
uint32_t GetLastError();
void SetLastError(uint32_t Code);

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
// The stand-in's own code (bit 29 marks codes the system does not define): the machine has no
// font file that can be drawn with, not even the default sans face.
constexpr uint32_t ERROR_NO_USABLE_FONT = 0x20000001;

}  // namespace Windows
