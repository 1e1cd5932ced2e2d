// Class-library stand-in: the extra controls.
//
// Sections: TBevel, TShape, TImage (ExtCtrls_Graphics.cpp) · TCustomRadioGroup, TRadioGroup
// (ExtCtrls_RadioGroup.cpp) · bevels, TCustomPanel, TPanel (ExtCtrls_Panels.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace Vcl {

// ---- TBevel, TShape, TImage ----
enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

// One-pixel 3-D lines in the button shadow and highlight colours: a box, an etched frame, a line
// along one side, or nothing (a spacer). Lowered: shadow top and left, highlight bottom and right.
class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel)
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure outlined with Pen and filled with Brush. Rectangles and squares keep the pen inside
// their bounds; the rounded and round ones are placed as the platform's, the pen centred on an
// outline drawn half a pen width inside the bounds; the corners of the rounded ones are a quarter
// of the shorter side. The square ones are centred.
class TShape : public TGraphicControl {
    VCL_CLASS(TShape)
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;
    TPen* Pen() const { return FPen; }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    TBrush* Brush() const { return FBrush; }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value);

protected:
    void Paint() override;

private:
    TPen* FPen;
    TBrush* FBrush;
    TShapeType FShape = stRectangle;
};

// A picture on its parent. At its own size from the top-left corner, or (Stretch) filling the
// bounds, or (Proportional, when stretched or larger than the bounds) as large as fits keeping
// its aspect; Center centres what is drawn. AutoSize takes the picture's size whenever it
// changes. Transparent draws the graphic with its transparent parts left out.
class TImage : public TGraphicControl {
    VCL_CLASS(TImage)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() const { return FPicture; }
    void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Kept: the stand-in draws a picture whole.
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool Value) { FIncrementalDisplay = Value; }
    // Where the picture is drawn, in client coordinates.
    Windows::TRect DestRect();

protected:
    void Paint() override;
    virtual void PictureChanged();
    void ChangeScale(int32_t M, int32_t D) override;
    void Loaded() override;

private:
    TPicture* FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FIncrementalDisplay = false;
};

// ---- TCustomRadioGroup, TRadioGroup ----
class TGroupButton;

// A framed group of radio buttons, one per line of Items, laid out in Columns (filled down,
// then across) inside the frame. ItemIndex is the checked one (-1: none); a click on a button
// checks it and fires OnClick. The buttons are the group's own (never in the form file) and
// follow Items whenever the group is laid out, painted or asked for ItemIndex or its buttons,
// so code may change Items at any time. Raises EInvalidOperation (SInvalidColumns) for Columns outside
// 1..16; a form file's ItemIndex outside -1 .. Items.Count - 1 raises EInvalidOperation
// (SItemIndexRange) when the group has been read (set by code, it is brought into range).
class TCustomRadioGroup : public TCustomControl {
    VCL_CLASS(TCustomRadioGroup)
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;
    TStrings* Items() const { return FItems; }
    void SetItems(TStrings* Value);
    int ItemIndex();
    void SetItemIndex(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    // Brings the buttons in line with Items (made, captioned, checked, placed).
    void UpdateButtons();
    int ButtonCount() {
        UpdateButtons();
        return int(FButtons.size());
    }
    TRadioButton* Buttons(int Index);
    void Loaded() override;

protected:
    void Paint() override;
    void Resize() override;
    void CMFontChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;

private:
    friend class TGroupButton;
    void ButtonClicked(TGroupButton* Button);
    void ArrangeButtons();
    // The frame's caption height: the font's line.
    int32_t CaptionHeight();

    TStrings* FItems;
    std::vector<TGroupButton*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
    VCL_CLASS(TRadioGroup)
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

inline constexpr const char* SInvalidColumns = "Columns must be from 1 to 16 (%d)";
inline constexpr const char* SItemIndexRange = "ItemIndex %s is out of range for %s items";

// ---- bevels ----
// How a bevel looks: nothing, sunk in, standing out, or a blank band of its width.
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TVerticalAlignment : uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };

// Width one-pixel rings just inside Rect, each with TopColor on its top and left sides and
// BottomColor on its right and bottom ones (which take the two far corners); Rect ends inside
// them.
void Frame3D(TCanvas* Canvas, Windows::TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);

// ---- TCustomPanel, TPanel ----
// A container in the button face colour with the platform's classic bevels: from the outside
// in, BevelOuter, BorderWidth pixels of Color, BevelInner, each bevel BevelWidth pixels wide;
// BorderStyle bsSingle adds the sunken window edge around it all. The caption sits in what is
// left, centred vertically (VerticalAlignment) and placed by Alignment; aligned children share
// that same inner rectangle. Bevel and border widths are pixels at every resolution, as the
// platform's edges are.
class TCustomPanel : public TCustomControl {
    VCL_CLASS(TCustomPanel)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    // Raise EInvalidOperation for a negative width (SNegativePanelWidth).
    int32_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Kept and written back: the platform repaints the whole panel on a resize either way here.
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    // Kept and written back: a locked panel stays when an OLE object takes the place.
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void AdjustClientRect(Windows::TRect& Rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;

private:
    void Changed();
    // What the bevels and the border take from each side.
    int32_t FrameWidth() const;

    TAlignment FAlignment = taCenter;
    TVerticalAlignment FVerticalAlignment = taVerticalCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int32_t FBevelWidth = 1;
    int32_t FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
    bool FShowCaption = true;
    bool FLocked = false;
};

inline constexpr const char* SNegativePanelWidth = "%s cannot be negative (%d)";

class TPanel : public TCustomPanel {
    VCL_CLASS(TPanel)
public:
    using TCustomPanel::TCustomPanel;
};

}  // namespace Vcl
