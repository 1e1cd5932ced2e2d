// Pixel runs into a DC within its clip, and the row extents of the stand-in's figures: what the
// GDI shapes and the USER drawing calls (edges, frame controls, focus rectangles) draw with. Not
// installed.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/win/DcPixels_p.h"

namespace Windows::detail {

// 0x00BBGGRR to the store's opaque 0xAARRGGBB.
inline uint32_t PixelOf(COLORREF C) { return 0xFF000000u | (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }
inline COLORREF ColorOf(uint32_t P) { return (P >> 16 & 0xFF) | (P & 0xFF00) | (P & 0xFF) << 16; }

// Writes into the pixels of a DC that a drawing within Bounds (logical) may touch. Valid until the
// next call on the DC: make one per drawing call.
class TSpanPainter {
public:
    TSpanPainter(HDC DC, const TRect& Bounds) : FValid(GetDCPixels(DC, Bounds, FPix)) {}
    bool Valid() const { return FValid; }            // the DC exists
    bool Drawable() const { return FPix.Bits && FPix.ClipCount > 0; }
    // Calls Fn(X, From, To) for the clipped parts of columns [X1, X2) on row Y: pointers into the
    // pixels, From being column X.
    template <class F>
    void ForRun(int64_t Y, int64_t X1, int64_t X2, F&& Fn) const {
        if (!FPix.Bits || X1 >= X2) return;
        const int64_t DY = Y + FPix.DeviceDY;
        for (int I = 0; I < FPix.ClipCount; ++I) {
            const TRect& B = FPix.Clip[I];
            if (DY < B.Top) break;  // y-x banded: the rows only grow
            if (DY >= B.Bottom) continue;
            const int64_t L = std::max<int64_t>(X1 + FPix.DeviceDX, B.Left);
            const int64_t R = std::min<int64_t>(X2 + FPix.DeviceDX, B.Right);
            if (L >= R) continue;
            uint32_t* Row = FPix.Bits + FPix.Origin + Y * FPix.Stride;
            Fn(L - FPix.DeviceDX, Row + (L - FPix.DeviceDX), Row + (R - FPix.DeviceDX));
        }
    }
    void Span(int64_t Y, int64_t X1, int64_t X2, uint32_t Pixel) const {
        ForRun(Y, X1, X2, [Pixel](int64_t, uint32_t* B, uint32_t* E) { std::fill(B, E, Pixel); });
    }
    void Fill(int64_t L, int64_t T, int64_t R, int64_t B, uint32_t Pixel) const {
        for (int64_t Y = T; Y < B; ++Y) Span(Y, L, R, Pixel);
    }
    void Dot(int64_t X, int64_t Y, uint32_t Pixel) const { Span(Y, X, X + 1, Pixel); }
    // The pixel at (X, Y), nil outside the clip.
    uint32_t* At(int64_t X, int64_t Y) const {
        uint32_t* P = nullptr;
        ForRun(Y, X, X + 1, [&P](int64_t, uint32_t* B, uint32_t*) { P = B; });
        return P;
    }
    // Device coordinates of a logical point, for patterns fixed to the device (a brush origin).
    int64_t DeviceX(int64_t X) const { return X + FPix.DeviceDX; }
    int64_t DeviceY(int64_t Y) const { return Y + FPix.DeviceDY; }

private:
    TDCPixels FPix;
    bool FValid;
};

// Row J (0 … H − 1) of a W × H ellipse covers columns [Inset, W − Inset): pixel centres inside the
// ellipse, exactly mirror-symmetric, at least the middle pixel(s) on every row.
int32_t EllipseInset(int32_t W, int32_t H, int32_t J);

// A rectangle whose corners are cut by a W × H ellipse (0 × 0: square corners; the box's own size:
// an ellipse), as rows of one span each.
struct TFigure {
    int64_t L, T, R, B;
    int32_t CornerW, CornerH;
    bool Empty() const { return R <= L || B <= T; }
    // The columns [X1, X2) of row Y; false when the row lies outside.
    bool Row(int64_t Y, int64_t& X1, int64_t& X2) const;
    // Shrunk by N on every side, the corners with it.
    TFigure Inset(int64_t N) const;
};

// Paints a figure's outline ring (Width pixels inside its edge) in Outline and its inside in
// Inside; either may be nil-coloured (HasOutline / HasInside false).
void PaintFigure(const TSpanPainter& P, const TFigure& Outer, int64_t Width, bool HasOutline, uint32_t Outline,
                 bool HasInside, uint32_t Inside);

}  // namespace Windows::detail
