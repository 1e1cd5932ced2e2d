// The self-drawn edit control as one template over its base (TQIVEdit or TQIVDBEdit): the
// model and layout of the text area, and the rendering of the frame.
//
// Sections: appearance types · construction · properties and setters · height and clamping
// · window creation and messages · shapes and window region · painting.
// Coordinates are window coordinates (origin at the top-left of the whole window).
#pragma once

#include <algorithm>
#include <memory>

#include "bmputils/QIVBmpUtils.h"
#include "edit/EditAppearance.h"
#include "platform/vcl/Controls.h"
#include "platform/win/Windows.h"

namespace QIVEdit {

template <class TBase>
class TOrvixEditT : public TBase {
public:
    // ---- appearance types, distinct per instantiation ----
    using TAntialiasMode = typename TAppearanceEnums<TOrvixEditT>::TAntialiasMode;
    using TAlignmentVert = typename TAppearanceEnums<TOrvixEditT>::TAlignmentVert;
    using TMargins = TMarginsT<TOrvixEditT>;
    using TEditCorners = TEditCornersT<TOrvixEditT>;
    using TEditProperty = TEditPropertyT<TOrvixEditT>;
    using TEditProperties = TEditPropertiesT<TOrvixEditT>;
    static constexpr TAntialiasMode AMNone = TAppearanceEnums<TOrvixEditT>::AMNone;
    static constexpr TAntialiasMode AMShape = TAppearanceEnums<TOrvixEditT>::AMShape;
    static constexpr TAlignmentVert avTop = TAppearanceEnums<TOrvixEditT>::avTop;
    static constexpr TAlignmentVert avCenter = TAppearanceEnums<TOrvixEditT>::avCenter;
    static constexpr TAlignmentVert avBottom = TAppearanceEnums<TOrvixEditT>::avBottom;

    // ---- construction ----
    // Sets the defaults and creates the owned objects; measures no font, builds no shape.
    explicit TOrvixEditT(Vcl::TComponent* AOwner) : TBase(AOwner) {
        FAntialiasMode = AMShape;
        FAlignment = Vcl::taLeftJustify;
        FAlignmentVert = avTop;
        FBackColor = Vcl::clBtnFace;
        FBorderSize = 1;
        FCornerRound = 10;
        FCorners = std::make_unique<TEditCorners>(this);
        FFrameBitmap = std::make_unique<QIVBmpUtils::TQIVBitmap>(this->Width(), this->Height());
        FBorderRecords = std::make_unique<QIVBmpUtils::TAARecords>();
        FFaceRecords = std::make_unique<QIVBmpUtils::TAARecords>();
        FShadowRecords = std::make_unique<QIVBmpUtils::TAARecords>();
        FMargins = std::make_unique<TMargins>(this);
        FProperties = std::make_unique<TEditProperties>(this);
        FCurrentState = FProperties->MouseAway();
        FShadowSize = 1;
        FTransparent = true;
    }
    ~TOrvixEditT() override {
        // The window goes first, so no message reaches a half-destroyed control.
        this->DestroyHandle();
    }

    // ---- properties ----
    Vcl::TAlignment Alignment() const { return FAlignment; }
    TAlignmentVert AlignmentVert() const { return FAlignmentVert; }
    TAntialiasMode AntialiasMode() const { return FAntialiasMode; }
    Vcl::TColor BackColor() const { return FBackColor; }
    uint8_t BorderSize() const { return FBorderSize; }
    TEditCorners* Corners() const { return FCorners.get(); }
    uint8_t CornerRound() const { return FCornerRound; }
    TMargins* Margins() const { return FMargins.get(); }
    TEditProperties* Properties() const { return FProperties.get(); }
    uint8_t ShadowSize() const { return FShadowSize; }
    bool Transparent() const { return FTransparent; }

    // Handing out the surface or the shapes the frame is made of makes every later paint
    // compose in the surface: the caller may keep them and read or change them at any time.
    QIVBmpUtils::TQIVBitmap* FrameBitmap() const { return Shared(FFrameBitmap.get()); }
    QIVBmpUtils::TAARecords* BorderRecords() const { return Shared(FBorderRecords.get()); }
    QIVBmpUtils::TAARecords* FaceRecords() const { return Shared(FFaceRecords.get()); }
    QIVBmpUtils::TAARecords* ShadowRecords() const { return Shared(FShadowRecords.get()); }
    TEditProperty* CurrentState() const { return FCurrentState; }

