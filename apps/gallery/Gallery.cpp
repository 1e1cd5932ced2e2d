// The gallery: one PNG sheet of edit-control frames drawn with the bitmap utilities exactly
// as a control draws them, with enlarged corners so the anti-aliasing can be checked by eye;
// and beside it gallery-controls.png, real TOrvixEdit controls on a form, captured from the
// screen, with enlarged crops, and gallery-scripts.png, one such control per script.
//
// Usage: gallery [output.png]   (default: gallery.png; the second sheet goes next to it)
//
// Sections: frame painter · sheet helpers · the controls sheet · the scripts sheet · panels · main.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bmputils/QIVBmpUtils.h"
#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"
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
    TColor Back = BackColor;  // what an opaque frame fills outside its shape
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
        Frame.Clear(ToArgb(F.Back, 255));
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
// Writes a sheet as a PNG and says so; false, with the reason on stderr, when it cannot.
bool WriteSheet(const TQIVBitmap& Sheet, const std::string& Path) {
    if (!SavePixelsAsPng(Path, Sheet.Bits, Sheet.Width, Sheet.Height, Sheet.Width)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", Path.c_str());
        return false;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", Path.c_str(), Sheet.Width, Sheet.Height);
    return true;
}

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
    const TRect Inside{R.Left + 6, R.Top + 4, R.Right - 6, R.Bottom - 4};
    Sheet.FitGlyphText(Inside, Caption, &Font, GlyphSize, 4, Pos, Vcl::taLeftJustify, Align, false, Text, G);
    Sheet.FillRect(Text.Left, Text.Top, Text.Right, Text.Bottom, 0xFFFFF0C0);
    Glyph(Sheet, G);
    SelectObject(Sheet.DC, Font.Handle());
    SetBkMode(Sheet.DC, TRANSPARENT);
    SetTextColor(Sheet.DC, 0);
    DrawTextA(Sheet.DC, Caption.data(), int(Caption.size()), &Text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- the controls sheet ----
// Real controls on a form, each in the state or with the setting its label names, captured at
// 1:1 from the headless screen, with enlarged crops of corners, edges and text below.
using OrvixEdit::TOrvixEdit;

struct TLabelAt {
    int32_t X, Y;
    std::string Text;
};

// A control at (X, Y); Height 0 fits it to the font.
TOrvixEdit* AddEdit(Vcl::TForm* F, int32_t X, int32_t Y, int32_t Width, int32_t Height, const std::string& Text) {
    auto* E = new TOrvixEdit(F);
    E->SetAutoSize(Height == 0);
    E->SetParent(F);
    E->SetBounds(X, Y, Width, Height == 0 ? E->Height() : Height);
    E->SetText(Text);
    return E;
}

void Vivid(TOrvixEdit* E) {
    E->Properties()->MouseAway()->SetBorder(TColor(0x00804010));
    E->Properties()->MouseAway()->SetShadow(TColor(0x00606060));
}

bool WriteControlsSheet(const std::string& Path) {
    using namespace Vcl;
    std::unique_ptr<TForm> F(new TForm(nullptr));
    F->SetCaption("TOrvixEdit controls on a form, captured from the screen at 1:1; enlarged crops below");
    F->SetBounds(40, 40, 900, 640);
    const TRect Plaid{10, 236, 880, 366};
    std::vector<TLabelAt> Labels;
    F->SetOnPaint([&](TObject*) {
        TCanvas* C = F->Canvas();
        for (int32_t Y = Plaid.Top; Y < Plaid.Bottom; Y += 8)
            for (int32_t X = Plaid.Left; X < Plaid.Right; X += 8) {
                C->Brush()->SetColor((((X - Plaid.Left) / 8 + (Y - Plaid.Top) / 8) & 1) ? TColor(0x0070C0E8) : TColor(0x00C08050));
                C->FillRect({X, Y, std::min(X + 8, Plaid.Right), std::min(Y + 8, Plaid.Bottom)});
            }
        C->Brush()->SetStyle(bsClear);
        for (const TLabelAt& L : Labels) C->TextOut(L.X, L.Y, L.Text);
        C->Brush()->SetStyle(bsSolid);
    });
    auto Labelled = [&](int32_t X, int32_t Y, const std::string& Text) { Labels.push_back({X, Y - 18, Text}); };

    // States.
    Labelled(20, 36, "Mouse away");
    AddEdit(F.get(), 20, 36, 121, 0, "Mouse away");
    Labelled(160, 36, "Mouse over");
    TOrvixEdit* Over = AddEdit(F.get(), 160, 36, 121, 0, "Mouse over");
    Labelled(300, 36, "Focused, with a selection");
    TOrvixEdit* Focused = AddEdit(F.get(), 300, 36, 121, 0, "Focused text");
    Labelled(460, 36, "Disabled");
    AddEdit(F.get(), 460, 36, 121, 0, "Disabled")->SetEnabled(false);
    Labelled(600, 36, "Text longer than the control");
    TOrvixEdit* Scrolled = AddEdit(F.get(), 600, 36, 121, 0, "A text much longer than the control can show");

    // Vertical alignment in a tall control; hard steps beside anti-aliased edges.
    const char* Verts[] = {"avTop", "avCenter", "avBottom"};
    for (int I = 0; I < 3; ++I) {
        Labelled(20 + I * 140, 96, Verts[I]);
        TOrvixEdit* E = AddEdit(F.get(), 20 + I * 140, 96, 121, 44, Verts[I]);
        E->SetAlignmentVert(I == 0 ? OrvixEdit::avTop : I == 1 ? OrvixEdit::avCenter : OrvixEdit::avBottom);
    }
    TOrvixEdit* Modes[2] = {};
    for (int I = 0; I < 2; ++I) {
        Labelled(460 + I * 200, 96, I == 0 ? "AMNone: hard steps" : "AMShape: anti-aliased");
        TOrvixEdit* E = Modes[I] = AddEdit(F.get(), 460 + I * 200, 96, 170, 36, I == 0 ? "AMNone" : "AMShape");
        E->SetCornerRound(20);
        E->SetBorderSize(2);
        E->SetShadowSize(2);
        Vivid(E);
        E->SetAntialiasMode(I == 0 ? OrvixEdit::AMNone : OrvixEdit::AMShape);
    }

    // Corner subsets.
    struct {
        const char* Name;
        bool TL, TR, BL, BR;
    } Subsets[] = {{"all corners", true, true, true, true},
                   {"top-left", true, false, false, false},
                   {"right side", false, true, false, true},
                   {"diagonal", true, false, false, true},
                   {"none", false, false, false, false}};
    TOrvixEdit* Diagonal = nullptr;
    for (int I = 0; I < 5; ++I) {
        Labelled(20 + I * 170, 176, Subsets[I].Name);
        TOrvixEdit* E = AddEdit(F.get(), 20 + I * 170, 176, 150, 28, Subsets[I].Name);
        E->SetCornerRound(18);
        Vivid(E);
        E->Corners()->SetTopLeft(Subsets[I].TL);
        E->Corners()->SetTopRight(Subsets[I].TR);
        E->Corners()->SetBottomLeft(Subsets[I].BL);
        E->Corners()->SetBottomRight(Subsets[I].BR);
        if (I == 3) Diagonal = E;
    }

    // Transparent and opaque over a patterned parent.
    Labels.push_back({20, Plaid.Top - 18, "Transparent: the parent's pattern shows around the shape (left). Opaque: its BackColor, yellow here, fills the corners (right)"});
    TOrvixEdit* TransparentBig = nullptr;
    for (int I = 0; I < 2; ++I) {
        const int32_t X = 30 + I * 420;
        TOrvixEdit* Small = AddEdit(F.get(), X, 262, 121, 0, I == 0 ? "Transparent" : "Opaque");
        TOrvixEdit* Big = AddEdit(F.get(), X, 298, 240, 52, I == 0 ? "Transparent, large" : "Opaque, large");
        Big->SetBorderSize(3);
        Big->SetShadowSize(4);
        Big->SetCornerRound(24);
        if (I == 0) TransparentBig = Big;
        for (TOrvixEdit* E : {Small, Big}) {
            E->SetTransparent(I == 0);
            E->SetBackColor(I == 0 ? clBtnFace : TColor(0x0080FFFF));
            E->UpdateRegion(true);  // a new transparency takes its region at the next geometry update
        }
    }
    TOrvixEdit* Square = AddEdit(F.get(), 160, 262, 121, 0, "Square, round 0");
    Square->SetCornerRound(0);

    // Large border and shadow.
    Labelled(20, 400, "BorderSize 6, ShadowSize 6, round 30");
    TOrvixEdit* Large = AddEdit(F.get(), 20, 400, 320, 64, "Large border and shadow");
    Large->SetBorderSize(6);
    Large->SetShadowSize(6);
    Large->SetCornerRound(30);
    Vivid(Large);
    Labelled(380, 400, "BorderSize 10, ShadowSize 2, square");
    TOrvixEdit* Thick = AddEdit(F.get(), 380, 400, 320, 64, "Thick square border");
    Thick->SetBorderSize(10);
    Thick->SetShadowSize(2);
    Thick->SetCornerRound(0);
    Vivid(Thick);
    Labelled(20, 504, "Margins 8, centred text, round 16");
    TOrvixEdit* Centred = AddEdit(F.get(), 20, 504, 320, 0, "Centred");
    Centred->SetAlignment(taCenter);
    Centred->SetCornerRound(16);
    Centred->Margins()->SetLeft(8);
    Centred->Margins()->SetRight(8);
    Centred->Margins()->SetTop(4);
    Centred->Margins()->SetBottom(4);

    F->Show();
    Application->ProcessMessages();
    // The long text scrolled to its end, then the focus and a selection elsewhere.
    Scrolled->SetFocus();
    Windows::Testing::PressKey(Windows::VK_END);
    Application->ProcessMessages();
    Focused->SetFocus();
    Focused->SetSelStart(2);
    Focused->SetSelLength(6);
    const TPoint OverAt = Over->ClientToScreen({Over->ClientWidth() / 2, Over->ClientHeight() / 2});
    Windows::Testing::MoveMouse(OverAt.X, OverAt.Y);
    Application->ProcessMessages();

    const TScreenImage Shot = CaptureWindow(F->Handle());
    TRect Client;
    GetClientRectInWindow(F->Handle(), &Client);
    // Where a form client point is in the capture.
    auto InShot = [&](TControl* C, int32_t X, int32_t Y) { return TPoint{Client.Left + C->Left() + X, Client.Top + C->Top() + Y}; };

    constexpr int32_t Zoom = 8, CropW = 38, CropH = 28, Cell = CropW * Zoom + 16;
    const int32_t SheetW = std::max(Shot.Width, 4 * Cell + 20), SheetH = Shot.Height + 2 * (CropH * Zoom + 30) + 20;
    TQIVBitmap Sheet(SheetW, SheetH);
    Sheet.Clear(0xFF6E7F8F);
    for (int32_t Y = 0; Y < Shot.Height; ++Y)
        for (int32_t X = 0; X < Shot.Width; ++X) Sheet.setPixel(X, Y, Shot.At(X, Y) | 0xFF000000u);

    struct {
        const char* Name;
        TPoint From;
    } Crops[] = {
        {"Mouse over: top-left corner", InShot(Over, -4, -4)},
        {"Focused: selection and caret", InShot(Focused, 10, -4)},
        {"AMNone: bottom-right corner", InShot(Modes[0], 170 - CropW + 4, 36 - CropH + 4)},
        {"AMShape: bottom-right corner", InShot(Modes[1], 170 - CropW + 4, 36 - CropH + 4)},
        {"Diagonal corners over the form", InShot(Diagonal, -4, -4)},
        {"Transparent, large: over the pattern", InShot(TransparentBig, -4, -4)},
        {"Large shadow: bottom-right", InShot(Large, 320 - CropW + 4, 64 - CropH + 4)},
        {"Long text, scrolled to its end", InShot(Scrolled, 121 - CropW, -4)},
    };
    Vcl::TFont Font;
    for (int I = 0; I < 8; ++I) {
        const int32_t DX = 10 + (I % 4) * Cell, DY = Shot.Height + 10 + (I / 4) * (CropH * Zoom + 30);
        Label(Sheet, Font, DX, DY, Crops[I].Name, 0xFFFFFF);
        const TPoint P = Crops[I].From;
        Magnify(Sheet, std::clamp(P.X, 0, Shot.Width - CropW), std::clamp(P.Y, 0, Shot.Height - CropH), CropW, CropH, DX,
                DY + 18, Zoom);
    }
    F.reset();
    return WriteSheet(Sheet, Path);
}

// ---- the scripts sheet ----
// One control per script, text from the six languages users try first and a few more, each
// with its name beside it; the right-to-left ones with BiDiMode bdRightToLeft; a mixed line with
// a selection that shows in pieces. Captured at 1:1, with the shaped ones enlarged below.
bool WriteScriptsSheet(const std::string& Path) {
    using namespace Vcl;
    std::unique_ptr<TForm> F(new TForm(nullptr));
    F->SetCaption("Scripts");
    F->SetBounds(40, 40, 700, 560);
    struct TLine {
        const char* Name;
        const char* Text;
        TBiDiMode Mode;
    };
    const TLine Lines[] = {
        {"Latin, combining marks", "Cafe\xCC\x81 na\xC3\xAFve, A\xCC\x8A o\xCC\x88 n\xCC\x83 q\xCC\xA3", bdLeftToRight},
        {"Greek, Cyrillic", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", bdLeftToRight},
        {"Arabic, right to left", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 (\xD9\xA1\xD9\xA2\xD9\xA3) \xD9\x84\xD8\xA7", bdRightToLeft},
        {"Arabic in a left-to-right line", "Say \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 123 twice", bdLeftToRight},
        {"Hebrew, right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D [2024]", bdRightToLeft},
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", bdLeftToRight},
        {"Chinese, Japanese", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", bdLeftToRight},
        {"Thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A", bdLeftToRight},
        {"Emoji: skin tones, ZWJ, flags", "Hi \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 \xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x98\x80", bdLeftToRight},
        {"Mixed, selection in pieces", "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def", bdLeftToRight},
    };
    std::vector<TLabelAt> Labels;
    F->SetOnPaint([&](TObject*) {
        TCanvas* C = F->Canvas();
        C->Brush()->SetStyle(bsClear);
        for (const TLabelAt& L : Labels) C->TextOut(L.X, L.Y, L.Text);
        C->Brush()->SetStyle(bsSolid);
    });
    std::vector<TOrvixEdit*> Edits;
    for (size_t I = 0; I < std::size(Lines); ++I) {
        const int32_t Y = 16 + int32_t(I) * 48;
        Labels.push_back({16, Y + 8, Lines[I].Name});
        TOrvixEdit* E = AddEdit(F.get(), 220, Y, 440, 36, "");
        E->Font()->SetHeight(-18);
        E->SetBiDiMode(Lines[I].Mode);
        E->SetText(Lines[I].Text);
        E->SetHideSelection(false);
        Vivid(E);
        Edits.push_back(E);
    }
    F->Show();
    Application->ProcessMessages();
    for (TOrvixEdit* E : Edits) E->SetSelLength(0);
    // The mixed line: "c שלו" selected, which is two pieces on screen.
    Edits.back()->SetSelStart(2);
    Edits.back()->SetSelLength(9);
    // The caret of the first right-to-left edit, at the text's start: on the right.
    Edits[2]->SetFocus();
    Edits[2]->SetSelStart(0);
    Edits[2]->SetSelLength(0);
    Application->ProcessMessages();

    const TScreenImage Shot = CaptureWindow(F->Handle());
    TRect Client;
    GetClientRectInWindow(F->Handle(), &Client);
    constexpr int32_t Zoom = 3, CropW = 220, CropH = 36;
    const int32_t Shaped[] = {2, 4, 5, 6, 8, 9};
    const int32_t SheetW = std::max(Shot.Width, 2 * (CropW * Zoom + 20) + 20);
    const int32_t SheetH = Shot.Height + 3 * (CropH * Zoom + 30) + 20;
    TQIVBitmap Sheet(SheetW, SheetH);
    Sheet.Clear(0xFF6E7F8F);
    for (int32_t Y = 0; Y < Shot.Height; ++Y)
        for (int32_t X = 0; X < Shot.Width; ++X) Sheet.setPixel(X, Y, Shot.At(X, Y) | 0xFF000000u);
    Vcl::TFont Font;
    for (int I = 0; I < 6; ++I) {
        TOrvixEdit* E = Edits[size_t(Shaped[I])];
        const int32_t DX = 10 + (I % 2) * (CropW * Zoom + 20), DY = Shot.Height + 10 + (I / 2) * (CropH * Zoom + 30);
        Label(Sheet, Font, DX, DY, Lines[Shaped[I]].Name, 0xFFFFFF);
        // The right-to-left text sits at the control's right end.
        const int32_t Left = Lines[Shaped[I]].Mode == bdRightToLeft ? E->Width() - CropW : 0;
        const TPoint P{Client.Left + E->Left() + Left, Client.Top + E->Top()};
        Magnify(Sheet, std::clamp(P.X, 0, Shot.Width - CropW), std::clamp(P.Y, 0, Shot.Height - CropH), CropW, CropH, DX,
                DY + 18, Zoom);
    }
    F.reset();
    return WriteSheet(Sheet, Path);
}

}  // namespace

// ---- panels and main ----
// Text in Font centred over the span [X, X + W).
void CentredLabel(TQIVBitmap& Sheet, Vcl::TFont& Font, int32_t X, int32_t W, int32_t Y, const std::string& Text) {
    SelectObject(Sheet.DC, Font.Handle());
    SIZE Ext{};
    GetTextExtentPoint32A(Sheet.DC, Text.data(), int(Text.size()), &Ext);
    Label(Sheet, Font, X + (W - Ext.cx) / 2, Y, Text);
}

// A line of white text on the sheet's slate background saying what the sheet shows.
void SheetHeading(TQIVBitmap& Sheet, int32_t Y, const std::string& Bold, const std::string& Rest) {
    Vcl::TFont B, Font;
    B.SetStyle(Vcl::fsBold);
    Label(Sheet, B, 12, Y, Bold, 0xFFFFFF);
    SelectObject(Sheet.DC, B.Handle());
    SIZE Ext{};
    GetTextExtentPoint32A(Sheet.DC, Bold.data(), int(Bold.size()), &Ext);
    Label(Sheet, Font, 12 + Ext.cx + 8, Y, Rest, 0xFFFFFF);
}

int main(int argc, char** argv) {
    const std::string Out = argc > 1 ? argv[1] : "gallery.png";
    TQIVBitmap Sheet(1340, 1540);
    Vcl::TFont Font, Small;
    Small.SetSize(7);
    Sheet.Clear(0xFF6E7F8F);
    SheetHeading(Sheet, 8, "Frames",
                 "drawn by the bitmap utilities exactly as a control paints itself; real controls on a form are in gallery-controls.png.");
    // A triple with strong contrast, so shape and edges are easy to judge.
    const TTriple Vivid{TColor(0x00804010), TColor(0x00FFFFFF), TColor(0x00606060)};

    // Panel 1: CornerRound 0, 4, 10, 20 (rows) by corner subset (columns: all, top-left,
    // right side, top-left + bottom-right, none); each pair anti-aliased, then hard.
    const TCorners Subsets[] = {
        {true, true, true, true}, {true, false, false, false}, {false, true, false, true},
        {true, false, false, true}, {false, false, false, false},
    };
    const char* SubsetNames[] = {"all corners", "top-left", "right side", "diagonal", "none"};
    Panel(Sheet, {10, 30, 1330, 320}, "CornerRound (rows) by the corners rounded (columns); in each pair anti-aliased left, hard right");
    const int32_t Rounds[] = {0, 4, 10, 20};
    for (int C = 0; C < 5; ++C) {
        CentredLabel(Sheet, Font, 108 + C * 244, 236, 52, SubsetNames[C]);
        CentredLabel(Sheet, Small, 108 + C * 244, 116, 68, "anti-aliased");
        CentredLabel(Sheet, Small, 108 + C * 244 + 120, 116, 68, "hard");
    }
    for (int R = 0; R < 4; ++R) {
        Label(Sheet, Font, 20, 92 + R * 56 + 3, "round " + std::to_string(Rounds[R]));
        for (int C = 0; C < 5; ++C)
            for (int Aa = 0; Aa < 2; ++Aa) {
                TFrame F;
                F.W = 112;
                F.CornerRound = Rounds[R];
                F.Corners = Subsets[C];
                F.Antialias = Aa == 0;
                F.State = Vivid;
                PaintFrame(Sheet, 108 + C * 244 + Aa * 120, 92 + R * 56, F);
            }
    }

    // Panel 2: the four default states (rows), each transparent and opaque at 121 x 21 and
    // large (200 x 48, border 3, shadow 4, round 20); left over the plain panel, right over a
    // pattern that must show outside the shape only. The opaque frames fill what lies outside
    // their shape with a BackColor of their own, so they differ from the transparent ones on
    // the plain side too.
    Panel(Sheet, {10, 330, 1330, 712}, "States (rows), transparent and opaque, over a plain and a patterned parent");
    const TRect Pattern{660, 384, 1328, 710};
    Checker(Sheet, Pattern, 8, 0xFFE8C070, 0xFF5080C0);
    const char* StateNames[] = {"mouse away", "mouse over", "focused", "disabled"};
    const TColor OpaqueBack = TColor(0x00B0E8FF);  // pale yellow: visibly not the parent's colour
    Label(Sheet, Font, 20, 354, "Over the plain parent:");
    Label(Sheet, Font, 680, 354, "Over a patterned parent:");
    // Column heads and the legend of the opaque background.
    struct THead {
        int32_t X, W;
        const char* Text;
    };
    for (int Side = 0; Side < 2; ++Side) {
        const int32_t X0 = (Side == 0 ? 90 : 680);
        const THead Heads[] = {{X0, 121, "transparent / opaque"}, {X0 + 132, 200, "large, transparent"}, {X0 + 352, 200, "large, opaque"}};
        for (const THead& H : Heads) CentredLabel(Sheet, Small, H.X, H.W, 372 - 2, H.Text);
    }
    const TTriple States[] = {MouseAway, MouseOver, Focused, Disabled};
    for (int S = 0; S < 4; ++S) {
        Label(Sheet, Font, 20, 392 + S * 80 + 18, StateNames[S]);
        for (int Side = 0; Side < 2; ++Side) {
            const int32_t X0 = (Side == 0 ? 90 : 680), Y0 = 392 + S * 80;
            TFrame F;
            F.State = States[S];
            PaintFrame(Sheet, X0, Y0, F);
            F.Transparent = false;
            F.Back = OpaqueBack;
            PaintFrame(Sheet, X0, Y0 + 30, F);
            TFrame Big = F;
            Big.Transparent = true;
            Big.W = 200;
            Big.H = 48;
            Big.Border = 3;
            Big.Shadow = 4;
            Big.CornerRound = 20;
            PaintFrame(Sheet, X0 + 132, Y0 + 4, Big);
            Big.Transparent = false;
            PaintFrame(Sheet, X0 + 352, Y0 + 4, Big);
        }
    }
    Label(Sheet, Small, 20, 696, "Opaque frames fill outside their shape with their BackColor (pale yellow here).");

    // Panel 3: large border and shadow, two corners rounded, at 400 x 60 and 640 x 120.
    Panel(Sheet, {10, 722, 1330, 904}, "Large borders and shadows: BorderSize 8, ShadowSize 8, round 40 on two corners; a 640 x 120 frame with round 60");
    TFrame Large;
    Large.W = 400;
    Large.H = 60;
    Large.Border = 8;
    Large.Shadow = 8;
    Large.CornerRound = 40;
    Large.Corners = {true, false, false, true};
    Large.State = Vivid;
    Label(Sheet, Font, 440, 766, "anti-aliased");
    PaintFrame(Sheet, 24, 746, Large);
    Large.Antialias = false;
    Label(Sheet, Font, 440, 836, "hard");
    PaintFrame(Sheet, 24, 816, Large);
    TFrame Huge = Large;
    Huge.Antialias = true;
    Huge.W = 640;
    Huge.H = 120;
    Huge.Border = 2;
    Huge.Shadow = 3;
    Huge.CornerRound = 60;
    Huge.Corners = {};
    PaintFrame(Sheet, 670, 756, Huge);

    // Panel 4: corners of a 121 x 21 control enlarged 12 times, anti-aliased (left) and hard.
    Panel(Sheet, {10, 914, 1330, 1214}, "Corners of a 121 x 21 control (round 10) enlarged 12 times: anti-aliased (left pair) and hard (right pair)");
    for (int Aa = 0; Aa < 2; ++Aa) {
        TFrame F;
        F.State = Vivid;
        F.Antialias = Aa == 0;
        const int32_t X0 = 30 + Aa * 660, Y0 = 938;
        PaintFrame(Sheet, X0, Y0, F);
        Label(Sheet, Font, X0 + 136, Y0 + 4, Aa == 0 ? "anti-aliased: top-left, and bottom-right with the shadow"
                                                      : "hard: top-left, and bottom-right with the shadow");
        Magnify(Sheet, X0 - 2, Y0 - 2, 18, 18, X0, Y0 + 30, 12);                      // top-left
        Magnify(Sheet, X0 + F.W - 16, Y0 + F.H - 16, 18, 18, X0 + 230, Y0 + 30, 12);  // bottom-right, with shadow
    }

    // Panel 5: FitGlyphText in every glyph position (rows) and alignment (columns), with the
    // text block shaded, then a glyph scaled down to fit and a caption of spaces only. Each
    // cell lays out inside a padding of its own, so nothing touches the cell's outline.
    Panel(Sheet, {10, 1224, 1330, 1530}, "FitGlyphText: glyph left, right, top, bottom (rows) with left, centred, right alignment (columns); text block shaded");
    const TGlyphPosition Positions[] = {GPLeft, GPRight, GPTop, GPBottom};
    const Vcl::TAlignment Aligns[] = {Vcl::taLeftJustify, Vcl::taCenter, Vcl::taRightJustify};
    for (int P = 0; P < 4; ++P)
        for (int A = 0; A < 3; ++A) {
            const int32_t L = 24 + A * 250, T = 1248 + P * 70;
            GlyphCell(Sheet, Font, {L, T, L + 236, T + 62}, "Caption text", {24, 24}, Positions[P], Aligns[A]);
        }
    GlyphCell(Sheet, Font, {790, 1248, 1026, 1310}, "A caption much wider than its rectangle", {24, 24}, GPLeft,
              Vcl::taCenter);
    GlyphCell(Sheet, Font, {790, 1318, 1026, 1380}, "   ", {96, 96}, GPLeft, Vcl::taCenter);
    GlyphCell(Sheet, Font, {1040, 1248, 1316, 1450}, "Glyph above a caption", {64, 48}, GPTop, Vcl::taCenter);
    TEXTMETRIC Tm{};
    SelectObject(Sheet.DC, Font.Handle());
    GetTextMetricsA(Sheet.DC, &Tm);
    Label(Sheet, Font, 790, 1394, "Real text in the default font:");
    Label(Sheet, Font, 790, 1412, "character height " + std::to_string(Tm.tmHeight - Tm.tmInternalLeading) + ", tmHeight " +
                                      std::to_string(Tm.tmHeight) + ".");
    Label(Sheet, Font, 790, 1430, "UTF-8: \xc3\xa9t\xc3\xa9, \xe2\x82\xac 42, na\xc3\xafve caf\xc3\xa9.");

    if (!WriteSheet(Sheet, Out)) return 1;
    const std::filesystem::path Controls = std::filesystem::path(Out).replace_filename("gallery-controls.png");
    const std::filesystem::path Scripts = std::filesystem::path(Out).replace_filename("gallery-scripts.png");
    return WriteControlsSheet(Controls.string()) && WriteScriptsSheet(Scripts.string()) ? 0 : 1;
}
