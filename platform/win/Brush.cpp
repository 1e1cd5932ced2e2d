// Solid brushes and rectangle fills.
#include <algorithm>
#include <climits>
#include <array>
#include <memory>
#include <new>

#include "platform/win/Gdi_p.h"

namespace Windows {
namespace detail {

// Handles from 1 to COLOR_MENUBAR + 1 are read as numbers, never looked up: 16 gives
// GetSysColor(15), the button face. A null brush object or an unknown handle returns false and
// leaves Color untouched, which FillRect takes as nothing to paint.
bool BrushColor(HBRUSH Brush, COLORREF& Color) {
    const uintptr_t V = reinterpret_cast<uintptr_t>(Brush);
    if (V >= 1 && V <= uintptr_t(COLOR_MENUBAR) + 1) {  // (COLOR_x + 1) names a system colour
        Color = GetSysColor(int(V) - 1);
        return true;
    }
    const TBrushObj* B = Lookup<TBrushObj>(Brush);
    if (!B || B->Null) return false;
    Color = B->Color;
    return true;
}

// R is in the DC's logical coordinates. An empty or inverted rectangle, or a surface without bits,
// paints nothing. Color 0x00112233 is stored as 0xFF332211.
void FillSolid(HDC DC, const TRect& R, COLORREF Color) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || R.Right <= R.Left || R.Bottom <= R.Top) return;
    const TSurfaceRef S = D->Surface();
    if (!S.Bits) return;
    const TPoint V = D->State.ViewportOrg;
    // The viewport offset is added in 64 bits and then clamped, so an edge near INT32_MAX stays
    // there instead of wrapping to a negative coordinate.
    auto Clamp = [](int64_t X) { return int32_t(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX)); };
    const TPixRegion& Clip = D->EffectiveClip(TRect{Clamp(int64_t(R.Left) + V.X), Clamp(int64_t(R.Top) + V.Y),
                                                    Clamp(int64_t(R.Right) + V.X), Clamp(int64_t(R.Bottom) + V.Y)});
    // 0x00BBGGRR to the store's 0xAARRGGBB, opaque.
    const uint32_t Argb = 0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
    int Count = 0;
    const pixman_box32_t* Boxes = Clip.Boxes(&Count);
    for (int I = 0; I < Count; ++I) {
        // Clip boxes are in the DC's coordinates; DeviceOrigin moves them to the surface's pixels.
        const int64_t X = int64_t(Boxes[I].x1) + S.DeviceOrigin.X, Y = int64_t(Boxes[I].y1) + S.DeviceOrigin.Y;
        const int32_t W = Boxes[I].x2 - Boxes[I].x1, H = Boxes[I].y2 - Boxes[I].y1;
        // pixman's vector fill: a parent painting behind a transparent child fills its whole area.
        if (X <= INT32_MAX && Y <= INT32_MAX &&
            pixman_fill(S.Bits, S.Stride, 32, int(X), int(Y), W, H, Argb))
            continue;
        // Plain rows take over when pixman_fill declines or the position doesn't fit its int
        // arguments. Stride counts 32-bit pixels, not bytes.
        for (int32_t J = 0; J < H; ++J) {
            uint32_t* Row = S.Bits + (Y + J) * S.Stride + X;
            std::fill(Row, Row + W, Argb);
        }
    }
}

namespace {

HBRUSH MakeStock(COLORREF Color, bool Null) {
    auto B = std::make_unique<TBrushObj>();
    B->Color = Color;
    B->Null = Null;
    B->Stock = true;
    return Register<HBRUSH>(std::move(B));
}

}  // namespace
}  // namespace detail

// The top byte of Color is dropped. Null comes back when a fault is injected or memory runs out;
// no exception for lack of memory leaves here.
HBRUSH CreateSolidBrush(COLORREF Color) {
    if (detail::InjectFault(Testing::TResource::Brush)) return nullptr;
    try {
        auto B = detail::NewObject<detail::TBrushObj>();
        B->Color = Color & 0x00FFFFFF;
        B->Null = false;
        return detail::Register<HBRUSH>(std::move(B));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The brush is made at the first request for its index, with the colour of that moment, and the
// same handle is returned from then on.
HBRUSH GetSysColorBrush(int Index) {
    static std::array<HBRUSH, COLOR_MENUBAR + 1> Brushes{};
    if (Index < 0 || Index > COLOR_MENUBAR) return nullptr;
    if (!Brushes[size_t(Index)]) Brushes[size_t(Index)] = detail::MakeStock(GetSysColor(Index), false);
    return Brushes[size_t(Index)];
}

HGDIOBJ GetStockObject(int Index) {
    // The position is the stock index: 0 is white, 4 black, 5 the null brush, whose colour
    // BrushColor refuses.
    static const std::array<HBRUSH, 6> Stock{
        detail::MakeStock(0xFFFFFF, false), detail::MakeStock(0xC0C0C0, false), detail::MakeStock(0x808080, false),
        detail::MakeStock(0x404040, false), detail::MakeStock(0x000000, false), detail::MakeStock(0, true)};
    if (HGDIOBJ Pen = detail::StockPen(Index)) return Pen;
    if (Index < 0 || Index >= int(Stock.size())) return nullptr;
    return reinterpret_cast<HGDIOBJ>(Stock[size_t(Index)]);
}

// A brush without a colour still counts as success: 0 is returned just for a null rectangle or a
// DC that isn't found.
int FillRect(HDC DC, const TRect* R, HBRUSH Brush) {
    COLORREF C = 0;
    if (!R || !detail::Lookup<detail::TDCObj>(DC)) return 0;
    if (detail::BrushColor(Brush, C)) detail::FillSolid(DC, *R, C);
    return 1;
}

}  // namespace Windows
