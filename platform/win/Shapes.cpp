// Pens, lines, filled figures, single pixels and scaled block copies of the GDI stand-in.
//
// Sections: figures · pens and their strokes · pen and position calls · figure calls · pixels ·
// scaled copies.
//
// A figure (rectangle, rounded rectangle, ellipse) is one span per row: its outline is the ring
// between it and the figure shrunk by the pen's width, its inside that shrunk figure, so outline
// and inside never overlap and share one rule of where a row starts and ends.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/win/Gdi_p.h"
#include "platform/win/Shapes_p.h"

namespace Windows::detail {

// ---- figures ----
int32_t EllipseInset(int32_t W, int32_t H, int32_t J) {
    if (W <= 0 || H <= 0 || J < 0 || J >= H) return 0;
    const int32_t Mirror = std::min(J, H - 1 - J);  // the same answer for both halves
    const double DY = (Mirror + 0.5) - H / 2.0;
    const double T = 1.0 - (2.0 * DY / H) * (2.0 * DY / H);
    const double Half = W / 2.0 * std::sqrt(std::max(0.0, T));
    const double Inset = std::ceil(W / 2.0 - Half - 0.5 - 1e-9);
    return std::clamp(int32_t(Inset), 0, (W - 1) / 2);
}

bool TFigure::Row(int64_t Y, int64_t& X1, int64_t& X2) const {
    if (Empty() || Y < T || Y >= B) return false;
    const int64_t W = R - L, H = B - T;
    const int32_t CW = int32_t(std::min<int64_t>(CornerW, W)), CH = int32_t(std::min<int64_t>(CornerH, H));
    int64_t In = 0;
    if (CW > 0 && CH > 0) {
        if (Y - T < CH / 2)
            In = EllipseInset(CW, CH, int32_t(Y - T));
        else if (B - 1 - Y < CH / 2)
            In = EllipseInset(CW, CH, int32_t(B - 1 - Y));
    }
    X1 = L + In;
    X2 = R - In;
    return true;
}

TFigure TFigure::Inset(int64_t N) const {
    return TFigure{L + N, T + N, R - N, B - N, int32_t(std::max<int64_t>(0, CornerW - 2 * N)),
                   int32_t(std::max<int64_t>(0, CornerH - 2 * N))};
}

void PaintFigure(const TSpanPainter& P, const TFigure& Outer, int64_t Width, bool HasOutline, uint32_t Outline,
                 bool HasInside, uint32_t Inside) {
    const TFigure Inner = Outer.Inset(HasOutline ? Width : 0);
    for (int64_t Y = Outer.T; Y < Outer.B; ++Y) {
        int64_t A1, A2, B1, B2;
        if (!Outer.Row(Y, A1, A2)) continue;
        if (!Inner.Row(Y, B1, B2) || B1 >= B2) {
            if (HasOutline) P.Span(Y, A1, A2, Outline);
            continue;
        }
        if (HasOutline) {
            P.Span(Y, A1, std::min(B1, A2), Outline);
            P.Span(Y, std::max(B2, A1), A2, Outline);
        }
        if (HasInside) P.Span(Y, B1, B2, Inside);
    }
}

namespace {

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

TRect Bounds(int64_t L, int64_t T, int64_t R, int64_t B) {
    return TRect{Clamp32(L), Clamp32(T), Clamp32(R), Clamp32(B)};
}

// ---- pens and their strokes ----
struct TPen {
    int Style = PS_SOLID;
    int64_t Width = 1;
    uint32_t Pixel = 0xFF000000u;
    bool Null() const { return Style == PS_NULL; }
    bool Styled() const { return Style >= PS_DASH && Style <= PS_DASHDOTDOT && Width <= 1; }
};

TPen PenOf(const TDCState& S) {
    TPen P;
    if (!S.Pen) return P;  // the DC's first pen: BLACK_PEN
    const TPenObj* O = Lookup<TPenObj>(S.Pen);
    if (!O) return P;
    P.Style = O->Style;
    P.Width = std::max(1, O->Width);
    P.Pixel = PixelOf(O->Color);
    return P;
}

// The brush's colour; false for a null brush.
bool BrushOf(const TDCState& S, uint32_t& Pixel) {
    COLORREF C = 0xFFFFFF;  // a DC starts with WHITE_BRUSH
    if (S.Brush && !BrushColor(reinterpret_cast<HBRUSH>(S.Brush), C)) return false;
    Pixel = PixelOf(C);
    return true;
}

// Where a styled pen is along its pattern: dashes and gaps in pixels, alternating, dash first.
class TDash {
public:
    explicit TDash(int Style) {
        static const std::array<std::vector<int>, 5> Patterns{
            std::vector<int>{}, std::vector<int>{18, 6}, std::vector<int>{3, 3}, std::vector<int>{9, 6, 3, 6},
            std::vector<int>{9, 3, 3, 3, 3, 3}};
        if (Style >= PS_DASH && Style <= PS_DASHDOTDOT) FPattern = &Patterns[size_t(Style)];
    }
    // Whether the next pixel is in a dash; moves on by one pixel.
    bool Next() {
        if (!FPattern) return true;
        const bool On = FPiece % 2 == 0;
        if (++FPos >= (*FPattern)[FPiece]) {
            FPos = 0;
            FPiece = (FPiece + 1) % FPattern->size();
        }
        return On;
    }

private:
    const std::vector<int>* FPattern = nullptr;
    size_t FPiece = 0;
    int FPos = 0;
};

struct TStroke {
    const TSpanPainter& P;
    TPen Pen;
    bool OpaqueGaps;
    uint32_t Gap;
    TDash Dash;

