// The USER stand-in's drawing of control parts: 3-D edges, frames, focus rectangles and frame
// controls (check boxes, radio buttons, push buttons, scroll arrows, caption buttons, menu glyphs).
//
// Sections: bevel rings · edges and frames · focus rectangles · glyphs · frame controls.
//
// Every bevel is a ring between a figure and the figure shrunk by the ring's width; its pixels
// above the diagonal from the bottom-left to the top-right corner take the light colour, the rest
// the dark one, so that on a rectangle the bottom and right lines own the top-right and
// bottom-left corners, as the platform draws them. Check boxes and radio buttons are designs on
// the 96-DPI grid, sampled at each pixel's centre, so that at 192 DPI each cell is 2 × 2 pixels.
#include <algorithm>
#include <array>
#include <climits>

#include "platform/win/Gdi_p.h"
#include "platform/win/Shapes_p.h"
#include "platform/win/User.h"

namespace Windows::detail {
namespace {

uint32_t Sys(int Index) { return PixelOf(GetSysColor(Index)); }

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// ---- bevel rings ----
// The ring of Width pixels inside F, light above the diagonal, dark below it.
void Ring(const TSpanPainter& P, const TFigure& F, int64_t Width, uint32_t Light, uint32_t Dark) {
    const TFigure Inner = F.Inset(Width);
    const int64_t W = F.R - F.L, H = F.B - F.T;
    int64_t Top = F.T, Bottom = F.B;
    P.ClampRows(Top, Bottom);
    for (int64_t Y = Top; Y < Bottom; ++Y) {
        int64_t A1, A2, B1 = 0, B2 = 0;
        if (!F.Row(Y, A1, A2)) continue;
        const bool Hole = Inner.Row(Y, B1, B2) && B1 < B2;
        auto Paint = [&](int64_t X1, int64_t X2) {
            P.ForRun(Y, X1, X2, [&](int64_t X0, uint32_t* B, uint32_t* E) {
                for (uint32_t* Px = B; Px != E; ++Px) {
                    // In blocks of the ring's width, so that a ring K wide is the one-pixel ring
                    // scaled by K.
                    const int64_t CX = (X0 + (Px - B) - F.L) / Width, CY = (Y - F.T) / Width;
                    const int64_t CW = W / Width, CH = H / Width;
                    // The last row and column are dark however wide or tall the ring is; the
                    // diagonal decides only between them.
                    const bool Last = CX >= CW - 1 || CY >= CH - 1;
                    const int64_t Limit = CY == 0 ? CW - 1 : CX == 0 ? CH - 1 : Last ? 0 : (CW + CH) / 2 - 1;
                    *Px = CX + CY < Limit ? Light : Dark;
                }
            });
        };
        if (!Hole) {
            Paint(A1, A2);
        } else {
            Paint(A1, std::min(B1, A2));
            Paint(std::max(B2, A1), A2);
        }
    }
}

TFigure Box(const TRect& R) { return TFigure{R.Left, R.Top, R.Right, R.Bottom, 0, 0}; }

// A light/dark pair for each ring of a bevel, outer first.
struct TBevel {
    uint32_t OuterLight, OuterDark, InnerLight, InnerDark;
};

TBevel Raised() { return {Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DSHADOW)}; }
TBevel Sunken() { return {Sys(COLOR_3DSHADOW), Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT)}; }
// A button's: the brightest line outermost when up, the darkest when down.
TBevel SoftRaised() { return {Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT), Sys(COLOR_3DSHADOW)}; }
TBevel SoftSunken() { return {Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DSHADOW), Sys(COLOR_3DLIGHT)}; }

// Both rings of a bevel, K pixels each; the rectangle inside them.
TRect BevelRect(const TSpanPainter& P, const TRect& R, int64_t K, const TBevel& B) {
    Ring(P, Box(R), K, B.OuterLight, B.OuterDark);
    const TFigure Inner = Box(R).Inset(K);
    Ring(P, Inner, K, B.InnerLight, B.InnerDark);
    const TFigure In = Inner.Inset(K);
    return TRect{int32_t(In.L), int32_t(In.T), int32_t(std::max(In.L, In.R)), int32_t(std::max(In.T, In.B))};
}