    void SetAlignment(Vcl::TAlignment Value) {
        if (Value == FAlignment) return;
        FAlignment = Value;
        this->RecreateWnd();
        AutoHeight();
        UpdateRegion(true);
    }
    void SetAlignmentVert(TAlignmentVert Value) {
        if (Value == FAlignmentVert) return;
        FAlignmentVert = Value;
        doSetWindowRgn();
    }
    void SetAntialiasMode(TAntialiasMode Value) {
        if (Value == FAntialiasMode) return;
        FAntialiasMode = Value;
        PrepareFrame();
        this->Repaint();
    }
    void SetBackColor(Vcl::TColor Value) {
        if (Value == FBackColor) return;
        FBackColor = Value;
        this->Invalidate();
    }
    // Compared before clamping, so asking again for a clamped value runs the updates again.
    void SetBorderSize(uint8_t Value) {
        if (Value == FBorderSize) return;
        FBorderSize = Clamped(Value);
        AutoHeight();
        UpdateRegion(true);
    }
    void SetShadowSize(uint8_t Value) {
        if (Value == FShadowSize) return;
        FShadowSize = Clamped(Value);
        AutoHeight();
        UpdateRegion(true);
    }
    void SetCornerRound(uint8_t Value) {
        if (Value == FCornerRound) return;
        FCornerRound = Value;
        UpdateRegion(true);
    }
    void SetCorners(TEditCorners* Value) {
        FCorners->Assign(Value);
        UpdateRegion(false);
        this->Repaint();
    }
    void SetMargins(TMargins* Value) { FMargins->Assign(Value); }
    void SetProperties(TEditProperties* Value) {
        FProperties->Assign(Value);
        this->Repaint();
    }
    void SetTransparent(bool Value) {
        if (Value == FTransparent) return;
        FTransparent = Value;
        this->Invalidate();
    }

    // ---- height and clamping ----
    // Fits the height to the font and the frame.
    void AdjustHeight() {
        this->SetHeight(FShadowSize + FontHeight() + 2 * FBorderSize + FMargins->Top() + FMargins->Bottom());
    }
    // Border and shadow never exceed half the smaller side; the fields are written directly.
    void AdjustBorderAndShadow() {
        const int32_t M = HalfSide();
        if (M < FBorderSize) FBorderSize = uint8_t(M);
        if (M < FShadowSize) FShadowSize = uint8_t(M);
    }

    // ---- shapes and window region ----
    // Rebuilds the three shape lists and, by component state, the frame or the window region.
    void UpdateRegion(bool Redraw) {
        const int32_t W = this->Width(), H = this->Height(), B = FBorderSize, S = FShadowSize, CR = FCornerRound;
        SettleFrame();
        FFrameBitmap->setSize(W, H);
        FBorderRecords->Clear();
        FFaceRecords->Clear();
        FShadowRecords->Clear();
        const bool TL = FCorners->TopLeft(), TR = FCorners->TopRight(), BL = FCorners->BottomLeft(),
                   BR = FCorners->BottomRight();
        FFrameBitmap->BuildRegionData(0, 0, W - S + 1, H - S + 1, CR, TL, TR, BL, BR, *FBorderRecords);
        FFrameBitmap->BuildRegionData(B, B, W - B - S + 1, H - B - S + 1, CR, TL, TR, BL, BR, *FFaceRecords);
        if (S > 0) FFrameBitmap->BuildRegionData(S, S, W + 1, H + 1, CR, TL, TR, BL, BR, *FShadowRecords);
        PrepareFrame();

        const auto State = this->ComponentState();
        if (State.Contains(Vcl::csDesigning)) {
            Windows::SetWindowPos(this->Handle(), nullptr, 0, 0, 0, 0,
                                  Windows::SWP_NOSIZE | Windows::SWP_NOMOVE | Windows::SWP_NOZORDER |
                                      Windows::SWP_FRAMECHANGED);
            if (Redraw) this->Invalidate();
            return;
        }
        if (State.Contains(Vcl::csLoading)) return;
        // The window first: when it cannot be created, no region is left without an owner.
        const Windows::HWND Wnd = this->Handle();
        Windows::SetWindowRgn(Wnd, WindowRegion(), Redraw);
    }