    // A round nib as wide as the pen, centred on the point (an even one's odd pixel up and left).
    void Nib(int64_t X, int64_t Y) const {
        const int32_t W = int32_t(std::min<int64_t>(Pen.Width, 1 << 16));
        const int64_t L = X - W / 2, T = Y - W / 2;
        for (int32_t J = 0; J < W; ++J) {
            const int32_t In = EllipseInset(W, W, J);
            P.Span(T + J, L + In, L + W - In, Pen.Pixel);
        }
    }
    void Plot(int64_t X, int64_t Y) {
        if (Pen.Width > 1) return Nib(X, Y);
        if (Dash.Next())
            P.Dot(X, Y, Pen.Pixel);
        else if (OpaqueGaps)
            P.Dot(X, Y, Gap);
    }
    // Bresenham from A towards B; B itself is drawn only when asked.
    void Segment(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, bool Last = false) {
        const int64_t DX = std::llabs(X1 - X0), DY = -std::llabs(Y1 - Y0);
        const int64_t SX = X0 < X1 ? 1 : -1, SY = Y0 < Y1 ? 1 : -1;
        int64_t Err = DX + DY;
        for (;;) {
            if (X0 == X1 && Y0 == Y1) {
                if (Last) Plot(X0, Y0);
                return;
            }
            Plot(X0, Y0);
            const int64_t E2 = 2 * Err;
            if (E2 >= DY) {
                Err += DY;
                X0 += SX;
            }
            if (E2 <= DX) {
                Err += DX;
                Y0 += SY;
            }
        }
    }
};

TStroke StrokeFor(const TSpanPainter& P, const TDCState& S, const TPen& Pen) {
    return TStroke{P, Pen, S.BkMode == OPAQUE, PixelOf(S.BkColor), TDash(Pen.Styled() ? Pen.Style : PS_SOLID)};
}

// What a stroke of the pen along these points may touch.
TRect StrokeBounds(const TPoint* Pts, int Count, int64_t Width) {
    int64_t L = INT64_MAX, T = INT64_MAX, R = INT64_MIN, B = INT64_MIN;
    for (int I = 0; I < Count; ++I) {
        L = std::min<int64_t>(L, Pts[I].X);
        T = std::min<int64_t>(T, Pts[I].Y);
        R = std::max<int64_t>(R, Pts[I].X);
        B = std::max<int64_t>(B, Pts[I].Y);
    }
    return Bounds(L - Width, T - Width, R + Width + 1, B + Width + 1);
}

// A rectangle, rounded rectangle or ellipse (Round: the corner ellipse is the whole box) with the
// DC's pen and brush.
BOOL DrawFigure(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t CW, int32_t CH, bool Round) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    const TDCState S = D->State;
    int64_t L = std::min(X1, X2), T = std::min(Y1, Y2), R = std::max(X1, X2), B = std::max(Y1, Y2);
    const TPen Pen = PenOf(S);
    uint32_t Inside = 0;
    const bool HasInside = BrushOf(S, Inside);
    if (Pen.Null()) {
        --R;
        --B;
    } else if (Pen.Style != PS_INSIDEFRAME && Pen.Width > 1) {
        // A wide pen is centred on the figure's edge, an even one's odd pixel up and left.
        L -= Pen.Width / 2;
        T -= Pen.Width / 2;
        R += (Pen.Width - 1) / 2;
        B += (Pen.Width - 1) / 2;
        CW += int32_t(std::min<int64_t>(Pen.Width - 1, INT32_MAX - CW));
        CH += int32_t(std::min<int64_t>(Pen.Width - 1, INT32_MAX - CH));
    }
    const TFigure F{L, T, R, B, Round ? int32_t(std::min<int64_t>(R - L, INT32_MAX)) : std::max(0, CW),
                    Round ? int32_t(std::min<int64_t>(B - T, INT32_MAX)) : std::max(0, CH)};
    if (F.Empty()) return TRUE;
    const TSpanPainter P(DC, Bounds(L, T, R, B));
    // A styled outline is drawn along the edge as lines are, its gaps showing what was there.
    if (!(Pen.Styled() && F.CornerW == 0 && F.CornerH == 0)) {
        PaintFigure(P, F, Pen.Width, !Pen.Null(), Pen.Pixel, HasInside, Inside);
    } else {
        PaintFigure(P, F.Inset(1), 0, false, 0, HasInside, Inside);
        TStroke St = StrokeFor(P, S, Pen);
        St.Segment(L, T, R - 1, T);
        St.Segment(R - 1, T, R - 1, B - 1);
        St.Segment(R - 1, B - 1, L, B - 1);
        St.Segment(L, B - 1, L, T);
    }
    return TRUE;
}

// ---- stock pens ----
HGDIOBJ MakeStockPen(int Style, COLORREF Color) {
    auto P = std::make_unique<TPenObj>();
    P->Style = Style;
    P->Color = Color;
    P->Stock = true;
    return Register<HGDIOBJ>(std::move(P));
}

}  // namespace

