// The extra controls that paint on their parent: TBevel, TShape and TImage.
//
// Sections: TBevel · TShape · TImage · published properties.
#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::TPoint;
using Windows::TRect;

// ---- TBevel ----
TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // A bevel starts as a 50 by 50 square; a form file or code may give it other bounds
    // afterwards.
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint() {
    // The pen is the canvas's own and keeps what an earlier paint left, so width and style are set
    // before any line is drawn.
    TCanvas* C = Canvas();
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    // Light is the colour of the top and left lines, not the brighter one: for bsLowered it holds
    // the shadow. Raised swaps the two, and the drawing below stays the same for both styles.
    TColor Light = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor Dark = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    // Top and left from the bottom-left corner in the first colour, then right and bottom back to
    // it in the second: each polyline leaves out its last point.
    auto BevelRect = [&](const TRect& R) {
        // The lambda captures by reference, so it reads Light and Dark at the time of the call.
        // The bsFrame case depends on this when it reassigns them between its two calls.
        C->Pen()->SetColor(Light);
        C->Polyline({{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}});
        C->Pen()->SetColor(Dark);
        C->Polyline({{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}});
    };
    // LineTo leaves out its end point, so callers pass W or H as the end and the last pixel drawn
    // is W - 1 or H - 1.
    auto BevelLine = [&](TColor Colour, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        C->Pen()->SetColor(Colour);
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
    };
    const int32_t W = std::max(Width(), 0), H = std::max(Height(), 0);
    switch (FShape) {
        // The corners given are pixels that get drawn, hence the - 1: a 50 by 50 bevel has its
        // lines at 0 and 49.
        case bsBox: BevelRect({0, 0, W - 1, H - 1}); break;
        case bsFrame: {
            // Etched: the second colour one pixel down and right, under the first.
            const TColor First = Light;
            // Each of the two boxes is drawn in a single colour, so both variables are made equal
            // before each call. At 50 by 50 the second colour runs from 1 to 49, then the first
            // from 0 to 48. The order matters: where the boxes cross, the later one wins.
            Light = Dark;
            BevelRect({1, 1, W - 1, H - 1});
            Light = Dark = First;
            BevelRect({0, 0, W - 2, H - 2});
            break;
        }
        case bsTopLine:
            BevelLine(Light, 0, 0, W, 0);
            BevelLine(Dark, 0, 1, W, 1);
            break;
        case bsBottomLine:
            // The pair lies in the last two rows: with a height of 50, rows 48 and 49.
            BevelLine(Light, 0, H - 2, W, H - 2);
            BevelLine(Dark, 0, H - 1, W, H - 1);
            break;
        case bsLeftLine:
            BevelLine(Light, 0, 0, 0, H);
            BevelLine(Dark, 1, 0, 1, H);
            break;
        case bsRightLine:
            BevelLine(Light, W - 2, 0, W - 2, H);
            BevelLine(Dark, W - 1, 0, W - 1, H);
            break;
        case bsSpacer: break;
    }
}

// ---- TShape ----
TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner), FPen(new TPen), FBrush(new TBrush) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 65, 65);
    // Pen() and Brush() hand out the shape's own objects, so a caller can change them without
    // going through a setter. These handlers are what gets the shape repainted then, and also
    // after SetPen and SetBrush, which assign into the same objects.
    FPen->SetOnChange([this](TObject*) { Invalidate(); });
    FBrush->SetOnChange([this](TObject*) { Invalidate(); });
}

TShape::~TShape() {
    delete FBrush;
    delete FPen;
}

