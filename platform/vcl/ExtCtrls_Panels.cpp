// The extra controls: bevels and panels.
//
// Sections: bevels · TCustomPanel · published properties.
#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::TRect;

// ---- bevels ----
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
    // Each pass draws one ring and moves Rect in by one, so a Width larger than the rectangle ends
    // early. Rect can end inverted by a pixel: a single remaining pixel {1, 1, 2, 2} becomes {2,
    // 2, 1, 1}. Callers must therefore test for Right <= Left and not for equality.
    for (; Width > 0 && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top; --Width) {
        Canvas->Brush()->SetColor(TopColor);
        // With {0, 0, 185, 41} the top strip stops at 184 and the left one at 40. The right and
        // bottom strips run the full length and so own the top right and bottom left corners.
        Canvas->FillRect({Rect.Left, Rect.Top, Rect.Right - 1, Rect.Top + 1});
        Canvas->FillRect({Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom - 1});
        Canvas->Brush()->SetColor(BottomColor);
        Canvas->FillRect({Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom});
        Canvas->FillRect({Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom});
        Rect = {Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
    }
}

namespace {

// Draws one bevel and leaves Rect inside it. bvNone leaves Rect as it is, while bvSpace uses up
// Width pixels in the face colour, in agreement with FrameWidth, which counts every cut but
// bvNone.
void FrameBevel(TCanvas* Canvas, TRect& Rect, TBevelCut Cut, int32_t Width, TColor Face) {
    switch (Cut) {
        case bvNone: return;
        case bvLowered: Frame3D(Canvas, Rect, clBtnShadow, clBtnHighlight, Width); return;
        case bvRaised: Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow, Width); return;
        case bvSpace: Frame3D(Canvas, Rect, Face, Face, Width); return;
    }
}

// Called by the width setters before they touch a field, so a refused value leaves the panel as it
// was. Name is the property's name for the message.
void CheckWidth(const char* Name, int32_t Value) {
    if (Value < 0) throw EInvalidOperation(Format(SNegativePanelWidth, {Name, IntToStr(Value)}));
}

}  // namespace

// ---- TCustomPanel ----
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // Assigned as a whole, not included one by one, so this list replaces whatever styles the base
    // constructor chose.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                     csDoubleClicks,    csReplicatable, csParentBackground};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = false;
}

void TCustomPanel::Changed() {
    // Aligned children sit inside the bevels and border, so a change to those must place them
    // again as well as repaint. Setters that affect just the caption call Invalidate alone.
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment Value) {
    if (FVerticalAlignment == Value) return;
    FVerticalAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int32_t Value) {
    CheckWidth("BevelWidth", Value);
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Changed();
}

void TCustomPanel::SetBorderWidth(int32_t Value) {
    CheckWidth("BorderWidth", Value);
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border is part of the window's creation parameters, set in CreateParams, so the window
    // has to be made again for it to change.
    RecreateWnd();
}

void TCustomPanel::SetShowCaption(bool Value) {
    if (FShowCaption == Value) return;
    FShowCaption = Value;
    Invalidate();
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    // The inherited call fills in Params first; the border style is then added to that.
    TCustomControl::CreateParams(Params);
    AddBorderStyle(Params, FBorderStyle);
}

int32_t TCustomPanel::FrameWidth() const {
    // An outer and an inner bevel of width 2 with a border of 3 take 2 + 3 + 2 = 7 pixels from
    // each side. The sum has to match the bands that Paint draws, or aligned children would cover
    // the bevels or stand away from them.
    return FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    const int32_t F = FrameWidth();
    // The max calls keep the result from turning inside out on a small panel: 10 pixels wide with
    // a frame of 7 gives left 7 and right 7, an empty width, where the plain subtraction would
    // give 3.
    Rect = {Rect.Left + F, Rect.Top + F, std::max(Rect.Left + F, Rect.Right - F), std::max(Rect.Top + F, Rect.Bottom - F)};
}