HGDIOBJ StockPen(int Index) {
    static const std::array<HGDIOBJ, 3> Pens{MakeStockPen(PS_SOLID, 0xFFFFFF), MakeStockPen(PS_SOLID, 0x000000),
                                             MakeStockPen(PS_NULL, 0)};
    if (Index < WHITE_PEN || Index > NULL_PEN) return nullptr;
    return Pens[size_t(Index - WHITE_PEN)];
}

}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- pen and position calls ----
HPEN CreatePen(int Style, int Width, COLORREF Color) {
    if (Style < PS_SOLID || Style > PS_INSIDEFRAME) return nullptr;
    if (InjectFault(Testing::TResource::Brush)) return nullptr;
    try {
        auto P = std::make_unique<TPenObj>();
        P->Style = Style;
        P->Width = std::max(1, Width);
        P->Color = Color & 0x00FFFFFF;
        return Register<HPEN>(std::move(P));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL MoveToEx(HDC DC, int32_t X, int32_t Y, TPoint* Old) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    if (Old) *Old = D->State.CurrentPos;
    D->State.CurrentPos = TPoint{X, Y};
    return TRUE;
}

BOOL LineTo(HDC DC, int32_t X, int32_t Y) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D) return FALSE;
    const TPoint From = D->State.CurrentPos;
    D->State.CurrentPos = TPoint{X, Y};
    const TDCState S = D->State;
    const TPen Pen = PenOf(S);
    if (Pen.Null()) return TRUE;
    const TPoint Pts[2] = {From, TPoint{X, Y}};
    const TSpanPainter P(DC, StrokeBounds(Pts, 2, Pen.Width));
    StrokeFor(P, S, Pen).Segment(From.X, From.Y, X, Y);
    return TRUE;
}

BOOL Polyline(HDC DC, const TPoint* Points, int Count) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || !Points || Count < 2) return FALSE;
    const TDCState S = D->State;
    const TPen Pen = PenOf(S);
    if (Pen.Null()) return TRUE;
    const TSpanPainter P(DC, StrokeBounds(Points, Count, Pen.Width));
    TStroke St = StrokeFor(P, S, Pen);
    for (int I = 0; I + 1 < Count; ++I) St.Segment(Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y);
    return TRUE;
}

// ---- figure calls ----
BOOL Rectangle(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) { return DrawFigure(DC, L, T, R, B, 0, 0, false); }

