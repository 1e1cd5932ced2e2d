// A user's program, built against the installed headers and libraries only.
#include <cstdio>

#include "bmputils/QIVBmpUtils.h"

int main() {
    QIVBmpUtils::TQIVBitmap Bmp(16, 8);
    Bmp.Clear(QIVBmpUtils::ToArgb(0x00336699, 255));
    QIVBmpUtils::TAARecords R;
    Bmp.BuildRegionData(0, 0, 17, 9, 6, true, true, true, true, R);
    R.DrawFill(&Bmp, 0xFFFFFFFF);
    if (Bmp.getPixel(8, 4) != 0xFFFFFFFFu || Bmp.getPixel(0, 0) != 0xFF996633u) {
        std::puts("unexpected pixels");
        return 1;
    }
    std::puts("outside program OK");
    return 0;
}