void TShape::SetShape(TShapeType Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* C = Canvas();
    C->SetPen(FPen);
    C->SetBrush(FBrush);
    const int32_t CW = std::max(FWidth, 0), CH = std::max(FHeight, 0);
    if (FShape == stRectangle || FShape == stSquare) {
        int32_t X = 0, Y = 0, W = CW, H = CH;
        if (FShape == stSquare) {
            // The shorter side gives the square and half the remainder goes before it: 65 by 41
            // gives S = 41, X = 12, Y = 0.
            const int32_t S = std::min(W, H);
            X = (W - S) / 2;
            Y = (H - S) / 2;
            W = H = S;
        }
        C->Rectangle(X, Y, X + W, Y + H);
        return;
    }
    // The platform's placement: the outline half a pen width in, so the pen ends at the bounds.
    const int64_t PW = std::max(FPen->Width(), 0);
    // Worked in 64 bits so that a very wide pen cannot overflow the sums. For a width of 65, a pen
    // of 3 gives X = 1 and W = 63, so the right edge passed on is 64; a pen of 1 gives 0 and 65.
    int64_t X = PW / 2, Y = PW / 2, W = int64_t(CW) - PW + 1, H = int64_t(CH) - PW + 1;
    // A zero-width pen takes nothing from the bounds, so the + 1 above is undone and the outline
    // is exactly CW by CH.
    if (PW == 0) {
        --W;
        --H;
    }
    // Taken after the pen has been allowed for. It is the side of the round square and circle, and
    // a quarter of it is the corner size of both rounded shapes: S = 65 gives corners of 16.
    const int64_t S = std::min(W, H);
    if (FShape == stRoundSquare || FShape == stCircle) {
        X += (W - S) / 2;
        Y += (H - S) / 2;
        W = H = S;
    }
    const auto C32 = [](int64_t V) { return SaturatedCoord(V); };
    if (FShape == stEllipse || FShape == stCircle)
        C->Ellipse(C32(X), C32(Y), C32(X + W), C32(Y + H));
    else
        C->RoundRect(C32(X), C32(Y), C32(X + W), C32(Y + H), C32(S / 4), C32(S / 4));
}

// ---- TImage ----
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture) {
    FControlStyle.Include(csReplicatable);
    // Any change to the picture, whether through SetPicture or made directly on Picture(), arrives
    // at PictureChanged, which resizes, rechecks opacity and repaints.
    FPicture->SetOnChange([this](TObject*) { PictureChanged(); });
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { delete FPicture; }

void TImage::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    // The setters go through PictureChanged and not just Invalidate, because size and opacity can
    // depend on these flags as well as the look.
    PictureChanged();
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    PictureChanged();
}

void TImage::SetProportional(bool Value) {
    if (FProportional == Value) return;
    FProportional = Value;
    PictureChanged();
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    FStretch = Value;
    PictureChanged();
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    PictureChanged();
}

// An auto-sized image is as large as its picture at any resolution: the picture is not scaled.
void TImage::ChangeScale(int32_t M, int32_t D) {
    // The inherited call scales the bounds first; PictureChanged then puts the picture's own size
    // back. In the other order the scaled size would remain.
    TGraphicControl::ChangeScale(M, D);
    if (FAutoSize) PictureChanged();
}

// A file may give the bounds after the picture and AutoSize: the picture's size wins all the same.
void TImage::Loaded() {
    TGraphicControl::Loaded();
    if (FAutoSize) PictureChanged();
}

void TImage::PictureChanged() {
    // An empty picture has no size to take, so the image keeps its present bounds. Resizing comes
    // before DestRect below, which measures against the client area.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    if (TGraphic* G = FPicture->Graphic()) {
        G->SetTransparent(FTransparent);  // changes nothing when equal: no second round
        const TRect D = DestRect();
        // csOpaque states that the control paints its whole area. It is given only when the drawn
        // rectangle reaches all four edges and nothing shows through; a small or proportionally
        // fitted picture leaves parts that the parent has to paint.
        const bool Covers = D.Left <= 0 && D.Top <= 0 && D.Right >= FWidth && D.Bottom >= FHeight;
        auto* Png = dynamic_cast<TPngImage*>(G);
        const bool SeeThrough = FTransparent || (Png && Png->HasAlpha());
        if (!SeeThrough && Covers)
            FControlStyle.Include(csOpaque);
        else
            FControlStyle.Exclude(csOpaque);
    }
    Invalidate();
}