    // The region the window is cut to; see the region table in the comments of WindowRegion.
    Windows::HRGN WindowRegion() const {
        using namespace Windows;
        const int32_t W = this->Width(), H = this->Height(), S = FShadowSize, CR = FCornerRound;
        if (!FTransparent) return CreateRectRgn(-1, -1, W, H);
        // Each part reaches one unit further on every side than the shape it follows.
        auto Part = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
            return CR >= 2 ? FFrameBitmap->BuildBorderRegion(X1, Y1, X2, Y2, CR, FCorners->TopLeft(),
                                                             FCorners->TopRight(), FCorners->BottomLeft(),
                                                             FCorners->BottomRight())
                           : CreateRectRgn(X1, Y1, X2, Y2);
        };
        if (S == 0) return Part(-1, -1, W + 2, H + 2);
        HRGN Outer = Part(-1, -1, W - S + 2, H - S + 2);
        HRGN Shadow = Part(S - 1, S - 1, W + 2, H + 2);
        HRGN Both = CreateRectRgn(-1, -1, W + 2, H + 2);
        CombineRgn(Both, Outer, Shadow, RGN_OR);
        DeleteObject(Outer);
        DeleteObject(Shadow);
        return Both;
    }

    void doSetWindowRgn() override {
        const auto State = this->ComponentState();
        if (this->AutoSize() && !State.Contains(Vcl::csDesigning) && !State.Contains(Vcl::csLoading)) AdjustHeight();
        AdjustBorderAndShadow();
        UpdateRegion(true);
    }

    // ---- painting ----
    // While nothing reads the surface the frame goes straight into the window (a transparent
    // one over the parent's paint, which still goes into the surface); it is composed in the
    // surface when that is asked for (SettleFrame), from the colours of the paint. Once the
    // surface is handed out, the frame is composed in it and copied over the window.
    void doDrawEdit(Vcl::TCanvas* Canvas, bool /*Reserved1*/, bool IsFocused, bool /*Reserved3*/, bool IsDisabled,
                    bool /*Reserved5*/, bool /*Reserved6*/, bool IsMouseOver) override {
        FCurrentState = IsDisabled    ? FProperties->Disabled()
                        : IsFocused   ? FProperties->Focused()
                        : IsMouseOver ? FProperties->MouseOver()
                                      : FProperties->MouseAway();
        // The native edit paints the text area's background in this colour.
        this->SetColor(FCurrentState->Color());
        const Windows::HDC DC = Canvas->Handle();
        if (FFrameShared) {
            doComposeFrame();
            FFrameBitmap->DrawTo(DC, 0, 0);
        } else {
            FOwedCount = StartFrame(FOwedLayers);
            FOwedBack = QIVBmpUtils::ToArgb(FBackColor, 255);
            FOwedTransparent = FTransparent;
            FFrameOwed = true;
            if (DC) FComposer.ComposeInto(DC, FFrameBitmap.get(), OwedBackground(), FOwedLayers, FOwedCount);
        }
        FFrameDrawn = DC && !FFrameBitmap->isEmpty();
    }

    // The pixels of doDrawBackground, doDrawShadow and doDrawBorder in turn, each stored once:
    // only the parent's paint, when transparent, goes first as a pass of its own, and it leaves
    // out a rectangle the fills cover anyway.
    void doComposeFrame() {
        FFrameOwed = false;
        TFrameLayers Layers;
        const int32_t N = StartFrame(Layers);
        const QIVBmpUtils::TArgb Back = QIVBmpUtils::ToArgb(FBackColor, 255);
        FComposer.Compose(FFrameBitmap.get(), FTransparent ? nullptr : &Back, Layers, N);
    }

    void doDrawBackground() {
        SettleFrame();
        if (!FTransparent) {
            FFrameBitmap->Clear(QIVBmpUtils::ToArgb(FBackColor, 255));
            return;
        }
        PaintParentBehind(Windows::TRect{});
    }

    void doDrawShadow() {
        SettleFrame();
        if (FShadowSize == 0) return;
        const QIVBmpUtils::TArgb C = QIVBmpUtils::ToArgb(FCurrentState->Shadow(), 255);
        FShadowRecords->DrawFill(FFrameBitmap.get(), C);
        if (FAntialiasMode != AMNone) FShadowRecords->DrawAA(FFrameBitmap.get(), C);
    }

