// The gallery: one PNG sheet of edit-control frames drawn with the bitmap utilities exactly
// as a control draws them, with enlarged corners so the anti-aliasing can be checked by eye.
//
// Usage: gallery [output.png]   (default: gallery.png)
//
// Sections: frame painter · sheet helpers · panels · main.
#include <cstdio>
#include <string>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "platform/win/Png.h"
#include "platform/win/Windows.h"

using namespace QIVBmpUtils;
using namespace Windows;

namespace {

// ---- frame painter ----
struct TCorners {
    bool TL = true, TR = true, BL = true, BR = true;
};

struct TTriple {
    TColor Border, Color, Shadow;
};

constexpr TColor SysColour(int Index) { return TColor(0xFF000000u | uint32_t(Index)); }

// The four state triples a control starts with.
const TTriple MouseAway{SysColour(COLOR_HIGHLIGHTTEXT), SysColour(COLOR_WINDOW), SysColour(COLOR_BTNSHADOW)};
const TTriple MouseOver{SysColour(COLOR_INACTIVECAPTION), SysColour(COLOR_WINDOW), SysColour(COLOR_BTNSHADOW)};
const TTriple Focused{SysColour(COLOR_3DLIGHT), SysColour(COLOR_WINDOW), SysColour(COLOR_3DDKSHADOW)};
const TTriple Disabled{SysColour(COLOR_INACTIVEBORDER), SysColour(COLOR_WINDOW), SysColour(COLOR_INACTIVECAPTION)};
const TColor BackColor = SysColour(COLOR_BTNFACE);

struct TFrame {
    int32_t W = 121, H = 21, Border = 1, Shadow = 1, CornerRound = 10;
    TCorners Corners;
    bool Antialias = true;
    bool Transparent = true;
    TTriple State = MouseAway;
};

// The window region a transparent control installs: outer shape and shadow, each reaching one
// unit further on every side than the shape it follows.
HRGN FrameRegion(const TQIVBitmap& B, const TFrame& F) {
    const auto& C = F.Corners;
    const int32_t W = F.W, H = F.H, S = F.Shadow, CR = F.CornerRound;
    if (!F.Transparent) return CreateRectRgn(-1, -1, W, H);
    auto Part = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        return CR >= 2 ? B.BuildBorderRegion(X1, Y1, X2, Y2, CR, C.TL, C.TR, C.BL, C.BR) : CreateRectRgn(X1, Y1, X2, Y2);
    };
    if (S == 0) return Part(-1, -1, W + 2, H + 2);
    HRGN A = Part(-1, -1, W - S + 2, H - S + 2), Bb = Part(S - 1, S - 1, W + 2, H + 2);
    HRGN R = CreateRectRgn(-1, -1, W + 2, H + 2);
    CombineRgn(R, A, Bb, RGN_OR);
    DeleteObject(A);
    DeleteObject(Bb);
    return R;
}

// Paints one frame onto the sheet at (X, Y): background (the sheet behind, when transparent),
// shadow, outer shape, face; then copies it through its window region.
void PaintFrame(TQIVBitmap& Sheet, int32_t X, int32_t Y, const TFrame& F) {
    TQIVBitmap Frame(F.W, F.H);
    TAARecords Outer, Face, Shadow;
    const int32_t W = F.W, H = F.H, B = F.Border, S = F.Shadow, CR = F.CornerRound;
    const auto& C = F.Corners;
    Frame.BuildRegionData(0, 0, W - S + 1, H - S + 1, CR, C.TL, C.TR, C.BL, C.BR, Outer);
    Frame.BuildRegionData(B, B, W - B - S + 1, H - B - S + 1, CR, C.TL, C.TR, C.BL, C.BR, Face);
    if (S > 0) Frame.BuildRegionData(S, S, W + 1, H + 1, CR, C.TL, C.TR, C.BL, C.BR, Shadow);

    if (F.Transparent) {
        // What the parent would paint behind the control.
        BitBlt(Frame.DC, 0, 0, W, H, Sheet.DC, X, Y, SRCCOPY);
    } else {
        Frame.Clear(ToArgb(BackColor, 255));
    }
    if (S > 0) {
        const TArgb Sc = ToArgb(F.State.Shadow, 255);
        Shadow.DrawFill(&Frame, Sc);
        if (F.Antialias) Shadow.DrawAA(&Frame, Sc);
    }
    const TArgb Bc = ToArgb(F.State.Border, 255), Fc = ToArgb(F.State.Color, 255);
    if (B > 0) {
        Outer.DrawFill(&Frame, Bc);
        if (F.Antialias) Outer.DrawAA(&Frame, Bc);
    }
    Face.DrawFill(&Frame, Fc);
    if (F.Antialias) Face.DrawAA(&Frame, Fc);

    HRGN Rgn = FrameRegion(Frame, F);
    OffsetRgn(Rgn, X, Y);
    SelectClipRgn(Sheet.DC, Rgn);
    Frame.DrawTo(Sheet.DC, X, Y);
    SelectClipRgn(Sheet.DC, nullptr);
    DeleteObject(Rgn);
}

// ---- sheet helpers ----
void Checker(TQIVBitmap& Sheet, TRect R, int32_t Cell, TArgb A, TArgb B) {
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left; X < R.Right; X += Cell)
            Sheet.HorzLine(X, Y, std::min(X + Cell, R.Right) - 1, (((X - R.Left) / Cell + (Y - R.Top) / Cell) & 1) ? A : B);
}

