// The standard controls: the group box.
//
// Sections: TCustomGroupBox · published properties.
#include <algorithm>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::TRect;

// ---- TCustomGroupBox ----
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                     csDoubleClicks,    csReplicatable, csParentBackground};
    FWidth = 185;
    FHeight = 105;
}

int32_t TCustomGroupBox::CaptionHeight() {
    // Measured on a screen DC when the box is not painting.
    const bool Own = !Canvas()->HandleAllocated();
    const Windows::HDC DC = Own ? Windows::GetDC(nullptr) : nullptr;
    if (Own) Canvas()->SetHandle(DC);
    Canvas()->SetFont(FFont);
    const int32_t H = Canvas()->TextHeight("0");
    if (Own) {
        Canvas()->SetHandle(nullptr);
        Windows::ReleaseDC(nullptr, DC);
    }
    return H;
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    const int32_t Frame = FCtl3D ? 2 : 1;
    Rect = {Rect.Left + Frame, Rect.Top + CaptionHeight() + Frame, std::max(Rect.Left + Frame, Rect.Right - Frame),
            std::max(Rect.Top + Frame, Rect.Bottom - Frame)};
    Rect.Bottom = std::max(Rect.Bottom, Rect.Top);
}

void TCustomGroupBox::Paint() {
    TCanvas* C = Canvas();
    C->SetFont(FFont);
    const int32_t H = C->TextHeight("0");
    const TRect Box{0, H / 2 - 1, FWidth, FHeight};
    if (FCtl3D) {
        // Etched: a light line just inside and below-right of a shadow one.
        C->Brush()->SetColor(clBtnHighlight);
        C->FrameRect({Box.Left + 1, Box.Top + 1, Box.Right, Box.Bottom});
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect({Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1});
    } else {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(Box);
    }
    const std::string Text = Caption();
    if (Text.empty()) return;
    // The caption's background breaks the frame's top line; "&x" underlines x.
    constexpr Windows::UINT Flags = Windows::DT_SINGLELINE | Windows::DT_LEFT | Windows::DT_TOP;
    TRect R{8, 0, 8, H};
    C->TextRect(R, Text, Flags | Windows::DT_CALCRECT);
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    C->Brush()->SetStyle(bsClear);
    if (!FEnabled) {
        TRect Light{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
        C->Font()->SetColor(clBtnHighlight);
        C->TextRect(Light, Text, Flags);
        C->Font()->SetColor(clBtnShadow);
    }
    C->TextRect(R, Text, Flags);
    C->Brush()->SetStyle(bsSolid);
}

void TCustomGroupBox::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    Invalidate();
}

void TCustomGroupBox::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    Realign();
    Invalidate();
}

void TCustomGroupBox::CMDialogChar(TMessage& Message) {
    if (IsAccel(TWMKey(Message).CharCode(), Caption()) && CanFocus()) {
        if (TWinControl* First = FindNextControl(nullptr, true, true, false)) First->SetFocus();
        Message.Result = 1;
        return;
    }
    TCustomControl::CMDialogChar(Message);
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// The platform's order; the box follows its parent's colour.
const TPublished<TGroupBox> GroupBoxProperties{DeclaredList, {
    {"Align", Inherited},
    {"Anchors", Inherited},
    {"Caption", &TGroupBox::Caption, &TGroupBox::SetCaption},
    {"Color", Inherited},
    {"Constraints", &TGroupBox::Constraints, &TGroupBox::SetConstraints},
    {"Ctl3D", Inherited},
    {"Enabled", Inherited},
    {"Font", Inherited},
    {"ParentBackground", &TGroupBox::ParentBackground, &TGroupBox::SetParentBackground, true},
    {"ParentColor", Inherited},
    {"ParentCtl3D", Inherited},
    {"ParentFont", Inherited},
    {"ParentShowHint", Inherited},
    {"PopupMenu", &TGroupBox::PopupMenu, &TGroupBox::SetPopupMenu},
    {"ShowHint", Inherited},
    {"TabOrder", Inherited},
    {"TabStop", Inherited},
    {"Visible", Inherited},
    {"OnClick", Inherited},
    {"OnContextPopup", &TGroupBox::OnContextPopup, &TGroupBox::SetOnContextPopup},
    {"OnDblClick", Inherited},
    {"OnEnter", Inherited},
    {"OnExit", Inherited},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
    {"OnResize", Inherited},
}};

const bool ClassesRegistered = [] {
    RegisterClass<TGroupBox>("TGroupBox");
    return true;
}();

}  // namespace
}  // namespace Vcl
