// Forms: the scroll box.
//
// Sections: life and properties · the scroll bars' state · scrolling · the bars in the frame
// (geometry, paint, mouse) · published properties.
#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::TPoint;
using Windows::TRect;

namespace {
constexpr int32_t ClassicBarSize = 16;  // SM_CXVSCROLL at 96 pixels per inch
constexpr int32_t MinThumb = 8;
constexpr int32_t WheelDelta = 120;

bool Inside(const TRect& R, const TPoint& P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }
}  // namespace

// What a bar is made of, in client coordinates (the bar lies just outside the client area).
struct TScrollBox::TBarParts {
    TRect Bar, Less, More, Track, Thumb;
};

// ---- life and properties ----
TScrollBox::TScrollBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(new TControlScrollBar(sbHorizontal)),
      FVertScrollBar(new TControlScrollBar(sbVertical)) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
    for (TControlScrollBar* B : {FHorzScrollBar, FVertScrollBar}) {
        B->SetAutoRange(true);
        B->SetOnChange([this](TObject*) {
            if (!FUpdating && !ComponentState().Contains(csLoading)) UpdateScrollBars();
        });
    }
}

TScrollBox::~TScrollBox() {
    DestroyHandle();
    delete FHorzScrollBar;
    delete FVertScrollBar;
}

void TScrollBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_NCHITTEST:
            DefaultHandler(Message);
            // The bars take the mouse as the client area does: their clicks come here.
            if (Message.Result != Windows::HTCLIENT && HandleAllocated()) {
                const TPoint P = ScreenToClient({Windows::GET_X_LPARAM(Message.LParam), Windows::GET_Y_LPARAM(Message.LParam)});
                TBarParts Parts;
                for (TScrollBarKind K : {sbHorizontal, sbVertical})
                    if (BarParts(K, Parts) && Inside(Parts.Bar, P)) Message.Result = Windows::HTCLIENT;
            }
            break;
        case Windows::WM_MOUSEWHEEL: {
            const int32_t Notches = int16_t(Windows::HIWORD(Message.WParam)) / WheelDelta;
            const TScrollBarKind K = FShowing[sbVertical] || !FShowing[sbHorizontal] ? sbVertical : sbHorizontal;
            if (FShowing[K] && Notches) {
                ScrollTo(K, SaturatedCoord(int64_t(Bar(K)->Position()) - int64_t(Notches) * Bar(K)->Increment()));
                Message.Result = 1;
            } else {
                TWinControl::Dispatch(Message);
            }
            break;
        }
        default: TWinControl::Dispatch(Message); break;
    }
}

void TScrollBox::WndProc(TMessage& Message) {
    if (!MouseOnBar(Message)) TWinControl::WndProc(Message);
}

void TScrollBox::SetAutoScroll(bool Value) {
    if (FAutoScroll == Value) return;
    FAutoScroll = Value;
    FHorzScrollBar->SetAutoRange(Value);
    FVertScrollBar->SetAutoRange(Value);
    UpdateScrollBars();
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    AddBorderStyle(Params, FBorderStyle);
}

// The children in the file stand where the scrolled view showed them.
void TScrollBox::Loaded() {
    FScrolled[sbHorizontal] = FHorzScrollBar->Position();
    FScrolled[sbVertical] = FVertScrollBar->Position();
    TWinControl::Loaded();
}

// ---- the scroll bars' state ----
int32_t TScrollBox::BarSize() const { return ScaledValue(ClassicBarSize, Screen->PixelsPerInch(), 96); }

int32_t TScrollBox::ViewSize(TScrollBarKind Kind) {
    const TRect C = ClientRect();
    int32_t Size = Kind == sbHorizontal ? C.Width() : C.Height();
    // Without a window the frame takes nothing yet: the other bar does.
    if (!HandleAllocated() && FShowing[Kind == sbHorizontal ? sbVertical : sbHorizontal]) Size -= BarSize();
    return std::max(0, Size);
}