// Copies Src (X, Y, W, H) of the sheet enlarged Zoom times to (DX, DY), with a grid.
void Magnify(TQIVBitmap& Sheet, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t DX, int32_t DY, int32_t Zoom) {
    std::vector<TArgb> Src(size_t(W) * H);
    for (int32_t J = 0; J < H; ++J)
        for (int32_t I = 0; I < W; ++I) Src[size_t(J) * W + I] = Sheet.getPixel(X + I, Y + J);
    for (int32_t J = 0; J < H; ++J)
        for (int32_t I = 0; I < W; ++I) {
            const int32_t L = DX + I * Zoom, T = DY + J * Zoom;
            Sheet.FillRect(L, T, L + Zoom, T + Zoom, 0xFFA0A0A0);
            Sheet.FillRect(L, T, L + Zoom - 1, T + Zoom - 1, Src[size_t(J) * W + I]);
        }
}

void Panel(TQIVBitmap& Sheet, TRect R) {
    Sheet.FillRect(R.Left, R.Top, R.Right, R.Bottom, 0xFF808080);
    Sheet.FillRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1, ToArgb(BackColor, 255));
}

}  // namespace

// ---- panels and main ----
int main(int argc, char** argv) {
    const std::string Out = argc > 1 ? argv[1] : "gallery.png";
    TQIVBitmap Sheet(1340, 1040);
    Sheet.Clear(0xFF6E7F8F);
    // A triple with strong contrast, so shape and edges are easy to judge.
    const TTriple Vivid{TColor(0x00804010), TColor(0x00FFFFFF), TColor(0x00606060)};

    // Panel 1: CornerRound 0, 4, 10, 20 (rows) by corner subset (columns: all, top-left,
    // right side, top-left + bottom-right, none); each pair anti-aliased, then hard.
    const TCorners Subsets[] = {
        {true, true, true, true}, {true, false, false, false}, {false, true, false, true},
        {true, false, false, true}, {false, false, false, false},
    };
    Panel(Sheet, {10, 10, 1330, 250});
    const int32_t Rounds[] = {0, 4, 10, 20};
    for (int R = 0; R < 4; ++R)
        for (int C = 0; C < 5; ++C)
            for (int Aa = 0; Aa < 2; ++Aa) {
                TFrame F;
                F.CornerRound = Rounds[R];
                F.Corners = Subsets[C];
                F.Antialias = Aa == 0;
                F.State = Vivid;
                PaintFrame(Sheet, 22 + C * 262 + Aa * 127, 24 + R * 56, F);
            }

    // Panel 2: the four default states (mouse away, mouse over, focused, disabled), each
    // transparent and opaque at 121 × 21 and large (240 × 48, border 3, shadow 4, round 20);
    // left over the plain panel, right over a pattern that must show outside the shape only.
    Panel(Sheet, {10, 260, 1330, 560});
    Checker(Sheet, {670, 262, 1328, 558}, 8, 0xFFE8C070, 0xFF5080C0);
    const TTriple States[] = {MouseAway, MouseOver, Focused, Disabled};
    for (int S = 0; S < 4; ++S)
        for (int Side = 0; Side < 2; ++Side) {
            const int32_t X0 = 24 + Side * 660, Y0 = 272 + S * 70;
            TFrame F;
            F.State = States[S];
            PaintFrame(Sheet, X0, Y0, F);
            F.Transparent = false;
            PaintFrame(Sheet, X0, Y0 + 30, F);
            TFrame Big = F;
            Big.Transparent = true;
            Big.W = 240;
            Big.H = 48;
            Big.Border = 3;
            Big.Shadow = 4;
            Big.CornerRound = 20;
            PaintFrame(Sheet, X0 + 136, Y0 + 4, Big);
            Big.Transparent = false;
            PaintFrame(Sheet, X0 + 390, Y0 + 4, Big);
        }

    // Panel 3: large border and shadow, two corners rounded, at 400 × 60 and 640 × 120.
    Panel(Sheet, {10, 570, 1330, 730});
    TFrame Large;
    Large.W = 400;
    Large.H = 60;
    Large.Border = 8;
    Large.Shadow = 8;
    Large.CornerRound = 40;
    Large.Corners = {true, false, false, true};
    Large.State = Vivid;
    PaintFrame(Sheet, 24, 590, Large);
    Large.Antialias = false;
    PaintFrame(Sheet, 24, 660, Large);
    TFrame Huge = Large;
    Huge.Antialias = true;
    Huge.W = 640;
    Huge.H = 120;
    Huge.Border = 2;
    Huge.Shadow = 3;
    Huge.CornerRound = 60;
    Huge.Corners = {};
    PaintFrame(Sheet, 670, 590, Huge);

    // Panel 4: corners of a 121 × 21 control enlarged 12 times, anti-aliased (left) and hard.
    Panel(Sheet, {10, 740, 1330, 1030});
    for (int Aa = 0; Aa < 2; ++Aa) {
        TFrame F;
        F.State = Vivid;
        F.Antialias = Aa == 0;
        const int32_t X0 = 30 + Aa * 660, Y0 = 752;
        PaintFrame(Sheet, X0, Y0, F);
        Magnify(Sheet, X0 - 2, Y0 - 2, 18, 18, X0, Y0 + 30, 12);                      // top-left
        Magnify(Sheet, X0 + F.W - 16, Y0 + F.H - 16, 18, 18, X0 + 230, Y0 + 30, 12);  // bottom-right, with shadow
    }

    if (!SavePixelsAsPng(Out, Sheet.Bits, Sheet.Width, Sheet.Height, Sheet.Width)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", Out.c_str());
        return 1;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", Out.c_str(), Sheet.Width, Sheet.Height);
    return 0;
}
