// The appearance objects of the self-drawn edit controls: text margins, rounded corners and
// the colour triples of the four visual states. One template each, instantiated per owning
// control, so that each control's unit has its own distinct types (an assignment across the
// two units fails its type test, as it must).
//
// The owner must provide: AutoSize(), ComponentState(), AdjustHeight(), UpdateRegion(bool),
// doSetWindowRgn(), Invalidate() and CurrentState() (the triple of the last paint).
#pragma once

#include <cstdint>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace QIVEdit {

// A pixel size held in a byte, scaled by M / D with the class library's rounding.
inline uint8_t ScaledByte(uint8_t Value, int32_t M, int32_t D) {
    const int32_t V = Vcl::ScaledValue(Value, M, D);
    return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
}

// The two enumerations of a control's unit, declared once per owner.
template <class TOwner>
struct TAppearanceEnums {
    enum TAntialiasMode : uint8_t { AMNone = 0, AMShape = 1 };
    enum TAlignmentVert : uint8_t { avTop = 0, avCenter = 1, avBottom = 2 };
};

// Text margins in pixels between the frame and the text.
template <class TOwner>
class TMarginsT : public Vcl::TPersistent {
    VCL_CLASS(TMargins)
public:
    explicit TMarginsT(TOwner* AOwner) : FOwnerEdit(AOwner) {}
    ~TMarginsT() override = default;

    // Copies the four margins from another TMargins of the same unit; anything else is ignored.
    void Assign(Vcl::TPersistent* Source) override {
        auto* S = dynamic_cast<TMarginsT*>(Source);
        if (!S) return;
        FLeft = S->FLeft;
        FTop = S->FTop;
        FRight = S->FRight;
        FBottom = S->FBottom;
        UpdateOwnerEdit();
    }

    uint8_t Left() const { return FLeft; }
    uint8_t Top() const { return FTop; }
    uint8_t Right() const { return FRight; }
    uint8_t Bottom() const { return FBottom; }
    void SetLeft(uint8_t V) { Set(FLeft, V); }
    void SetTop(uint8_t V) { Set(FTop, V); }
    void SetRight(uint8_t V) { Set(FRight, V); }
    void SetBottom(uint8_t V) { Set(FBottom, V); }
    TOwner* OwnerEdit() const { return FOwnerEdit; }

    // All four multiplied by M / D, saturating at 255; the owner is not told (it is scaling).
    void ScaleBy(int32_t M, int32_t D) {
        for (uint8_t* F : {&FLeft, &FTop, &FRight, &FBottom}) *F = ScaledByte(*F, M, D);
    }

protected:
    // A margin moves the text area: fit the height when allowed, then new shapes and region.
    void UpdateOwnerEdit() {
        if (!FOwnerEdit) return;
        if (FOwnerEdit->AutoSize() && !FOwnerEdit->ComponentState().Contains(Vcl::csLoading)) FOwnerEdit->AdjustHeight();
        FOwnerEdit->UpdateRegion(true);
    }

private:
    void Set(uint8_t& Field, uint8_t V) {
        if (Field == V) return;
        Field = V;
        UpdateOwnerEdit();
    }

    uint8_t FLeft = 2;
    uint8_t FTop = 2;
    uint8_t FRight = 2;
    uint8_t FBottom = 2;
    TOwner* FOwnerEdit;
};

// Which corners are rounded.
template <class TOwner>
class TEditCornersT : public Vcl::TPersistent {
    VCL_CLASS(TEditCorners)
public:
    explicit TEditCornersT(TOwner* AOwner) : FOwnerEdit(AOwner) {}

    void Assign(Vcl::TPersistent* Source) override {
        auto* S = dynamic_cast<TEditCornersT*>(Source);
        if (!S) return;
        FTopLeft = S->FTopLeft;
        FTopRight = S->FTopRight;
        FBottomLeft = S->FBottomLeft;
        FBottomRight = S->FBottomRight;
        UpdateOwner();
    }

    bool TopLeft() const { return FTopLeft; }
    bool TopRight() const { return FTopRight; }
    bool BottomLeft() const { return FBottomLeft; }
    bool BottomRight() const { return FBottomRight; }
    void SetTopLeft(bool V) { Set(FTopLeft, V); }
    void SetTopRight(bool V) { Set(FTopRight, V); }
    void SetBottomLeft(bool V) { Set(FBottomLeft, V); }
    void SetBottomRight(bool V) { Set(FBottomRight, V); }
    TOwner* OwnerEdit() const { return FOwnerEdit; }

protected:
    void UpdateOwner() {
        if (FOwnerEdit) FOwnerEdit->doSetWindowRgn();
    }

private:
    void Set(bool& Field, bool V) {
        if (Field == V) return;
        Field = V;
        UpdateOwner();
    }

    TOwner* FOwnerEdit;
    bool FTopLeft = true;
    bool FTopRight = true;
    bool FBottomLeft = true;
    bool FBottomRight = true;
};