void TScrollBox::AdjustClientRect(TRect& Rect) {
    TWinControl::AdjustClientRect(Rect);
    const int32_t W = std::max(Rect.Width(), FHorzScrollBar->Range()), H = std::max(Rect.Height(), FVertScrollBar->Range());
    Rect = {Rect.Left - FScrolled[sbHorizontal], Rect.Top - FScrolled[sbVertical],
            Rect.Left - FScrolled[sbHorizontal] + W, Rect.Top - FScrolled[sbVertical] + H};
}

void TScrollBox::AlignControls(TControl* AControl, TRect& Rect) {
    const int32_t Horz = FHorzScrollBar->Range(), Vert = FVertScrollBar->Range();
    TWinControl::AlignControls(AControl, Rect);
    UpdateScrollBars();
    // Aligned controls fill the range as it is now: one a form file gave, which AutoScroll then
    // recomputed, would leave them laid out against a range that is gone (and read back otherwise).
    if (FHorzScrollBar->Range() != Horz || FVertScrollBar->Range() != Vert) {
        TRect Again = ClientRect();
        AdjustClientRect(Again);
        TWinControl::AlignControls(AControl, Again);
        UpdateScrollBars();
    }
}

void TScrollBox::UpdateScrollBars() {
    if (FUpdating || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
    FUpdating = true;
    try {
        if (FAutoScroll) {
            // How far the children reach, unscrolled; aligned ones fill the view and reach nowhere.
            int64_t Reach[2] = {0, 0};
            for (int I = 0; I < ControlCount(); ++I) {
                TControl* C = Controls(I);
                if (!C->Visible() || C->Align() != alNone) continue;
                Reach[sbHorizontal] = std::max(Reach[sbHorizontal], int64_t(C->Left()) + C->Width() + FScrolled[sbHorizontal]);
                Reach[sbVertical] = std::max(Reach[sbVertical], int64_t(C->Top()) + C->Height() + FScrolled[sbVertical]);
            }
            for (TScrollBarKind K : {sbHorizontal, sbVertical})
                Bar(K)->SetRange(Reach[K] > 0 ? SaturatedCoord(Reach[K] + Bar(K)->Margin()) : 0);
        }
        // Which show: each needs more than the view, which the other one narrows.
        const TRect C = ClientRect();
        const int32_t B = BarSize();
        const int32_t W = C.Width() + (HandleAllocated() && FShowing[sbVertical] ? B : 0);
        const int32_t H = C.Height() + (HandleAllocated() && FShowing[sbHorizontal] ? B : 0);
        const auto Needs = [&](TScrollBarKind K, int32_t Room) { return Bar(K)->Visible() && Bar(K)->Range() > Room; };
        bool V = Needs(sbVertical, H), Hz = Needs(sbHorizontal, W - (V ? B : 0));
        if (Hz && !V) V = Needs(sbVertical, H - B);
        if (V != FShowing[sbVertical] || Hz != FShowing[sbHorizontal]) {
            FShowing[sbVertical] = V;
            FShowing[sbHorizontal] = Hz;
            if (HandleAllocated())
                Windows::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                                      Windows::SWP_FRAMECHANGED | Windows::SWP_NOMOVE | Windows::SWP_NOSIZE |
                                          Windows::SWP_NOZORDER | Windows::SWP_NOACTIVATE);
        }
        for (TScrollBarKind K : {sbHorizontal, sbVertical})
            ScrollTo(K, FShowing[K] ? Bar(K)->Position() : 0);
        if (HandleAllocated()) Windows::RedrawWindow(FHandle, nullptr, nullptr, Windows::RDW_FRAME | Windows::RDW_INVALIDATE);
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

// ---- scrolling ----
void TScrollBox::ScrollTo(TScrollBarKind Kind, int32_t Position) {
    TControlScrollBar* B = Bar(Kind);
    Position = std::clamp(Position, 0, std::max(0, B->Range() - ViewSize(Kind)));
    const bool Was = FUpdating;
    FUpdating = true;
    B->SetPosition(Position);
    FUpdating = Was;
    const int32_t Delta = Position - FScrolled[Kind];
    if (Delta == 0) return;
    FScrolled[Kind] = Position;
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        TRect R = C->BoundsRect();
        if (Kind == sbHorizontal)
            R = {R.Left - Delta, R.Top, R.Right - Delta, R.Bottom};
        else
            R = {R.Left, R.Top - Delta, R.Right, R.Bottom - Delta};
        C->SetAlignedBounds(R);
    }
    Invalidate();
    if (HandleAllocated()) Windows::RedrawWindow(FHandle, nullptr, nullptr, Windows::RDW_FRAME | Windows::RDW_INVALIDATE);
}

void TScrollBox::ScrollInView(TControl* AControl) {
    if (!AControl || AControl == this || !ContainsControl(AControl)) return;
    // Its bounds in this box's client coordinates, through the containers between.
    TRect R = AControl->BoundsRect();
    for (TWinControl* P = AControl->Parent(); P && P != this; P = P->Parent())
        R = {R.Left + P->Left(), R.Top + P->Top(), R.Right + P->Left(), R.Bottom + P->Top()};
    for (TScrollBarKind K : {sbHorizontal, sbVertical}) {
        if (!FShowing[K]) continue;
        const int32_t Start = K == sbHorizontal ? R.Left : R.Top, End = K == sbHorizontal ? R.Right : R.Bottom;
        const int32_t View = ViewSize(K), Margin = Bar(K)->Margin();
        if (Start - Margin < 0)
            ScrollTo(K, Bar(K)->Position() + Start - Margin);
        else if (End + Margin > View)
            ScrollTo(K, Bar(K)->Position() + End + Margin - View);
    }
}

void TScrollBox::CMFocusChanged(TMessage& Message) {
    TWinControl::CMFocusChanged(Message);
    ScrollInView(TCMFocusChanged(Message).Sender());
}

// ---- the bars in the frame: geometry ----
void TScrollBox::WMNCCalcSize(TMessage& Message) {
    TWinControl::WMNCCalcSize(Message);
    const TWMNCCalcSize M(Message);
    TRect* R = M.CalcValidRects() ? &M.CalcSize_Params()->rgrc[0] : M.Rect();
    if (!R) return;
    const int32_t B = BarSize();
    if (FShowing[sbVertical]) R->Right = std::max(R->Left, R->Right - B);
    if (FShowing[sbHorizontal]) R->Bottom = std::max(R->Top, R->Bottom - B);
}

bool TScrollBox::BarParts(TScrollBarKind Kind, TBarParts& P) {
    if (!FShowing[Kind]) return false;
    const TRect C = ClientRect();
    const int32_t B = BarSize();
    const bool Horz = Kind == sbHorizontal;
    P.Bar = Horz ? TRect{0, C.Bottom, C.Right, C.Bottom + B} : TRect{C.Right, 0, C.Right + B, C.Bottom};
    const int32_t Length = Horz ? P.Bar.Width() : P.Bar.Height();
    const int32_t Arrow = std::min(B, Length / 2);
    const auto Span = [&](int32_t From, int32_t To) {
        return Horz ? TRect{P.Bar.Left + From, P.Bar.Top, P.Bar.Left + To, P.Bar.Bottom}
                    : TRect{P.Bar.Left, P.Bar.Top + From, P.Bar.Right, P.Bar.Top + To};
    };
    P.Less = Span(0, Arrow);
    P.More = Span(Length - Arrow, Length);
    P.Track = Span(Arrow, Length - Arrow);
    const int32_t Track = std::max(0, Length - 2 * Arrow), View = ViewSize(Kind);
    const int32_t Range = std::max(1, Bar(Kind)->Range());
    const int32_t Thumb = std::min(Track, std::max(MinThumb, int32_t(int64_t(Track) * View / Range)));
    const int32_t Scroll = std::max(1, Range - View);
    const int32_t At = int32_t(int64_t(Track - Thumb) * std::min(Bar(Kind)->Position(), Scroll) / Scroll);
    P.Thumb = Track >= MinThumb ? Span(Arrow + At, Arrow + At + Thumb) : TRect{0, 0, 0, 0};
    return true;
}

// ---- the bars in the frame: paint ----
namespace {

// The raised face of a push button, as the platform's scroll-bar arrows and thumbs have it.
void RaisedBox(TCanvas* C, TRect R) {
    Frame3D(C, R, cl3DLight, cl3DDkShadow, 1);
    Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
}

// A solid triangle pointing Way (0 left, 1 up, 2 right, 3 down) in the middle of R.
void Arrow(TCanvas* C, const TRect& R, int Way) {
    const int32_t Size = std::max(2, std::min(R.Width(), R.Height()) / 4);
    const int32_t CX = R.Left + R.Width() / 2, CY = R.Top + R.Height() / 2;
    C->Brush()->SetColor(clBtnText);
    for (int32_t I = 0; I < Size; ++I) {
        // Row I from the tip: 2I + 1 pixels across.
        const int32_t Tip = Way < 2 ? -Size / 2 + I : Size / 2 - I;
        if (Way == 1 || Way == 3)
            C->FillRect({CX - I, CY + Tip, CX + I + 1, CY + Tip + 1});
        else
            C->FillRect({CX + Tip, CY - I, CX + Tip + 1, CY + I + 1});
    }
}

}  // namespace

void TScrollBox::PaintBar(Windows::HDC DC, TScrollBarKind Kind) {
    TBarParts P;
    if (!BarParts(Kind, P)) return;
    TCanvas C;
    C.SetHandle(DC);
    C.Brush()->SetColor(clScrollBar);
    C.FillRect(P.Track);
    const bool Horz = Kind == sbHorizontal;
    RaisedBox(&C, P.Less);
    Arrow(&C, P.Less, Horz ? 0 : 1);
    RaisedBox(&C, P.More);
    Arrow(&C, P.More, Horz ? 2 : 3);
    if (P.Thumb.Right > P.Thumb.Left) RaisedBox(&C, P.Thumb);
    C.SetHandle(nullptr);
}

void TScrollBox::WMNCPaint(TMessage& Message) {
    TWinControl::WMNCPaint(Message);
    if (!HandleAllocated() || (!FShowing[sbHorizontal] && !FShowing[sbVertical])) return;
    const Windows::HDC DC = Windows::GetWindowDC(FHandle);
    if (!DC) return;
    // Client coordinates onto the window's.
    TRect InWindow{};
    Windows::GetClientRectInWindow(FHandle, &InWindow);
    Windows::SetViewportOrgEx(DC, InWindow.Left, InWindow.Top, nullptr);
    for (TScrollBarKind K : {sbHorizontal, sbVertical}) PaintBar(DC, K);
    if (FShowing[sbHorizontal] && FShowing[sbVertical]) {
        const TRect Cl = ClientRect();
        const int32_t B = BarSize();
        TCanvas C;
        C.SetHandle(DC);
        C.Brush()->SetColor(clBtnFace);
        C.FillRect({Cl.Right, Cl.Bottom, Cl.Right + B, Cl.Bottom + B});
        C.SetHandle(nullptr);
    }
    Windows::ReleaseDC(FHandle, DC);
}

// ---- the bars in the frame: mouse ----
bool TScrollBox::MouseOnBar(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_LBUTTONDOWN:
        case Windows::WM_LBUTTONDBLCLK:
        case Windows::WM_MOUSEMOVE:
        case Windows::WM_LBUTTONUP: break;
        default: return false;
    }
    const TWMMouse M(Message);
    if (FDragBar >= 0) {
        const auto K = TScrollBarKind(FDragBar);
        if (Message.Msg == Windows::WM_LBUTTONUP) {
            FDragBar = -1;
            Windows::ReleaseCapture();
            return true;
        }
        if (Message.Msg != Windows::WM_MOUSEMOVE) return true;
        TBarParts P;
        if (!BarParts(K, P)) return true;
        const int32_t Moved = (K == sbHorizontal ? M.XPos() : M.YPos()) - FDragStart;
        const int32_t Free = K == sbHorizontal ? P.Track.Width() - P.Thumb.Width() : P.Track.Height() - P.Thumb.Height();
        if (Free > 0)
            ScrollTo(K, SaturatedCoord(FDragPosition + int64_t(Moved) * (Bar(K)->Range() - ViewSize(K)) / Free));
        return true;
    }
    if (Message.Msg != Windows::WM_LBUTTONDOWN && Message.Msg != Windows::WM_LBUTTONDBLCLK) return false;
    for (TScrollBarKind K : {sbHorizontal, sbVertical}) {
        TBarParts P;
        if (!BarParts(K, P) || !Inside(P.Bar, M.Pos())) continue;
        const int32_t Pos = Bar(K)->Position(), Page = ViewSize(K);
        const int32_t At = K == sbHorizontal ? M.XPos() : M.YPos();
        const int32_t ThumbStart = K == sbHorizontal ? P.Thumb.Left : P.Thumb.Top;
        if (Inside(P.Less, M.Pos()))
            ScrollTo(K, Pos - Bar(K)->Increment());
        else if (Inside(P.More, M.Pos()))
            ScrollTo(K, SaturatedCoord(int64_t(Pos) + Bar(K)->Increment()));
        else if (Inside(P.Thumb, M.Pos())) {
            FDragBar = K;
            FDragStart = At;
            FDragPosition = Pos;
            Windows::SetCapture(FHandle);
        } else
            ScrollTo(K, At < ThumbStart ? Pos - Page : SaturatedCoord(int64_t(Pos) + Page));
        return true;
    }
    return false;
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TPublished<TScrollBox> ScrollBoxProperties{DeclaredList, {
    {"HorzScrollBar", &TScrollBox::HorzScrollBar, &TScrollBox::SetHorzScrollBar},
    {"VertScrollBar", &TScrollBox::VertScrollBar, &TScrollBox::SetVertScrollBar},
    {"Align", Inherited},
    {"Anchors", Inherited},
    {"AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll, true},
    {"BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle, bsSingle},
    {"Color", Inherited},
    {"Constraints", &TScrollBox::Constraints, &TScrollBox::SetConstraints},
    {"Ctl3D", Inherited},
    {"Enabled", Inherited},
    {"Font", Inherited},
    {"ParentBackground", &TScrollBox::ParentBackground, &TScrollBox::SetParentBackground, false},
    {"ParentColor", Inherited},
    {"ParentCtl3D", Inherited},
    {"ParentFont", Inherited},
    {"ParentShowHint", Inherited},
    {"PopupMenu", &TScrollBox::PopupMenu, &TScrollBox::SetPopupMenu},
    {"ShowHint", Inherited},
    {"TabOrder", Inherited},
    {"TabStop", Inherited},
    {"Visible", Inherited},
    {"OnClick", Inherited},
    {"OnContextPopup", &TScrollBox::OnContextPopup, &TScrollBox::SetOnContextPopup},
    {"OnDblClick", Inherited},
    {"OnEnter", Inherited},
    {"OnExit", Inherited},
    {"OnMouseDown", Inherited},
    {"OnMouseMove", Inherited},
    {"OnMouseUp", Inherited},
    {"OnResize", Inherited},
}};

const bool ClassesRegistered = [] {
    RegisterClass<TScrollBox>("TScrollBox");
    return true;
}();

}  // namespace
}  // namespace Vcl
