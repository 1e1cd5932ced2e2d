// Controls: TControl, TWinControl's messages, focus, keys and children, the paint box. The rest
// of the unit: Controls_Window.cpp (the window), Controls_Paint.cpp (painting, canvases on
// controls), Controls_Align.cpp (layout), Controls_Cursors.cpp, Controls_Timer.cpp.
//
// Sections: shift states · TControl · TWinControl (messages, focus and keys, children) ·
// TPaintBox · helpers · published properties.
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/vcl/Controls_p.h"
#include "platform/vcl/Accessibility.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::HDC;
using Windows::HWND;
using Windows::LPARAM;
using Windows::LRESULT;
using Windows::TPoint;
using Windows::TRect;
using Windows::UINT;
using Windows::WPARAM;
using namespace Controls_p;

// ---- shift states ----
TShiftState KeysToShiftState(uintptr_t Keys) {
    // Shift, Ctrl and the mouse buttons are read from the key flags the mouse message itself
    // carries, so they describe the moment of the message and not the moment this runs.
    TShiftState S;
    if (Keys & Windows::MK_SHIFT) S.Include(ssShift);
    if (Keys & Windows::MK_CONTROL) S.Include(ssCtrl);
    if (Keys & Windows::MK_LBUTTON) S.Include(ssLeft);
    if (Keys & Windows::MK_RBUTTON) S.Include(ssRight);
    if (Keys & Windows::MK_MBUTTON) S.Include(ssMiddle);
    // The flags of a mouse message have no bit for Alt, so it is asked of the keyboard state.
    // GetKeyState keeps "down" in the top bit of its result, which makes the value negative while
    // the key is held.
    if (Windows::GetKeyState(Windows::VK_MENU) < 0) S.Include(ssAlt);
    return S;
}

TShiftState KeyDataToShiftState(intptr_t KeyData) {
    TShiftState S;
    // A key message says nothing of Shift and Ctrl, so both come from the keyboard state.
    if (Windows::GetKeyState(Windows::VK_SHIFT) < 0) S.Include(ssShift);
    if (Windows::GetKeyState(Windows::VK_CONTROL) < 0) S.Include(ssCtrl);
    // KeyData is the LParam of the key message. Either sign of Alt is enough: the bit that AltMask
    // picks from it, or the key being held down now.
    if ((KeyData & AltMask) || Windows::GetKeyState(Windows::VK_MENU) < 0) S.Include(ssAlt);
    return S;
}

// ---- TControl ----
TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont), FConstraints(new TSizeConstraints) {
    // The starting style; a derived constructor runs later and may include or exclude members.
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // Hooked up here so that a change made directly on the font object also reaches FontChanged,
    // which ends ParentFont and sends CM_FONTCHANGED.
    FFont->SetOnChange([this](TObject*) { FontChanged(); });
    // New constraints take effect by setting the present bounds again: SetBounds constrains the
    // size and returns early when it already fits.
    FConstraints->SetOnChange([this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); });
}

TControl::~TControl() {
    // Sets the destroying state before the links are undone, so that code reached from the steps
    // below can tell this control is going.
    Destroying();
    // From here on WindowProc() hands out the control's own WndProc and no longer a procedure put
    // in its place.
    FWindowProc = nullptr;
    if (Application) Application->ControlDestroyed(this);
    if (CaptureControl == this) CaptureControl = nullptr;
    // Takes the control out of its parent's lists, which hold bare pointers. The derived parts of
    // the object are already gone at this point, which is why RemoveControl searches by address.
    if (FParent) FParent->RemoveControl(this);
    // The hook captures this control, so it is taken off before the font is deleted.
    FFont->SetOnChange(nullptr);
    delete FFont;
    delete FConstraints;
}

intptr_t TControl::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
    // Result starts at 0, which callers such as Broadcast read as "not handled". The message goes
    // through Deliver like one from a window, and the handler's answer comes back as the return
    // value.
    TMessage M{Msg, WParam, LParam, 0};
    Deliver(M);
    return M.Result;
}

TWndMethod TControl::WindowProc() {
    if (FWindowProc) return FWindowProc;
    // The function holds a bare pointer to the control and must not be called after the control is
    // gone. Whoever replaces the procedure can keep this value and pass on what it does not
    // handle.
    return [this](TMessage& M) { WndProc(M); };
}

void TControl::WndProc(TMessage& Message) {
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // Without csDoubleClicks the second press of a quick pair is turned into a plain press.
        // This has to happen before the state below is set and before Dispatch picks a handler, so
        // that both see the changed message.
        if (!FControlStyle.Contains(csDoubleClicks)) switch (Message.Msg) {
                case Windows::WM_LBUTTONDBLCLK:
                case Windows::WM_RBUTTONDBLCLK:
                    // One subtraction serves both buttons, since each double-click message lies
                    // equally far above its press: 0x203 becomes 0x201 for the left button and
                    // 0x206 becomes 0x204 for the right.
                    Message.Msg -= Windows::WM_LBUTTONDBLCLK - Windows::WM_LBUTTONDOWN;
                    break;
            }
        // Set before any handler runs, so that the focus change a press causes sees it.
        switch (Message.Msg) {
            // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of
            // WM_LBUTTONDOWN, so both count as the button going down.
            case Windows::WM_LBUTTONDOWN:
            case Windows::WM_LBUTTONDBLCLK:
                FControlState.Include(csLButtonDown);
                break;
            case Windows::WM_LBUTTONUP:
                FControlState.Exclude(csLButtonDown);
                break;
        }
    }
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    // Handlers take the message by reference and answer through Message.Result.
    // TWinControl::Dispatch looks at its own messages first and hands the rest here; what is not
    // listed here either ends in DefaultHandler.
    switch (Message.Msg) {
        case Windows::WM_LBUTTONDOWN: WMLButtonDown(Message); break;
        case Windows::WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
        case Windows::WM_LBUTTONUP: WMLButtonUp(Message); break;
        case Windows::WM_RBUTTONDOWN: WMRButtonDown(Message); break;
        case Windows::WM_RBUTTONUP: WMRButtonUp(Message); break;
        case Windows::WM_MBUTTONDOWN: WMMButtonDown(Message); break;
        case Windows::WM_MBUTTONUP: WMMButtonUp(Message); break;
        case Windows::WM_MOUSEMOVE: WMMouseMove(Message); break;
        case Windows::WM_CONTEXTMENU: WMContextMenu(Message); break;
        case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
        case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
        case CM_COLORCHANGED: CMColorChanged(Message); break;
        case CM_FONTCHANGED: CMFontChanged(Message); break;
        case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
        case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
        case CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
        case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); break;
        case CM_TEXTCHANGED: CMTextChanged(Message); break;
        case CM_MOUSEENTER: CMMouseEnter(Message); break;
        case CM_MOUSELEAVE: CMMouseLeave(Message); break;
        case CM_HITTEST: CMHitTest(Message); break;
        case CM_FOCUSCHANGED: CMFocusChanged(Message); break;
        case CM_CURSORCHANGED: CMCursorChanged(Message); break;
        default: DefaultHandler(Message); break;
    }
}

