// Colour conversion between the class library's TColor and TArgb, and TArgb's type information.
#include "bmputils/QIVBmpUtils_p.h"
#include "platform/vcl/TypInfo.h"

namespace QIVBmpUtils {

const Vcl::TTypeInfo* TypeInfoArgb() {
    static const Vcl::TIntegerType Info{"TArgb", 0, UINT32_MAX};
    return &Info;
}

TArgb ToArgb(TColor Color, uint8_t Alpha) {
    uint32_t C = uint32_t(Color);
    if (Color < 0) C = Windows::GetSysColor(int(C & 0xFF));
    return (TArgb(Alpha) << 24) | ((C & 0xFF) << 16) | (((C >> 8) & 0xFF) << 8) | ((C >> 16) & 0xFF);
}

TColor ToColor(TArgb Argb) {
    return TColor(((Argb & 0xFF) << 16) | (Argb & 0xFF00) | ((Argb >> 16) & 0xFF));
}

void setAlpha(TArgb& Argb, uint8_t Alpha) { Argb = (Argb & 0x00FFFFFF) | (TArgb(Alpha) << 24); }

int32_t min(int32_t A, int32_t B) { return A <= B ? A : B; }
int32_t max(int32_t A, int32_t B) { return A > B ? A : B; }

}  // namespace QIVBmpUtils
