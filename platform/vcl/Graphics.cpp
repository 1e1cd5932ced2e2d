// Colours, fonts, pens, brushes, canvases and bitmaps of the class library.
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/vcl/TypInfo.h"

namespace Vcl {

// Implements the drawing objects on top of GDI: fonts, pens and brushes hold properties, a canvas
// turns them into device-context state, and a bitmap supplies a DC and pixel memory for its own
// canvas. Fonts create their platform handle lazily and report changes, so a canvas can take the
// font out of its DC before the old handle is deleted. Drawing methods first make sure there is a
// DC, announce the change, set up the DC, draw, then report completion. A bitmap must detach its
// canvas before its DC goes. The tables at the end publish font, pen and brush properties for form
// files.
Windows::COLORREF ColorToRGB(TColor Color) {
    // The sign bit marks a system colour, so either marker byte, 0xFF or 0x80, passes this test,
    // and only the low byte is used as the index.
    if (Color < 0) return Windows::GetSysColor(int(Color & 0xFF));
    // Special positive values are masked like the others: clNone (0x1FFFFFFF) gives 0xFFFFFF and
    // clDefault (0x20000000) gives 0.
    return Windows::COLORREF(Color) & 0xFFFFFF;
}

// ---- fonts ----
TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
    // The handle may still be selected into a DC that outlives this font (a surface measures
    // with it and keeps it): it then goes when that DC lets go of it.
    if (FHandle) Windows::DeleteFontDeferred(FHandle);
    FHandle = nullptr;
}

void TFont::Changed() {
    if (FOnChange) FOnChange(this);
}

// Builds the font from the current properties on first use and keeps the handle until Commit drops
// it. A failed creation leaves FHandle null, so the next call tries again. The font keeps
// ownership: callers must not delete the handle, nor hold it across a property change.
Windows::HFONT TFont::Handle() {
    if (!FHandle) {
        Windows::LOGFONT L{};
        L.lfHeight = FHeight;
        L.lfWeight = FStyle.contains(fsBold) ? Windows::FW_BOLD : Windows::FW_NORMAL;
        L.lfItalic = FStyle.contains(fsItalic);
        L.lfUnderline = FStyle.contains(fsUnderline);
        L.lfStrikeOut = FStyle.contains(fsStrikeOut);
        L.lfCharSet = FCharset;
        L.lfQuality = Windows::DEFAULT_QUALITY;
        L.lfPitchAndFamily = FPitch == fpFixed      ? Windows::FIXED_PITCH
                             : FPitch == fpVariable ? Windows::VARIABLE_PITCH
                                                    : Windows::DEFAULT_PITCH;
        // Truncated to the record's 31 bytes on a code-point boundary.
        size_t N = std::min(FName.size(), size_t(Windows::LF_FACESIZE - 1));
        while (N > 0 && N < FName.size() && (uint8_t(FName[N]) & 0xC0) == 0x80) --N;
        std::memcpy(L.lfFaceName, FName.data(), N);
        FHandle = Windows::CreateFontIndirect(&L);
        // A machine without fonts is told what to install; the handle is asked for again next time.
        if (!FHandle && Windows::GetLastError() == Windows::ERROR_NO_USABLE_FONT) throw Exception(SNoUsableFont);
        if (!FHandle) throw EOutOfResources(SOutOfResources);
    }
    return FHandle;
}