TRect TImage::DestRect() {
    int64_t W = FPicture->Width(), H = FPicture->Height();
    const int64_t CW = ClientWidth(), CH = ClientHeight();
    // Proportional alone only shrinks: a 50 by 40 picture in a 105 by 105 image keeps its size,
    // and with Stretch as well it grows to 105 by 84.
    if (FStretch || (FProportional && (W > CW || H > CH))) {
        if (FProportional && W > 0 && H > 0) {
            // The longer side fills its direction; the other follows the aspect, truncated.
            if (W > H) {
                const int64_t PW = W, PH = H;
                W = CW;
                // PW and PH keep the original size because W is already overwritten. Multiplying
                // before dividing keeps the precision: 200 by 100 in 105 by 105 gives 105 * 100 /
                // 200 = 52.
                H = CW * PH / PW;
                // Filling the width can still be too tall for a flat image. 200 by 100 in 105 by
                // 40 gives a height of 52, so the height becomes 40 and the width 40 * 200 / 100 =
                // 80.
                if (H > CH) {
                    H = CH;
                    W = CH * PW / PH;
                }
            } else {
                // Square pictures come here too, and the width is checked the same way: 100 by 100
                // in 30 by 50 first gives 50 by 50, then 30 by 30.
                const int64_t PW = W, PH = H;
                H = CH;
                W = CH * PW / PH;
                if (W > CW) {
                    W = CW;
                    H = CW * PH / PW;
                }
            }
        } else {
            // Plain Stretch ignores the aspect. A picture with a zero side also lands here, which
            // keeps the divisions above from dividing by zero.
            W = CW;
            H = CH;
        }
    }
    TRect R{0, 0, SaturatedCoord(W), SaturatedCoord(H)};
    if (FCenter) {
        // The offset is negative when the picture is larger than the image: 200 wide in 105 gives
        // -47, so it is cut off at both sides and its middle shows.
        const int32_t DX = SaturatedCoord((CW - W) / 2), DY = SaturatedCoord((CH - H) / 2);
        R = {R.Left + DX, R.Top + DY, SaturatedCoord(int64_t(R.Right) + DX), SaturatedCoord(int64_t(R.Bottom) + DY)};
    }
    return R;
}

void TImage::Paint() {
    // One call serves every mode, as DestRect has the picture's own size when nothing is scaled.
    // Without a graphic nothing is drawn.
    if (TGraphic* G = FPicture->Graphic()) Canvas()->StretchDraw(DestRect(), G);
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// The names stand in the order of the enumerators in the header; a new enumerator needs its name
// at the same place here.
const TEnumType<TBevelShape> BevelShapeType{
    "TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};
const TEnumType<TBevelStyle> BevelStyleType{"TBevelStyle", {"bsLowered", "bsRaised"}};
const TEnumType<TShapeType> ShapeTypeType{
    "TShapeType", {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}};

// In the platform's order.
const TPublished<TBevel> BevelProperties{DeclaredList, {
    {"Align", Inherited},
    {"Anchors", Inherited},
    {"ParentShowHint", Inherited},
    {"Shape", &TBevel::Shape, &TBevel::SetShape, bsBox},
    {"ShowHint", Inherited},
    {"Style", &TBevel::Style, &TBevel::SetStyle, bsLowered},
    {"Visible", Inherited},
}};

// The value closing the Shape entry is its default and equals the member's initialiser in the
// class, so the two have to change together. Brush and Pen are objects and state no default.
const TPublished<TShape> ShapeProperties{DeclaredList, {
    {"Align", Inherited},
    {"Anchors", Inherited},
    {"Brush", &TShape::Brush, &TShape::SetBrush},
    {"Enabled", Inherited},
    {"ParentShowHint", Inherited},
    {"Pen", &TShape::Pen, &TShape::SetPen},
    {"Shape", &TShape::Shape, &TShape::SetShape, stRectangle},
    {"ShowHint", Inherited},
    {"Visible", Inherited},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
}};

const TPublished<TImage> ImageProperties{DeclaredList, {
    {"Align", Inherited},
    {"Anchors", Inherited},
    {"AutoSize", &TImage::AutoSize, &TImage::SetAutoSize, false},
    {"Center", &TImage::Center, &TImage::SetCenter, false},
    {"Enabled", Inherited},
    {"IncrementalDisplay", &TImage::IncrementalDisplay, &TImage::SetIncrementalDisplay, false},
    {"ParentShowHint", Inherited},
    {"Picture", &TImage::Picture, &TImage::SetPicture},
    {"PopupMenu", &TImage::PopupMenu, &TImage::SetPopupMenu},
    {"Proportional", &TImage::Proportional, &TImage::SetProportional, false},
    {"ShowHint", Inherited},
    {"Stretch", &TImage::Stretch, &TImage::SetStretch, false},
    {"Transparent", &TImage::Transparent, &TImage::SetTransparent, false},
    {"Visible", Inherited},
    {"OnClick", Inherited},
    {"OnDblClick", Inherited},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
}};

// Registration is a side effect of initialising this constant, so it happens at program start
// without a call from elsewhere. Being in an unnamed namespace, the name does not clash with the
// same one in other sources.
const bool ClassesRegistered = [] {
    RegisterClass<TBevel>("TBevel");
    RegisterClass<TShape>("TShape");
    RegisterClass<TImage>("TImage");
    return true;
}();

}  // namespace
}  // namespace Vcl