void TCustomPanel::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // R shrinks with each of these three calls, so their order is the order of the bands from the
    // outside in, and what remains is the caption's area.
    FrameBevel(C, R, FBevelOuter, FBevelWidth, FColor);
    // The same colour on all sides makes this a plain band. It is drawn in Color even when the
    // parent's background shows in the middle.
    Frame3D(C, R, FColor, FColor, FBorderWidth);
    FrameBevel(C, R, FBevelInner, FBevelWidth, FColor);
    // Behind the parent's background the erase has painted already.
    if (!ParentBackground() && R.Right > R.Left && R.Bottom > R.Top) {
        C->Brush()->SetColor(FColor);
        C->FillRect(R);
    }
    const std::string Text = Caption();
    // The bands may have used up the whole panel and left R empty or inverted; there is no room
    // for a caption then.
    if (!FShowCaption || Text.empty() || R.Right <= R.Left || R.Bottom <= R.Top) return;
    C->SetFont(FFont);
    // The grey is set after SetFont, which would otherwise put the panel's own font colour back
    // over it.
    if (!FEnabled) C->Font()->SetColor(clGrayText);
    // A clear brush keeps the text from painting a box behind its letters, so the background
    // already there stays visible. The solid style is put back after the text.
    C->Brush()->SetStyle(bsClear);
    using namespace Windows;
    const UINT Horz = FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    const UINT Vert = FVerticalAlignment == taAlignTop ? DT_TOP : FVerticalAlignment == taAlignBottom ? DT_BOTTOM : DT_VCENTER;
    // DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE, so a caption is drawn
    // on one line and is not wrapped.
    C->TextRect(R, Text, DT_SINGLELINE | DT_EXPANDTABS | Horz | Vert);
    C->Brush()->SetStyle(bsSolid);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    // The caption is drawn by Paint, so new text shows only after a repaint. The same holds for a
    // new font below.
    Invalidate();
}

void TCustomPanel::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    Invalidate();
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// Names in the order of the enumerators, as they are declared in the header.
const TEnumType<TBevelCut> BevelCutType{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumType<TVerticalAlignment> VerticalAlignmentType{"TVerticalAlignment",
                                                         {"taAlignTop", "taAlignBottom", "taVerticalCenter"}};

// The platform's order. A panel has a colour of its own, the button face, and shows its
// parent's background.
const TPublished<TPanel> PanelProperties{DeclaredList, {
    {"Align", Inherited},
    {"Alignment", &TPanel::Alignment, &TPanel::SetAlignment, taCenter},
    {"Anchors", Inherited},
    {"BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, bvNone},
    {"BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, bvRaised},
    {"BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, 1},
    {"BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, 0},
    {"BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle, bsNone},
    {"Caption", &TPanel::Caption, &TPanel::SetCaption},
    {"Color", Inherited, clBtnFace},
    {"Constraints", &TPanel::Constraints, &TPanel::SetConstraints},
    {"Ctl3D", Inherited},
    {"Enabled", Inherited},
    {"FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint, true},
    {"Font", Inherited},
    {"Locked", &TPanel::Locked, &TPanel::SetLocked, false},
    {"ParentBackground", &TPanel::ParentBackground, &TPanel::SetParentBackground, true},
    {"ParentColor", Inherited, false},
    {"ParentCtl3D", Inherited},
    {"ParentFont", Inherited},
    {"ParentShowHint", Inherited},
    {"PopupMenu", &TPanel::PopupMenu, &TPanel::SetPopupMenu},
    {"ShowCaption", &TPanel::ShowCaption, &TPanel::SetShowCaption, true},
    {"ShowHint", Inherited},
    {"TabOrder", Inherited},
    {"TabStop", Inherited},
    {"VerticalAlignment", &TPanel::VerticalAlignment, &TPanel::SetVerticalAlignment, taVerticalCenter},
    {"Visible", Inherited},
    {"OnClick", Inherited},
    {"OnContextPopup", &TPanel::OnContextPopup, &TPanel::SetOnContextPopup},
    {"OnDblClick", Inherited},
    {"OnEnter", Inherited},
    {"OnExit", Inherited},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
    {"OnResize", Inherited},
}};

// Runs during static initialisation, after the table above in the same source, and makes TPanel
// known under its class name.
const bool ClassesRegistered = [] {
    RegisterClass<TPanel>("TPanel");
    return true;
}();

}  // namespace
}  // namespace Vcl
