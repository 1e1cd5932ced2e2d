#include "platform/win/Png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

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

}  // namespace Windows