// The old handle stays until the change holds: a window may still be drawing with it, and on a
// raise it is the handle again, with the old properties.
template <class TApply>
void TFont::Commit(bool NewHandle, TApply Apply) {
    // Copies by value, taken before Apply overwrites the fields, so the catch block can put
    // everything back.
    const std::string Name = FName;
    const int32_t Height = FHeight, PixelsPerInch = FPixelsPerInch;
    const TFontStyles Style = FStyle;
    const TColor Color = FColor;
    const TFontPitch Pitch = FPitch;
    const TFontCharset Charset = FCharset;
    const Windows::HFONT Old = FHandle;
    Apply();
    // Cleared before the handlers run, so that a handler asking for Handle() gets a font made from
    // the new properties. That is also where a refusal by the platform surfaces, as an exception
    // out of Changed.
    if (NewHandle) FHandle = nullptr;
    try {
        Changed();
    } catch (...) {
        if (NewHandle) {
            // A handler may have created the new font before something raised. That handle belongs
            // to the rejected properties, so it goes, unless it is the very handle about to be
            // restored.
            if (FHandle && FHandle != Old) Windows::DeleteFontDeferred(FHandle);
            FHandle = Old;
        }
        FName = Name;
        FHeight = Height;
        FPixelsPerInch = PixelsPerInch;
        FStyle = Style;
        FColor = Color;
        FPitch = Pitch;
        FCharset = Charset;
        throw;
    }
    // Reached only once Changed has returned. By then a canvas listening to this font has selected
    // it out of its DC. Old is spared if the font ended up with the same handle again.
    if (NewHandle && Old && Old != FHandle) Windows::DeleteFontDeferred(Old);
}

void TFont::SetName(const std::string& Value) {
    if (Value == FName) return;
    Commit(true, [&] { FName = Value; });
}

namespace {
// V * Num / Den rounded half away from zero, as MulDiv rounds, but saturated at the 32-bit
// range where MulDiv would give -1: a size too large for a height gives the largest one.
int32_t ScaleSaturated(int64_t V, int64_t Num, int64_t Den) {
    // The product stays below 2^62 in magnitude, so neither it nor its negation can overflow 64
    // bits.
    const int64_t P = V * Num;  // |V| <= 2^31 and 0 < Num < 2^31
    // Adding half the divisor to the magnitude rounds halves away from zero. For V = 10, Num = 72,
    // Den = 96: (720 + 48) / 96 = 8, where the exact value is 7.5.
    const int64_t Q = ((P < 0 ? -P : P) + Den / 2) / Den;
    return int32_t(std::clamp<int64_t>(P < 0 ? -Q : Q, INT32_MIN, INT32_MAX));
}
}  // namespace

// The sign flips because a negative height is a character height: -11 at 96 pixels per inch is
// 8.25 points and reads as 8. Widening before the negation keeps the lowest 32-bit height from
// overflowing.
int32_t TFont::Size() const { return ScaleSaturated(-int64_t(FHeight), 72, FPixelsPerInch); }

// Goes through SetHeight, so only the resulting height is stored and compared. Size 8 at 96 pixels
// per inch gives -11. Heights -10 and -11 both read as size 8, so setting the size just read can
// still change a height of -10.
void TFont::SetSize(int32_t Value) { SetHeight(ScaleSaturated(-int64_t(Value), FPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    Commit(true, [&] { FHeight = Value; });
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    Commit(true, [&] { FStyle = Value; });
}

// The colour is not part of the platform font: the handle stays.
void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    // Listeners are still told: the canvas deselects the font and, at the next text output,
    // selects the same handle again and sets the new text colour.
    Commit(false, [&] { FColor = Value; });
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch) return;
    Commit(true, [&] { FPitch = Value; });
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset) return;
    Commit(true, [&] { FCharset = Value; });
}

// Height stays; Size is what reads differently at another resolution.
void TFont::SetPixelsPerInch(int32_t Value) {
    // Zero and negative values are ignored because Size divides by this field. A height of -11
    // reads as size 8 at 96 and as size 6 at 144 (5.5 rounded up).
    if (Value == FPixelsPerInch || Value <= 0) return;
    Commit(false, [&] { FPixelsPerInch = Value; });
}

