#include "platform/win/Png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/Gdi.h"

namespace Windows {

bool SavePixelsAsPng(const std::string& Path, const uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride) {
    if (!Bits || Width <= 0 || Height <= 0 || Stride < Width) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> F(std::fopen(Path.c_str(), "wb"), std::fclose);
    if (!F) return false;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!Png) return false;
    png_infop Info = png_create_info_struct(Png);
    std::vector<png_byte> Row(size_t(Width) * 3);
    if (!Info || setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, Info ? &Info : nullptr);
        return false;
    }
    png_init_io(Png, F.get());
    png_set_IHDR(Png, Info, uint32_t(Width), uint32_t(Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint32_t* Src = Bits + size_t(Y) * size_t(Stride);
        for (int32_t X = 0; X < Width; ++X) {
            Row[size_t(X) * 3 + 0] = png_byte(Src[X] >> 16);
            Row[size_t(X) * 3 + 1] = png_byte(Src[X] >> 8);
            Row[size_t(X) * 3 + 2] = png_byte(Src[X]);
        }
        png_write_row(Png, Row.data());
    }
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    return std::fflush(F.get()) == 0;
}

bool DecodePng(const uint8_t* Data, size_t Size, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height,
               std::string& Error) {
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    if (!Data || !png_image_begin_read_from_memory(&Image, Data, Size)) {
        Error = Image.message[0] ? Image.message : "not a PNG";
        png_image_free(&Image);
        return false;
    }
    if (Image.width > uint32_t(INT32_MAX) || Image.height > uint32_t(INT32_MAX) ||
        !WithinDIBSectionLimit(int64_t(Image.width), int64_t(Image.height))) {
        Error = "the image is too large";
        png_image_free(&Image);
        return false;
    }
    Image.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: the words 0xAARRGGBB
    std::vector<uint32_t> Out;
    try {
        Out.resize(size_t(Image.width) * Image.height);
    } catch (const std::bad_alloc&) {
        Error = "out of memory";
        png_image_free(&Image);
        return false;
    }
    if (!png_image_finish_read(&Image, nullptr, Out.data(), 0, nullptr)) {
        Error = Image.message[0] ? Image.message : "damaged";
        png_image_free(&Image);
        return false;
    }
    Width = int32_t(Image.width);
    Height = int32_t(Image.height);
    Pixels = std::move(Out);
    return true;
}

bool EncodePng(const uint32_t* Bits, int32_t Width, int32_t Height, int32_t Stride, bool Alpha,
               std::vector<uint8_t>& Out) {
    if (!Bits || Width <= 0 || Height <= 0 || Stride < Width) return false;
    png_image Image;
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
    Image.width = uint32_t(Width);
    Image.height = uint32_t(Height);
    Image.format = Alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGRA & ~PNG_FORMAT_FLAG_ALPHA;
    // Without alpha the rows are repacked to three bytes a pixel.
    std::vector<uint8_t> Rows;
    const void* Source = Bits;
    png_int_32 RowStride = Stride * 4;
    if (!Alpha) {
        Rows.resize(size_t(Width) * Height * 3);
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X) {
                const uint32_t P = Bits[size_t(Y) * size_t(Stride) + size_t(X)];
                uint8_t* D = &Rows[(size_t(Y) * Width + X) * 3];
                D[0] = uint8_t(P);
                D[1] = uint8_t(P >> 8);
                D[2] = uint8_t(P >> 16);
            }
        Source = Rows.data();
        RowStride = Width * 3;
    }
    png_alloc_size_t Bytes = 0;
    if (!png_image_write_get_memory_size(Image, Bytes, 0, Source, RowStride, nullptr)) return false;
    Out.resize(Bytes);
    if (!png_image_write_to_memory(&Image, Out.data(), &Bytes, 0, Source, RowStride, nullptr)) return false;
    Out.resize(Bytes);
    return true;
}

}  // namespace Windows
