// Class-library stand-in: the extra controls.
//
// Sections: TBevel, TShape, TImage (ExtCtrls_Graphics.cpp).
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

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

private:
    TPicture* FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FIncrementalDisplay = false;
};

}  // namespace Vcl
