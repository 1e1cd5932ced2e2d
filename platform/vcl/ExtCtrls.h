// Class-library stand-in: the extra controls.
//
// Sections: bevels · TCustomPanel, TPanel.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"

namespace Vcl {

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