BOOL Ellipse(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B) { return DrawFigure(DC, L, T, R, B, 0, 0, true); }

BOOL RoundRect(HDC DC, int32_t L, int32_t T, int32_t R, int32_t B, int32_t W, int32_t H) {
    return DrawFigure(DC, L, T, R, B, W, H, false);
}

BOOL Polygon(HDC DC, const TPoint* Points, int Count) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || !Points || Count < 2) return FALSE;
    const TDCState S = D->State;
    const TPen Pen = PenOf(S);
    const TSpanPainter P(DC, StrokeBounds(Points, Count, Pen.Width));
    uint32_t Inside = 0;
    if (BrushOf(S, Inside)) {
        // Even-odd at pixel centres: a pixel is inside when its centre is.
        int64_t Top = INT64_MAX, Bottom = INT64_MIN;
        for (int I = 0; I < Count; ++I) {
            Top = std::min<int64_t>(Top, Points[I].Y);
            Bottom = std::max<int64_t>(Bottom, Points[I].Y);
        }
        std::vector<double> Xs;
        for (int64_t Y = Top; Y < Bottom; ++Y) {
            const double C = double(Y) + 0.5;
            Xs.clear();
            for (int I = 0; I < Count; ++I) {
                const TPoint& A = Points[I];
                const TPoint& B = Points[(I + 1) % Count];
                if ((A.Y <= C) == (B.Y <= C)) continue;
                Xs.push_back(A.X + (C - A.Y) * (double(B.X) - A.X) / (double(B.Y) - A.Y));
            }
            std::sort(Xs.begin(), Xs.end());
            for (size_t K = 0; K + 1 < Xs.size(); K += 2)
                P.Span(Y, int64_t(std::ceil(Xs[K] - 0.5)), int64_t(std::ceil(Xs[K + 1] - 0.5)), Inside);
        }
    }
    if (Pen.Null()) return TRUE;
    TStroke St = StrokeFor(P, S, Pen);
    for (int I = 0; I < Count; ++I) {
        const TPoint& A = Points[I];
        const TPoint& B = Points[(I + 1) % Count];
        St.Segment(A.X, A.Y, B.X, B.Y);
    }
    return TRUE;
}

// ---- pixels ----
COLORREF SetPixel(HDC DC, int32_t X, int32_t Y, COLORREF Color) {
    const TSpanPainter P(DC, TRect{X, Y, Clamp32(int64_t(X) + 1), Clamp32(int64_t(Y) + 1)});
    uint32_t* Px = P.At(X, Y);
    if (!Px) return CLR_INVALID;
    *Px = PixelOf(Color);
    return Color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC DC, int32_t X, int32_t Y) {
    const TSpanPainter P(DC, TRect{X, Y, Clamp32(int64_t(X) + 1), Clamp32(int64_t(Y) + 1)});
    const uint32_t* Px = P.At(X, Y);
    return Px ? ColorOf(*Px) : CLR_INVALID;
}

// ---- scaled copies ----
int SetStretchBltMode(HDC DC, int Mode) {
    TDCObj* D = Lookup<TDCObj>(DC);
    if (!D || Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
    const int Old = D->State.StretchBltMode;
    D->State.StretchBltMode = Mode;
    return Old;
}

int GetStretchBltMode(HDC DC) {
    const TDCObj* D = Lookup<TDCObj>(DC);
    return D ? D->State.StretchBltMode : 0;
}

}  // namespace Windows

