// Class-library stand-in: buttons with glyphs.
//
// Sections: types · placing a glyph and a caption · TSpeedButton · TBitBtn.
//
// A glyph is a bitmap holding NumGlyphs images of one size side by side: up, disabled, pressed
// and down (a latched speed button), in that order; a state without its own image shows the up
// one (disabled: embossed in the 3-D colours). The glyph's bottom-left pixel is its transparent
// colour. A form file holds it as Glyph.Data (the bitmap file) with NumGlyphs beside it; a new
// glyph set by code whose width is a whole number (1 to 4) of its heights takes that NumGlyphs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace Vcl {

// ---- types ----
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
// Kept and written back: the look is the classic one whatever it says.
enum TButtonStyle : uint8_t { bsAutoDetect, bsWin31, bsNew };
enum TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
// 1 to 4 images in a glyph.
using TNumGlyphs = int32_t;

inline constexpr const char* SInvalidNumGlyphs = "NumGlyphs must be from 1 to 4 (%d)";

// ---- placing a glyph and a caption ----
// Where a glyph of size Glyph and a caption of size Text go in Client. Margin: pixels from the
// edge Layout names to the glyph (-1: glyph and caption centred together); Spacing: pixels
// from the glyph to the caption (-1: the caption centred in the room the glyph leaves).
// Across the layout's direction both are centred.
struct TButtonPlacement {
    Windows::TPoint GlyphPos;
    Windows::TRect TextBounds;
};
TButtonPlacement PlaceButtonContents(const Windows::TRect& Client, Windows::TSize Glyph, Windows::TSize Text,
                                     TButtonLayout Layout, int32_t Margin, int32_t Spacing);

// The glyph and its placement settings, which a speed button and a bit button share. Changes
// call OnChange.
class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    // How many images a strip of square ones holds: 1 to 4, else 0.
    static int32_t StripCount(const TBitmap& B);
    // Raises EInvalidOperation (SInvalidNumGlyphs) outside 1..4.
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs Value);
    // The size of one image; (0, 0) without a glyph.
    Windows::TSize ImageSize() const;
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // -1 or more (less is ignored).
    int32_t Margin() const { return FMargin; }
    void SetMargin(int32_t Value);
    int32_t Spacing() const { return FSpacing; }
    void SetSpacing(int32_t Value);
    // Margin and Spacing (when not -1) scale with the control's bounds.
    void ChangeScale(int32_t M, int32_t D);
    // Draws the caption (with its accelerator) and the image for State, placed by the settings,
    // into Client; Offset moves both (a pushed button's content goes one pixel down and right).
    // Each image pixel is Scale × Scale (the screen's resolution over 96, whole). The caption is
    // in Font.Color, or embossed for bsDisabled. Returns the caption's bounds.
    Windows::TRect Draw(TCanvas* Canvas, const Windows::TRect& Client, int32_t Offset, const std::string& Caption,
                        TButtonState State, int32_t Scale);
    TNotifyEvent OnChange;

private:
    void DrawImage(Windows::HDC DC, Windows::TPoint At, TButtonState State, int32_t Scale);
    void Changed() {
        if (OnChange) OnChange(nullptr);
    }
    TBitmap* FGlyph;
    TNumGlyphs FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    int32_t FMargin = -1;
    int32_t FSpacing = 4;
};

// ---- TSpeedButton ----
// A button without a window (it never takes the focus) that paints itself on its parent. With
// GroupIndex 0 it springs back up after each click; with a GroupIndex it latches Down on a
// click, and the speed buttons of its parent with the same GroupIndex form a group of which at
// most one is down (none only with AllowAllUp). Flat: no bevel until the mouse is over it.
class TSpeedButton : public TGraphicControl {
    VCL_CLASS(TSpeedButton)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    void Dispatch(TMessage& Message) override;
    void Click() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t Value);
    // Always up with GroupIndex 0; a down button of a group without AllowAllUp stays down.
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(TBitmap* Value) { FGlyph.SetGlyph(Value); }
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value) { FGlyph.SetNumGlyphs(Value); }
    TButtonLayout Layout() const { return FGlyph.Layout(); }
    void SetLayout(TButtonLayout Value) { FGlyph.SetLayout(Value); }
    int32_t Margin() const { return FGlyph.Margin(); }
    void SetMargin(int32_t Value) { FGlyph.SetMargin(Value); }
    int32_t Spacing() const { return FGlyph.Spacing(); }
    void SetSpacing(int32_t Value) { FGlyph.SetSpacing(Value); }
    // Flat and transparent: the parent shows where the bevel is not.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // What is shown: bsDown while pressed, bsExclusive while latched down.
    TButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void ChangeScale(int32_t M, int32_t D) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    virtual void CMButtonPressed(TMessage& Message);
    virtual void CMDialogChar(TMessage& Message);

private:
    void UpdateExclusive();
    void Changed();

    TButtonGlyph FGlyph;
    TButtonState FState = bsUp;
    bool FAllowAllUp = false;
    int32_t FGroupIndex = 0;
    bool FDown = false;
    bool FDragging = false;
    bool FFlat = false;
    bool FMouseInControl = false;
    bool FTransparent = true;
};

// ---- TBitBtn ----
// A push button with a glyph, drawn by the class library (an owner-drawn native button). A Kind
// other than bkCustom brings its own caption, glyph, ModalResult, and Default (bkOK, bkYes) or
// Cancel (bkCancel, bkNo); a caption or result set afterwards is kept and written, the glyph
// is the kind's. bkClose closes its form when clicked.
class TBitBtn : public TButton {
    VCL_CLASS(TBitBtn)
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    void Dispatch(TMessage& Message) override;
    void Click() override;

    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind Value);
    TBitmap* Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(TNumGlyphs Value) { FGlyph.SetNumGlyphs(Value); }
    TButtonLayout Layout() const { return FGlyph.Layout(); }
    void SetLayout(TButtonLayout Value) { FGlyph.SetLayout(Value); }
    int32_t Margin() const { return FGlyph.Margin(); }
    void SetMargin(int32_t Value) { FGlyph.SetMargin(Value); }
    int32_t Spacing() const { return FGlyph.Spacing(); }
    void SetSpacing(int32_t Value) { FGlyph.SetSpacing(Value); }
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Value) { FStyle = Value; }
    // What a form file writes: the caption and result when they are not the kind's, the glyph
    // only for bkCustom.
    bool IsCustomCaption();
    bool IsCustomResult() const;
    bool IsCustomGlyph() const { return FKind == bkCustom; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void SetButtonStyle(bool ADefault) override;
    void ChangeScale(int32_t M, int32_t D) override;
    virtual void CNDrawItem(TMessage& Message);

private:
    TButtonGlyph FGlyph;
    TControlCanvas* FCanvas;
    TBitBtnKind FKind = bkCustom;
    TButtonStyle FStyle = bsAutoDetect;
};

// The caption and modal result a kind brings.
std::string BitBtnCaption(TBitBtnKind Kind);
TModalResult BitBtnModalResult(TBitBtnKind Kind);

}  // namespace Vcl