// A flat frame: one ring of K pixels in one colour; the rectangle inside it.
TRect FlatRect(const TSpanPainter& P, const TRect& R, int64_t K, uint32_t Colour) {
    Ring(P, Box(R), K, Colour, Colour);
    const TFigure In = Box(R).Inset(K);
    return TRect{int32_t(In.L), int32_t(In.T), int32_t(std::max(In.L, In.R)), int32_t(std::max(In.T, In.B))};
}

// The checked face of a toggled button and a grayed check box: every other pixel light, fixed to
// the device grid.
void Dither(const TSpanPainter& P, const TRect& R, uint32_t A, uint32_t B) {
    int64_t Top = R.Top, Bottom = R.Bottom;
    P.ClampRows(Top, Bottom);
    for (int64_t Y = Top; Y < Bottom; ++Y)
        P.ForRun(Y, R.Left, R.Right, [&](int64_t X0, uint32_t* Bg, uint32_t* E) {
            for (uint32_t* Px = Bg; Px != E; ++Px)
                *Px = ((P.DeviceX(X0 + (Px - Bg)) + P.DeviceY(Y)) & 1) == 0 ? A : B;
        });
}

void FillRectPixels(const TSpanPainter& P, const TRect& R, uint32_t Pixel) {
    P.Fill(R.Left, R.Top, R.Right, R.Bottom, Pixel);
}

// ---- glyphs ----
// The classic check mark in the 13 × 13 grid of a check box: seven columns, three pixels tall.
bool CheckMarkAt(int64_t GX, int64_t GY) {
    static constexpr std::array<int, 7> Top{5, 6, 7, 6, 5, 4, 3};
    if (GX < 3 || GX > 9) return false;
    const int T = Top[size_t(GX - 3)];
    return GY >= T && GY < T + 3;
}

// Paints the Size × Size square at (L, T) from a Grid × Grid design, sampled at pixel centres:
// Ink(GX, GY, X, Y, Pixel) says whether the cell at (GX, GY) shows at pixel (X, Y), and in what.
template <class F>
void GridGlyph(const TSpanPainter& P, int64_t L, int64_t T, int64_t Size, int64_t Grid, F&& Ink) {
    const int64_t First = std::max<int64_t>(0, P.Top() - T), End = std::min<int64_t>(Size, P.Bottom() - T);
    for (int64_t J = First; J < End; ++J) {
        const int64_t GY = (2 * J + 1) * Grid / (2 * Size);
        P.ForRun(T + J, L, L + Size, [&](int64_t X0, uint32_t* B, uint32_t* E) {
            for (uint32_t* Px = B; Px != E; ++Px) {
                const int64_t X = X0 + (Px - B);
                uint32_t Pixel;
                if (Ink((2 * (X - L) + 1) * Grid / (2 * Size), GY, X, T + J, Pixel)) *Px = Pixel;
            }
        });
    }
}

enum class TArrow { Up, Down, Left, Right };

// A solid triangle H rows deep, 2H − 1 wide at its base, centred in R.
void Arrow(const TSpanPainter& P, const TRect& R, TArrow Dir, int64_t H, uint32_t Pixel) {
    const bool Vertical = Dir == TArrow::Up || Dir == TArrow::Down;
    const int64_t W = int64_t(R.Right) - R.Left, Ht = int64_t(R.Bottom) - R.Top;
    const int64_t Across = 2 * H - 1;
    const int64_t L = R.Left + (W - (Vertical ? Across : H)) / 2;
    const int64_t T = R.Top + (Ht - (Vertical ? H : Across)) / 2;
    // Row: the line across at that depth from the top or left; the base line is the widest.
    const bool BaseFirst = Dir == TArrow::Down || Dir == TArrow::Right;
    const int64_t Start = Vertical ? T : L;
    const int64_t First = std::max<int64_t>(0, (Vertical ? P.Top() : P.Left()) - Start);
    const int64_t End = std::min<int64_t>(H, (Vertical ? P.Bottom() : P.Right()) - Start);
    for (int64_t Row = First; Row < End; ++Row) {
        const int64_t J = BaseFirst ? Row : H - 1 - Row;  // how far in from the base's ends
        if (Vertical)
            P.Span(T + Row, L + J, L + Across - J, Pixel);
        else
            P.Fill(L + Row, T + J, L + Row + 1, T + Across - J, Pixel);
    }
}

