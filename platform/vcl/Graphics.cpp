// Colours and fonts of the class library.
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstring>

namespace Vcl {

Windows::COLORREF ColorToRGB(TColor Color) {
    if (Color < 0) return Windows::GetSysColor(int(Color & 0xFF));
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
    }
    return FHandle;
}

void TFont::SetName(const std::string& Value) {
    if (Value == FName) return;
    FName = Value;
    FreeHandle();
    Changed();
}

int32_t TFont::Size() const { return -Windows::MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int32_t Value) { SetHeight(-Windows::MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    FreeHandle();
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    FreeHandle();
    Changed();
}

// The colour is not part of the platform font: the handle stays.
void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch) return;
    FPitch = Value;
    FreeHandle();
    Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset) return;
    FCharset = Value;
    FreeHandle();
    Changed();
}

// Height stays; Size is what reads differently at another resolution.
void TFont::SetPixelsPerInch(int32_t Value) {
    if (Value == FPixelsPerInch || Value <= 0) return;
    FPixelsPerInch = Value;
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    auto* F = dynamic_cast<TFont*>(Source);
    if (!F) {
        TPersistent::Assign(Source);
        return;
    }
    if (F == this) return;
    const bool FontChanged = F->FName != FName || F->FHeight != FHeight || F->FStyle != FStyle || F->FPitch != FPitch ||
                             F->FCharset != FCharset;
    const bool Any = FontChanged || F->FColor != FColor || F->FPixelsPerInch != FPixelsPerInch;
    FName = F->FName;
    FHeight = F->FHeight;
    FStyle = F->FStyle;
    FColor = F->FColor;
    FPitch = F->FPitch;
    FCharset = F->FCharset;
    FPixelsPerInch = F->FPixelsPerInch;
    if (FontChanged) FreeHandle();
    if (Any) Changed();
}

}  // namespace Vcl
