// The gallery: one PNG sheet of edit-control frames drawn with the bitmap utilities exactly
// as a control draws them, with enlarged corners so the anti-aliasing can be checked by eye.
//
// Usage: gallery [output.png]   (default: gallery.png)
//
// Sections: frame painter · sheet helpers · panels · main.
#include <algorithm>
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

// Text in Font onto the sheet, top-left at (X, Y).
void Label(TQIVBitmap& Sheet, Vcl::TFont& Font, int32_t X, int32_t Y, const std::string& Text, COLORREF Color = 0) {
    SelectObject(Sheet.DC, Font.Handle());
    SetBkMode(Sheet.DC, TRANSPARENT);
    SetTextColor(Sheet.DC, Color);
    TextOutA(Sheet.DC, X, Y, Text.data(), int(Text.size()));
}

void Panel(TQIVBitmap& Sheet, TRect R, const std::string& Title) {
    Sheet.FillRect(R.Left, R.Top, R.Right, R.Bottom, 0xFF808080);
    Sheet.FillRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1, ToArgb(BackColor, 255));
    Vcl::TFont Bold;
    Bold.SetStyle(Vcl::fsBold);
    Label(Sheet, Bold, R.Left + 8, R.Top + 4, Title);
}

// A stand-in glyph: a framed square with a diagonal, so its box and scaling are visible.
void Glyph(TQIVBitmap& Sheet, const TRect& G) {
    Sheet.FillRect(G.Left, G.Top, G.Right, G.Bottom, 0xFF2F6FB0);
    Sheet.FillRect(G.Left + 2, G.Top + 2, G.Right - 2, G.Bottom - 2, 0xFFBFD8F0);
    const int32_t N = std::min(G.Right - G.Left, G.Bottom - G.Top);
    for (int32_t I = 0; I < N; ++I) Sheet.setPixel(G.Left + I, G.Top + I, 0xFF2F6FB0);
}