// Without a window the control keeps its text itself.
void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_GETTEXT: {
            auto* Buffer = reinterpret_cast<char*>(Message.LParam);
            // WParam is the size of the buffer with its terminator. A size of 0 must leave here,
            // because the unsigned subtraction below would wrap to a huge count.
            if (!Buffer || Message.WParam == 0) {
                Message.Result = 0;
                break;
            }
            // With the text "Hello" and a WParam of 4, three characters and the zero are written
            // and Result is 3; the terminator is not counted.
            const size_t N = std::min(FText.size(), size_t(Message.WParam) - 1);
            std::memcpy(Buffer, FText.data(), N);
            Buffer[N] = '\0';
            Message.Result = intptr_t(N);
            break;
        }
        case Windows::WM_GETTEXTLENGTH: Message.Result = intptr_t(FText.size()); break;
        case Windows::WM_SETTEXT: {
            const char* S = reinterpret_cast<const char*>(Message.LParam);
            // A null LParam empties the text; a std::string must not be assigned from a null
            // pointer.
            FText = S ? S : "";
            Message.Result = 1;
            break;
        }
        default: break;
    }
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    // Constraints are applied before the comparison, so a request that they bring back to the
    // present size counts as no change and causes no repaint and no OnResize.
    AWidth = FConstraints->ConstrainWidth(AWidth);
    AHeight = FConstraints->ConstrainHeight(AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // Marks the old area for repainting while the fields still hold it; the Invalidate after the
    // assignments does the same for the new area. The control is passed as not opaque here, so
    // that the parent's background is erased where it stood.
    InvalidateControl(FVisible, false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    BoundsSet();
    // While the form is being read, the other components an OnResize handler may use need not
    // exist yet, so the event is held back.
    if (!ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() { return {0, 0, FWidth, FHeight}; }

void TControl::ChangeScale(int32_t M, int32_t D) {
    // Equal factors change nothing, and zero or negative ones are ignored.
    if (M == D || M <= 0 || D <= 0) return;
    ScaleConstraints(M, D);
    const int32_t X = ScaledValue(FLeft, M, D), Y = ScaledValue(FTop, M, D);
    // The far edge is scaled and the size taken as the difference, so that controls that touch
    // still touch. For Left 3 and Width 3 at 3/2, Left becomes 5, the right edge 6 becomes 9 and
    // the width 4; a neighbour at Left 6 also lands on 9. Scaling the width alone would give 5 and
    // overlap it.
    const int32_t W = SaturatedCoord(int64_t(ScaledValue(int64_t(FLeft) + FWidth, M, D)) - X);
    const int32_t H = SaturatedCoord(int64_t(ScaledValue(int64_t(FTop) + FHeight, M, D)) - Y);
    // Copied before SetBounds, so that what is scaled below is the old record. E is no true
    // rectangle: Right holds the explicit width and Bottom the explicit height, hence the sums
    // further down.
    const TRect E{ExplicitLeft(), ExplicitTop(), ExplicitWidth(), ExplicitHeight()};
    const uint8_t Given = FExplicitGiven;
    SetBounds(X, Y, W, H);
    // The explicit bounds scale as the bounds do, whatever alignment made of those.
    const int32_t EX = ScaledValue(E.Left, M, D), EY = ScaledValue(E.Top, M, D);
    FExplicitBounds = {EX, EY, SaturatedCoord(int64_t(ScaledValue(int64_t(E.Left) + E.Right, M, D)) - EX),
                       SaturatedCoord(int64_t(ScaledValue(int64_t(E.Top) + E.Bottom, M, D)) - EY)};
    FExplicitSet = true;
    // Puts back which explicit values were given, as it stood before SetBounds.
    FExplicitGiven = Given;
    // A control that follows its parent's font gets the scaled one from the parent through
    // CM_PARENTFONTCHANGED; scaling it here too would apply the factor twice.
    if (!FParentFont) FFont->SetHeight(ScaledValue(FFont->Height(), M, D));
}

// The difference between outer and client width is kept and the wanted client width added: with
// Width 200 and a client width of 192, asking for 100 sets Width to 108. The sum is made in 64
// bits and then limited, so extreme values do not overflow.
void TControl::SetClientWidth(int32_t Value) { SetWidth(SaturatedCoord(int64_t(FWidth) - ClientWidth() + Value)); }

void TControl::SetClientHeight(int32_t Value) { SetHeight(SaturatedCoord(int64_t(FHeight) - ClientHeight() + Value)); }

TPoint TControl::ClientOrigin() {
    // The origin is the parent's client origin plus the control's own position. Without a parent
    // there is no place on the screen to count from, so this raises, and ClientToScreen and
    // ScreenToClient raise with it.
    if (!FParent) throw EInvalidOperation(Format(SParentRequired, {Name()}));
    TPoint P = FParent->ClientOrigin();
    return {SaturatedCoord(int64_t(P.X) + FLeft), SaturatedCoord(int64_t(P.Y) + FTop)};
}

TPoint TControl::ClientToScreen(const TPoint& P) {
    const TPoint O = ClientOrigin();
    return {SaturatedCoord(int64_t(P.X) + O.X), SaturatedCoord(int64_t(P.Y) + O.Y)};
}

TPoint TControl::ScreenToClient(const TPoint& P) {
    const TPoint O = ClientOrigin();
    return {SaturatedCoord(int64_t(P.X) - O.X), SaturatedCoord(int64_t(P.Y) - O.Y)};
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // Catches the control as its own parent before anything has changed. Longer loops are refused
    // in TWinControl::SetParent, which runs first for windowed controls.
    if (static_cast<TControl*>(AParent) == this) throw EInvalidOperation(SControlParentSetToSelf);
    // The old parent is left completely before the new one is entered; for a windowed control this
    // also destroys its window. A null AParent just leaves the control without a parent.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    // The field is set first because the handlers read FVisible; WParam carries the new state as
    // well.
    Perform(CM_VISIBLECHANGED, Value, 0);
    // An aligned control gives up or takes back room among its siblings, so the layout has to run
    // again.
    if (FAlign != alNone) RequestAlign();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    // Changed before the message goes out: TWinControl::CMEnabledChanged reads FEnabled to move
    // the focus and to enable the window.
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    // A colour set directly is the control's own from now on. CMParentColorChanged also comes
    // through here and turns the flag back on afterwards. Setting the colour it already has
    // returns above and leaves the flag alone.
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value) return;
    FParentColor = Value;
    // During reading the parent's colour may still change, so nothing is taken over yet; Loaded
    // sends this message once everything is there. When the flag was turned off, the handler does
    // nothing.
    if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    FParentFont = Value;
    if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED, 0, 0);
}

void TControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    FParentCtl3D = Value;
    if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

// Any change of the font, through Font() or SetFont, makes it the control's own.
void TControl::FontChanged() {
    // This also runs when CMParentFontChanged copies the parent's font, and that handler sets the
    // flag again when it is done.
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

int TControl::GetTextLen() { return int(Perform(Windows::WM_GETTEXTLENGTH, 0, 0)); }

std::string TControl::Text() {
    // The text is asked for by message, so the same code serves a control with a window, whose
    // window answers, and one without, where DefaultHandler answers from FText.
    const intptr_t Len = Perform(Windows::WM_GETTEXTLENGTH, 0, 0);
    if (Len <= 0) return {};
    // One more than the length, since WM_GETTEXT writes a terminator: "OK" needs a buffer of 3,
    // and the resize below cuts it to 2.
    std::string S(size_t(Len) + 1, '\0');
    const intptr_t N = Perform(Windows::WM_GETTEXT, S.size(), reinterpret_cast<intptr_t>(S.data()));
    // The answer may come from any window procedure, so it is limited to the length asked for
    // before it becomes a size.
    S.resize(size_t(std::clamp<intptr_t>(N, 0, Len)));
    return S;
}

void TControl::SetText(const std::string& Value) {
    // An equal text sends no messages. Otherwise the text is stored first and CM_TEXTCHANGED tells
    // of it afterwards. WM_SETTEXT passes a C string, so a zero character inside Value ends the
    // text there.
    if (Text() == Value) return;
    Perform(Windows::WM_SETTEXT, 0, reinterpret_cast<intptr_t>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

// A control whose caption is still its name keeps following the name.
void TControl::SetName(const std::string& NewName) {
    auto* OwnerControl = dynamic_cast<TControl*>(Owner());
    // Decided before the name changes, because the test compares the old name with the text.
    // Button1 with the caption "Button1" renamed to SaveButton gets the new caption, while a
    // caption "Save" stays. A fresh control has an empty name and an empty text, so its first name
    // becomes its caption. While it or its owner loads, the text is left alone.
    const bool ChangeText = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                            Name() == Text() &&
                            (!OwnerControl || !OwnerControl->ComponentState().Contains(csLoading));
    // Raises for a name that is refused, and the text is then still untouched.
    TComponent::SetName(NewName);
    if (ChangeText) SetText(NewName);
}

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
    // Acts only on a real change, so switching capture off on a control that does not hold it
    // cannot take it from another one.
    if (MouseCapture() != Value) SetCaptureControl(Value ? this : nullptr);
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // A control without a window is drawn on its parent's, so its rectangle there is invalidated,
    // provided the parent has a window. In the designer a hidden control is drawn too and needs
    // the same. The last argument asks for the background to be erased, which is left out when the
    // control or the parent covers it by itself.
    if ((IsVisible || IsDesigning(this)) && FParent && FParent->HandleAllocated()) {
        const TRect R = BoundsRect();
        Windows::InvalidateRect(FParent->FHandle, &R,
                                !(IsOpaque || FParent->FControlStyle.Contains(csOpaque)));
    }
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update() {
    // Goes up to the parent, whose window does the painting.
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::SetZOrder(bool TopMost) {
    if (!FParent) return;
    // The lists run from back to front, so the end is the top; ControlAtPos searches them from the
    // end for the same reason.
    auto Move = [TopMost](auto& List, auto* Item) {
        auto It = std::find(List.begin(), List.end(), Item);
        if (It == List.end()) return;
        List.erase(It);
        if (TopMost)
            List.push_back(Item);
        else
            List.insert(List.begin(), Item);
    };
    // Windowed and other children live in separate lists, so a control without a window only moves
    // among its own kind and stays below the windows.
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
        Move(FParent->FWinControls, W);
        // A window that exists has to be restacked as well; before that the order in the list is
        // all there is.
        if (W->FHandle)
            Windows::SetWindowPos(W->FHandle, TopMost ? Windows::HWND_TOP : Windows::HWND_BOTTOM, 0, 0, 0, 0,
                                  Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOACTIVATE);
    } else {
        Move(FParent->FControls, this);
        Invalidate();
    }
}

void TControl::BringToFront() { SetZOrder(true); }

void TControl::SendToBack() { SetZOrder(false); }

// Properties read before the parent was known follow it now.
void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) {
        // WParam 0 tells each handler to read the value from the parent. A handler whose Parent
        // flag is off returns at once, so values of the control's own survive.
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
        Perform(CM_PARENTFONTCHANGED, 0, 0);
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    }
}

HDC TControl::GetDeviceContext(HWND& WindowHandle) {
    if (!FParent) throw EInvalidOperation(Format(SParentRequired, {Name()}));
    HDC DC = FParent->GetDeviceContext(WindowHandle);
    if (DC) {
        // The parent's device context is moved so that 0,0 is this control's corner. The clipping
        // comes second because its rectangle is given in the moved coordinates; it keeps drawing
        // from spilling over the siblings.
        Windows::SetViewportOrgEx(DC, FLeft, FTop, nullptr);
        Windows::IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    }
    return DC;
}

void TControl::Click() {
    // An assigned OnClick takes the place of the action; the action runs by itself only when there
    // is no handler.
    if (FOnClick)
        FOnClick(this);
    else
        if (FAction) FAction->Execute();
}

void TControl::DblClick() {
    if (FOnDblClick) FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
    if (FOnResize) FOnResize(this);
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
    // With csNoStdEvents the mouse events are not raised, though capture and clicks still work.
    if (FControlStyle.Contains(csNoStdEvents)) return;
    const TWMMouse M(Message);
    // Shift adds what the key flags cannot tell, such as ssDouble for the second press of a double
    // click.
    MouseDown(Button, KeysToShiftState(M.Keys()) + Shift, M.XPos(), M.YPos());
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    if (FControlStyle.Contains(csNoStdEvents)) return;
    const TWMMouse M(Message);
    MouseUp(Button, KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
}

void TControl::WMLButtonDown(TMessage& Message) {
    // Default handling comes first. Capture is then taken so that the release arrives here even
    // when the mouse has left the control, and csClicked notes that a click has begun, which
    // WMLButtonUp completes.
    DefaultHandler(Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
    DefaultHandler(Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // csClicked is not set here, so the release that follows a double click raises no further
    // OnClick. DblClick runs before OnMouseDown.
    if (FControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
    DefaultHandler(Message);
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
        // Cleared before Click runs, so that anything the handler sets off does not find the click
        // still pending.
        FControlState.Exclude(csClicked);
        const TWMMouse M(Message);
        const TRect R = ClientRect();
        // Capture delivers releases from outside too, and those are no click. The right and bottom
        // edges lie outside: a width of 75 accepts X from 0 to 74.
        if (M.XPos() >= R.Left && M.XPos() < R.Right && M.YPos() >= R.Top && M.YPos() < R.Bottom) Click();
    }
    // OnMouseUp comes after OnClick, so the control must still exist when Click returns.
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonUp(TMessage& Message) {
    // For a window, default handling of a right release is what asks for the context menu
    // (WM_CONTEXTMENU), so the menu comes before OnMouseUp.
    DefaultHandler(Message);
    DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& Message) {
    DefaultHandler(Message);
    if (FControlStyle.Contains(csNoStdEvents)) return;
    const TWMMouse M(Message);
    MouseMove(KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    // The old menu is unlinked and the new one linked, so that LinkRemoved hears when the menu is
    // freed and no dangling pointer stays behind.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TControl::LinkRemoved(TComponent* AComponent) {
    // AComponent is being destroyed, so it is only compared by address and not used.
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
    if (AComponent == FAction) FAction = nullptr;
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled) {
    if (FOnContextPopup) FOnContextPopup(this, MousePos, Handled);
}

void TControl::WMContextMenu(TMessage& Message) {
    // A result other than 0 means a child has already dealt with the request.
    if (Message.Result != 0 || IsDesigning(this)) return;
    TPoint Pt{Windows::GET_X_LPARAM(Message.LParam), Windows::GET_Y_LPARAM(Message.LParam)};
    // Windows sends -1,-1 when the menu was asked for from the keyboard. OnContextPopup then gets
    // these values as its position, not a point in the control.
    const bool FromKeyboard = Pt.X == -1 && Pt.Y == -1;
    TPoint At = Pt;
    if (!FromKeyboard) {
        At = ScreenToClient(Pt);
        const TRect R = ClientRect();
        // A point outside the client area, such as on a scroll bar, gets the default treatment and
        // not the control's menu.
        if (At.X < R.Left || At.Y < R.Top || At.X >= R.Right || At.Y >= R.Bottom) {
            DefaultHandler(Message);
            return;
        }
    }
    bool Handled = false;
    DoContextPopup(At, Handled);
    Message.Result = Handled ? 1 : 0;
    // The handler did everything itself, so no menu is shown.
    if (Handled) return;
    if (TPopupMenu* Menu = GetPopupMenu(); Menu && Menu->AutoPopup()) {
        Menu->SetPopupComponent(this);
        // With no mouse position to go by, the menu opens at the control's top left corner.
        if (FromKeyboard) Pt = ClientToScreen(TPoint{0, 0});
        Message.Result = 1;
        Menu->Popup(Pt.X, Pt.Y);
        return;
    }
    // Nobody wanted the request here; for a window, default handling passes it on to the parent
    // window.
    DefaultHandler(Message);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

// Passes true as visible because a control just hidden has FVisible false already, yet its area
// must be repainted. It counts as opaque only when it is now shown; after hiding, the background
// has to be erased.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }

void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMFontChanged(TMessage&) { Invalidate(); }

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!FParentColor) return;
    // A sender may put the value in LParam and mark that with a WParam other than 0; otherwise the
    // parent's present value is taken.
    if (Message.WParam)
        SetColor(TColor(Message.LParam));
    else if (FParent)
        SetColor(FParent->FColor);
    // SetColor has cleared the flag, as it does for any colour set, so it is put back. In a
    // windowed control SetColor also tells its children, which carries the change down the tree.
    FParentColor = true;
}

void TControl::CMParentFontChanged(TMessage& Message) {
    if (!FParentFont) return;
    // With WParam set, LParam is a pointer to the font to take.
    if (Message.WParam)
        SetFont(reinterpret_cast<TFont*>(Message.LParam));
    else if (FParent)
        SetFont(FParent->FFont);
    // Taking the font ran FontChanged, which cleared the flag; without this line the control would
    // follow its parent just once.
    FParentFont = true;
}

void TControl::CMCtl3DChanged(TMessage&) {}

void TControl::CMParentCtl3DChanged(TMessage& Message) {
    if (!FParentCtl3D) return;
    if (Message.WParam)
        SetCtl3D(Message.LParam != 0);
    else if (FParent)
        SetCtl3D(FParent->FCtl3D);
    // Restores what SetCtl3D cleared, as for the colour.
    FParentCtl3D = true;
}

void TControl::CMTextChanged(TMessage&) {}

void TControl::CMMouseEnter(TMessage&) {}

void TControl::CMMouseLeave(TMessage&) {}

// The whole rectangle counts as hit. A class that answers 0 lets the mouse through to what lies
// behind, since ControlAtPos then goes on searching.
void TControl::CMHitTest(TMessage& Message) { Message.Result = Windows::HTCLIENT; }

void TControl::CMFocusChanged(TMessage&) {}

// ---- TWinControl: messages ----
void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_SETFOCUS:
            if (!IsDesigning(this)) {
                TCustomForm* F = GetParentForm(this);
                // The form has to accept the control as its focused one; if it does not, the
                // message goes no further.
                if (F && !F->SetFocusedControl(this)) return;
            }
            break;
        case Windows::WM_KILLFOCUS:
            // While csFocusing is set, the loss of focus is dropped before any handler sees it.
            if (FControlState.Contains(csFocusing)) return;
            break;
        default:
            // The wheel message is left out because its position is in screen coordinates, which
            // cannot be compared with the children's places.
            if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != Windows::WM_MOUSEWHEEL &&
                IsControlMouseMsg(Message)) {
                // What the window itself would make of it still happens (a right-button release
                // asks for a context menu, which then finds the control under the mouse).
                if (Message.Result == 0 && FHandle)
                    Windows::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
                return;
            }
            break;
    }
    TControl::WndProc(Message);
}

// A mouse message over a non-windowed child (or while it holds the mouse) goes to that child.
bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* Target = nullptr;
    const TWMMouse M(Message);
    // While this window holds the mouse, messages go to the child noted in CaptureControl wherever
    // the pointer is, or to the window itself when there is none. No child is looked up by
    // position then.
    if (FHandle && Windows::GetCapture() == FHandle) {
        if (CaptureControl && CaptureControl->FParent == this) Target = CaptureControl;
    } else {
        Target = ControlAtPos(M.Pos(), false);
    }
    if (!Target) return false;
    // The position is turned into the child's coordinates: 55,12 over a child at 40,10 becomes
    // 15,2. Under capture it can be negative or beyond the child's size.
    Message.Result = Target->Perform(Message.Msg, Message.WParam,
                                     Windows::MAKELPARAM(SaturatedCoord(int64_t(M.XPos()) - Target->FLeft),
                                                         SaturatedCoord(int64_t(M.YPos()) - Target->FTop)));
    return true;
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_PAINT: WMPaint(Message); break;
        case Windows::WM_ERASEBKGND: WMEraseBkgnd(Message); break;
        case Windows::WM_NCCALCSIZE: WMNCCalcSize(Message); break;
        case Windows::WM_NCPAINT: WMNCPaint(Message); break;
        case Windows::WM_MOVE: WMMove(Message); break;
        case Windows::WM_SIZE: WMSize(Message); break;
        case Windows::WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
        case Windows::WM_SETFOCUS: WMSetFocus(Message); break;
        case Windows::WM_KILLFOCUS: WMKillFocus(Message); break;
        case Windows::WM_SETFONT: WMSetFont(Message); break;
        case Windows::WM_KEYDOWN:
        case Windows::WM_SYSKEYDOWN: WMKeyDown(Message); break;
        case Windows::WM_KEYUP:
        case Windows::WM_SYSKEYUP: WMKeyUp(Message); break;
        case Windows::WM_CHAR: WMChar(Message); break;
        case Windows::WM_NCDESTROY: WMNCDestroy(Message); break;
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN: CNKeyDown(Message); break;
        case CM_ENTER: CMEnter(Message); break;
        case CM_EXIT: CMExit(Message); break;
        case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
        case CM_RECREATEWND: CMRecreateWnd(Message); break;
        case CM_DIALOGKEY: CMDialogKey(Message); break;
        case CN_CHAR:
        case CN_SYSCHAR: CNChar(Message); break;
        case CM_DIALOGCHAR: CMDialogChar(Message); break;
        case CM_INVALIDATE: CMInvalidate(Message); break;
        case Windows::WM_SETCURSOR: WMSetCursor(Message); break;
        // A native child's notifications and colour requests go back to its own control.
        case Windows::WM_COMMAND:
        case Windows::WM_CTLCOLOREDIT:
        case Windows::WM_CTLCOLORSTATIC:
        case Windows::WM_CTLCOLORBTN:
        case Windows::WM_CTLCOLORLISTBOX:
            // LParam names the child window, and its control gets the message back with CN_BASE
            // added, so a button can react to its own WM_COMMAND. A command from a menu has LParam
            // 0, finds no control and is handled here. The test against this keeps a control from
            // sending the message back to itself.
            if (TWinControl* C = FindControl(reinterpret_cast<HWND>(Message.LParam)); C && C != this)
                Message.Result = C->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
            else
                TControl::Dispatch(Message);
            break;
        case Windows::WM_DRAWITEM: {  // an owner-drawn child: its record names it
            const auto* D = reinterpret_cast<const Windows::DRAWITEMSTRUCT*>(Message.LParam);
            // The child is named inside the record and not by LParam, so a missing record has to
            // be ruled out before it is read.
            if (TWinControl* C = D ? FindControl(D->hwndItem) : nullptr; C && C != this)
                Message.Result = C->Perform(CN_DRAWITEM, Message.WParam, Message.LParam);
            else
                TControl::Dispatch(Message);
            break;
        }
        default: TControl::Dispatch(Message); break;
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // Before the window exists the text messages are answered from FText.
    if (!FHandle) return TControl::DefaultHandler(Message);
    // The class library's own messages mean nothing to a window procedure.
    if (Message.Msg >= CM_BASE && Message.Msg < CN_BASE + 0x400) return;
    Message.Result = Windows::CallWindowProc(FDefWndProc ? FDefWndProc : &Windows::DefWindowProc, FHandle, Message.Msg,
                                             Message.WParam, Message.LParam);
}

void TWinControl::WMContextMenu(TMessage& Message) {
    if (Message.Result != 0) return;
    const TPoint Pt{Windows::GET_X_LPARAM(Message.LParam), Windows::GET_Y_LPARAM(Message.LParam)};
    // The innermost control under the mouse is asked first, and this one only if the result is
    // still 0. LParam goes on unchanged because WM_CONTEXTMENU carries screen coordinates. A
    // request from the keyboard has no point to search by.
    if (!(Pt.X == -1 && Pt.Y == -1))
        if (TControl* C = ControlAtPos(ScreenToClient(Pt), false))
            Message.Result = C->Perform(Windows::WM_CONTEXTMENU, 0, Message.LParam);
    if (Message.Result == 0) TControl::WMContextMenu(Message);
}

void TWinControl::WMNCCalcSize(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMNCPaint(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMMove(TMessage& Message) {
    DefaultHandler(Message);
    // Done after default handling, to bring the control's fields in line with where the window now
    // is.
    UpdateBounds();
}

void TWinControl::WMSize(TMessage& Message) {
    DefaultHandler(Message);
    UpdateBounds();
    // The children are laid out after the new bounds are known, and OnResize comes last, when they
    // are in place.
    Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    DefaultHandler(Message);
    UpdateBounds();
}

void TWinControl::WMSetFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSetFont(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMNCDestroy(TMessage& Message) {
    // Must come while FHandle is still set: without it DefaultHandler would answer from TControl
    // and the window procedure would miss its last message.
    DefaultHandler(Message);
    // A window that is destroyed only to be made again is not reported as gone.
    if (Application && !FControlState.Contains(csRecreating)) Application->WindowDestroyed(this);
    // Windows may use the same handle value again for another window, so the entry must go, or
    // FindControl would return this control for it.
    if (FHandle) WindowMap().erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::CMShowingChanged(TMessage&) {
    // SW_SHOWNA shows the window without activating it, so making a control visible does not move
    // the focus.
    if (FHandle) Windows::ShowWindow(FHandle, FShowing ? Windows::SW_SHOWNA : Windows::SW_HIDE);
}

void TWinControl::CMInvalidate(TMessage&) {
    if (FHandle) Windows::InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    // The focus is moved away first, so that it does not stay on a window that can no longer take
    // input.
    if (!FEnabled && FParent) RemoveFocus(false);
    // A disabled window gets no mouse messages, so in the designer it is left enabled.
    if (FHandle && !IsDesigning(this)) Windows::EnableWindow(FHandle, FEnabled);
    TControl::CMEnabledChanged(Message);
}

void TWinControl::CMVisibleChanged(TMessage&) {
    if (ComponentState().Contains(csLoading)) return;  // applied once the form is read
    if (!FVisible && FParent) RemoveFocus(false);
    // In the designer a control that is not visible stays on show, unless csNoDesignVisible says
    // otherwise.
    if (!IsDesigning(this) || FControlStyle.Contains(csNoDesignVisible)) UpdateControlState();
}

void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::CMColorChanged(Message);
    // Sent after the control's own change, since children with ParentColor read the new value from
    // here.
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    // The window gets the new font handle. The 0 asks for no immediate redraw, as the control has
    // been invalidated just above.
    if (FHandle) Perform(Windows::WM_SETFONT, reinterpret_cast<WPARAM>(FFont->Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage& Message) {
    TControl::CMCtl3DChanged(Message);
    NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

void TWinControl::Update() {
    if (FHandle) Windows::UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

// ---- TWinControl: focus and keys ----
bool TWinControl::Focused() const { return FHandle && Windows::GetFocus() == FHandle; }

bool TWinControl::CanFocus() {
    TCustomForm* Form = GetParentForm(this);
    // Each control from this one up to the form must be visible and enabled. The form itself is
    // not tested, so the answer can be true for a form that is not showing.
    for (TWinControl* C = this; C && C != Form; C = C->FParent)
        if (!C->FVisible || !C->FEnabled) return false;
    return Form || FParentWindow || FParent;
}

void TWinControl::SetFocus() {
    // With a form, the form moves the focus and so keeps track of its active control; Windows is
    // asked directly only where there is no form.
    if (TCustomForm* F = GetParentForm(this))
        F->FocusControl(this);
    else if (FParentWindow || HandleAllocated())
        Windows::SetFocus(Handle());
    else
        ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool Removing) {
    if (TCustomForm* F = GetParentForm(this)) F->DefocusControl(this, Removing);
}

int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    const auto& L = FParent->FTabList;
    // FTabIndex is a remembered place that changes to the list do not keep up to date. If that
    // place does not hold this control, the whole list is numbered again. After A leaves A, B, C,
    // B still remembers 1, finds C there, and gets 0.
    if (FTabIndex >= L.size() || L[FTabIndex] != this) FParent->NumberTabList();
    return FTabIndex < L.size() && L[FTabIndex] == this ? int(FTabIndex) : -1;
}

void TWinControl::NumberTabList() const {
    for (size_t I = 0; I < FTabList.size(); ++I) FTabList[I]->FTabIndex = I;
}

void TWinControl::SetTabOrder(int Value) {
    // While a form is read, siblings arrive in creation order, not tab order: sort them once
    // they are all there (the parent's Loaded).
    if (ComponentState().Contains(csReading)) {
        FTabOrderRead = Value;
        return;
    }
    const int Old = TabOrder();
    if (Old < 0) return;
    auto& L = FParent->FTabList;
    // Value is the place in the finished list. Moving A to 2 in A, B, C leaves B, C and then gives
    // B, C, A; a Value of 99 is cut to 2 as well. The remembered indices are now out of date, and
    // TabOrder repairs them when asked.
    L.erase(L.begin() + Old);
    Value = std::clamp(Value, 0, int(L.size()));
    L.insert(L.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    if (FTabStop == Value) return;
    FTabStop = Value;
    if (FHandle) {
        // A window that exists keeps its own copy of the tab-stop setting in its style bits, so
        // that one bit is changed and the others are kept.
        Windows::LONG Style = Windows::GetWindowLong(FHandle, Windows::GWL_STYLE);
        Style = Value ? (Style | Windows::LONG(Windows::WS_TABSTOP)) : (Style & ~Windows::LONG(Windows::WS_TABSTOP));
        Windows::SetWindowLong(FHandle, Windows::GWL_STYLE, Style);
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Children with a tab order from the file take that place; the others fill the gaps in
    // their present order.
    const size_t N = FTabList.size();
    // For A with 2, B with none and C with 0, the slots first hold C, empty, A, and B then fills
    // the gap: C, B, A. A number out of range, or one already taken, sends the child to Rest as if
    // it had none.
    std::vector<TWinControl*> Sorted(N, nullptr);
    std::vector<TWinControl*> Rest;
    for (TWinControl* W : FTabList) {
        const int T = W->FTabOrderRead;
        // Used up here, so that a later Loaded does not sort by it again.
        W->FTabOrderRead = -1;
        if (T >= 0 && size_t(T) < N && !Sorted[size_t(T)])
            Sorted[size_t(T)] = W;
        else
            Rest.push_back(W);
    }
    // Each child went either into a slot or into Rest, so there are exactly as many in Rest as
    // empty slots, and Next does not run past the end.
    auto Next = Rest.begin();
    for (TWinControl*& Slot : Sorted)
        if (!Slot) Slot = *Next++;
    FTabList = std::move(Sorted);
    NumberTabList();
    Realign();
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    // Depth first: each control is followed by everything inside it before its next sibling, which
    // is the order Tab goes through nested containers.
    for (TWinControl* W : FTabList) {
        List.push_back(W);
        W->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty()) return nullptr;
    const int N = int(List.size());
    auto It = std::find(List.begin(), List.end(), CurControl);
    // An unknown or null CurControl starts one step before the first candidate: going forward from
    // N - 1 the first step reaches 0, going back from 0 it reaches N - 1.
    int Start = It == List.end() ? (GoForward ? N - 1 : 0) : int(It - List.begin());
    int I = Start;
    do {
        // Wraps at both ends; adding N before taking the remainder keeps the index from going
        // negative.
        I = GoForward ? (I + 1) % N : (I + N - 1) % N;
        TWinControl* C = List[size_t(I)];
        // CheckParent limits the search to direct children. The starting control is tested last,
        // so it is returned itself when nothing else qualifies.
        if (C->CanFocus() && (!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this)) return C;
    } while (I != Start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // When tab stops count, the search covers all descendants; when they do not, it stays among
    // the direct children.
    if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) C->SetFocus();
}

void TWinControl::WMLButtonDown(TMessage& Message) {
    // A press focuses the control (containers excepted), as native controls do for themselves.
    if (!IsDesigning(this) && !FControlStyle.Contains(csAcceptsControls) && !Focused() && CanFocus()) {
        SetFocus();
        // If the focus did not arrive, the press is dropped: no capture, no OnMouseDown and no
        // click.
        if (!Focused()) return;
    }
    TControl::WMLButtonDown(Message);
}

// Tab, the arrows, Return and Escape go to the form as dialog keys unless the control asks for
// them in its answer to WM_GETDLGCODE.
void TWinControl::CNKeyDown(TMessage& Message) {
    // Result 1 means the key is used up. The early returns below leave it so; only the end of the
    // method sets 0 and lets the key go on to the control.
    Message.Result = 1;
    if (!IsDesigning(this)) {
        const uint32_t Key = TWMKey(Message).CharCode();
        // The order decides who wins: first whoever answers CM_CHILDKEY, then the action
        // shortcuts, then the form's dialog keys.
        if (Perform(CM_CHILDKEY, Key, reinterpret_cast<intptr_t>(this)) != 0) return;
        if (ExecuteActionShortCut(GetParentForm(this), uint16_t(Key), Message.LParam)) return;
        // Stays 0 for ordinary keys, which skips the dialog step altogether.
        LRESULT Mask = 0;
        switch (Key) {
            case Windows::VK_TAB: Mask = Windows::DLGC_WANTTAB; break;
            case Windows::VK_LEFT:
            case Windows::VK_RIGHT:
            case Windows::VK_UP:
            case Windows::VK_DOWN: Mask = Windows::DLGC_WANTARROWS; break;
            case Windows::VK_RETURN:
            case Windows::VK_ESCAPE: Mask = Windows::DLGC_WANTALLKEYS; break;
        }
        // A control that answers WM_GETDLGCODE with DLGC_WANTTAB keeps Tab for itself; one that
        // does not lets the form have it. An answer other than 0 to CM_WANTSPECIALKEY keeps the
        // key as well.
        if (Mask && Perform(CM_WANTSPECIALKEY, Key, 0) == 0 && (Perform(Windows::WM_GETDLGCODE, 0, 0) & Mask) == 0) {
            TCustomForm* F = GetParentForm(this);
            if (F && F->Perform(CM_DIALOGKEY, Key, Message.LParam) != 0) return;
        }
    }
    Message.Result = 0;
}

void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 1;
    // Characters are offered to the form as accelerators unless the control wants characters. A
    // system character, typed with Alt, is offered even then.
    if (!IsDesigning(this) &&
        (Message.Msg == CN_SYSCHAR || (Perform(Windows::WM_GETDLGCODE, 0, 0) & Windows::DLGC_WANTCHARS) == 0)) {
        TCustomForm* F = GetParentForm(this);
        if (F && F->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
    }
    Message.Result = 0;
}

void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMEnter(TMessage&) { DoEnter(); }

void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::DoEnter() {
    if (FOnEnter) FOnEnter(this);
}

void TWinControl::DoExit() {
    if (FOnExit) FOnExit(this);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(uint32_t& Key) {
    if (FOnKeyPress) FOnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    TCustomForm* Form = GetParentForm(this);
    // With KeyPreview the form sees the key first and may swallow it or change it, and the control
    // then gets the changed key. The test against this stops the form from previewing its own
    // keys.
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyDown(Message)) return true;
    if (FControlStyle.Contains(csNoStdEvents)) return false;
    uint16_t Key = uint16_t(Message.WParam);
    KeyDown(Key, KeyDataToShiftState(Message.LParam));
    // A handler may replace the key, and default handling then works with the new one. Setting it
    // to 0 swallows the key: this returns true and WMKeyDown skips the default.
    Message.WParam = Key;
    return Key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyUp(Message)) return true;
    if (FControlStyle.Contains(csNoStdEvents)) return false;
    uint16_t Key = uint16_t(Message.WParam);
    KeyUp(Key, KeyDataToShiftState(Message.LParam));
    Message.WParam = Key;
    return Key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != this && Form->KeyPreview() && Form->DoKeyPress(Message)) return true;
    if (FControlStyle.Contains(csNoStdEvents)) return false;
    uint32_t Key = uint32_t(Message.WParam);
    KeyPress(Key);
    Message.WParam = Key;
    return Key == 0;
}

void TWinControl::WMKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}

// ---- TWinControl: children ----
TControl* TWinControl::Controls(int Index) const {
    const int N = int(FControls.size());
    // One index runs over both lists, those without a window first: with 2 of them and 3 windowed
    // ones, index 2 is the first windowed child and 5 raises.
    if (Index < 0 || Index >= ControlCount()) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
    return Index < N ? FControls[size_t(Index)] : FWinControls[size_t(Index - N)];
}

// Climbs from Control through its parents. A control contains itself, and null gives false.
bool TWinControl::ContainsControl(const TControl* Control) const {
    while (Control && Control != this) Control = Control->FParent;
    return Control != nullptr;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
    auto Hit = [&](TControl* C) {
        // What counts is whether the control is on show, which in the designer includes hidden
        // ones.
        const bool Shown = C->FVisible || (IsDesigning(C) && !C->FControlStyle.Contains(csNoDesignVisible));
        if (!Shown || !(C->FEnabled || AllowDisabled)) return false;
        const TRect R = C->BoundsRect();
        if (Pos.X < R.Left || Pos.X >= R.Right || Pos.Y < R.Top || Pos.Y >= R.Bottom) return false;
        // The position handed over is relative to the child, which may still decline the hit.
        return C->Perform(CM_HITTEST, 0, Windows::MAKELPARAM(Pos.X - C->FLeft, Pos.Y - C->FTop)) != 0;
    };
    // Windowed children lie above the others and are tried first. Both lists are searched from the
    // end because the last entry is on top.
    if (AllowWinControls)
        for (size_t I = FWinControls.size(); I-- > 0;)
            if (Hit(FWinControls[I])) return FWinControls[I];
    for (size_t I = FControls.size(); I-- > 0;)
        if (Hit(FControls[I])) return FControls[I];
    return nullptr;
}

void TWinControl::NotifyControls(uint32_t Msg) {
    TMessage M{Msg, 0, 0, 0};
    Broadcast(M);
}

void TWinControl::Broadcast(TMessage& Message) {
    // The count is read again on each round, since a handler may add or remove children.
    for (int I = 0; I < ControlCount(); ++I) {
        Controls(I)->Deliver(Message);
        // One message object goes to the children in turn, and the first answer other than 0 ends
        // the round and remains in Message for the caller.
        if (Message.Result != 0) return;
    }
}

void TWinControl::InsertControl(TControl* AControl) {
    // Set first, because the messages below read the parent's colour, font and 3D look through it.
    AControl->FParent = this;
    // Must match the decrement in RemoveControl, or the count of children taking part in the
    // layout drifts.
    if (AControl->TakesLayout()) ++FLayoutChildren;
    auto* W = dynamic_cast<TWinControl*>(AControl);
    if (W) {
        FWinControls.push_back(W);
        W->FTabIndex = FTabList.size();
        FTabList.push_back(W);
    } else {
        FControls.push_back(AControl);
    }
    // A control being read gets these values in its own Loaded, when its properties are complete.
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
        if (AControl->FParentShowHint) AControl->FShowHint = FShowHint;
        if (W)
            W->UpdateControlState();
        else if (FHandle)
            AControl->Invalidate();
        // Anchor distances are taken before the alignment is asked for, which may move the
        // control.
        AControl->UpdateAnchorRules();
        AControl->RequestAlign();
    }
    AccessibleChildrenChanged(this, AControl, true);
}

void TWinControl::RemoveControl(TControl* AControl) {
    // Reported while the child is still in the lists; InsertControl likewise reports after adding
    // it.
    AccessibleChildrenChanged(this, AControl, false);
    // Gives null for a windowed control whose destructor has already come down to TControl, so
    // neither the focus nor the window is touched through it then.
    auto* W = dynamic_cast<TWinControl*>(AControl);
    if (W && W->FParent == this) {
        // The focus is taken away while the window still exists.
        W->RemoveFocus(true);
        W->DestroyHandle();
    } else if (FHandle) {
        AControl->InvalidateControl(AControl->FVisible, false);
    }
    // By address: the control may be half destroyed, no longer of its windowed type. From the
    // end: a parent frees its controls last first.
    auto Erase = [AControl](auto& List) {
        auto It = std::find_if(List.rbegin(), List.rend(), [AControl](TControl* C) { return C == AControl; });
        // A reverse iterator's base lies one past its element, so it is moved on by one to erase
        // the element found.
        if (It != List.rend()) List.erase(std::next(It).base());
    };
    Erase(FControls);
    Erase(FWinControls);
    Erase(FTabList);
    // Done before FParent is cleared, so that a second removal of the same control does not count
    // twice.
    if (AControl->FParent == this && AControl->TakesLayout()) --FLayoutChildren;
    AControl->FParent = nullptr;
    // A parent being destroyed would only lay out children about to go.
    if (!ComponentState().Contains(csDestroying)) Realign();
}

void TWinControl::SetParent(TWinControl* AParent) {
    // Refuses the control itself and anything inside it, such as a panel put into its own child.
    // That would close a loop, and the walks up through the parents would not end.
    if (AParent && ContainsControl(AParent)) throw EInvalidOperation(SControlParentSetToSelf);
    TControl::SetParent(AParent);
}

// ---- TPaintBox ----
TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    // The canvas gets the control's font and brush colour before each OnPaint, so what a handler
    // changed in them does not last into the next paint.
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    if (FOnPaint) FOnPaint(this);
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
    if (M == D || M <= 0 || D <= 0) return;
    TControl::ChangeScale(M, D);
    ScaleControls(M, D);
}

// Children that follow this control's font have it already scaled when their turn comes.
void TWinControl::ScaleControls(int32_t M, int32_t D) {
    for (int I = 0; I < ControlCount(); ++I) Controls(I)->ChangeScale(M, D);
}

// ---- helpers ----
int32_t ScaledValue(int64_t Value, int32_t M, int32_t D) {
    constexpr int64_t Lo = std::numeric_limits<int32_t>::min(), Hi = std::numeric_limits<int32_t>::max();
    // With no usable divisor the value is only limited to 32 bits, not scaled.
    if (D <= 0) return int32_t(std::clamp(Value, Lo, Hi));
    // Sums of two coordinates at most: |Value| <= 2^32 keeps the product inside 64 bits.
    Value = std::clamp<int64_t>(Value, -(int64_t(1) << 32), int64_t(1) << 32);
    const int64_t P = Value * M;
    // The magnitude is worked out unsigned, since negating the smallest signed value would
    // overflow.
    const uint64_t N = P < 0 ? uint64_t(0) - uint64_t(P) : uint64_t(P);
    uint64_t Q = N / uint64_t(D);
    // Rounds to nearest with halves away from zero: 5 at 3/2 is 15/2, quotient 7 and remainder 1,
    // so 8; -5 gives -8.
    if (2 * (N % uint64_t(D)) >= uint64_t(D)) ++Q;
    const int64_t R = P < 0 ? -int64_t(Q) : int64_t(Q);
    return int32_t(std::clamp(R, Lo, Hi));
}

TWinControl* FindControl(HWND Handle) {
    if (!Handle) return nullptr;
    auto& M = WindowMap();
    auto It = M.find(Handle);
    return It == M.end() ? nullptr : It->second;
}

TControl* GetCaptureControl() {
    TControl* C = FindControl(Windows::GetCapture());
    // Windows knows only which window holds the mouse; CaptureControl names the child in it. It
    // counts only while its parent is that window, otherwise the window's own control is the
    // answer.
    if (C && CaptureControl && CaptureControl->Parent() == C) return CaptureControl;
    return C;
}

void SetCaptureControl(TControl* Control) {
    // Any earlier capture is ended first, so a null Control simply releases the mouse.
    Windows::ReleaseCapture();
    CaptureControl = nullptr;
    if (!Control) return;
    auto* W = dynamic_cast<TWinControl*>(Control);
    if (!W) {
        // A control without a window borrows its parent's, so without a parent nothing is
        // captured.
        if (!Control->Parent()) return;
        CaptureControl = Control;
        W = Control->Parent();
    }
    Windows::SetCapture(W->Handle());
}

TWinControl* FindVCLWindow(const TPoint& Pos) {
    // The window at the point may be a native one inside a control, so the search climbs until it
    // meets one that belongs to a control.
    for (HWND H = Windows::WindowFromPoint(Pos); H; H = Windows::GetParent(H))
        if (TWinControl* C = FindControl(H)) return C;
    return nullptr;
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    TWinControl* W = FindVCLWindow(Pos);
    if (!W) return nullptr;
    // The screen position is converted for the search among the children without a window; when
    // none is hit, the windowed control itself is the target.
    TControl* C = W->ControlAtPos(W->ScreenToClient(Pos), AllowDisabled);
    return C ? C : W;
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TEnumType<TAlign> AlignType{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumType<TAnchorKind> AnchorKindType{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
const TNamedType<TAnchors> AnchorsType{"TAnchors"};
const TEnumType<TFormBorderStyle> BorderStyleType{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TNamedType<TMouseEvent> MouseEventType{"TMouseEvent"};
const TNamedType<TMouseMoveEvent> MouseMoveEventType{"TMouseMoveEvent"};
const TNamedType<TKeyEvent> KeyEventType{"TKeyEvent"};
const TNamedType<TKeyPressEvent> KeyPressEventType{"TKeyPressEvent"};
const TEnumType<THelpType> HelpTypeType{"THelpType", {"htKeyword", "htContext"}};

// What a control takes from its parent is stored only while it is its own. Published for every
// control whatever list it declares: Tag (TComponent), Left, Top, Width, Height, Cursor and Hint;
// the name is the object header's. The rest are published here for the class library's plain
// controls; a class that declares its whole list names those it publishes.

const TPublished<TControl> ControlProperties{
    {"Left", &TControl::Left, &TControl::SetLeft, AlwaysPublished},
    {"Top", &TControl::Top, &TControl::SetTop, AlwaysPublished},
    {"Width", &TControl::Width, &TControl::SetWidth, AlwaysPublished},
    {"Height", &TControl::Height, &TControl::SetHeight, AlwaysPublished},
    {"Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault, TypeInfoCursor, AlwaysPublished},
    {"Action", &TControl::Action, &TControl::SetAction},
    {"Align", &TControl::Align, &TControl::SetAlign, alNone},
    {"Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop}},
    {"Color", &TControl::Color, &TControl::SetColor, clWindow, TypeInfoColor,
     Stored([](TControl* C) { return !C->ParentColor(); })},
    {"Ctl3D", &TControl::Ctl3D, &TControl::SetCtl3D, true, Stored([](TControl* C) { return !C->ParentCtl3D(); })},
    {"Enabled", &TControl::Enabled, &TControl::SetEnabled, true, Stored(NotFromAction)},
    {"Font", &TControl::Font, &TControl::SetFont, Stored([](TControl* C) { return !C->ParentFont(); })},
    {"Hint", &TControl::Hint, &TControl::SetHint, AlwaysPublished, Stored(NotFromAction)},
    {"HelpType", &TControl::HelpType, &TControl::SetHelpType, htContext, AlwaysPublished},
    {"HelpKeyword", &TControl::HelpKeyword, &TControl::SetHelpKeyword, AlwaysPublished},
    {"HelpContext", &TControl::HelpContext, &TControl::SetHelpContext, 0, AlwaysPublished},
    {"ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true},
    {"ParentCtl3D", &TControl::ParentCtl3D, &TControl::SetParentCtl3D, true},
    {"ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true},
    {"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true},
    {"ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false,
     Stored([](TControl* C) { return !C->ParentShowHint(); })},
    {"Visible", &TControl::Visible, &TControl::SetVisible, true, Stored(NotFromAction)},
    {"OnClick", &TControl::OnClick, &TControl::SetOnClick},
    {"OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick},
    {"OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown},
    {"OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove},
    {"OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp},
    {"OnResize", &TControl::OnResize, &TControl::SetOnResize},
    // What the designer records beside the published properties, after them.
    {"DesignSize", &TControl::DesignSize, &TControl::SetDesignSize, AlwaysPublished, DefinedProperty,
     Stored([](TControl* C) { return !C->DesignSize().empty(); })},
    {"ExplicitLeft", &TControl::ExplicitLeft, &TControl::SetExplicitLeft, AlwaysPublished, DefinedProperty,
     Stored([](TControl* C) { return C->ExplicitStored(0); })},
    {"ExplicitTop", &TControl::ExplicitTop, &TControl::SetExplicitTop, AlwaysPublished, DefinedProperty,
     Stored([](TControl* C) { return C->ExplicitStored(1); })},
    {"ExplicitWidth", &TControl::ExplicitWidth, &TControl::SetExplicitWidth, AlwaysPublished, DefinedProperty,
     Stored([](TControl* C) { return C->ExplicitStored(2); })},
    {"ExplicitHeight", &TControl::ExplicitHeight, &TControl::SetExplicitHeight, AlwaysPublished, DefinedProperty,
     Stored([](TControl* C) { return C->ExplicitStored(3); })},
};

// The default of -1 is what TabOrder() gives without a parent; a control in its parent's tab list
// has 0 or more. During reading the setter only notes the number, and the parent's Loaded puts the
// children in order.
const TPublished<TWinControl> WinControlProperties{
    {"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1},
    {"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false},
    {"OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter},
    {"OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit},
    {"OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::SetOnKeyDown},
    {"OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::SetOnKeyPress},
    {"OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::SetOnKeyUp},
};

}  // namespace
}  // namespace Vcl
