// libFuzzer target: the rounded-region builders and the surface's drawing on any geometry. An
// input picks a shape (small, or any 32-bit edges and corner size), a surface and some
// drawing; the builders' records must stay inside the shape's quadrants, the rounded region
// must be one mirrored span per row, every drawing must change exactly the pixels inside, and
// a glyph laid out alone must land inside its rectangle.
//
// A finding is a crash, undefined behaviour, a write outside the surface, a record outside
// its quadrants, or a pixel drawn where it should not be (or not drawn where it should).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Gdi.h"

namespace {

using namespace QIVBmpUtils;
using namespace Windows;

class TReader {
public:
    TReader(const uint8_t* D, size_t N) : P(D), E(D + N) {}
    uint8_t Byte() { return P < E ? *P++ : 0; }
    int32_t Int32() {
        uint32_t V = 0;
        for (int I = 0; I < 4; ++I) V = V << 8 | Byte();
        return int32_t(V);
    }
    // Mostly small values near the surface, sometimes the ends of the range or any value.
    int32_t Coord() {
        static const int32_t Special[] = {INT_MIN, INT_MIN + 1, -(1 << 30), -1, 0, 1, 1 << 30, INT_MAX - 1, INT_MAX};
        const uint8_t B = Byte();
        if (B < 0xE0) return int32_t(B) - 0x40;  // −64 … 159
        if (B < 0xF0) return Special[B % std::size(Special)];
        return Int32();
    }

private:
    const uint8_t* P;
    const uint8_t* E;
};

// A failed check names itself before it aborts, so a finding says what broke.
#define Check(Ok) ((Ok) ? void(0) : (std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #Ok), std::abort()))

int32_t Sat32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

struct TBox {
    int64_t L, T, R, B;  // half-open
    bool Holds(int64_t X, int64_t Y) const { return X >= L && X < R && Y >= T && Y < B; }
    bool Holds(const TRect& Rc) const { return Rc.Left >= L && Rc.Right <= R && Rc.Top >= T && Rc.Bottom <= B; }
};

// The quadrants' extent as the platform normalises them; edges one short of INT32_MIN stay there.
TBox QuadrantsBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    const int64_t CX = X1 + (int64_t(X2) - X1) / 2, CY = Y1 + (int64_t(Y2) - Y1) / 2;
    const int64_t R = Sat32(int64_t(X2) - 1), B = Sat32(int64_t(Y2) - 1), CY1 = Sat32(CY - 1);
    const int64_t Xs[] = {X1, CX, R}, Ys[] = {Y1, CY, CY1, B};
    return {*std::min_element(Xs, Xs + 3), *std::min_element(Ys, Ys + 4), *std::max_element(Xs, Xs + 3),
            *std::max_element(Ys, Ys + 4)};
}

// Work per input stays bounded: a rounded corner has about as many bands as its ellipse is
// small across, so a big ellipse on a big shape is cut down.
int32_t BoundedCorner(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CR) {
    const int64_t Across = std::min({std::abs(int64_t(CR)), std::abs(int64_t(X2) - X1), std::abs(int64_t(Y2) - Y1)});
    return Across > 2048 ? CR % 2048 : CR;
}

std::vector<TRect> RectsOf(HRGN Rgn) {
    const DWORD Size = GetRegionData(Rgn, 0, nullptr);
    Check(Size >= sizeof(RGNDATAHEADER));
    std::vector<char> Buf(Size);
    Check(GetRegionData(Rgn, Size, reinterpret_cast<RGNDATA*>(Buf.data())) == Size);
    const DWORD N = reinterpret_cast<RGNDATA*>(Buf.data())->rdh.nCount;
    std::vector<TRect> Out(N);
    if (N) std::memcpy(Out.data(), Buf.data() + sizeof(RGNDATAHEADER), N * sizeof(TRect));
    return Out;
}

// One span per row, rows contiguous, each band mirrored left/right and the bands top/bottom.
void CheckRoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CR) {
    HRGN RR = CreateRoundRectRgn(X1, Y1, X2, Y2, CR, CR);
    Check(RR != nullptr);
    const int64_t L = std::min(X1, X2), T = std::min(Y1, Y2);
    const int64_t R = int64_t(std::max(X1, X2)) - 1, B = int64_t(std::max(Y1, Y2)) - 1;
    const std::vector<TRect> Bands = RectsOf(RR);
    if (R <= L || B <= T) {
        Check(Bands.empty());
    } else {
        Check(!Bands.empty() && Bands.front().Top == T && Bands.back().Bottom == B);
        for (size_t J = 0; J < Bands.size(); ++J) {
            const TRect& Band = Bands[J];
            const TRect& Mirror = Bands[Bands.size() - 1 - J];
            Check(J == 0 || Band.Top == Bands[J - 1].Bottom);
            Check(Band.Left - L == R - Band.Right && Band.Left < Band.Right);
            Check(Mirror.Left == Band.Left && int64_t(Mirror.Bottom) - B == T - int64_t(Band.Top));
        }
    }
    DeleteObject(RR);
}