namespace Windows::detail {
namespace {

// Copies the source rectangle onto the destination's, each destination pixel taking the source
// pixel under its centre through Put(Dest, Source); a negative width or height on one side only
// mirrors. Source pixels outside their bitmap leave the destination as it was.
template <class F>
BOOL ScaledTransfer(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                    int32_t WSrc, int32_t HSrc, F&& Put) {
    if (!Lookup<TDCObj>(Dest) || !Lookup<TDCObj>(Src)) return FALSE;
    if (W == 0 || H == 0 || WSrc == 0 || HSrc == 0) return TRUE;
    const bool FlipX = (W < 0) != (WSrc < 0), FlipY = (H < 0) != (HSrc < 0);
    const int64_t DL = W < 0 ? int64_t(X) + W + 1 : X, DT = H < 0 ? int64_t(Y) + H + 1 : Y;
    const int64_t SL = WSrc < 0 ? int64_t(XSrc) + WSrc + 1 : XSrc, ST = HSrc < 0 ? int64_t(YSrc) + HSrc + 1 : YSrc;
    const int64_t DW = std::llabs(W), DH = std::llabs(H), SW = std::llabs(WSrc), SH = std::llabs(HSrc);

    // The readable source first, into a buffer of its own: the source may be the destination.
    if (!WithinDIBSectionLimit(SW, SH)) return FALSE;
    std::vector<uint32_t> From;
    std::vector<uint8_t> Readable;
    try {
        From.assign(size_t(SW * SH), 0);
        Readable.assign(size_t(SW * SH), 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    {
        const TSpanPainter SP(Src, Bounds(SL, ST, SL + SW, ST + SH));
        for (int64_t J = 0; J < SH; ++J)
            SP.ForRun(ST + J, SL, SL + SW, [&](int64_t X0, uint32_t* B, uint32_t* E) {
                const size_t At = size_t(J * SW + (X0 - SL));
                std::copy(B, E, From.begin() + ptrdiff_t(At));
                std::fill_n(Readable.begin() + ptrdiff_t(At), E - B, uint8_t(1));
            });
    }
    using U128 = unsigned __int128;
    auto Source = [](int64_t I, int64_t DSize, int64_t SSize, bool Flip) {
        const int64_t S = int64_t((U128(2 * I + 1) * U128(SSize)) / U128(2 * DSize));
        return Flip ? SSize - 1 - S : S;
    };
    const TSpanPainter DP(Dest, Bounds(DL, DT, DL + DW, DT + DH));
    for (int64_t J = 0; J < DH; ++J) {
        const int64_t SY = Source(J, DH, SH, FlipY);
        DP.ForRun(DT + J, DL, DL + DW, [&](int64_t X0, uint32_t* B, uint32_t* E) {
            for (uint32_t* Px = B; Px != E; ++Px) {
                const size_t At = size_t(SY * SW + Source(X0 + (Px - B) - DL, DW, SW, FlipX));
                if (Readable[At]) Put(*Px, From[At]);
            }
        });
    }
    return TRUE;
}

// S · A / 255, rounded.
inline uint32_t Scale255(uint32_t S, uint32_t A) { return (S * A + 127) / 255; }

}  // namespace
}  // namespace Windows::detail

namespace Windows {

BOOL StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                int32_t WSrc, int32_t HSrc, DWORD Rop) {
    if (Rop != SRCCOPY) return FALSE;
    return ScaledTransfer(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, [](uint32_t& D, uint32_t S) { D = S; });
}

BOOL TransparentBlt(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                    int32_t WSrc, int32_t HSrc, UINT Transparent) {
    if (W < 0 || H < 0 || WSrc < 0 || HSrc < 0) return FALSE;
    const uint32_t Key = PixelOf(Transparent) & 0xFFFFFF;
    return ScaledTransfer(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, [Key](uint32_t& D, uint32_t S) {
        if ((S & 0xFFFFFF) != Key) D = S;
    });
}

BOOL AlphaBlend(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Src, int32_t XSrc, int32_t YSrc,
                int32_t WSrc, int32_t HSrc, BLENDFUNCTION Blend) {
    if (Blend.BlendOp != AC_SRC_OVER || Blend.BlendFlags != 0 || (Blend.AlphaFormat & ~AC_SRC_ALPHA)) return FALSE;
    if (W < 0 || H < 0 || WSrc < 0 || HSrc < 0) return FALSE;
    const uint32_t Constant = Blend.SourceConstantAlpha;
    const bool PerPixel = Blend.AlphaFormat & AC_SRC_ALPHA;
    return ScaledTransfer(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, [=](uint32_t& D, uint32_t S) {
        // The source premultiplied by the constant alpha, then over the destination.
        const uint32_t A = Scale255(PerPixel ? S >> 24 : 255, Constant);
        const auto Channel = [&](int Shift) {
            const uint32_t Sc = Scale255(S >> Shift & 0xFF, PerPixel ? Constant : A);
            const uint32_t Dc = D >> Shift & 0xFF;
            return std::min<uint32_t>(255, Sc + Scale255(Dc, 255 - A)) << Shift;
        };
        D = 0xFF000000u | Channel(16) | Channel(8) | Channel(0);
    });
}

}  // namespace Windows