// Copies all properties in a single Commit, so listeners hear of one change and a raise undoes the
// whole assignment. The OnChange handler is not copied. A null source or another kind of object is
// left to the base class.
void TFont::Assign(TPersistent* Source) {
    auto* F = dynamic_cast<TFont*>(Source);
    if (!F) {
        TPersistent::Assign(Source);
        return;
    }
    if (F == this) return;
    // Only these fields go into the platform font. If just the colour or the resolution differs,
    // the existing handle is kept.
    const bool FontChanged = F->FName != FName || F->FHeight != FHeight || F->FStyle != FStyle || F->FPitch != FPitch ||
                             F->FCharset != FCharset;
    const bool Any = FontChanged || F->FColor != FColor || F->FPixelsPerInch != FPixelsPerInch;
    if (!Any) return;
    Commit(FontChanged, [&] {
        FName = F->FName;
        FHeight = F->FHeight;
        FStyle = F->FStyle;
        FColor = F->FColor;
        FPitch = F->FPitch;
        FCharset = F->FCharset;
        FPixelsPerInch = F->FPixelsPerInch;
    });
}

// ---- pens and brushes ----
void TPen::Assign(TPersistent* Source) {
    auto* P = dynamic_cast<TPen*>(Source);
    if (!P) return TPersistent::Assign(Source);
    // Comparing every field first keeps the rule that an assignment changing nothing fires no
    // event.
    if (P == this || (P->FColor == FColor && P->FWidth == FWidth && P->FStyle == FStyle)) return;
    // The fields are written directly rather than through the setters, which would fire OnChange
    // up to three times and show handlers a half-copied pen.
    FColor = P->FColor;
    FWidth = P->FWidth;
    FStyle = P->FStyle;
    Changed();
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int32_t Value) {
    // Negative widths are ignored. Zero is accepted and draws as one pixel, both in Rectangle,
    // which raises it to 1, and in GDI pens.
    if (Value == FWidth || Value < 0) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TBrush::Assign(TPersistent* Source) {
    auto* B = dynamic_cast<TBrush*>(Source);
    if (!B) return TPersistent::Assign(Source);
    if (B == this || (B->FColor == FColor && B->FStyle == FStyle)) return;
    // Direct writes give one notification and let a clear source stay clear; SetColor would turn a
    // clear brush solid.
    FColor = B->FColor;
    FStyle = B->FStyle;
    Changed();
}

void TBrush::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    // As the class library does: a colour makes a clear brush solid.
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

// ---- canvas ----
TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {
    // A font selected into the DC must leave it before the font lets go of its handle.
    FFont->SetOnChange([this](TObject*) {
        if (FFontSelected && FHandle) Windows::SelectObject(FHandle, FOldFont);
        // Clearing the flag makes the next SelectFont ask the font for its handle again, which
        // picks up the changed properties.
        FFontSelected = false;
    });
}

// The DC gets its former font back while FFont still exists, since deleting the font releases its
// handle.
TCanvas::~TCanvas() {
    DeselectHandles();
    FHandle = nullptr;
    delete FBrush;
    delete FPen;
    delete FFont;
}

Windows::HDC TCanvas::Handle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

// The outgoing DC gets its own font back before the canvas forgets it. Setting the same DC again
// is a no-op, so the selected font stays in place. The previous DC is not deleted here.
void TCanvas::SetHandle(Windows::HDC Value) {
    if (Value == FHandle) return;
    DeselectHandles();
    FHandle = Value;
}

void TCanvas::DeselectHandles() {
    if (FFontSelected && FHandle) Windows::SelectObject(FHandle, FOldFont);
    FFontSelected = false;
    FOldFont = nullptr;
}

// Every drawing and measuring method calls this first and then uses FHandle directly. Handle()
// gives a derived class the chance to supply a DC in CreateHandle, which must store it through
// SetHandle because FHandle is private. The base version supplies nothing, so a plain canvas
// without a DC raises.
bool TCanvas::RequireHandle() {
    if (!Handle()) throw EInvalidOperation(SNoCanvasHandle);
    return true;
}

void TCanvas::SelectFont() {
    // The flag guards FOldFont: selecting a second time would record the canvas's own font as the
    // one to restore.
    if (!FFontSelected) {
        FOldFont = Windows::SelectObject(FHandle, FFont->Handle());
        // A failed selection returns null and leaves the flag off, so the next call tries again.
        FFontSelected = FOldFont != nullptr;
    }
    // Set on every call, because a colour may have been put into the DC since, for example by Draw
    // or StretchDraw.
    Windows::SetTextColor(FHandle, ColorToRGB(FFont->Color()));
}

// Sets only the background mode and colour used behind text and in the gaps of styled pens; it
// selects no GDI brush. Every style but bsClear counts as opaque.
void TCanvas::SelectBrush() {
    if (FBrush->Style() == bsClear) {
        Windows::SetBkMode(FHandle, Windows::TRANSPARENT);
    } else {
        Windows::SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
        Windows::SetBkMode(FHandle, Windows::OPAQUE);
    }
}

void TCanvas::FillSolid(const Windows::TRect& R, TColor Color) {
    // Empty and inverted rectangles are dropped. FrameRect and Rectangle rely on this when a small
    // figure leaves no room for side strips or an interior.
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    Windows::HBRUSH Brush = Windows::CreateSolidBrush(ColorToRGB(Color));
    Windows::FillRect(FHandle, &R, Brush);
    Windows::DeleteObject(Brush);
}

void TCanvas::FillRect(const Windows::TRect& Rect) {
    RequireHandle();
    Changing();
    // With a clear brush nothing is painted, yet both notifications still fire.
    if (FBrush->Style() != bsClear) FillSolid(Rect, FBrush->Color());
    Changed();
}

void TCanvas::FrameRect(const Windows::TRect& R) {
    RequireHandle();
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    Changing();
    const TColor C = FBrush->Color();
    // The top and bottom strips take the corners, and the sides fill the rows between. For {0, 0,
    // 10, 5} the strips are rows 0 and 4 and the sides cover rows 1 to 3. At a height of one pixel
    // both strips coincide and the sides vanish. The brush colour is used even when the brush is
    // clear.
    FillSolid({R.Left, R.Top, R.Right, R.Top + 1}, C);
    FillSolid({R.Left, R.Bottom - 1, R.Right, R.Bottom}, C);
    FillSolid({R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, C);
    FillSolid({R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1}, C);
    Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    RequireHandle();
    // Corners may come in any order; all that follows assumes X1 <= X2 and Y1 <= Y2.
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    Changing();
    if (FPen->Style() == psClear) {
        // Without an outline the platform fills one pixel less to the right and below.
        if (FBrush->Style() != bsClear && X2 > X1 && Y2 > Y1) FillSolid({X1, Y1, X2 - 1, Y2 - 1}, FBrush->Color());
    } else {
        // The extent in 64 bits: the corners may lie anywhere in the 32-bit range.
        const int64_t Half = (std::min(int64_t(X2) - X1, int64_t(Y2) - Y1) + 1) / 2;
        // The outline is at least one pixel and at most half the shorter side, rounded up, so
        // strips do not spill out of the rectangle. For a 10 by 5 rectangle and a pen of 8, Half
        // is 3: the top covers rows 0 to 2, the bottom rows 2 to 4, and the interior and sides
        // come out inverted and are dropped.
        const int32_t W = int32_t(std::min<int64_t>(std::max(FPen->Width(), 1), std::max<int64_t>(Half, 1)));
        if (FBrush->Style() != bsClear) FillSolid({X1 + W, Y1 + W, X2 - W, Y2 - W}, FBrush->Color());
        const TColor C = FPen->Color();
        // Filled strips stand in for a pen, so every style except psClear gives a solid outline
        // here.
        FillSolid({X1, Y1, X2, Y1 + W}, C);
        FillSolid({X1, Y2 - W, X2, Y2}, C);
        FillSolid({X1, Y1 + W, X1 + W, Y2 - W}, C);
        FillSolid({X2 - W, Y1 + W, X2, Y2 - W}, C);
    }
    Changed();
}

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    RequireHandle();
    Changing();
    // Selected after Changing, so a handler that alters the font or the brush there still affects
    // this text.
    SelectFont();
    SelectBrush();
    Windows::ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), Windows::UINT(Text.size()), nullptr);
    Changed();
}

