#include "registration/QIVEdit_Reg.h"

#include <cstring>

#include "bmputils/QIVBmpUtils.h"
#include "edit/OrvixDBEdit.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/Packages.h"

namespace QIVEdit_Reg {

using namespace Vcl;
using QIVBmpUtils::TAARecords;
using QIVBmpUtils::TArgb;
using QIVBmpUtils::TQIVBitmap;

void Register() {
    RegisterComponents(PalettePage, {ComponentClass<OrvixEdit::TOrvixEdit>("TOrvixEdit")});
    RegisterComponents(PalettePage, {ComponentClass<OrvixDBEdit::TOrvixDBEdit>("TOrvixDBEdit")});
}

namespace {

constexpr int32_t Side = 24;
constexpr TArgb White = 0xFFFFFFFF;
constexpr TArgb Frame = 0xFF9C1FA8;    // purple-magenta
constexpr TArgb Ink = 0xFF3A1050;      // the letters
constexpr TArgb Cursor = 0xFF000000;
constexpr TArgb BarLight = 0xFFC9A6D3;
constexpr TArgb BarDark = 0xFF9C1FA8;
constexpr TArgb Emblem = 0xFFD81B60;
constexpr TArgb Grid = 0xFF808080;
constexpr TArgb GridHead = 0xFFC0C0C0;

// Hand-set glyphs, '#' for ink, drawn with their top-left at (X, Y).
void Glyph(TQIVBitmap& B, int32_t X, int32_t Y, std::initializer_list<const char*> Rows, TArgb Color) {
    for (const char* Row : Rows) {
        for (int32_t I = 0; Row[I]; ++I)
            if (Row[I] == '#') B.setPixel(X + I, Y, Color);
        ++Y;
    }
}

void RoundShape(TQIVBitmap& B, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Round, TArgb Color) {
    TAARecords R;
    B.BuildRegionData(X1, Y1, X2, Y2, Round, true, true, true, true, R);
    R.DrawFill(&B, Color);
    R.DrawAA(&B, Color);
}

void Paint(TQIVBitmap& B, bool DataAware) {
    B.FillRect(0, 0, Side, Side, White);
    // Upper two thirds: the edit box, a rounded ring around "ab" and a text cursor.
    RoundShape(B, 1, 1, 23, 16, 8, Frame);
    RoundShape(B, 3, 3, 21, 14, 5, White);
    Glyph(B, 5, 7, {".###.", "....#", ".####", "#...#", ".####"}, Ink);
    Glyph(B, 11, 5, {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}, Ink);
    Glyph(B, 17, 4, {"#.#", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", "#.#"}, Cursor);
    // Lower third: decorative bars and a small emblem.
    B.FillRect(2, 18, 15, 19, BarDark);
    B.FillRect(2, 20, 12, 21, BarLight);
    B.FillRect(2, 22, 14, 23, BarLight);
    Glyph(B, 17, 17, {"..#..", ".###.", "##.##", ".###.", "..#.."}, Emblem);
    if (DataAware) {
        // A small table: a grey header row over two rows of cells.
        B.FillRect(0, 0, 9, 7, White);
        B.FillRect(0, 0, 9, 3, GridHead);
        for (int32_t Y : {0, 3, 6}) B.HorzLine(0, Y, 8, Grid);
        for (int32_t X : {0, 4, 8}) B.VertLine(X, 0, 6, Grid);
    }
}

// Resources of the package, registered while it loads and withdrawn when it unloads.
struct TPaletteResources {
    TPaletteResources() {
        RegisterResource("TORVIXEDIT", PaletteBitmap(false));
        RegisterResource("TORVIXDBEDIT", PaletteBitmap(true));
    }
    ~TPaletteResources() {
        UnregisterResource("TORVIXEDIT");
        UnregisterResource("TORVIXDBEDIT");
    }
};
const TPaletteResources Resources;

void Put16(std::vector<uint8_t>& V, size_t At, uint16_t X) {
    V[At] = uint8_t(X);
    V[At + 1] = uint8_t(X >> 8);
}
void Put32(std::vector<uint8_t>& V, size_t At, uint32_t X) {
    for (int I = 0; I < 4; ++I) V[At + I] = uint8_t(X >> (8 * I));
}

}  // namespace

std::vector<uint8_t> PaletteBitmap(bool DataAware) {
    TQIVBitmap B(Side, Side);
    Paint(B, DataAware);
    constexpr size_t HeaderSize = 40, RowBytes = Side * 3, ImageSize = RowBytes * Side;
    static_assert(HeaderSize + ImageSize == 1768, "a palette bitmap is 1768 bytes");
    std::vector<uint8_t> D(HeaderSize + ImageSize, 0);
    Put32(D, 0, HeaderSize);  // biSize
    Put32(D, 4, Side);        // biWidth
    Put32(D, 8, Side);        // biHeight: positive, rows bottom-up
    Put16(D, 12, 1);          // biPlanes
    Put16(D, 14, 24);         // biBitCount
    Put32(D, 16, 0);          // biCompression: BI_RGB
    Put32(D, 20, ImageSize);  // biSizeImage
    for (int32_t Row = 0; Row < Side; ++Row) {
        const TArgb* Src = B.GetScanLine(Side - 1 - Row);
        uint8_t* Dst = D.data() + HeaderSize + Row * RowBytes;
        for (int32_t X = 0; X < Side; ++X) {
            Dst[3 * X] = uint8_t(Src[X]);
            Dst[3 * X + 1] = uint8_t(Src[X] >> 8);
            Dst[3 * X + 2] = uint8_t(Src[X] >> 16);
        }
    }
    return D;
}

}  // namespace QIVEdit_Reg

extern "C" void QIV_Register() { QIVEdit_Reg::Register(); }