    void doDrawBorder() {
        SettleFrame();
        const QIVBmpUtils::TArgb A = QIVBmpUtils::ToArgb(FCurrentState->Border(), 255);
        const QIVBmpUtils::TArgb B = QIVBmpUtils::ToArgb(FCurrentState->Color(), 255);
        if (FBorderSize > 0) {
            FBorderRecords->DrawFill(FFrameBitmap.get(), A);
            if (FAntialiasMode != AMNone) FBorderRecords->DrawAA(FFrameBitmap.get(), A);
        }
        FFaceRecords->DrawFill(FFrameBitmap.get(), B);
        if (FAntialiasMode != AMNone) FFaceRecords->DrawAA(FFrameBitmap.get(), B);
    }

protected:
    // ---- window creation and messages ----
    void CreateParams(Vcl::TCreateParams& Params) override {
        TBase::CreateParams(Params);
        Params.Style |= Windows::ES_MULTILINE;
        Params.Style |= FAlignment == Vcl::taRightJustify ? Windows::ES_RIGHT
                        : FAlignment == Vcl::taCenter     ? Windows::ES_CENTER
                                                          : Windows::ES_LEFT;
    }
    void CreateWnd() override {
        TBase::CreateWnd();
        doSetWindowRgn();
    }

    void Dispatch(Vcl::TMessage& Message) override {
        switch (Message.Msg) {
            case Vcl::CM_FONTCHANGED: CMFontChanged(Message); break;
            case Vcl::CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
            case Vcl::CM_ENTER: CMEnter(Message); break;
            case Windows::WM_NCCALCSIZE: WMNCCalcSize(Message); break;
            default: TBase::Dispatch(Message); break;
        }
    }

    // The frame, then the native edit's text over it; only a paint of the window itself lays
    // the text over the frame just drawn (a DC in WParam takes the text elsewhere).
    void WMPaint(Vcl::TMessage& Message) override {
        FFrameDrawn = false;
        FTextOverFrame = Message.WParam == 0;
        try {
            TBase::WMPaint(Message);
        } catch (...) {
            FTextOverFrame = false;
            throw;
        }
        FTextOverFrame = false;
    }
    // Where the face just drawn already covers the client area in the colour asked for, the
    // native edit is handed the null brush and draws only text and caret: no second fill.
    void CNCtlColor(Vcl::TMessage& Message) override {
        TBase::CNCtlColor(Message);
        if (FTextOverFrame && FFrameDrawn && FaceCoversClient())
            Message.Result = reinterpret_cast<intptr_t>(Windows::GetStockObject(Windows::NULL_BRUSH));
    }