// ---- frame controls ----
TRect CentredSquare(const TRect& R) {
    const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top, S = std::max<int64_t>(0, std::min(W, H));
    const int64_t L = R.Left + (W - S) / 2, T = R.Top + (H - S) / 2;
    return TRect{int32_t(L), int32_t(T), int32_t(L + S), int32_t(T + S)};
}

int64_t Scale(const TRect& R, int64_t Per) {
    return std::max<int64_t>(1, std::min(int64_t(R.Right) - R.Left, int64_t(R.Bottom) - R.Top) / Per);
}

// Which ring of a bevel a grid cell lies in (0 outer, 1 inner, 2 inside), and whether it is on the
// light side of the diagonal; Figure is the design's shape on the grid.
struct TCell {
    int Ring;
    bool Light;
};
TCell CellOf(const TFigure& Figure, int64_t GX, int64_t GY) {
    int Ring = 0;
    for (; Ring < 2; ++Ring) {
        int64_t X1, X2;
        const TFigure In = Figure.Inset(Ring + 1);
        if (In.Row(GY, X1, X2) && GX >= X1 && GX < X2) continue;
        break;
    }
    return TCell{Ring, GX + GY < Figure.R - Figure.L - 1};
}

bool InFigure(const TFigure& F, int64_t GX, int64_t GY) {
    int64_t X1, X2;
    return F.Row(GY, X1, X2) && GX >= X1 && GX < X2;
}

// The bevel colours of a check box or radio button's rings, and the colour inside.
uint32_t BevelInk(UINT State, TCell C) {
    if (State & DFCS_MONO) return Sys(C.Ring == 0 ? COLOR_WINDOWFRAME : COLOR_WINDOW);
    if (State & DFCS_FLAT) return Sys(C.Ring == 0 ? COLOR_3DSHADOW : COLOR_WINDOW);
    const TBevel B = Sunken();
    if (C.Ring == 0) return C.Light ? B.OuterLight : B.OuterDark;
    return C.Light ? B.InnerLight : B.InnerDark;
}

uint32_t InsideInk(UINT State) { return Sys(State & (DFCS_INACTIVE | DFCS_PUSHED) ? COLOR_3DFACE : COLOR_WINDOW); }