// A small surface, filled with a colour no drawing here uses.
constexpr TArgb Ground = 0xFF5A5A5A;

void CheckShape(TReader& In, TQIVBitmap& Bmp) {
    const int32_t X1 = In.Coord(), Y1 = In.Coord(), X2 = In.Coord(), Y2 = In.Coord();
    const int32_t CR = BoundedCorner(X1, Y1, X2, Y2, In.Coord());
    const uint8_t F = In.Byte();
    const bool TL = F & 1, TR = F & 2, BL = F & 4, BR = F & 8;

    CheckRoundRect(X1, Y1, X2, Y2, CR);

    TAARecords Records;
    Bmp.BuildRegionData(X1, Y1, X2, Y2, CR, TL, TR, BL, BR, Records);
    if (X1 > X2 || Y1 > Y2) {
        Check(Records.Rects.empty() && Records.Points.empty());
    } else {
        const TBox Box = QuadrantsBox(X1, Y1, X2, Y2);
        for (const TRect& Rc : Records.Rects) Check(Rc.Left < Rc.Right && Rc.Top < Rc.Bottom && Box.Holds(Rc));
        for (const TAAPoint& P : Records.Points) {
            Check(P.Depth >= 0 && P.Depth <= AlphaDepth);
            const int64_t DX = P.Direction == adLeft ? -1 : P.Direction == adRight ? 1 : 0;
            const int64_t DY = P.Direction == adTop ? -1 : P.Direction == adBottom ? 1 : 0;
            for (int64_t I = 0; I <= P.Depth; ++I) Check(Box.Holds(P.X + I * DX, P.Y + I * DY));
        }
        if (CR < 2 || !(TL || TR || BL || BR)) Check(Records.Points.empty() && Records.Rects.size() <= 4);
    }

    // Fills are exactly the rectangles' pixels inside the surface; runs only blend around them.
    Bmp.Clear(Ground);
    Records.DrawFill(&Bmp, 0xFFFFFFFF);
    std::vector<bool> Covered(size_t(Bmp.Width) * Bmp.Height);
    for (const TRect& Rc : Records.Rects)
        for (int64_t Y = std::max<int64_t>(Rc.Top, 0); Y < std::min<int64_t>(Rc.Bottom, Bmp.Height); ++Y)
            for (int64_t X = std::max<int64_t>(Rc.Left, 0); X < std::min<int64_t>(Rc.Right, Bmp.Width); ++X)
                Covered[size_t(Y) * Bmp.Width + X] = true;
    for (int32_t Y = 0; Y < Bmp.Height; ++Y)
        for (int32_t X = 0; X < Bmp.Width; ++X)
            Check(Bmp.getPixel(X, Y) == (Covered[size_t(Y) * Bmp.Width + X] ? 0xFFFFFFFFu : Ground));
    Records.DrawAA(&Bmp, 0xFF000000);
    Records.DrawAAEx(&Bmp);

    HRGN Border = Bmp.BuildBorderRegion(X1, Y1, X2, Y2, CR, TL, TR, BL, BR);
    Check(Border != nullptr);
    if (TL && TR && BL && BR) {
        HRGN RR = CreateRoundRectRgn(X1, Y1, X2, Y2, CR, CR);
        Check(EqualRgn(Border, RR) == TRUE);
        DeleteObject(RR);
    }
    DeleteObject(Border);
}

// DrawQIVBitmap at any position: the whole source where it fits, else nothing.
void CheckCopy(TReader& In, TQIVBitmap& Bmp) {
    TQIVBitmap Src(1 + In.Byte() % 8, 1 + In.Byte() % 8);
    Src.Clear(0xFF000000);
    const int32_t X = In.Coord(), Y = In.Coord();
    Bmp.Clear(0xFFFFFFFF);
    Bmp.DrawQIVBitmap(&Src, X, Y);
    const bool Fits = int64_t(X) + Src.Width <= Bmp.Width && int64_t(Y) + Src.Height <= Bmp.Height;
    for (int32_t PY = 0; PY < Bmp.Height; ++PY)
        for (int32_t PX = 0; PX < Bmp.Width; ++PX) {
            const bool In = Fits && PX >= int64_t(X) && PX < int64_t(X) + Src.Width && PY >= int64_t(Y) &&
                            PY < int64_t(Y) + Src.Height;
            Check(Bmp.getPixel(PX, PY) == (In ? 0xFF000000u : 0xFFFFFFFFu));
        }
}