    // Bounds, font and size limits scale as the class library scales them; then the frame's
    // own pixel sizes, and the height is fitted to the scaled font. Shapes, anti-aliasing and
    // window region are rebuilt at the new size, never stretched.
    void ChangeScale(int32_t M, int32_t D) override {
        TBase::ChangeScale(M, D);
        if (M == D || M <= 0 || D <= 0) return;
        FBorderSize = ScaledByte(FBorderSize, M, D);
        FShadowSize = ScaledByte(FShadowSize, M, D);
        FCornerRound = ScaledByte(FCornerRound, M, D);
        FMargins->ScaleBy(M, D);
        if (this->AutoSize()) AdjustHeight();
        AdjustBorderAndShadow();
        UpdateRegion(true);
    }
    // The inherited handling is not called.
    void CMFontChanged(Vcl::TMessage& /*Message*/) override {
        this->Font()->Handle();  // a font the platform refuses raises before anything is rebuilt
        AutoHeight();
        UpdateRegion(true);
        if (this->HandleAllocated())
            this->Perform(Windows::WM_SETFONT, reinterpret_cast<uintptr_t>(this->Font()->Handle()), 0);
        this->NotifyControls(Vcl::CM_PARENTFONTCHANGED);
    }
    void CMCtl3DChanged(Vcl::TMessage& Message) override {
        TBase::CMCtl3DChanged(Message);
        AutoHeight();
        UpdateRegion(true);
    }
    // Keyboard entry selects all; entry by a left click does not.
    void CMEnter(Vcl::TMessage& Message) override {
        TBase::CMEnter(Message);
        if (this->AutoSelect() && !this->ControlState().Contains(Vcl::csLButtonDown)) this->SelectAll();
    }
    // Shrinks the proposed window rectangle to the text area inside border, shadow, margins
    // and half the corner rounding, placed by AlignmentVert. No platform border is reserved.
    void WMNCCalcSize(Vcl::TMessage& Message) override {
        Windows::TRect& R = Message.WParam ? reinterpret_cast<Windows::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                           : *reinterpret_cast<Windows::TRect*>(Message.LParam);
        const int32_t B = FBorderSize, S = FShadowSize, Half = FCornerRound / 2;
        const int32_t Ml = FMargins->Left(), Mt = FMargins->Top(), Mr = FMargins->Right(), Mb = FMargins->Bottom();
        const int32_t Spare = this->Height() - (2 * B + FontHeight() + S + Mb + Mt);
        int32_t TopOffset = FAlignmentVert == avCenter ? Spare / 2 : FAlignmentVert == avBottom ? Spare : 0;
        if (TopOffset < B + Mt - 1) TopOffset = 0;
        int32_t BottomOffset = Spare - TopOffset;
        if (BottomOffset < B + S + Mb - 1) BottomOffset = 0;
        R.Left += B + Half + Ml;
        R.Right -= Half + B + S + Mr;
        R.Top += TopOffset + B + Mt;
        R.Bottom -= BottomOffset + B + S + Mb;
    }

private:
    // ---- the frame's layers and the surface ----
    using TFrameLayers = QIVBmpUtils::TFrameLayer[3];
    // The layers a paint composes, in the current state's colours: shadow, outer shape, face;
    // their number.
    int32_t FrameLayers(TFrameLayers& Layers) const {
        using QIVBmpUtils::ToArgb;
        const bool Runs = FAntialiasMode != AMNone;
        int32_t N = 0;
        if (FShadowSize != 0) Layers[N++] = {FShadowRecords.get(), ToArgb(FCurrentState->Shadow(), 255), Runs};
        if (FBorderSize > 0) Layers[N++] = {FBorderRecords.get(), ToArgb(FCurrentState->Border(), 255), Runs};
        Layers[N++] = {FFaceRecords.get(), ToArgb(FCurrentState->Color(), 255), Runs};
        return N;
    }
    // What the paint of these shapes needs is worked out here, so the paint allocates nothing.
    void PrepareFrame() {
        TFrameLayers Layers;
        const int32_t N = FrameLayers(Layers);
        FComposer.Prepare(FFrameBitmap.get(), Layers, N);
    }
    // The layers, and the parent's paint behind a transparent frame but for what they cover.
    int32_t StartFrame(TFrameLayers& Layers) {
        const int32_t N = FrameLayers(Layers), W = FFrameBitmap->Width, H = FFrameBitmap->Height;
        if (FTransparent)
            PaintParentBehind(QIVBmpUtils::TFrameComposer::WorthLeavingOut(W, H) ? FComposer.Covered(W, H, Layers, N)
                                                                               : Windows::TRect{});
        return N;
    }
    // The frame a paint put straight into the window, composed in the surface too; before
    // anything reads or changes the surface or the shapes.
    void SettleFrame() const {
        if (!FFrameOwed) return;
        FFrameOwed = false;
        FComposer.Compose(FFrameBitmap.get(), OwedBackground(), FOwedLayers, FOwedCount);
    }
    const QIVBmpUtils::TArgb* OwedBackground() const { return FOwedTransparent ? nullptr : &FOwedBack; }
    template <class T>
    T* Shared(T* Object) const {
        SettleFrame();
        FFrameShared = true;
        return Object;
    }
    // The parent paints itself into the surface, its client coordinates landing on ours, but
    // for Skip (ours). Pixels it does not paint keep the previous paint's content.
    void PaintParentBehind(const Windows::TRect& Skip) {
        Vcl::TWinControl* P = this->Parent();
        if (!P) return;
        const Windows::HDC DC = FFrameBitmap->DC;
        const int Saved = Windows::SaveDC(DC);
        Windows::TPoint Org;
        Windows::GetViewportOrgEx(DC, &Org);
        Windows::SetViewportOrgEx(DC, Org.X - this->Left(), Org.Y - this->Top(), nullptr);
        Windows::IntersectClipRect(DC, 0, 0, P->ClientWidth(), P->ClientHeight());
        if (Skip.Left < Skip.Right && Skip.Top < Skip.Bottom)
            Windows::ExcludeClipRect(DC, this->Left() + Skip.Left, this->Top() + Skip.Top, this->Left() + Skip.Right,
                                     this->Top() + Skip.Bottom);
        P->Perform(Windows::WM_ERASEBKGND, reinterpret_cast<uintptr_t>(DC), 0);
        P->Perform(Windows::WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
        Windows::RestoreDC(DC, Saved);
    }
    // True when the face's fill rectangles alone (no edge run) cover the client area, in the
    // colour the text area is filled with: the pixels there are exactly that colour.
    bool FaceCoversClient() {
        using namespace Windows;
        if (QIVBmpUtils::ToArgb(this->Color(), 255) != QIVBmpUtils::ToArgb(FCurrentState->Color(), 255)) return false;
        TRect C{};
        if (!GetClientRectInWindow(this->Handle(), &C)) return false;
        if (C.Left >= C.Right) return true;
        const auto& Rects = FFaceRecords->Rects;
        // Down the rows: across row Y from the left, each step the rectangle reaching furthest
        // right from X; the rectangles used cover the rows down to the first of their bottoms.
        for (int32_t Y = C.Top; Y < C.Bottom;) {
            int32_t Next = C.Bottom;
            for (int32_t X = C.Left; X < C.Right;) {
                const TRect* Best = nullptr;
                for (const TRect& F : Rects)
                    if (F.Top <= Y && Y < F.Bottom && F.Left <= X && X < F.Right && (!Best || F.Right > Best->Right))
                        Best = &F;
                if (!Best) return false;
                X = Best->Right;
                Next = std::min(Next, Best->Bottom);
            }
            Y = Next;
        }
        return true;
    }
    // Fits the height when AutoSize allows it and no form is being read.
    void AutoHeight() {
        if (this->AutoSize() && !this->ComponentState().Contains(Vcl::csLoading)) AdjustHeight();
    }
    int32_t HalfSide() const { return QIVBmpUtils::min(this->Width() / 2, this->Height() / 2); }
    uint8_t Clamped(uint8_t Value) const {
        const int32_t M = HalfSide();
        return M < Value ? uint8_t(M) : Value;
    }
    // The font's tmHeight, measured through a screen DC each time; nothing is cached.
    int32_t FontHeight() {
        // The handle first: a font that cannot be had raises before the DC is taken.
        const Windows::HFONT Font = this->Font()->Handle();
        const Windows::HDC DC = Windows::GetDC(nullptr);
        const Windows::HGDIOBJ Old = Windows::SelectObject(DC, Font);
        Windows::TEXTMETRIC TM{};
        Windows::GetTextMetricsA(DC, &TM);
        Windows::SelectObject(DC, Old);
        Windows::ReleaseDC(nullptr, DC);
        return TM.tmHeight;
    }

    TAntialiasMode FAntialiasMode;
    Vcl::TAlignment FAlignment;
    TAlignmentVert FAlignmentVert;
    Vcl::TColor FBackColor;
    uint8_t FBorderSize;
    std::unique_ptr<QIVBmpUtils::TQIVBitmap> FFrameBitmap;
    mutable QIVBmpUtils::TFrameComposer FComposer;
    // The frame the last paint put straight into the window and not yet in the surface: its
    // layers (colours as painted) and background.
    mutable bool FFrameOwed = false;
    TFrameLayers FOwedLayers = {};
    int32_t FOwedCount = 0;
    QIVBmpUtils::TArgb FOwedBack = 0;
    bool FOwedTransparent = false;  // over the parent's paint in the surface, not FOwedBack
    mutable bool FFrameShared = false;  // the surface or a shape was handed out
    uint8_t FCornerRound;
    std::unique_ptr<TEditCorners> FCorners;
    TEditProperty* FCurrentState = nullptr;  // borrowed: one of the four in FProperties
    std::unique_ptr<QIVBmpUtils::TAARecords> FBorderRecords;
    std::unique_ptr<QIVBmpUtils::TAARecords> FFaceRecords;
    std::unique_ptr<TMargins> FMargins;
    std::unique_ptr<TEditProperties> FProperties;
    std::unique_ptr<QIVBmpUtils::TAARecords> FShadowRecords;
    uint8_t FShadowSize;
    bool FTransparent;
    bool FFrameDrawn = false;     // doDrawEdit reached a window DC since this paint began
    bool FTextOverFrame = false;  // inside WM_PAINT of the window itself
};

}  // namespace QIVEdit