// Caption and glyph laid out by FitGlyphText in R, with the rectangles outlined.
void GlyphCell(TQIVBitmap& Sheet, Vcl::TFont& Font, const TRect& R, const std::string& Caption, TPoint GlyphSize,
               TGlyphPosition Pos, Vcl::TAlignment Align) {
    Sheet.FillRect(R.Left, R.Top, R.Right, R.Bottom, 0xFFA0A0A0);
    Sheet.FillRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1, 0xFFFFFFFF);
    TRect Text, G;
    Sheet.FitGlyphText(R, Caption, &Font, GlyphSize, 4, Pos, Vcl::taLeftJustify, Align, false, Text, G);
    Sheet.FillRect(Text.Left, Text.Top, Text.Right, Text.Bottom, 0xFFFFF0C0);
    Glyph(Sheet, G);
    SelectObject(Sheet.DC, Font.Handle());
    SetBkMode(Sheet.DC, TRANSPARENT);
    SetTextColor(Sheet.DC, 0);
    DrawTextA(Sheet.DC, Caption.data(), int(Caption.size()), &Text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace

// ---- panels and main ----
int main(int argc, char** argv) {
    const std::string Out = argc > 1 ? argv[1] : "gallery.png";
    TQIVBitmap Sheet(1340, 1400);
    Vcl::TFont Font;
    Sheet.Clear(0xFF6E7F8F);
    // A triple with strong contrast, so shape and edges are easy to judge.
    const TTriple Vivid{TColor(0x00804010), TColor(0x00FFFFFF), TColor(0x00606060)};

    // Panel 1: CornerRound 0, 4, 10, 20 (rows) by corner subset (columns: all, top-left,
    // right side, top-left + bottom-right, none); each pair anti-aliased, then hard.
    const TCorners Subsets[] = {
        {true, true, true, true}, {true, false, false, false}, {false, true, false, true},
        {true, false, false, true}, {false, false, false, false},
    };
    Panel(Sheet, {10, 10, 1330, 262}, "CornerRound 0, 4, 10, 20 by corner subset (all, top-left, right side, diagonal, none); each anti-aliased, then hard");
    const int32_t Rounds[] = {0, 4, 10, 20};
    for (int R = 0; R < 4; ++R)
        for (int C = 0; C < 5; ++C)
            for (int Aa = 0; Aa < 2; ++Aa) {
                TFrame F;
                F.CornerRound = Rounds[R];
                F.Corners = Subsets[C];
                F.Antialias = Aa == 0;
                F.State = Vivid;
                PaintFrame(Sheet, 22 + C * 262 + Aa * 127, 30 + R * 56, F);
            }

    // Panel 2: the four default states (mouse away, mouse over, focused, disabled), each
    // transparent and opaque at 121 × 21 and large (240 × 48, border 3, shadow 4, round 20);
    // left over the plain panel, right over a pattern that must show outside the shape only.
    Panel(Sheet, {10, 270, 1330, 580}, "Mouse away, mouse over, focused, disabled: transparent and opaque, over a plain and a patterned parent");
    Checker(Sheet, {670, 290, 1328, 578}, 8, 0xFFE8C070, 0xFF5080C0);
    const TTriple States[] = {MouseAway, MouseOver, Focused, Disabled};
    for (int S = 0; S < 4; ++S)
        for (int Side = 0; Side < 2; ++Side) {
            const int32_t X0 = 24 + Side * 660, Y0 = 294 + S * 70;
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
    Panel(Sheet, {10, 590, 1330, 760}, "Large borders and shadows; two corners rounded, and a 640 x 120 frame with round 60");
    TFrame Large;
    Large.W = 400;
    Large.H = 60;
    Large.Border = 8;
    Large.Shadow = 8;
    Large.CornerRound = 40;
    Large.Corners = {true, false, false, true};
    Large.State = Vivid;
    PaintFrame(Sheet, 24, 614, Large);
    Large.Antialias = false;
    PaintFrame(Sheet, 24, 684, Large);
    TFrame Huge = Large;
    Huge.Antialias = true;
    Huge.W = 640;
    Huge.H = 120;
    Huge.Border = 2;
    Huge.Shadow = 3;
    Huge.CornerRound = 60;
    Huge.Corners = {};
    PaintFrame(Sheet, 670, 614, Huge);

    // Panel 4: corners of a 121 × 21 control enlarged 12 times, anti-aliased (left) and hard.
    Panel(Sheet, {10, 770, 1330, 1070}, "Corners of a 121 x 21 control enlarged 12 times: anti-aliased (left) and hard (right)");
    for (int Aa = 0; Aa < 2; ++Aa) {
        TFrame F;
        F.State = Vivid;
        F.Antialias = Aa == 0;
        const int32_t X0 = 30 + Aa * 660, Y0 = 794;
        PaintFrame(Sheet, X0, Y0, F);
        Magnify(Sheet, X0 - 2, Y0 - 2, 18, 18, X0, Y0 + 30, 12);                      // top-left
        Magnify(Sheet, X0 + F.W - 16, Y0 + F.H - 16, 18, 18, X0 + 230, Y0 + 30, 12);  // bottom-right, with shadow
    }

    // Panel 5: FitGlyphText in every glyph position (rows) and alignment (columns), with the
    // text block shaded, then a glyph scaled down to fit and a caption of spaces only.
    Panel(Sheet, {10, 1080, 1330, 1390}, "FitGlyphText: glyph left, right, top, bottom (rows) with left, centred, right alignment (columns)");
    const TGlyphPosition Positions[] = {GPLeft, GPRight, GPTop, GPBottom};
    const Vcl::TAlignment Aligns[] = {Vcl::taLeftJustify, Vcl::taCenter, Vcl::taRightJustify};
    for (int P = 0; P < 4; ++P)
        for (int A = 0; A < 3; ++A) {
            const int32_t L = 24 + A * 250, T = 1104 + P * 70;
            GlyphCell(Sheet, Font, {L, T, L + 236, T + 62}, "Caption text", {24, 24}, Positions[P], Aligns[A]);
        }
    GlyphCell(Sheet, Font, {790, 1104, 1026, 1166}, "A caption much wider than its rectangle", {24, 24}, GPLeft,
              Vcl::taCenter);
    GlyphCell(Sheet, Font, {790, 1174, 1026, 1236}, "   ", {96, 96}, GPLeft, Vcl::taCenter);
    GlyphCell(Sheet, Font, {1040, 1104, 1316, 1306}, "Glyph above a caption", {64, 48}, GPTop, Vcl::taCenter);
    Label(Sheet, Font, 790, 1250, "Real text: DejaVu Sans, character height 11 (tmHeight 13).");
    Label(Sheet, Font, 790, 1270, "UTF-8: \xc3\xa9t\xc3\xa9, \xe2\x82\xac 42, na\xc3\xafve caf\xc3\xa9.");

    if (!SavePixelsAsPng(Out, Sheet.Bits, Sheet.Width, Sheet.Height, Sheet.Width)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", Out.c_str());
        return 1;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", Out.c_str(), Sheet.Width, Sheet.Height);
    return 0;
}
