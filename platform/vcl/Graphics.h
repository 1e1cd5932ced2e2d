// Class-library stand-in: colours, fonts, canvases and graphics.
//
// Sections: colours · fonts · pens and brushes · canvas · graphic · pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

namespace Vcl {

// ---- colours ----
using TColor = int32_t;  // red in the low byte; negative: a system colour by its low byte

// The top byte that marks a system colour: 0xFF in version-7 builds, 0x80 in builds 4 to 6.
#ifndef QIV_HOST_VERSION
#define QIV_HOST_VERSION 7
#endif
inline constexpr uint32_t SystemColorFlag = QIV_HOST_VERSION >= 7 ? 0xFF : 0x80;
inline constexpr TColor clSystemColor = TColor(SystemColorFlag << 24);
constexpr TColor SystemColor(int Index) { return TColor((SystemColorFlag << 24) | uint32_t(Index)); }

inline constexpr TColor clScrollBar = SystemColor(Windows::COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SystemColor(Windows::COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SystemColor(Windows::COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SystemColor(Windows::COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SystemColor(Windows::COLOR_MENU);
inline constexpr TColor clWindow = SystemColor(Windows::COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SystemColor(Windows::COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SystemColor(Windows::COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SystemColor(Windows::COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SystemColor(Windows::COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = SystemColor(Windows::COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = SystemColor(Windows::COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = SystemColor(Windows::COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = SystemColor(Windows::COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SystemColor(Windows::COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SystemColor(Windows::COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SystemColor(Windows::COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SystemColor(Windows::COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SystemColor(Windows::COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText = SystemColor(Windows::COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = SystemColor(Windows::COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SystemColor(Windows::COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SystemColor(Windows::COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SystemColor(Windows::COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SystemColor(Windows::COLOR_INFOBK);
inline constexpr TColor clHotLight = SystemColor(Windows::COLOR_HOTLIGHT);
inline constexpr TColor clGradientActiveCaption = SystemColor(Windows::COLOR_GRADIENTACTIVECAPTION);
inline constexpr TColor clGradientInactiveCaption = SystemColor(Windows::COLOR_GRADIENTINACTIVECAPTION);
inline constexpr TColor clMenuHighlight = SystemColor(Windows::COLOR_MENUHILIGHT);
inline constexpr TColor clMenuBar = SystemColor(Windows::COLOR_MENUBAR);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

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

// A font description whose platform font handle is made on demand. Size (points) and Height
// (pixels; negative: character height, positive: cell height) are two views of one value at
// PixelsPerInch. Every effective change fires OnChange once; setting an equal value does not.
// A change that an OnChange handler raises on (the platform refused the new font) is undone, so
// it can be made again.
class TFont : public TPersistent {
    VCL_CLASS(TFont)
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(TPersistent* Source) override;

    // The platform font for the current properties, made on first use and after each change.
    // Raises Exception (SNoUsableFont) on a machine without any usable font file, and
    // EOutOfResources when the platform refuses the font.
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
    // Applies a change and fires OnChange; NewHandle: the platform font changes with it.
    template <class TApply>
    void Commit(bool NewHandle, TApply Apply);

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

// ---- pens and brushes ----
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// What a canvas outlines with.
class TPen : public TPersistent {
    VCL_CLASS(TPen)
public:
    void Assign(TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed() {
        if (FOnChange) FOnChange(this);
    }
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    TNotifyEvent FOnChange;
};

// What a canvas fills with. Hatched styles fill solid; bsClear fills nothing.
class TBrush : public TPersistent {
    VCL_CLASS(TBrush)
public:
    void Assign(TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed() {
        if (FOnChange) FOnChange(this);
    }
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TNotifyEvent FOnChange;
};

// ---- canvas ----
class TGraphic;

// A drawing surface over a device context. A DC given with SetHandle is borrowed; a canvas
// that makes its own (CreateHandle, called by Handle when there is none) frees it itself.
// Before text is drawn the canvas selects its Font into the DC and sets the text colour, and
// the background from its Brush (opaque for bsSolid, transparent for bsClear).
class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas)
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    Windows::HDC Handle();
    virtual void SetHandle(Windows::HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont; }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TPen* Pen() const { return FPen; }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    TBrush* Brush() const { return FBrush; }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }

    // Rectangles are half-open: Right and Bottom are outside.
    void FillRect(const Windows::TRect& Rect);  // with the brush colour
    void FrameRect(const Windows::TRect& Rect);  // a one-pixel frame in the brush colour
    // Outlined with the pen inside the rectangle, filled with the brush.
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const Windows::TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void TextOut(int32_t X, int32_t Y, const std::string& Text);
    // Text at (X, Y) clipped to Rect, which the brush fills first unless it is bsClear.
    void TextRect(const Windows::TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
    Windows::TSize TextExtent(const std::string& Text);
    int32_t TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int32_t TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
    // The graphic at its own size with its top-left corner at (X, Y).
    void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
    // The graphic scaled to fill Rect.
    void StretchDraw(const Windows::TRect& Rect, TGraphic* Graphic);
    // Lines, figures and polygons with the pen (centred on the outline, as the platform's) and
    // the brush; the end point of a line is not drawn.
    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    Windows::TPoint PenPos();
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const Windows::TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
    void Polygon(const std::vector<Windows::TPoint>& Points);
    void Polyline(const std::vector<Windows::TPoint>& Points);
    void DrawFocusRect(const Windows::TRect& Rect);
    // Text laid out in Rect by the platform's DrawText flags (DT_*), in the font, on the brush
    // unless it is bsClear; with DT_CALCRECT Rect receives the extent and nothing is drawn.
    // The platform's TTextFormat set is these flags. Returns the height of the text.
    int32_t TextRect(Windows::TRect& Rect, const std::string& Text, Windows::UINT Format);

    // Single-threaded: nothing to lock.
    void Lock() {}
    void Unlock() {}
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    virtual void CreateHandle() {}
    void Changing() {
        if (FOnChanging) FOnChanging(this);
    }
    void Changed() {
        if (FOnChange) FOnChange(this);
    }

private:
    bool RequireHandle();
    void SelectFont();
    void SelectBrush();
    void DeselectHandles();
    void FillSolid(const Windows::TRect& Rect, TColor Color);
    // Runs Draw with the pen and the brush selected into the DC as GDI objects.
    template <class F>
    void WithPenAndBrush(F&& Draw);

    Windows::HDC FHandle = nullptr;
    TFont* FFont;
    TPen* FPen;
    TBrush* FBrush;
    Windows::HGDIOBJ FOldFont = nullptr;  // what the DC had before the canvas selected its font
    bool FFontSelected = false;
    TNotifyEvent FOnChange, FOnChanging;
};

// ---- graphic ----
using TBytes = std::vector<uint8_t>;

// An image that can draw itself onto a canvas, and be read from and written to the bytes of its
// file format (Graphics_Picture.cpp). Bytes that are not the format raise EInvalidGraphic; a
// graphic read and not changed since is written back with the very bytes it was read from.
class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic)
public:
    ~TGraphic() override = default;
    virtual int32_t Width() const { return 0; }
    virtual int32_t Height() const { return 0; }
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Drawn with its transparent parts left out: a bitmap's pixels of the colour of its
    // bottom-left pixel, a PNG's by its alpha.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The bytes of a file of the format.
    virtual void LoadFromStream(const TBytes& Stream);
    virtual TBytes SaveToStream() const;
    // Raises EFOpenError / EFCreateError (SysUtils' messages) when the file cannot be opened.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Draw(TCanvas* ACanvas, const Windows::TRect& Rect) = 0;
    // What a form file holds of the graphic after its class name in a picture's Data: the file's
    // bytes (a bitmap puts their count first).
    virtual void ReadData(const TBytes& Data) { LoadFromStream(Data); }
    virtual TBytes WriteData() const { return SaveToStream(); }
    virtual void Changed();
    friend class TCanvas;
    friend class TPicture;

private:
    bool FTransparent = false;
    TNotifyEvent FOnChange;
};

// A 32-bit top-down DIB section with its own canvas (0xAARRGGBB pixels, rows contiguous).
// Resizing keeps the pixels the old and new sizes share; new pixels are zero.
class TBitmap : public TGraphic {
    VCL_CLASS(TBitmap)
public:
    TBitmap();
    TBitmap(int32_t AWidth, int32_t AHeight);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Assign(TPersistent* Source) override;
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
    void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
    // Raises EOutOfResources when the platform refuses the size.
    void SetSize(int32_t AWidth, int32_t AHeight);
    TCanvas* Canvas() const { return FCanvas; }
    Windows::HBITMAP Handle() const { return FBitmap; }
    bool HandleAllocated() const { return FBitmap != nullptr; }
    uint32_t* ScanLine(int32_t Row) const;
    // The colour left out when Transparent: the bottom-left pixel's.
    TColor TransparentColor() const;

    // A BMP file: 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed (16 and 32 also with bit
    // fields), bottom-up or top-down. Written back as it was read while its pixels are still the
    // ones read, else as 32 bits a pixel, bottom-up.
    void LoadFromStream(const TBytes& Stream) override;
    TBytes SaveToStream() const override;
    // The form file's Glyph.Data and the like: the byte count of the file, then the file.
    TBytes Data() const { return Empty() ? TBytes() : WriteData(); }
    void SetData(const TBytes& Value);

protected:
    void Draw(TCanvas* ACanvas, const Windows::TRect& Rect) override;
    void ReadData(const TBytes& Data) override;
    TBytes WriteData() const override;

private:
    void FreeImage();
    TBytes FKept;  // the file the pixels were read from
    TCanvas* FCanvas;
    Windows::HDC FDC = nullptr;
    Windows::HBITMAP FBitmap = nullptr;
    Windows::HGDIOBJ FOldBitmap = nullptr;
    uint32_t* FBits = nullptr;
    int32_t FWidth = 0, FHeight = 0;
};

// ---- pictures ----
// A PNG image: its pixels with straight alpha, drawn over what is there by their alpha when any
// of them is not opaque, else copied.
class TPngImage : public TGraphic {
    VCL_CLASS(TPngImage)
public:
    TPngImage() = default;
    void Assign(TPersistent* Source) override;
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    // Any PNG libpng reads (all colour types and depths).
    void LoadFromStream(const TBytes& Stream) override;
    TBytes SaveToStream() const override;
    // 0xAARRGGBB, top row first.
    const std::vector<uint32_t>& Pixels() const { return FPixels; }
    // Raises EInvalidGraphicOperation when the count is not AWidth × AHeight.
    void SetPixels(int32_t AWidth, int32_t AHeight, std::vector<uint32_t> APixels);
    bool HasAlpha() const;

protected:
    void Draw(TCanvas* ACanvas, const Windows::TRect& Rect) override;

private:
    std::vector<uint32_t> FPixels;
    int32_t FWidth = 0, FHeight = 0;
    TBytes FKept;
    std::unique_ptr<TBitmap> FCache;  // what is drawn, premultiplied
};

// Holds one graphic of any of the kinds above (or none) for a control: TImage.Picture. In a form
// file it is its Data: the graphic's class name as a short string, then the graphic's data.
// Setting a graphic copies it; the picture owns its copy.
class TPicture : public TPersistent {
    VCL_CLASS(TPicture)
public:
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    void Assign(TPersistent* Source) override;
    TGraphic* Graphic() const { return FGraphic; }
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap, which replaces any other kind of graphic (empty then).
    TBitmap* Bitmap();
    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
    // By the file's extension (.bmp, .png, case-insensitive); EInvalidGraphic (SUnknownExtension)
    // for another.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    // Raises EInvalidGraphic for a class name no graphic has or data that is not its format;
    // the picture keeps what it had then.
    TBytes Data() const;
    void SetData(const TBytes& Value);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Adopt(TGraphic* Value);
    void Changed();
    TGraphic* FGraphic = nullptr;
    TNotifyEvent FOnChange;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SInvalidPng = "The PNG image is not valid: %s";
inline constexpr const char* SUnknownPictureClass = "Unknown picture class '%s' in the picture data";
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr const char* SNoStreaming = "The %s graphic cannot be read or written";

inline constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";
inline constexpr const char* SOutOfResources = "Out of system resources";
inline constexpr const char* SNoUsableFont = "No usable font found: install the Debian package fonts-dejavu-core";
inline constexpr const char* SScanLine = "Scan line index out of range";

}  // namespace Vcl
