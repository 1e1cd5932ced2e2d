// Controls: the layout of aligned and anchored controls, size constraints and explicit bounds.
//
// Sections: TSizeConstraints · TControl (align, anchors, explicit bounds) · TWinControl (laying
// out the children) · published properties.
#include <algorithm>

#include "platform/vcl/Controls.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::TPoint;
using Windows::TRect;

// ---- TSizeConstraints ----
void TSizeConstraints::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TSizeConstraints*>(Source);
    if (!S) return TPersistent::Assign(Source);
    FMaxHeight = S->FMaxHeight;
    FMaxWidth = S->FMaxWidth;
    FMinHeight = S->FMinHeight;
    FMinWidth = S->FMinWidth;
    if (FOnChange) FOnChange(this);
}

void TControl::ScaleConstraints(int32_t M, int32_t D) {
    TSizeConstraints* C = FConstraints;
    // One refit at the end, with all four limits scaled.
    TNotifyEvent Change = std::move(C->FOnChange);
    C->FOnChange = nullptr;
    C->SetMinWidth(ScaledValue(C->MinWidth(), M, D));
    C->SetMinHeight(ScaledValue(C->MinHeight(), M, D));
    C->SetMaxWidth(ScaledValue(C->MaxWidth(), M, D));
    C->SetMaxHeight(ScaledValue(C->MaxHeight(), M, D));
    C->FOnChange = std::move(Change);
}

// ---- TControl: align, anchors, explicit bounds ----
void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    const TAlign Old = FAlign;
    const bool Took = TakesLayout();
    FAlign = Value;
    if (FParent) FParent->FLayoutChildren += int(TakesLayout()) - int(Took);
    if (ComponentState().Contains(csLoading)) return;
    if (Value == alNone && Old != alNone && FExplicitSet) {
        SetBounds(FExplicitBounds.Left, FExplicitBounds.Top, FExplicitBounds.Right, FExplicitBounds.Bottom);
        UpdateAnchorRules();
    }
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (FAnchors == Value) return;
    const bool Took = TakesLayout();
    FAnchors = Value;
    if (FParent) FParent->FLayoutChildren += int(TakesLayout()) - int(Took);
    UpdateAnchorRules();
}

void TControl::SetExplicit(int Index, int32_t Value) {
    if (!FExplicitSet) FExplicitBounds = {FLeft, FTop, FWidth, FHeight};
    FExplicitSet = true;
    int32_t* Field[] = {&FExplicitBounds.Left, &FExplicitBounds.Top, &FExplicitBounds.Right, &FExplicitBounds.Bottom};
    *Field[Index] = Value;
    FExplicitGiven |= uint8_t(1u << Index);
}

int32_t TControl::ExplicitBound(int Index) const {
    if (!FExplicitSet) return Index == 0 ? FLeft : Index == 1 ? FTop : Index == 2 ? FWidth : FHeight;
    return Index == 0 ? FExplicitBounds.Left : Index == 1 ? FExplicitBounds.Top
                                             : Index == 2 ? FExplicitBounds.Right
                                                          : FExplicitBounds.Bottom;
}

bool TControl::ExplicitStored(int Index) const {
    const int32_t Now = Index == 0 ? FLeft : Index == 1 ? FTop : Index == 2 ? FWidth : FHeight;
    return (FExplicitGiven & (1u << Index)) || ExplicitBound(Index) != Now;
}

void TControl::BoundsSet() {
    if (FAligning) return;
    // While a form file is read, the Explicit* values it gave stay: a control sizing itself on the
    // way (a combo box's height) must not take their place.
    const bool KeepGiven = ComponentState().Contains(csLoading);
    const int32_t Now[] = {FLeft, FTop, FWidth, FHeight};
    int32_t* Field[] = {&FExplicitBounds.Left, &FExplicitBounds.Top, &FExplicitBounds.Right, &FExplicitBounds.Bottom};
    for (int I = 0; I < 4; ++I)
        if (!KeepGiven || !(FExplicitGiven & (1u << I))) *Field[I] = Now[I];
    FExplicitSet = true;
    UpdateAnchorRules();
    // Not only aligned siblings care: a scroll box measures how far its controls reach.
    RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent) FParent->AlignControl(this);
}

void TControl::UpdateAnchorRules() {
    if (!FParent || FAligning) return;
    const TRect R = FParent->ClientRect();
    FAnchorBounds = {FLeft, FTop, FWidth, FHeight};
    FAnchorParentSize = {R.Width(), R.Height()};
}