// Fills and lines clip to the surface: exactly the pixels of the clipped span change.
void CheckFills(TReader& In, TQIVBitmap& Bmp) {
    const int32_t A = In.Coord(), B = In.Coord(), C = In.Coord(), D = In.Coord();
    const uint8_t Kind = In.Byte() % 4;
    const TArgb Color = Kind == 1 ? 0x80FFFFFFu : 0xFF123456u;
    Bmp.Clear(0xFF000000);
    TBox Want{};
    switch (Kind) {
        case 0: Bmp.FillRect(A, B, C, D, Color); Want = {A, B, C, D}; break;
        case 1: Bmp.FillRectT(A, B, C, D, Color); Want = {A, B, C, D}; break;
        case 2: Bmp.HorzLine(A, B, C, Color); Want = {A, B, int64_t(C) + 1, int64_t(B) + 1}; break;
        default: Bmp.VertLine(A, B, C, Color); Want = {A, B, int64_t(A) + 1, int64_t(C) + 1}; break;
    }
    const TArgb Drawn = Kind == 1 ? 0xFF7F7F7Fu : Color;
    for (int32_t Y = 0; Y < Bmp.Height; ++Y)
        for (int32_t X = 0; X < Bmp.Width; ++X) Check(Bmp.getPixel(X, Y) == (Want.Holds(X, Y) ? Drawn : 0xFF000000u));
}

// Caption and glyph layout over any rectangle, glyph size and spacing: a glyph alone, of a
// size that is not negative, lands inside the rectangle, scaled down to fit.
void CheckGlyphLayout(TReader& In, TQIVBitmap& Bmp) {
    const TRect R{In.Coord(), In.Coord(), In.Coord(), In.Coord()};
    const TPoint Glyph{In.Coord(), In.Coord()};
    const int32_t Spacing = In.Coord();
    const uint8_t B = In.Byte();
    const std::string Caption = B & 1 ? std::string(B >> 4, 'x') : std::string(B >> 4, ' ');
    TRect Text{}, GlyphRect{};
    Bmp.FitGlyphText(R, Caption, nullptr, Glyph, Spacing, TGlyphPosition(B >> 1 & 3), Vcl::taCenter,
                     Vcl::TAlignment((B >> 3) % 3), B & 2, Text, GlyphRect);
    if (Caption.find('x') == std::string::npos && R.Right > R.Left && R.Bottom > R.Top && Glyph.X >= 0 && Glyph.Y >= 0) {
        Check(Text == R);
        Check(GlyphRect.Left >= R.Left && GlyphRect.Right <= R.Right && GlyphRect.Top >= R.Top && GlyphRect.Bottom <= R.Bottom);
        Check(GlyphRect.Left <= GlyphRect.Right && GlyphRect.Top <= GlyphRect.Bottom);
    }
    TRect Fit = R;
    Bmp.FitText(Caption, ThAlign(B % 3), TvAlign(B / 3 % 3), B & 4, nullptr, Fit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 256) return 0;
    TReader In(Data, Size);
    TQIVBitmap Bmp(1 + In.Byte() % 40, 1 + In.Byte() % 40);
    // A surface far too big for the pixel limit is refused, whatever its sides multiply to.
    static const int32_t Huge[] = {INT_MAX, 1 << 16, 46341, 1 << 20};
    const uint8_t H = In.Byte();
    if (H >= 0xF0) {
        TQIVBitmap Big(1, 1);
        try {
            Big.setSize(Huge[H & 3], Huge[H >> 2 & 3]);
            Check(false);
        } catch (const Vcl::Exception&) {
            Check(Big.isEmpty());
        }
    }
    for (int Round = 0; Round < 4; ++Round) {
        switch (In.Byte() % 4) {
            case 0: CheckShape(In, Bmp); break;
            case 1: CheckCopy(In, Bmp); break;
            case 2: CheckFills(In, Bmp); break;
            default: CheckGlyphLayout(In, Bmp); break;
        }
    }
    return 0;
}