void TCanvas::TextRect(const Windows::TRect& Rect, int32_t X, int32_t Y, const std::string& Text) {
    RequireHandle();
    Changing();
    SelectFont();
    SelectBrush();
    Windows::UINT Options = Windows::ETO_CLIPPED;
    // ETO_OPAQUE fills the whole of Rect, not just the cells behind the characters. A clear brush
    // leaves out the flag and the existing pixels show through.
    if (FBrush->Style() != bsClear) Options |= Windows::ETO_OPAQUE;
    Windows::ExtTextOutA(FHandle, X, Y, Options, &Rect, Text.data(), Windows::UINT(Text.size()), nullptr);
    Changed();
}

// Measuring draws nothing, so no notifications fire. The font does remain selected in the DC
// afterwards, until it changes or the canvas lets go of the DC.
Windows::TSize TCanvas::TextExtent(const std::string& Text) {
    RequireHandle();
    SelectFont();
    Windows::TSize S;
    Windows::GetTextExtentPoint32A(FHandle, Text.data(), int(Text.size()), &S);
    return S;
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
    // Checked before RequireHandle: drawing nothing is no error, even on a canvas without a DC.
    if (!Graphic || Graphic->Empty()) return;
    RequireHandle();
    Changing();
    // GDI uses the DC's text and background colours when it converts a monochrome source to
    // colour, so they are set before the graphic blits.
    Windows::SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
    Windows::SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    Graphic->Draw(this, {X, Y, X + Graphic->Width(), Y + Graphic->Height()});
    Changed();
}

