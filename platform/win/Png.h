// 32-bit pixel buffers as PNG files and PNG bytes: screenshots, the gallery and the class
// library's PNG images. An extension of the stand-in; the platform it stands in for has no such call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Windows {

// Bits: 0xAARRGGBB words, top row first, Stride pixels apart. Written opaque (alpha ignored).
// False when the file cannot be written.
bool SavePixelsAsPng(const std::string& Path, const uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride);

// Decodes PNG bytes into 0xAARRGGBB pixels (straight alpha, top row first): any colour type and
// depth, palettes and transparency chunks included. False, with Error saying why, for bytes that
// are no PNG or are damaged, and for an image larger than a DIB section may be (the pixels are
// not touched then).
bool DecodePng(const uint8_t* Data, size_t Size, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height,
               std::string& Error);
// Encodes the pixels as an 8-bit RGB PNG, or RGBA with Alpha; false when that fails.
bool EncodePng(const uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride, bool Alpha,
               std::vector<uint8_t>& Out);

}  // namespace Windows
