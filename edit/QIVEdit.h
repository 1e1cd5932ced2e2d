// The abstract base of the self-drawn edit controls: one template over the platform's edit
// ancestor (the plain edit, or the data-aware one), so the twins share every line.
//
// It paints through a canvas on the DC of the whole window, suppresses background erasing and
// the system's non-client painting, tracks the mouse, repaints on enabled, focus and move
// changes, and calls two hooks: doDrawEdit on every paint and doSetWindowRgn after a resize.
#pragma once

#include <functional>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace QIVEdit {

template <class TBase>
class TQIVEditT : public TBase {
public:
    explicit TQIVEditT(Vcl::TComponent* AOwner) : TBase(AOwner), FFrameCanvas(new Vcl::TControlCanvas) {
        FFrameCanvas->SetControl(this);
        FMouseInside = false;
    }
    ~TQIVEditT() override { delete FFrameCanvas; }
    TQIVEditT(const TQIVEditT&) = delete;
    TQIVEditT& operator=(const TQIVEditT&) = delete;

    Vcl::TControlCanvas* FrameCanvas() const { return FFrameCanvas; }
    bool MouseInside() const { return FMouseInside; }
    const Vcl::TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    const Vcl::TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseEnter(Vcl::TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    void SetOnMouseLeave(Vcl::TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }

    // The frame lies outside the client area, which deep rounding or wide margins can leave
    // empty, and an empty client area alone asks for no paint: the paint is asked for as well.
    void Invalidate() override {
        TBase::Invalidate();
        if (this->HandleAllocated())
            Windows::RedrawWindow(this->Handle(), nullptr, nullptr, Windows::RDW_INVALIDATE | Windows::RDW_INTERNALPAINT);
    }

    // Paints the whole window; the four reserved flags are always false.
    virtual void doDrawEdit(Vcl::TCanvas* Canvas, bool Reserved1, bool IsFocused, bool Reserved3, bool IsDisabled,
                            bool Reserved5, bool Reserved6, bool IsMouseOver) = 0;
    // Recomputes what depends on the size: height, border and shadow limits, shapes, region.
    virtual void doSetWindowRgn() = 0;

protected:
    void CreateParams(Vcl::TCreateParams& Params) override { TBase::CreateParams(Params); }
    // TBase's, the masked edit's step included: under a mask it lifts the byte limit that would split changes.
    void CreateWnd() override { TBase::CreateWnd(); }

    void Dispatch(Vcl::TMessage& Message) override {
        switch (Message.Msg) {
            case Vcl::CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
            case Vcl::CM_FOCUSCHANGED: CMFocusChanged(Message); break;
            case Vcl::CM_MOUSEENTER: CMMouseEnter(Message); break;
            case Vcl::CM_MOUSELEAVE: CMMouseLeave(Message); break;
            case Windows::WM_ERASEBKGND: WMEraseBkgnd(Message); break;
            case Windows::WM_MOVE: WMMove(Message); break;
            case Windows::WM_SIZE: WMSize(Message); break;
            case Windows::WM_NCPAINT: WMNCPaint(Message); break;
            case Windows::WM_PAINT: WMPaint(Message); break;
            default: TBase::Dispatch(Message); break;
        }
    }

    void CMEnabledChanged(Vcl::TMessage& Message) override {
        TBase::CMEnabledChanged(Message);
        this->Invalidate();
    }
    // Repaints whichever control the notification names; it is not passed on.
    void CMFocusChanged(Vcl::TMessage& Message) override {
        this->Invalidate();
        Message.Result = 0;
    }
    void CMMouseEnter(Vcl::TMessage& /*Message*/) override {
        this->Invalidate();
        if (this->ComponentState().Contains(Vcl::csDesigning)) return;
        FMouseInside = true;
        if (FOnMouseEnter) FOnMouseEnter(this);
    }
    void CMMouseLeave(Vcl::TMessage& /*Message*/) override {
        this->Invalidate();
        if (this->ComponentState().Contains(Vcl::csDesigning)) return;
        FMouseInside = false;
        if (FOnMouseLeave) FOnMouseLeave(this);
    }
    // The frame covers everything: nothing to erase.
    void WMEraseBkgnd(Vcl::TMessage& Message) override { Message.Result = 1; }
    void WMMove(Vcl::TMessage& Message) override {
        TBase::WMMove(Message);
        this->Invalidate();
    }
    void WMSize(Vcl::TMessage& Message) override {
        TBase::WMSize(Message);
        doSetWindowRgn();
    }
    // The system never draws the border: the frame is ours.
    void WMNCPaint(Vcl::TMessage& Message) override {
        this->Invalidate();
        Message.Result = 0;
    }
    // Frame first, then the inherited handling paints the text into the client area.
    void WMPaint(Vcl::TMessage& Message) override {
        const Windows::HWND Wnd = this->Handle();
        const Windows::HDC DC = Windows::GetWindowDC(Wnd);
        FFrameCanvas->SetHandle(DC);
        try {
            doDrawEdit(FFrameCanvas, false, this->Focused(), false, !this->Enabled(), false, false, FMouseInside);
        } catch (...) {
            FFrameCanvas->SetHandle(nullptr);
            Windows::ReleaseDC(Wnd, DC);
            throw;
        }
        FFrameCanvas->SetHandle(nullptr);
        Windows::ReleaseDC(Wnd, DC);
        TBase::WMPaint(Message);
        Message.Result = 0;
    }

private:
    Vcl::TControlCanvas* FFrameCanvas;
    bool FMouseInside = false;
    Vcl::TNotifyEvent FOnMouseEnter;
    Vcl::TNotifyEvent FOnMouseLeave;
};

extern template class TQIVEditT<Vcl::TCustomEdit>;

// The plain base control.
class TQIVEdit : public TQIVEditT<Vcl::TCustomEdit> {
    VCL_CLASS(TQIVEdit)
public:
    using TQIVEditT::TQIVEditT;
};

}  // namespace QIVEdit