void TCanvas::StretchDraw(const Windows::TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    RequireHandle();
    Changing();
    Windows::SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
    Windows::SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    Graphic->Draw(this, Rect);
    Changed();
}

template <class F>
void TCanvas::WithPenAndBrush(F&& Draw) {
    RequireHandle();
    Changing();
    // Indexed by TPenStyle, so the order must match that enum: psClear is 5 and finds PS_NULL.
    static constexpr int Styles[] = {Windows::PS_SOLID, Windows::PS_DASH,  Windows::PS_DOT,        Windows::PS_DASHDOT,
                                     Windows::PS_DASHDOTDOT, Windows::PS_NULL, Windows::PS_INSIDEFRAME};
    Windows::HPEN Pen = Windows::CreatePen(Styles[FPen->Style()], FPen->Width(), ColorToRGB(FPen->Color()));
    Windows::HBRUSH Brush = FBrush->Style() == bsClear ? nullptr : Windows::CreateSolidBrush(ColorToRGB(FBrush->Color()));
    // A null brush is an error only if one was asked for; for bsClear it is the expected value.
    // Whatever was created is deleted before raising, and nothing has been selected yet.
    if (!Pen || (FBrush->Style() != bsClear && !Brush)) {
        if (Pen) Windows::DeleteObject(Pen);
        if (Brush) Windows::DeleteObject(Brush);
        throw EOutOfResources(SOutOfResources);
    }
    const Windows::HGDIOBJ OldPen = Windows::SelectObject(FHandle, Pen);
    // The stock NULL_BRUSH leaves figures unfilled. It belongs to the system, so the cleanup
    // deletes only a brush created here. Hatched styles got a solid brush above.
    const Windows::HGDIOBJ OldBrush = Windows::SelectObject(
        FHandle, Brush ? reinterpret_cast<Windows::HGDIOBJ>(Brush) : Windows::GetStockObject(Windows::NULL_BRUSH));
    // The gaps of a styled pen show the brush colour unless the brush is clear.
    SelectBrush();
    Draw();
    // The former objects go back in before the deletions, since GDI objects must not be deleted
    // while selected into a DC.
    Windows::SelectObject(FHandle, OldBrush);
    Windows::SelectObject(FHandle, OldPen);
    Windows::DeleteObject(Pen);
    if (Brush) Windows::DeleteObject(Brush);
    Changed();
}

// Moves the position kept in the DC, from which the next LineTo starts. No pixels change, so no
// events fire.
void TCanvas::MoveTo(int32_t X, int32_t Y) {
    RequireHandle();
    Windows::MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
    WithPenAndBrush([&] { Windows::LineTo(FHandle, X, Y); });
}

