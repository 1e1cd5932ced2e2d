// Writing 32-bit pixel buffers as PNG files: screenshots and the gallery. An extension of the
// stand-in; the platform it stands in for has no such call.
#pragma once

#include <cstdint>
#include <string>

namespace Windows {

// Bits: 0xAARRGGBB words, top row first, Stride pixels apart. Written opaque (alpha ignored).
// False when the file cannot be written.
bool SavePixelsAsPng(const std::string& Path, const uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride);

}  // namespace Windows