// The border, face and shadow colours of one visual state.
template <class TOwner>
class TEditPropertyT : public Vcl::TPersistent {
    VCL_CLASS(TEditProperty)
public:
    explicit TEditPropertyT(TOwner* AOwner) : FOwnerEdit(AOwner) {}
    ~TEditPropertyT() override = default;

    // Copies the three colours from another triple of the same unit; anything else raises the
    // class library's assignment error.
    void Assign(Vcl::TPersistent* Source) override {
        auto* S = dynamic_cast<TEditPropertyT*>(Source);
        if (!S) {
            Vcl::TPersistent::Assign(Source);
            return;
        }
        FBorder = S->FBorder;
        FColor = S->FColor;
        FShadow = S->FShadow;
        doUpdateOwner(this);
    }

    Vcl::TColor Border() const { return FBorder; }
    Vcl::TColor Color() const { return FColor; }
    Vcl::TColor Shadow() const { return FShadow; }
    // No comparison with the old value: a set always notifies.
    void SetBorder(Vcl::TColor V) {
        FBorder = V;
        doUpdateOwner(this);
    }
    void SetColor(Vcl::TColor V) {
        FColor = V;
        doUpdateOwner(this);
    }
    void SetShadow(Vcl::TColor V) {
        FShadow = V;
        doUpdateOwner(this);
    }
    TOwner* OwnerEdit() const { return FOwnerEdit; }

    // Sets all three without notifying; for the defaults of the owning TEditProperties.
    void InitColors(Vcl::TColor ABorder, Vcl::TColor AColor, Vcl::TColor AShadow) {
        FBorder = ABorder;
        FColor = AColor;
        FShadow = AShadow;
    }

protected:
    // Only the triple on screen repaints; the others show at the next paint in their state.
    void doUpdateOwner(Vcl::TObject* /*Sender*/) {
        if (FOwnerEdit && FOwnerEdit->CurrentState() == this) FOwnerEdit->Invalidate();
    }

private:
    Vcl::TColor FBorder = 0;
    Vcl::TColor FColor = 0;
    Vcl::TColor FShadow = 0;
    TOwner* FOwnerEdit;
};

// The four state triples, with the platform's default colours.
template <class TOwner>
class TEditPropertiesT : public Vcl::TPersistent {
    VCL_CLASS(TEditProperties)
public:
    using TEditProperty = TEditPropertyT<TOwner>;

    explicit TEditPropertiesT(TOwner* AOwner)
        : FDisabled(new TEditProperty(AOwner)),
          FFocused(new TEditProperty(AOwner)),
          FMouseAway(new TEditProperty(AOwner)),
          FMouseOver(new TEditProperty(AOwner)) {
        FDisabled->InitColors(Vcl::clInactiveBorder, Vcl::clWindow, Vcl::clInactiveCaption);
        FFocused->InitColors(Vcl::cl3DLight, Vcl::clWindow, Vcl::cl3DDkShadow);
        FMouseAway->InitColors(Vcl::clHighlightText, Vcl::clWindow, Vcl::clBtnShadow);
        FMouseOver->InitColors(Vcl::clInactiveCaption, Vcl::clWindow, Vcl::clBtnShadow);
    }
    ~TEditPropertiesT() override {
        delete FDisabled;
        delete FFocused;
        delete FMouseAway;
        delete FMouseOver;
    }
    TEditPropertiesT(const TEditPropertiesT&) = delete;
    TEditPropertiesT& operator=(const TEditPropertiesT&) = delete;

    void Assign(Vcl::TPersistent* Source) override {
        auto* S = dynamic_cast<TEditPropertiesT*>(Source);
        if (!S) return;
        FDisabled->Assign(S->FDisabled);
        FFocused->Assign(S->FFocused);
        FMouseAway->Assign(S->FMouseAway);
        FMouseOver->Assign(S->FMouseOver);
    }

    TEditProperty* Disabled() const { return FDisabled; }
    TEditProperty* Focused() const { return FFocused; }
    TEditProperty* MouseAway() const { return FMouseAway; }
    TEditProperty* MouseOver() const { return FMouseOver; }
    // The held triples are never replaced: a different object is copied in.
    void SetDisabled(TEditProperty* V) { Into(FDisabled, V); }
    void SetFocused(TEditProperty* V) { Into(FFocused, V); }
    void SetMouseAway(TEditProperty* V) { Into(FMouseAway, V); }
    void SetMouseOver(TEditProperty* V) { Into(FMouseOver, V); }

private:
    static void Into(TEditProperty* Held, TEditProperty* V) {
        if (V != Held) Held->Assign(V);
    }

    TEditProperty* FDisabled;
    TEditProperty* FFocused;
    TEditProperty* FMouseAway;
    TEditProperty* FMouseOver;
};

}  // namespace QIVEdit