Windows::TPoint TCanvas::PenPos() {
    RequireHandle();
    Windows::TPoint P;
    // MoveToEx reports the position it leaves, so moving to the origin reads it and the second
    // call puts it back.
    Windows::MoveToEx(FHandle, 0, 0, &P);
    Windows::MoveToEx(FHandle, P.X, P.Y, nullptr);
    return P;
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    WithPenAndBrush([&] { Windows::Ellipse(FHandle, X1, Y1, X2, Y2); });
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    WithPenAndBrush([&] { Windows::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3); });
}

void TCanvas::Polygon(const std::vector<Windows::TPoint>& Points) {
    // The platform takes the count as an int, hence the upper bound. Fewer than two points return
    // quietly, without requiring a DC or firing events.
    if (Points.size() < 2 || Points.size() > size_t(std::numeric_limits<int>::max())) return;
    WithPenAndBrush([&] { Windows::Polygon(FHandle, Points.data(), int(Points.size())); });
}

void TCanvas::Polyline(const std::vector<Windows::TPoint>& Points) {
    if (Points.size() < 2 || Points.size() > size_t(std::numeric_limits<int>::max())) return;
    WithPenAndBrush([&] { Windows::Polyline(FHandle, Points.data(), int(Points.size())); });
}

void TCanvas::DrawFocusRect(const Windows::TRect& Rect) {
    RequireHandle();
    Changing();
    Windows::DrawFocusRect(FHandle, &Rect);
    Changed();
}

int32_t TCanvas::TextRect(Windows::TRect& Rect, const std::string& Text, Windows::UINT Format) {
    RequireHandle();
    // With DT_CALCRECT the call only measures and writes the extent into Rect, so listeners hear
    // of no change.
    if (!(Format & Windows::DT_CALCRECT)) Changing();
    SelectFont();
    SelectBrush();
    const int32_t H = Windows::DrawTextA(FHandle, Text.data(), int(Text.size()), &Rect, Format);
    if (!(Format & Windows::DT_CALCRECT)) Changed();
    return H;
}

// ---- bitmap ----
TBitmap::TBitmap() : FCanvas(new TCanvas) {}

// Delegating first matters if SetSize raises: the object already counts as constructed, so its
// destructor runs and frees the canvas.
TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
    // Uses FCanvas to detach it from the DC, so it has to come before the canvas is deleted.
    FreeImage();
    delete FCanvas;
}