void TControl::SetAlignedBounds(const TRect& R) {
    if (!FExplicitSet) {
        FExplicitBounds = {FLeft, FTop, FWidth, FHeight};
        FExplicitSet = true;
    }
    FAligning = true;
    try {
        SetBounds(R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

// ---- TWinControl: laying out the children ----
void TWinControl::EnableAlign() {
    if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControl(TControl* AControl) {
    const TComponentState State = ComponentState();
    if (State.Contains(csDestroying)) return;
    if (State.Contains(csLoading) || FAlignLevel > 0) {
        FAlignPending = true;
        return;
    }
    // A layout the layout itself caused (a handler resizing a sibling) is part of this one.
    if (FRealigning) return;
    FAlignPending = false;
    FRealigning = true;
    try {
        TRect R = ClientRect();
        AdjustClientRect(R);
        AlignControls(AControl, R);
    } catch (...) {
        FRealigning = false;
        throw;
    }
    FRealigning = false;
}

namespace {

bool TakesPart(TControl* C) {
    return C->Visible() || (C->ComponentState().Contains(csDesigning) && !C->ControlStyle().Contains(csNoDesignVisible));
}

// For the bottom and right sides: the far edge nearer the side first; at equal edges the one
// starting nearer, so that a control of no size laid out at its neighbour's edge stays there when
// read back.
bool FarEdgeFirst(int32_t Start1, int32_t Size1, int32_t Start2, int32_t Size2) {
    const int64_t End1 = int64_t(Start1) + std::max(0, Size1), End2 = int64_t(Start2) + std::max(0, Size2);
    return End1 != End2 ? End1 > End2 : Start1 >= Start2;
}

// Whether C1 goes before C2 among the controls of one side: nearer to that side first.
bool InsertBefore(TControl* C1, TControl* C2, TAlign Align) {
    switch (Align) {
        case alTop: return C1->Top() < C2->Top();
        case alBottom: return FarEdgeFirst(C1->Top(), C1->Height(), C2->Top(), C2->Height());
        case alLeft: return C1->Left() < C2->Left();
        case alRight: return FarEdgeFirst(C1->Left(), C1->Width(), C2->Left(), C2->Width());
        default: return false;
    }
}

// New bounds along one dimension of an anchored control: Start and Size it was given when its
// parent's extent was Was; the parent's extent is Now.
void Anchor(bool Near, bool Far, int32_t Start, int32_t Size, int32_t Was, int32_t Now, int32_t& NewStart,
            int32_t& NewSize) {
    const int64_t Delta = int64_t(Now) - Was;
    if (Near && Far) {
        NewStart = Start;
        NewSize = SaturatedCoord(std::max<int64_t>(0, Size + Delta));
    } else if (Far) {
        NewStart = SaturatedCoord(Start + Delta);
        NewSize = Size;
    } else if (!Near && Was > 0) {
        // The centre keeps its place in proportion.
        NewStart = SaturatedCoord(int64_t(ScaledValue(int64_t(Start) + Size / 2, Now, Was)) - Size / 2);
        NewSize = Size;
    }
}

}  // namespace

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    // Each move of a child asks for a layout: with nothing aligned or anchored that costs nothing.
    if (FLayoutChildren == 0) return;
    const TRect Client = ClientRect();
    // Anchored controls follow the whole client area.
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        if (C->FAlign != alNone || C->FAnchors == TAnchors{akLeft, akTop} || !TakesPart(C)) continue;
        int32_t L = C->FLeft, T = C->FTop, W = C->FWidth, H = C->FHeight;
        const TRect& B = C->FAnchorBounds;
        Anchor(C->FAnchors.Contains(akLeft), C->FAnchors.Contains(akRight), B.Left, B.Right, C->FAnchorParentSize.X,
               Client.Width(), L, W);
        Anchor(C->FAnchors.Contains(akTop), C->FAnchors.Contains(akBottom), B.Top, B.Bottom, C->FAnchorParentSize.Y,
               Client.Height(), T, H);
        C->SetAlignedBounds({L, T, SaturatedCoord(int64_t(L) + W), SaturatedCoord(int64_t(T) + H)});
    }
    for (TAlign Side : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> List;
        if (AControl && AControl->FParent == this && AControl->FAlign == Side && TakesPart(AControl))
            List.push_back(AControl);
        for (int I = 0; I < ControlCount(); ++I) {
            TControl* C = Controls(I);
            if (C == AControl || C->FAlign != Side || !TakesPart(C)) continue;
            auto At = std::find_if(List.begin(), List.end(), [&](TControl* Other) { return InsertBefore(C, Other, Side); });
            List.insert(At, C);
        }
        for (TControl* C : List) {
            const int32_t W = std::max(0, Rect.Width()), H = std::max(0, Rect.Height());
            // A negative size (a form file may give one) takes no room, as the control it becomes.
            const int32_t CW = std::max(0, C->FWidth), CH = std::max(0, C->FHeight);
            switch (Side) {
                case alTop:
                    C->SetAlignedBounds({Rect.Left, Rect.Top, Rect.Left + W, SaturatedCoord(int64_t(Rect.Top) + CH)});
                    Rect.Top = SaturatedCoord(int64_t(Rect.Top) + CH);
                    break;
                case alBottom:
                    C->SetAlignedBounds(
                        {Rect.Left, SaturatedCoord(int64_t(Rect.Bottom) - CH), Rect.Left + W, Rect.Bottom});
                    Rect.Bottom = SaturatedCoord(int64_t(Rect.Bottom) - CH);
                    break;
                case alLeft:
                    C->SetAlignedBounds({Rect.Left, Rect.Top, SaturatedCoord(int64_t(Rect.Left) + CW), Rect.Top + H});
                    Rect.Left = SaturatedCoord(int64_t(Rect.Left) + CW);
                    break;
                case alRight:
                    C->SetAlignedBounds(
                        {SaturatedCoord(int64_t(Rect.Right) - CW), Rect.Top, Rect.Right, Rect.Top + H});
                    Rect.Right = SaturatedCoord(int64_t(Rect.Right) - CW);
                    break;
                default: C->SetAlignedBounds({Rect.Left, Rect.Top, Rect.Left + W, Rect.Top + H}); break;
            }
        }
    }
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TPublished<TSizeConstraints> SizeConstraintsProperties{
    {"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0},
    {"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0},
    {"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0},
    {"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0},
};

}  // namespace
}  // namespace Vcl