uint32_t MarkInk(UINT State, bool Grayed) {
    return Sys(Grayed || (State & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
}

void CheckBox(const TSpanPainter& P, const TRect& Whole, UINT State) {
    const TRect Sq = CentredSquare(Whole);
    const TFigure Design{0, 0, 13, 13, 0, 0};
    const bool Grayed = (State & DFCS_BUTTON3STATE) && (State & DFCS_CHECKED);
    GridGlyph(P, Sq.Left, Sq.Top, int64_t(Sq.Right) - Sq.Left, 13, [&](int64_t GX, int64_t GY, int64_t X, int64_t Y, uint32_t& Px) {
        const TCell C = CellOf(Design, GX, GY);
        if (C.Ring < 2)
            Px = BevelInk(State, C);
        else if ((State & DFCS_CHECKED) && CheckMarkAt(GX, GY))
            Px = MarkInk(State, Grayed);
        else if (Grayed)  // a dithered face, fixed to the device grid
            Px = Sys(((P.DeviceX(X) + P.DeviceY(Y)) & 1) == 0 ? COLOR_3DHIGHLIGHT : COLOR_3DFACE);
        else
            Px = InsideInk(State);
        return true;
    });
}

void RadioButton(const TSpanPainter& P, const TRect& Whole, UINT State) {
    const TRect Sq = CentredSquare(Whole);
    const TFigure Design{0, 0, 12, 12, 12, 12}, Dot{4, 4, 8, 8, 4, 4};
    GridGlyph(P, Sq.Left, Sq.Top, int64_t(Sq.Right) - Sq.Left, 12, [&](int64_t GX, int64_t GY, int64_t, int64_t, uint32_t& Px) {
        if (!InFigure(Design, GX, GY)) return false;
        const TCell C = CellOf(Design, GX, GY);
        if (C.Ring < 2)
            Px = BevelInk(State, C);
        else if ((State & DFCS_CHECKED) && InFigure(Dot, GX, GY))
            Px = MarkInk(State, false);
        else
            Px = InsideInk(State);
        return true;
    });
}

// A push button's frame and face; the face's rectangle.
TRect PushFrame(const TSpanPainter& P, const TRect& R, UINT State, int64_t K) {
    TRect In;
    const bool Down = State & (DFCS_PUSHED | DFCS_CHECKED);
    if (State & DFCS_MONO)
        In = FlatRect(P, R, K, Sys(COLOR_WINDOWFRAME));
    else if (State & DFCS_FLAT)
        In = FlatRect(P, R, K, Sys(Down ? COLOR_3DSHADOW : COLOR_3DFACE));
    else
        In = BevelRect(P, R, K, Down ? SoftSunken() : SoftRaised());
    if ((State & DFCS_CHECKED) && !(State & DFCS_PUSHED))
        Dither(P, In, Sys(COLOR_3DHIGHLIGHT), Sys(COLOR_3DFACE));
    else
        FillRectPixels(P, In, Sys(COLOR_3DFACE));
    return In;
}

// A glyph in the button's text colour, or greyed: a highlight copy one pixel down-right under a
// shadow-coloured one.
template <class F>
void ButtonGlyph(UINT State, F&& Draw) {
    if (State & DFCS_INACTIVE) {
        Draw(1, Sys(COLOR_3DHIGHLIGHT));
        Draw(0, Sys(COLOR_3DSHADOW));
    } else {
        Draw(0, Sys(COLOR_BTNTEXT));
    }
}

void ScrollButton(const TSpanPainter& P, const TRect& R, UINT State) {
    const int64_t K = Scale(R, 16);
    const bool Pushed = State & DFCS_PUSHED;
    // A scroll arrow held down is drawn flat, the arrow moved by a pixel.
    const TRect Face = Pushed && !(State & DFCS_MONO) ? FlatRect(P, R, K, Sys(COLOR_3DSHADOW))
                                                       : PushFrame(P, R, State & ~DFCS_PUSHED, K);
    if (Pushed) FillRectPixels(P, Face, Sys(COLOR_3DFACE));
    TArrow Dir = TArrow::Up;
    switch (State & 0x1F) {
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: Dir = TArrow::Down; break;
        case DFCS_SCROLLLEFT: Dir = TArrow::Left; break;
        case DFCS_SCROLLRIGHT: Dir = TArrow::Right; break;
        default: break;
    }
    const int64_t H = std::max<int64_t>(1, std::min(int64_t(R.Right) - R.Left, int64_t(R.Bottom) - R.Top) / 4);
    const int64_t Shift = Pushed ? K : 0;
    ButtonGlyph(State, [&](int64_t Off, uint32_t C) {
        const int64_t O = (Off ? K : 0) + Shift;
        Arrow(P, TRect{Clamp32(R.Left + O), Clamp32(R.Top + O), Clamp32(R.Right + O), Clamp32(R.Bottom + O)}, Dir, H, C);
    });
}

void CaptionButton(const TSpanPainter& P, const TRect& R, UINT State) {
    const int64_t K = Scale(R, 16);
    const TRect Face = PushFrame(P, R, State, K);
    const int64_t Shift = State & DFCS_PUSHED ? K : 0;
    const int64_t W = int64_t(Face.Right) - Face.Left, H = int64_t(Face.Bottom) - Face.Top;
    const int64_t G = std::max<int64_t>(1, std::min(W, H) * 2 / 3);  // the glyph's square
    const int64_t L = Face.Left + (W - G) / 2 + Shift, T = Face.Top + (H - G) / 2 + Shift;
    const int64_t Line = std::max<int64_t>(1, G / 8);
    ButtonGlyph(State, [&](int64_t Off, uint32_t C) {
        const int64_t X = L + (Off ? K : 0), Y = T + (Off ? K : 0);
        switch (State & 0xFF) {
            case DFCS_CAPTIONCLOSE:  // an X, two pixels thick per unit
                for (int64_t I = std::max<int64_t>(0, P.Top() - Y), E = std::min<int64_t>(G, P.Bottom() - Y); I < E;
                     ++I) {
                    P.Span(Y + I, X + I, X + I + 2 * Line, C);
                    P.Span(Y + I, X + G - I - 2 * Line, X + G - I, C);
                }
                break;
            case DFCS_CAPTIONMIN: P.Fill(X, Y + G - 2 * Line, X + G / 2 + Line, Y + G, C); break;
            case DFCS_CAPTIONMAX:
                P.Fill(X, Y, X + G, Y + 2 * Line, C);
                P.Fill(X, Y, X + Line, Y + G, C);
                P.Fill(X + G - Line, Y, X + G, Y + G, C);
                P.Fill(X, Y + G - Line, X + G, Y + G, C);
                break;
            case DFCS_CAPTIONRESTORE: {
                const int64_t S = G * 2 / 3;
                for (const int64_t O : {G - S, int64_t(0)}) {  // the back window, then the front one
                    const int64_t BX = X + O, BY = Y + (G - S) - O;
                    FillRectPixels(P, TRect{int32_t(BX), int32_t(BY), int32_t(BX + S), int32_t(BY + S)},
                                   Sys(COLOR_3DFACE));
                    P.Fill(BX, BY, BX + S, BY + 2 * Line, C);
                    P.Fill(BX, BY, BX + Line, BY + S, C);
                    P.Fill(BX + S - Line, BY, BX + S, BY + S, C);
                    P.Fill(BX, BY + S - Line, BX + S, BY + S, C);
                }
                break;
            }
            default: break;  // the help button's question mark is text: callers draw it
        }
    });
}

void MenuGlyph(const TSpanPainter& P, const TRect& R, UINT State) {
    FillRectPixels(P, R, 0xFFFFFFFFu);
    const uint32_t Black = 0xFF000000u;
    const TRect Sq = CentredSquare(R);
    const int64_t S = int64_t(Sq.Right) - Sq.Left;
    switch (State & 0xFF) {
        case DFCS_MENUCHECK:
            GridGlyph(P, Sq.Left, Sq.Top, S, 13, [&](int64_t GX, int64_t GY, int64_t, int64_t, uint32_t& Px) {
                Px = Black;
                return CheckMarkAt(GX, GY);
            });
            break;
        case DFCS_MENUBULLET: {
            const int64_t D = std::max<int64_t>(1, (S + 1) / 3), L = Sq.Left + (S - D) / 2, T = Sq.Top + (S - D) / 2;
            PaintFigure(P, TFigure{L, T, L + D, T + D, int32_t(D), int32_t(D)}, 0, false, 0, true, Black);
            break;
        }
        case DFCS_MENUARROW: Arrow(P, Sq, TArrow::Right, std::max<int64_t>(1, S / 4), Black); break;
        case DFCS_MENUARROWRIGHT: Arrow(P, Sq, TArrow::Left, std::max<int64_t>(1, S / 4), Black); break;
        default: break;
    }
}

}  // namespace
}  // namespace Windows::detail