// Releases in dependency order: the canvas takes its font out of the DC, the DC gets its original
// bitmap back, the DC is deleted, and only then the bitmap. Afterwards the size is 0 by 0. It does
// nothing harmful on an already empty bitmap, fires no event and leaves FKept to the callers.
void TBitmap::FreeImage() {
    FCanvas->SetHandle(nullptr);
    if (FDC) {
        Windows::SelectObject(FDC, FOldBitmap);
        Windows::DeleteDC(FDC);
    }
    if (FBitmap) Windows::DeleteObject(FBitmap);
    FDC = nullptr;
    FBitmap = nullptr;
    FOldBitmap = nullptr;
    FBits = nullptr;
    FWidth = FHeight = 0;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight) return;
    // The kept file bytes describe the pixels at the old size, so they can no longer be written
    // back.
    FKept.clear();
    // A bitmap with one zero side has no image but remembers the other side. On a new bitmap
    // SetWidth(100) stores 100 by 0, and SetHeight(50) then creates 100 by 50.
    if (AWidth == 0 || AHeight == 0) {
        FreeImage();
        FWidth = AWidth;
        FHeight = AHeight;
        Changed();
        return;
    }
    Windows::BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Windows::BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = AWidth;
    // A negative height makes the section top-down, so row 0 lies first in memory, as ScanLine and
    // the row copy below assume.
    Info.bmiHeader.biHeight = -AHeight;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = Windows::BI_RGB;
    void* Bits = nullptr;
    Windows::HBITMAP B = Windows::CreateDIBSection(nullptr, &Info, Windows::DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!B) throw EOutOfResources(SOutOfResources);
    // The existing DC is reused on a resize, so the canvas keeps its handle and its selected font.
    // The new section is created beforehand, so a refused size leaves the old image in place.
    Windows::HDC DC = FDC ? FDC : Windows::CreateCompatibleDC(nullptr);
    if (!DC) {
        Windows::DeleteObject(B);
        throw EOutOfResources(SOutOfResources);
    }
    Windows::HGDIOBJ Prev = Windows::SelectObject(DC, B);
    if (!Prev) {  // the old bitmap is still the DC's: it stays as it was
        if (DC != FDC) Windows::DeleteDC(DC);
        Windows::DeleteObject(B);
        throw EOutOfResources(SOutOfResources);
    }
    auto* NewBits = static_cast<uint32_t*>(Bits);
    // Source and target rows have different strides, so the shared part is copied row by row.
    // Going from 4 by 3 to 6 by 2 copies two rows of 16 bytes, the second from pixel offset 4 to
    // offset 6.
    for (int32_t Y = 0; Y < std::min(AHeight, FHeight); ++Y)
        std::memcpy(NewBits + size_t(Y) * size_t(AWidth), FBits + size_t(Y) * size_t(FWidth),
                    size_t(std::min(AWidth, FWidth)) * 4);
    if (FDC) {
        // On a reused DC, Prev is this same FBitmap, already swapped out and free to delete.
        // FOldBitmap keeps the DC's original bitmap from the first time, which FreeImage needs.
        Windows::DeleteObject(FBitmap);
    } else {
        FDC = DC;
        FOldBitmap = Prev;
    }
    FBitmap = B;
    FBits = NewBits;
    FWidth = AWidth;
    FHeight = AHeight;
    FCanvas->SetHandle(FDC);
    Changed();
}

// Rows are contiguous without padding, since 32-bit pixels always fill whole DWORDs. The pointer
// reaches into the section's memory and dangles once the bitmap is resized, assigned to or
// destroyed.
uint32_t* TBitmap::ScanLine(int32_t Row) const {
    if (Row < 0 || Row >= FHeight || !FBits) throw EInvalidGraphicOperation(SScanLine);
    return FBits + size_t(Row) * size_t(FWidth);
}

void TBitmap::Assign(TPersistent* Source) {
    auto* B = dynamic_cast<TBitmap*>(Source);
    if (!B) return TGraphic::Assign(Source);
    if (B == this) return;
    // Dropping the old image first spares SetSize from copying pixels that are overwritten
    // straight away.
    FreeImage();
    SetSize(B->FWidth, B->FHeight);
    if (FBits) std::memcpy(FBits, B->FBits, size_t(FWidth) * size_t(FHeight) * 4);
    // Has to follow SetSize, which clears FKept. The pixels are now identical to the source's, so
    // its file bytes are valid here too.
    FKept = B->FKept;
    SetTransparent(B->Transparent());
    // SetSize may already have notified before the pixels were copied; this call comes when the
    // copy is complete.
    Changed();
}

void TBitmap::Draw(TCanvas* ACanvas, const Windows::TRect& Rect) {
    if (!FDC || !ACanvas) return;
    if (Transparent()) {
        // TransparentBlt also scales, so this one call serves both Draw and StretchDraw.
        Windows::TransparentBlt(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), FDC, 0, 0, FWidth,
                                FHeight, ColorToRGB(TransparentColor()));
        return;
    }
    if (Rect.Width() == FWidth && Rect.Height() == FHeight)
        Windows::BitBlt(ACanvas->Handle(), Rect.Left, Rect.Top, FWidth, FHeight, FDC, 0, 0, Windows::SRCCOPY);
    else
        Windows::StretchBlt(ACanvas->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), FDC, 0, 0, FWidth,
                            FHeight, Windows::SRCCOPY);
}
}  // namespace Vcl

// ---- published properties ----

