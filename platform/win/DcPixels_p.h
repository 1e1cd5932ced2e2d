// The pixels behind a DC, and room for its clip, for a composer of ours that writes a frame
// straight into what the DC shows instead of composing it in a bitmap and copying that in with
// BitBlt. The platform has no such call; the stand-in offers it to its own controls. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/WinTypes.h"

namespace Windows::detail {

struct TDCPixels {
    uint32_t* Bits = nullptr;  // nil: the DC has no pixels, nothing may be drawn
    ptrdiff_t Stride = 0;      // in pixels
    // The pixel at logical (X, Y) is Bits[Origin + Y * Stride + X]; only pixels within Clip
    // exist (the index may be out of range elsewhere).
    ptrdiff_t Origin = 0;
    // What a drawing call may touch within the rectangle asked for: y-x banded rectangles in
    // device coordinates, logical (X, Y) being device (X + DeviceDX, Y + DeviceDY); valid until
    // the next call on the DC.
    const TRect* Clip = nullptr;
    int ClipCount = 0;
    int32_t DeviceDX = 0, DeviceDY = 0;
};

// False for an unknown DC. Logical is the rectangle a drawing would cover, in logical
// coordinates; the clip is that of BitBlt onto it (surface bounds, visible region, clip).
bool GetDCPixels(HDC DC, const TRect& Logical, TDCPixels& Out);

// Room in DC for an application clip of Rects rectangles and the clips worked out from it, so
// that a paint clipped that far takes nothing from the heap; nothing for an unknown DC.
void ReserveDCClip(HDC DC, int Rects);

}  // namespace Windows::detail