namespace Windows {

using namespace detail;

// ---- edges and frames ----
BOOL DrawEdge(HDC DC, TRect* R, UINT Edge, UINT Flags) {
    if (!R || !Lookup<TDCObj>(DC)) return FALSE;
    const TSpanPainter P(DC, *R);
    TRect Rc = *R;
    const bool Soft = Flags & BF_SOFT;
    // One ring: its colours, and the sides it is drawn on.
    auto RingOf = [&](bool Outer, uint32_t Light, uint32_t Dark) {
        if (Flags & BF_MONO)
            Light = Dark = Sys(Outer ? COLOR_WINDOWFRAME : COLOR_WINDOW);
        else if (Flags & BF_FLAT)
            Light = Dark = Sys(Outer ? COLOR_3DSHADOW : COLOR_3DFACE);
        const int64_t L = Rc.Left, T = Rc.Top, Rt = Rc.Right, B = Rc.Bottom;
        if (Rt <= L || B <= T) return;
        // The bottom and right lines own the corners they share with the top and left ones.
        if (Flags & BF_TOP) P.Span(T, L, Rt - (Flags & BF_RIGHT ? 1 : 0), Light);
        if (Flags & BF_LEFT) P.Fill(L, T, L + 1, B - (Flags & BF_BOTTOM ? 1 : 0), Light);
        if (Flags & BF_BOTTOM) P.Span(B - 1, L, Rt, Dark);
        if (Flags & BF_RIGHT) P.Fill(Rt - 1, T, Rt, B, Dark);
        if (Flags & BF_LEFT) ++Rc.Left;
        if (Flags & BF_TOP) ++Rc.Top;
        if (Flags & BF_RIGHT) --Rc.Right;
        if (Flags & BF_BOTTOM) --Rc.Bottom;
    };
    if (Edge & BDR_RAISEDOUTER)
        RingOf(true, Soft ? SoftRaised().OuterLight : Raised().OuterLight, Raised().OuterDark);
    else if (Edge & BDR_SUNKENOUTER)
        RingOf(true, Soft ? SoftSunken().OuterLight : Sunken().OuterLight, Sunken().OuterDark);
    if (Edge & BDR_RAISEDINNER)
        RingOf(false, Soft ? SoftRaised().InnerLight : Raised().InnerLight, Raised().InnerDark);
    else if (Edge & BDR_SUNKENINNER)
        RingOf(false, Soft ? SoftSunken().InnerLight : Sunken().InnerLight, Sunken().InnerDark);
    if (Flags & BF_MIDDLE) FillRectPixels(P, Rc, Sys(Flags & BF_MONO ? COLOR_WINDOW : COLOR_3DFACE));
    if (Flags & BF_ADJUST) *R = Rc;
    return TRUE;
}

int FrameRect(HDC DC, const TRect* R, HBRUSH Brush) {
    COLORREF C = 0;
    if (!R || !Lookup<TDCObj>(DC) || !BrushColor(Brush, C)) return 0;
    if (R->Right <= R->Left || R->Bottom <= R->Top) return 1;
    const TSpanPainter P(DC, *R);
    Ring(P, Box(*R), 1, PixelOf(C), PixelOf(C));
    return 1;
}

// ---- focus rectangles ----
BOOL DrawFocusRect(HDC DC, const TRect* R) {
    if (!R || !Lookup<TDCObj>(DC)) return FALSE;
    if (R->Right <= R->Left || R->Bottom <= R->Top) return TRUE;
    const TSpanPainter P(DC, *R);
    auto Invert = [&](int64_t Y, int64_t X1, int64_t X2) {
        P.ForRun(Y, X1, X2, [&](int64_t X0, uint32_t* B, uint32_t* E) {
            for (uint32_t* Px = B; Px != E; ++Px)
                if (((P.DeviceX(X0 + (Px - B)) + P.DeviceY(Y)) & 1) == 0) *Px ^= 0x00FFFFFFu;
        });
    };
    const int64_t L = R->Left, T = R->Top, Rt = R->Right, B = R->Bottom;
    Invert(T, L, Rt);
    if (B - 1 > T) Invert(B - 1, L, Rt);
    int64_t First = T + 1, End = B - 1;
    P.ClampRows(First, End);
    for (int64_t Y = First; Y < End; ++Y) {
        Invert(Y, L, L + 1);
        if (Rt - 1 > L) Invert(Y, Rt - 1, Rt);
    }
    return TRUE;
}

// ---- frame controls ----
BOOL DrawFrameControl(HDC DC, TRect* R, UINT Type, UINT State) {
    if (!R || !Lookup<TDCObj>(DC)) return FALSE;
    const TSpanPainter P(DC, *R);
    switch (Type) {
        case DFC_BUTTON:
            if (State & DFCS_BUTTONPUSH) {
                const TRect Face = PushFrame(P, *R, State, Scale(*R, 20));
                if (State & DFCS_ADJUSTRECT) *R = Face;
            } else if (State & DFCS_BUTTONRADIO) {
                RadioButton(P, *R, State);
            } else {
                CheckBox(P, *R, State);
            }
            return TRUE;
        case DFC_SCROLL: ScrollButton(P, *R, State); return TRUE;
        case DFC_CAPTION: CaptionButton(P, *R, State); return TRUE;
        case DFC_MENU: MenuGlyph(P, *R, State); return TRUE;
        default: return FALSE;
    }
}

}  // namespace Windows
