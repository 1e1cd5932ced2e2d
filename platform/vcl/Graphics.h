// Class-library stand-in: colours, fonts, canvases and graphics.
//
// Sections: colours · fonts · canvas · graphic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

namespace Vcl {

// ---- colours ----
using TColor = int32_t;  // red in the low byte; negative: a system colour by its low byte

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = TColor(0xFF000000u | Windows::COLOR_WINDOW);
inline constexpr TColor clWindowText = TColor(0xFF000000u | Windows::COLOR_WINDOWTEXT);
inline constexpr TColor clBtnFace = TColor(0xFF000000u | Windows::COLOR_BTNFACE);

// The COLORREF of a colour: system colours resolved, the top byte of others dropped.
Windows::COLORREF ColorToRGB(TColor Color);

// ---- fonts ----
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// A set of font styles.
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(TFontStyle S) : FBits(uint8_t(1u << S)) {}
    constexpr bool contains(TFontStyle S) const { return FBits & (1u << S); }
    constexpr bool empty() const { return FBits == 0; }
    constexpr TFontStyles operator|(TFontStyles O) const { return FromBits(FBits | O.FBits); }
    constexpr TFontStyles operator&(TFontStyles O) const { return FromBits(FBits & O.FBits); }
    constexpr TFontStyles operator-(TFontStyles O) const { return FromBits(FBits & ~O.FBits); }
    constexpr TFontStyles& operator|=(TFontStyles O) { return *this = *this | O; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    static constexpr TFontStyles FromBits(unsigned B) {
        TFontStyles S;
        S.FBits = uint8_t(B & 0x0F);
        return S;
    }
    uint8_t FBits = 0;
};
constexpr TFontStyles operator|(TFontStyle A, TFontStyle B) { return TFontStyles(A) | TFontStyles(B); }

enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
using TFontCharset = uint8_t;

using TNotifyEvent = std::function<void(TObject*)>;

// A font description whose platform font handle is made on demand. Size (points) and Height
// (pixels; negative: character height, positive: cell height) are two views of one value at
// PixelsPerInch. Every effective change fires OnChange once; setting an equal value does not.
class TFont : public TPersistent {
    VCL_CLASS(TFont)
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(TPersistent* Source) override;

    // The platform font for the current properties, made on first use and after each change.
    Windows::HFONT Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    int32_t Size() const;
    void SetSize(int32_t Value);
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Changed();

private:
    void FreeHandle();

    std::string FName = "MS Sans Serif";
    int32_t FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontPitch FPitch = fpDefault;
    TFontCharset FCharset = Windows::DEFAULT_CHARSET;
    int32_t FPixelsPerInch = 96;
    Windows::HFONT FHandle = nullptr;
    TNotifyEvent FOnChange;
};

// ---- canvas ----

// A drawing surface over a device context it only borrows.
class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas)
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    Windows::HDC Handle() const { return FHandle; }
    void SetHandle(Windows::HDC Value) { FHandle = Value; }
    bool HandleAllocated() const { return FHandle != nullptr; }

private:
    Windows::HDC FHandle = nullptr;
};

// ---- graphic ----
// An image that can draw itself onto a canvas.
class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic)
public:
    ~TGraphic() override = default;

protected:
    virtual void Draw(TCanvas* ACanvas, const Windows::TRect& Rect) = 0;
};

}  // namespace Vcl