namespace Vcl {

// Maps a style set to a bit mask and back, one bit per enum value: bold and underline give 1 + 4 =
// 5. FromBits ignores bits above fsStrikeOut. The specialization must stand before the tables
// below, because the language requires it to be declared before its first use.
template <>
struct TSetTraits<TFontStyles> {
    using Element = TFontStyle;
    static uint64_t ToBits(TFontStyles S) {
        uint64_t B = 0;
        for (unsigned I = fsBold; I <= fsStrikeOut; ++I)
            if (S.contains(TFontStyle(I))) B |= uint64_t(1) << I;
        return B;
    }
    static TFontStyles FromBits(uint64_t B) {
        TFontStyles S;
        for (unsigned I = fsBold; I <= fsStrikeOut; ++I)
            if (B & (uint64_t(1) << I)) S |= TFontStyle(I);
        return S;
    }
};

namespace {

// The colour identifiers a form file writes and reads; the first name of a value is written.
const bool ColorIdentsRegistered = [] {
    // Order matters where values coincide: clSilver precedes clLtGray (both 0xC0C0C0) and clGray
    // precedes clDkGray (both 0x808080), so the earlier names are the ones written.
    TypeInfoColor()->RegisterIdents({
        {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
        {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
        {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
        {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
        {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
        {clMedGray, "clMedGray"}, {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
        {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
        {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
        {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
        {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
        {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
        {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
        {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clMenuHighlight, "clMenuHighlight"},
        {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    });
    // The value only gives the constant something to hold; initializing it is what runs the
    // registration at program start.
    return true;
}();

// The range spans the whole byte that TFontCharset can hold, while names exist for only some of
// its values.
const TIntegerType FontCharsetType{"TFontCharset", 0, 255, {
    {0, "ANSI_CHARSET"}, {1, "DEFAULT_CHARSET"}, {2, "SYMBOL_CHARSET"}, {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"}, {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"},
    {163, "VIETNAMESE_CHARSET"}, {177, "HEBREW_CHARSET"}, {178, "ARABIC_CHARSET"}, {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"}, {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
}};

// The names in this and the following enum tables stand in the order of the enumerators in
// Graphics.h, which count from 0. A change to one side needs the same change to the other.
const TEnumType<TFontPitch> FontPitchType{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumType<TFontStyle> FontStyleType{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TNamedType<TFontStyles> FontStylesType{"TFontStyles"};
const TEnumType<TPenStyle> PenStyleType{
    "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumType<TBrushStyle> BrushStyleType{"TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                                            "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};

// Size is Height seen at PixelsPerInch: only Height is written.
const TPublished<TFont> FontProperties{
    {"Charset", &TFont::Charset, &TFont::SetCharset, &FontCharsetType},
    {"Color", &TFont::Color, &TFont::SetColor, TypeInfoColor},
    {"Height", &TFont::Height, &TFont::SetHeight},
    {"Name", &TFont::Name, &TFont::SetName, NoDefault},
    {"Pitch", &TFont::Pitch, &TFont::SetPitch, fpDefault},
    {"Size", &TFont::Size, &TFont::SetSize, Stored(false)},
    {"Style", &TFont::Style, &TFont::SetStyle},
};

// The defaults repeat the initial field values of TPen. The two must stay equal, since a property
// left out of a form file as default keeps whatever the constructor gave it.
const TPublished<TPen> PenProperties{
    {"Color", &TPen::Color, &TPen::SetColor, clBlack, TypeInfoColor},
    {"Style", &TPen::Style, &TPen::SetStyle, psSolid},
    {"Width", &TPen::Width, &TPen::SetWidth, 1},
};

// Color stands before Style for a reason: SetColor turns a clear brush solid, so a bsClear applied
// first would be lost when the colour followed.
const TPublished<TBrush> BrushProperties{
    {"Color", &TBrush::Color, &TBrush::SetColor, clWhite, TypeInfoColor},
    {"Style", &TBrush::Style, &TBrush::SetStyle, bsSolid},
};

}  // namespace
}  // namespace Vcl
