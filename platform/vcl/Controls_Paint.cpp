// Controls: painting windowed controls and their children, canvases on controls, the graphic
// and custom controls.
//
// Sections: TWinControl: painting · TControlCanvas · TGraphicControl, TCustomControl.
#include <algorithm>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Controls_p.h"
#include "platform/vcl/Forms.h"

namespace Vcl {

using namespace Controls_p;

// ---- TWinControl: painting ----
void TWinControl::WMPaint(TMessage& Message) {
    if (!FControlState.Contains(csCustomPaint) && ControlCount() == 0)
        DefaultHandler(Message);
    else
        PaintHandler(Message);
}

void TWinControl::PaintHandler(TMessage& Message) {
    HDC DC = TWMPaint(Message).DC();
    Windows::PAINTSTRUCT PS{};
    const bool OwnDC = !DC;
    if (OwnDC) DC = Windows::BeginPaint(FHandle, &PS);
    if (!DC) return;
    try {
        PaintWindow(DC);
        PaintControls(DC, nullptr);
    } catch (...) {
        if (OwnDC) Windows::EndPaint(FHandle, &PS);
        throw;
    }
    if (OwnDC) Windows::EndPaint(FHandle, &PS);
}

void TWinControl::CustomPaintHandler(TMessage& Message) {
    FControlState.Include(csCustomPaint);
    try {
        TWinControl::WMPaint(Message);
    } catch (...) {
        FControlState.Exclude(csCustomPaint);
        throw;
    }
    FControlState.Exclude(csCustomPaint);
}

void TWinControl::PaintWindow(HDC DC) {
    TMessage M{Windows::WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(M);
}

// Each visible non-windowed child paints with its origin at its own top-left corner and is
// clipped to its bounds; First names the first one to paint (nullptr: all).
void TWinControl::PaintControls(HDC DC, TControl* First) {
    size_t Start = 0;
    if (First) {
        auto It = std::find(FControls.begin(), FControls.end(), First);
        if (It != FControls.end()) Start = size_t(It - FControls.begin());
    }
    for (size_t I = Start; I < FControls.size(); ++I) {
        TControl* C = FControls[I];
        if (!C->FVisible && !(IsDesigning(C) && !C->FControlStyle.Contains(csNoDesignVisible))) continue;
        const int Saved = Windows::SaveDC(DC);
        TPoint Org;
        Windows::GetViewportOrgEx(DC, &Org);
        Windows::SetViewportOrgEx(DC, SaturatedCoord(int64_t(Org.X) + C->FLeft), SaturatedCoord(int64_t(Org.Y) + C->FTop),
                                  nullptr);
        Windows::IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
        try {
            C->Perform(Windows::WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        } catch (...) {
            Windows::RestoreDC(DC, Saved);
            throw;
        }
        Windows::RestoreDC(DC, Saved);
    }
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    const HDC DC = TWMEraseBkgnd(Message).DC();
    if (FControlStyle.Contains(csParentBackground) && FParent && FParent->FHandle && FHandle && DC) {
        // The parent erases into this DC, its client coordinates landing on ours.
        TPoint Origin{0, 0};
        Windows::MapWindowPoints(FHandle, FParent->FHandle, &Origin, 1);
        const int Saved = Windows::SaveDC(DC);
        TPoint Org;
        Windows::GetViewportOrgEx(DC, &Org);
        Windows::SetViewportOrgEx(DC, Org.X - Origin.X, Org.Y - Origin.Y, nullptr);
        FParent->Perform(Windows::WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        Windows::RestoreDC(DC, Saved);
    } else {
        FillSolid(DC, ClientRect(), FColor);
    }
    Message.Result = 1;
}

void TWinControl::SetParentBackground(bool Value) {
    if (ParentBackground() == Value) return;
    if (Value)
        FControlStyle.Include(csParentBackground);
    else
        FControlStyle.Exclude(csParentBackground);
    Invalidate();
}

// ---- TControlCanvas ----
TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* AControl) {
    if (FControl == AControl) return;
    FreeHandle();
    FControl = AControl;
}

void TControlCanvas::CreateHandle() {
    if (!FControl) return;
    if (!FDeviceContext) {
        FDeviceContext = FControl->GetDeviceContext(FWindowHandle);
        if (!FDeviceContext) return;
        CanvasList().push_back(this);
    }
    TCanvas::SetHandle(FDeviceContext);
}

void TControlCanvas::SetHandle(HDC Value) {
    if (FDeviceContext && Value != FDeviceContext) FreeHandle();
    TCanvas::SetHandle(Value);
}

void TControlCanvas::FreeHandle() {
    if (!FDeviceContext) return;
    TCanvas::SetHandle(nullptr);
    Windows::ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    FWindowHandle = nullptr;
    auto& L = CanvasList();
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

void TControlCanvas::FreeDeviceContexts(HWND Window) {
    for (TControlCanvas* C : std::vector<TControlCanvas*>(CanvasList()))
        if (!Window || C->FWindowHandle == Window) C->FreeHandle();
}

// ---- TGraphicControl, TCustomControl ----
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(new TControlCanvas) {
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() { delete FCanvas; }

void TGraphicControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_PAINT: WMPaint(Message); break;
        default: TControl::Dispatch(Message); break;
    }
}

void TGraphicControl::WMPaint(TMessage& Message) {
    const HDC DC = TWMPaint(Message).DC();
    if (!DC || ComponentState().Contains(csDestroying)) return;
    FCanvas->Lock();
    FCanvas->SetHandle(DC);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas) {
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() { delete FCanvas; }

void TCustomControl::WMPaint(TMessage& Message) { CustomPaintHandler(Message); }

void TCustomControl::PaintWindow(HDC DC) {
    TCanvasPaintBinding Bind(FCanvas, DC);
    FCanvas->UpdateTextFlags();
    Paint();
}

}  // namespace Vcl
