// Forms and the application.
//
// Sections: TCustomForm (life, showing and closing, focus, painting, messages) · TApplication
// · the screen · helpers · published properties.
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Accessibility.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::HDC;
using Windows::HWND;
using Windows::TPoint;

namespace {
// Compared with the low word of WM_ACTIVATE's WParam; the high word holds the minimized state and
// must be left out.
constexpr Windows::WPARAM WA_INACTIVE = 0;
// Enough for any real backlog; it only stops a window that never validates from spinning.
constexpr int MaxMessagesPerRound = 100000;
}  // namespace

// Both are made during static initialization, in this order. The form constructor reads Screen for
// its resolution, so no form may be constructed before this point.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// ---- TCustomForm: life ----
TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner),
      FCanvas(new TControlCanvas),
      FPixelsPerInch(Screen->PixelsPerInch()),
      FHorzScrollBar(new TControlScrollBar(sbHorizontal)),
      FVertScrollBar(new TControlScrollBar(sbVertical)) {
    // The fields below are set directly, so no setter acts on a half-built form. Starting at the
    // screen's resolution means a form made in code has nothing to scale in Loaded.
    FCanvas->SetControl(this);
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FVisible = false;
    FParentFont = false;
    FParentCtl3D = false;
    FWidth = 320;
    FHeight = 240;
    SetColor(clBtnFace);
}

TCustomForm::~TCustomForm() {
    // Marking the form first makes DefocusControl and SetFocusedControl return early while its
    // controls go. OnDestroy runs next, while the canvas and scroll bars still exist.
    Destroying();
    if (FOnDestroy) FOnDestroy(this);
    FActiveControl = nullptr;
    FFocusedControl = nullptr;
    delete FCanvas;
    FCanvas = nullptr;
    delete FHorzScrollBar;
    delete FVertScrollBar;
}

void TCustomForm::AfterConstruction() {
    // OnCreate fires once, however often this is called.
    if (FCreated) return;
    FCreated = true;
    if (FOnCreate) FOnCreate(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // The form keeps plain pointers to its menu and to controls it does not own; each is dropped
    // here when its target goes, so none is left dangling.
    if (Operation != opRemove) return;
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == static_cast<TComponent*>(FActiveControl)) FActiveControl = nullptr;
    if (AComponent == static_cast<TComponent*>(FFocusedControl)) FFocusedControl = nullptr;
}

// Loaded, ChangeScale and ClientRect also call this without making a window, to work out how large
// the frame will be, so it must do nothing but fill in Params.
void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A form is shown when it starts showing (CM_SHOWINGCHANGED), not at creation.
    Params.Style &= ~(Windows::WS_CHILD | Windows::WS_VISIBLE);
    switch (FBorderStyle) {
        case bsNone: Params.Style |= Windows::WS_POPUP; break;
        case bsSingle:
        case bsToolWindow: Params.Style |= Windows::WS_CAPTION | Windows::WS_SYSMENU; break;
        case bsSizeable:
        case bsSizeToolWin: Params.Style |= Windows::WS_CAPTION | Windows::WS_SYSMENU | Windows::WS_THICKFRAME; break;
        case bsDialog: Params.Style |= Windows::WS_POPUP | Windows::WS_CAPTION | Windows::WS_SYSMENU; break;
    }
    // Taken out after the switch, because most border styles have just added it.
    if (!FBorderIcons.Contains(biSystemMenu)) Params.Style &= ~Windows::WS_SYSMENU;
    Params.WndParent = nullptr;
}

void TCustomForm::SetPixelsPerInch(int32_t Value) {
    // The limits also keep zero and negative values away from Loaded, which uses this as the
    // divisor when scaling.
    if (Value < MinPixelsPerInch || Value > MaxPixelsPerInch)
        throw EInvalidOperation(Format(SInvalidPixelsPerInch, {IntToStr(Value)}));
    FPixelsPerInch = Value;
}

void TCustomForm::SetDesignTimePPI(int32_t Value) {
    if (Value < MinPixelsPerInch || Value > MaxPixelsPerInch)
        throw EInvalidOperation(Format(SInvalidPixelsPerInch, {IntToStr(Value)}));
    FDesignTimePPI = Value;
    // While a form file is being read, this sets the resolution that Loaded scales from as well;
    // if the file also has PixelsPerInch, the one read later wins.
    if (ComponentState().Contains(csReading)) FPixelsPerInch = Value;
}

void TCustomForm::Loaded() {
    const int32_t Now = Screen->PixelsPerInch();
    if (FScaled && FPixelsPerInch != Now) {
        // An outer size from the file holds the frame as it was at the file's resolution; the
        // screen's frame goes around the same client area before that scales.
        TCreateParams Params;
        // No window is needed for this: the styles alone tell how thick the frame is at each
        // resolution.
        CreateParams(Params);
        Windows::TRect Then{0, 0, 0, 0}, Here{0, 0, 0, 0};
        Windows::AdjustWindowRectExForDpi(&Then, Params.Style, Windows::FALSE, Params.ExStyle, Windows::UINT(FPixelsPerInch));
        Windows::AdjustWindowRectEx(&Here, Params.Style, Windows::FALSE, Params.ExStyle);
        // A side whose client size was given is left alone, as ChangeScale starts from that size.
        // Otherwise the frames are exchanged: 336 wide with a frame of 16 then and 22 now becomes
        // 342, which keeps the client area at 320.
        SetBounds(FLeft, FTop, FClientWidth >= 0 ? FWidth : SaturatedCoord(int64_t(FWidth) - Then.Width() + Here.Width()),
                  FClientHeight >= 0 ? FHeight : SaturatedCoord(int64_t(FHeight) - Then.Height() + Here.Height()));
        // The screen's resolution over the file's: from 96 to 144 a client width of 320 becomes
        // 480. Storing the new resolution afterwards keeps a second Loaded from scaling again.
        ChangeScale(Now, FPixelsPerInch);
        FPixelsPerInch = Now;
    }
    TWinControl::Loaded();
}

// Scales the form by M / D. The client area, fonts, constraints and controls grow; the frame keeps
// its size and the form its position. Equal, zero or negative values change nothing.
void TCustomForm::ChangeScale(int32_t M, int32_t D) {
    if (M == D || M <= 0 || D <= 0) return;
    // The form's own font first, so the controls that follow it have it scaled already.
    if (!FParentFont) FFont->SetHeight(ScaledValue(FFont->Height(), M, D));
    Windows::TRect Frame{0, 0, 0, 0};
    // A window tells its real frame as the difference between outer and client size; without one
    // the frame is computed from the styles.
    if (HandleAllocated()) {
        Frame.Right = FWidth - ClientWidth();
        Frame.Bottom = FHeight - ClientHeight();
    } else {
        TCreateParams Params;
        CreateParams(Params);
        Windows::AdjustWindowRectEx(&Frame, Params.Style, Windows::FALSE, Params.ExStyle);
    }
    // A client size given before the window exists is what the window gets when it is made.
    const bool Given = !HandleAllocated();
    // The unscaled size is taken before the stored one is scaled in the next lines; the other way
    // round, a given client size would be scaled twice.
    const int32_t ClientW = Given && FClientWidth >= 0 ? FClientWidth : SaturatedCoord(int64_t(FWidth) - Frame.Width());
    const int32_t ClientH = Given && FClientHeight >= 0 ? FClientHeight : SaturatedCoord(int64_t(FHeight) - Frame.Height());
    if (FClientWidth >= 0) FClientWidth = ScaledValue(FClientWidth, M, D);
    if (FClientHeight >= 0) FClientHeight = ScaledValue(FClientHeight, M, D);
    // The limits are scaled before the new bounds are set, so size and limits are in the same
    // scale when they meet.
    ScaleConstraints(M, D);
    // The frame is added after scaling. For a client width of 320 scaled by 144 / 96 with a frame
    // of 22, the outer width is 480 + 22 = 502. The sums are made in 64 bits so that extreme sizes
    // are brought into range instead of overflowing.
    SetBounds(FLeft, FTop, SaturatedCoord(int64_t(ScaledValue(ClientW, M, D)) + Frame.Width()),
              SaturatedCoord(int64_t(ScaledValue(ClientH, M, D)) + Frame.Height()));
    ScaleControls(M, D);
}

void TCustomForm::CreateWnd() {
    // From here on HandleAllocated holds, so ClientWidth and ClientHeight answer from the window
    // and no longer from the stored values.
    TWinControl::CreateWnd();
    // The frame is known now: the client size given before grows the window around it.
    if (FClientWidth >= 0) TControl::SetClientWidth(FClientWidth);
    if (FClientHeight >= 0) TControl::SetClientHeight(FClientHeight);
}

int32_t TCustomForm::ClientWidth() {
    // A negative FClientWidth means that none was given. A stored one counts until the window
    // exists; after that the window's own size is the truth.
    return FClientWidth >= 0 && !HandleAllocated() ? FClientWidth : TControl::ClientWidth();
}

int32_t TCustomForm::ClientHeight() {
    return FClientHeight >= 0 && !HandleAllocated() ? FClientHeight : TControl::ClientHeight();
}

// Before the window exists: the client size given, else the outer size less the frame to come.
Windows::TRect TCustomForm::ClientRect() {
    if (HandleAllocated()) return TWinControl::ClientRect();
    TCreateParams Params;
    CreateParams(Params);
    Windows::TRect Frame{0, 0, 0, 0};
    Windows::AdjustWindowRectEx(&Frame, Params.Style, Windows::FALSE, Params.ExStyle);
    // Never below zero: an outer size smaller than the frame leaves an empty client area.
    return {0, 0, FClientWidth >= 0 ? FClientWidth : std::max(0, SaturatedCoord(int64_t(FWidth) - Frame.Width())),
            FClientHeight >= 0 ? FClientHeight : std::max(0, SaturatedCoord(int64_t(FHeight) - Frame.Height()))};
}

void TCustomForm::SetClientWidth(int32_t Value) {
    // The value is kept for CreateWnd. Until then the outer width takes the same number, without
    // the frame: 400 gives a width of 400 now and 416 once a window with a frame of 16 is made.
    FClientWidth = Value;
    if (HandleAllocated())
        TControl::SetClientWidth(Value);
    else
        SetWidth(Value);
}

void TCustomForm::SetClientHeight(int32_t Value) {
    FClientHeight = Value;
    if (HandleAllocated())
        TControl::SetClientHeight(Value);
    else
        SetHeight(Value);
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    // The system menu is part of the window style chosen in CreateParams, so an existing window
    // has to be made again; without one the next creation picks up the value.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    FMenu = Value;
    // The menu may belong to another owner; asking for its notice lets Notification clear FMenu
    // when the menu is destroyed.
    if (Value) Value->FreeNotification(this);
}

void TCustomForm::ApplyPosition() {
    if (ComponentState().Contains(csDesigning)) return;
    Windows::TRect Area{0, 0, Windows::GetSystemMetrics(Windows::SM_CXSCREEN),
                        Windows::GetSystemMetrics(Windows::SM_CYSCREEN)};
    TCustomForm* Around = nullptr;
    if (FPosition == poMainFormCenter && Application) Around = Application->MainForm();
    if (FPosition == poOwnerFormCenter) Around = dynamic_cast<TCustomForm*>(Owner());
    // A form cannot be centred on itself. With no other form to go by, Area stays the whole
    // screen.
    if (Around == this) Around = nullptr;
    switch (FPosition) {
        case poScreenCenter:
        case poDesktopCenter: break;
        case poMainFormCenter:
        case poOwnerFormCenter:
            if (Around) Area = Around->BoundsRect();
            break;
        // The remaining positions leave the bounds as they are.
        default: return;
    }
    // Half the spare room goes on each side: 320 by 240 on a screen of 1920 by 1080 lands at 800,
    // 420. A form larger than the area gets a negative offset and sticks out evenly on both sides.
    SetBounds(SaturatedCoord(int64_t(Area.Left) + (int64_t(Area.Width()) - Width()) / 2),
              SaturatedCoord(int64_t(Area.Top) + (int64_t(Area.Height()) - Height()) / 2), Width(), Height());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

// ---- TCustomForm: showing and closing ----
void TCustomForm::Show() {
    SetVisible(true);
    // Raises the form even when it was visible already. The flags make the zeros for position and
    // size count for nothing.
    if (HandleAllocated())
        Windows::SetWindowPos(FHandle, Windows::HWND_TOP, 0, 0, 0, 0,
                              Windows::SWP_NOMOVE | Windows::SWP_NOSIZE | Windows::SWP_NOACTIVATE);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::CMShowingChanged(TMessage&) {
    if (!FHandle) return;
    if (FShowing) {
        // The position is set and OnShow runs before the window appears, so changes made there are
        // not seen as a jump. Activation comes last, as the focus needs a window that is on
        // screen.
        ApplyPosition();
        DoShow();
        Windows::ShowWindow(FHandle, Windows::SW_SHOWNORMAL);
        SetActive(true);
    } else {
        // OnHide runs while the window can still be seen; it is hidden and deactivated afterwards.
        DoHide();
        Windows::ShowWindow(FHandle, Windows::SW_HIDE);
        SetActive(false);
    }
}

void TCustomForm::DoShow() {
    if (FOnShow) FOnShow(this);
}

void TCustomForm::DoHide() {
    if (FOnHide) FOnHide(this);
}

bool TCustomForm::CloseQuery() {
    // A form without a handler may close.
    bool CanClose = true;
    if (FOnCloseQuery) FOnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (FOnClose) FOnClose(this, Action);
}

void TCustomForm::Close() {
    // A modal form only records its result here and stays open; the loop in ShowModal ends it.
    if (FModal) {
        FModalResult = mrCancel;  // ShowModal asks OnCloseQuery and OnClose
        return;
    }
    // OnCloseQuery can refuse before OnClose is asked; OnClose can still refuse by setting caNone.
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone) return;
    // Closing the main form ends the program whatever action was chosen, caNone excepted; caFree
    // and caHide make a difference for other forms.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (Action == caFree)
        Release();
    else
        Hide();
}

// Posted, not done at once, so that an event handler of this very form can call it and still
// return into a living object.
void TCustomForm::Release() { Windows::PostMessage(Handle(), CM_RELEASE, 0, 0); }

// Nothing may touch the form after this; Dispatch returns straight away without using a member.
void TCustomForm::CMRelease(TMessage&) { delete this; }

void TCustomForm::WMClose(TMessage&) { Close(); }

// ---- TCustomForm: focus ----
void TCustomForm::SetActive(bool Value) {
    // Both CMShowingChanged and WMActivate lead here; the test keeps OnActivate and OnDeactivate
    // to one call per change.
    if (FActive == Value) return;
    FActive = Value;
    if (Value) {
        // The first activation picks the first control in tab order. While designing none is
        // picked, and the form itself takes the focus.
        if (!FActiveControl && !ComponentState().Contains(csDesigning))
            FActiveControl = FindNextControl(nullptr, true, true, false);
        SetWindowFocus();
        if (FOnActivate) FOnActivate(this);
    } else if (FOnDeactivate) {
        FOnDeactivate(this);
    }
}

void TCustomForm::WMActivate(TMessage& Message) {
    // The default handling runs first, so the focus that SetActive chooses is the one that stays.
    DefaultHandler(Message);
    SetActive(Windows::LOWORD(Message.WParam) != WA_INACTIVE);
}

void TCustomForm::SetWindowFocus() {
    TWinControl* Target = FActiveControl ? FActiveControl : this;
    // A control that neither has a window nor is showing cannot take the focus yet, so the form
    // takes it for now; FActiveControl still remembers the control.
    if (!Target->HandleAllocated() && !Target->Showing() && Target != this) Target = this;
    HWND H = Target->Handle();
    if (!H) return;
    // The state marks a focus change that the form itself asked for. SetFocusedControl also clears
    // it, and clearing it again here covers the case where the change never got that far.
    Target->SetControlState(Target->ControlState() + csFocusing);
    Windows::SetFocus(H);
    Target->SetControlState(Target->ControlState() - csFocusing);
}

bool TCustomForm::CanFocus() { return FVisible && FEnabled; }

void TCustomForm::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation(SCannotFocus);
    SetWindowFocus();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    const bool Loading = ComponentState().Contains(csLoading);
    // The control must lie inside this form and not be the form itself. Whether it can take the
    // focus is not asked while loading, since it may still be incomplete; null is accepted and
    // clears the active control.
    if (Control && !(Control != this && GetParentForm(Control) == this && (Loading || Control->CanFocus())))
        throw EInvalidOperation(SCannotFocus);
    FActiveControl = Control;
    // An inactive form just remembers the control; SetActive gives it the focus later.
    if (!Loading && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
    const bool WasActive = FActive;
    SetActiveControl(Control);
    // For an inactive form SetActiveControl has moved nothing, so the focus is set here, and a
    // hidden or disabled form raises.
    if (!WasActive)
        SetFocus();
    else if (Control && !Control->Focused())
        SetWindowFocus();  // the focus may have left for a window the form does not know of
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (ComponentState().Contains(csDestroying)) return;
    // The record moves up to the parent, which stays, so the next focus change starts its way out
    // from a control that still exists.
    if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

// Brings the form's records in line with a focus change: CM_EXIT goes up from the old control to
// the nearest parent shared with the new one, then CM_ENTER goes down to the new one. Returns
// false when the form is being destroyed, the control is not in it, or a handler has moved the
// focus meanwhile.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (ComponentState().Contains(csDestroying) || !Control || !ContainsControl(Control)) return false;
    // Each call takes a new number. A handler that moves the focus starts a nested call, which
    // raises the count; the outer call then sees a different number and stops, leaving the records
    // to the newer one.
    const int Round = ++FFocusCount;
    Control->SetControlState(Control->ControlState() - csFocusing);
    if (Control != this) FActiveControl = Control;
    // A control that refuses to be left raises from CM_EXIT and takes the focus back; one that
    // cannot take it back (hidden or disabled meanwhile) has lost it all the same, so the records
    // follow the focus before its refusal is passed on.
    std::exception_ptr Refusal;
    // Going from an edit in one panel to an edit in another, the old edit and then its panel are
    // left; the loop stops at the form, which contains both.
    while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
        try {
            FFocusedControl->Perform(CM_EXIT, 0, 0);
        } catch (...) {
            // If the handler has moved the focus before raising, the records belong to the newer
            // call, so the exception goes straight out.
            if (Round != FFocusCount) throw;
            if (!Refusal) Refusal = std::current_exception();
        }
        if (Round != FFocusCount) return false;
        // Tested again because the handler may have removed the control and thereby cleared the
        // record.
        FFocusedControl = FFocusedControl ? FFocusedControl->Parent() : nullptr;
    }
    // Each pass climbs from the new control to the one just below the current record, so
    // containers are entered from the outside in. With no record at all the climb ends at the
    // form, which is entered first.
    while (FFocusedControl != Control) {
        TWinControl* Step = Control;
        while (Step->Parent() != FFocusedControl && Step->Parent()) Step = Step->Parent();
        FFocusedControl = Step;
        Step->Perform(CM_ENTER, 0, 0);
        if (Round != FFocusCount) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Control));
    // Passed on after CM_FOCUSCHANGED, when the records already match the new focus. Of several
    // refusals the first is the one raised.
    if (Refusal) std::rethrow_exception(Refusal);
    return true;
}

// ---- TCustomForm: painting and messages ----
void TCustomForm::WMPaint(TMessage& Message) { CustomPaintHandler(Message); }

void TCustomForm::PaintWindow(HDC DC) {
    // The canvas draws on this DC just for as long as Bind lives, which covers the OnPaint
    // handler.
    TCanvasPaintBinding Bind(FCanvas, DC);
    Paint();
}

void TCustomForm::Paint() {
    if (FOnPaint) FOnPaint(this);
}

// A press on the form itself leaves the focus where it is.
void TCustomForm::WMLButtonDown(TMessage& Message) { TControl::WMLButtonDown(Message); }

void TCustomForm::CMDialogKey(TMessage& Message) {
    const uint32_t Key = TCMDialogKey(Message).CharCode();
    switch (Key) {
        case Windows::VK_TAB:
            // GetKeyState is negative while a key is down. Tab alone goes forward and Shift+Tab
            // back; Ctrl+Tab is left to the inherited handler.
            if (Windows::GetKeyState(Windows::VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, Windows::GetKeyState(Windows::VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case Windows::VK_LEFT:
        case Windows::VK_RIGHT:
        case Windows::VK_UP:
        case Windows::VK_DOWN:
            if (FActiveControl && FActiveControl->Parent()) {
                // Arrows move among the controls sharing the active control's parent, right and
                // down going forward. The last argument is false, so unlike Tab they also reach
                // controls that are not tab stops.
                FActiveControl->Parent()->SelectNext(FActiveControl, Key == Windows::VK_RIGHT || Key == Windows::VK_DOWN,
                                                     false);
                Message.Result = 1;
            }
            return;
    }
    TWinControl::CMDialogKey(Message);
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case Windows::WM_CLOSE: WMClose(Message); break;
        case Windows::WM_ACTIVATE: WMActivate(Message); break;
        case CM_RELEASE: CMRelease(Message); break;
        case Windows::WM_GETMINMAXINFO: WMGetMinMaxInfo(Message); break;
        default: TWinControl::Dispatch(Message); break;
    }
}

// The constraints bound the sizes the user may drag the frame to (the window manager's size
// hints on X11); a limit of 0 leaves that side to the default.
void TCustomForm::WMGetMinMaxInfo(TMessage& Message) {
    // The inherited handling comes first, since the limits below must overwrite what it puts into
    // the structure.
    TWinControl::Dispatch(Message);
    auto* Info = reinterpret_cast<Windows::MINMAXINFO*>(Message.LParam);
    if (!Info) return;
    const TSizeConstraints& C = *FConstraints;
    if (C.MinWidth() > 0) Info->ptMinTrackSize.X = C.MinWidth();
    if (C.MinHeight() > 0) Info->ptMinTrackSize.Y = C.MinHeight();
    if (C.MaxWidth() > 0) Info->ptMaxTrackSize.X = C.MaxWidth();
    if (C.MaxHeight() > 0) Info->ptMaxTrackSize.Y = C.MaxHeight();
    Message.Result = 0;
}

// ---- TApplication ----
TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    CancelHint();
    // The components go while the global still points here, so code run by their destructors can
    // use Application; it is cleared last, and only if it names this object.
    Destroying();
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(FMainForm)) FMainForm = nullptr;
}

void TApplication::Run() {
    FTerminated = false;
    StartAccessibility();
    // Noted before the loop: a program that had a main form also ends when that form is destroyed,
    // while one without it runs until it is told to quit.
    const bool HasMainForm = FMainForm != nullptr;
    if (FMainForm) FMainForm->Show();
    while (!FTerminated && (!HasMainForm || FMainForm))
        if (!HandleMessage()) break;
}

void TApplication::Dispatch(Windows::MSG& Msg) {
    Windows::TranslateMessage(&Msg);
    Windows::DispatchMessage(&Msg);
}

bool TApplication::ProcessMessage(Windows::MSG& Msg) {
    // The null window takes messages for every window of the thread, and WM_QUIT too. The result
    // says whether a message was taken, not whether it was dispatched.
    if (!Windows::PeekMessage(&Msg, nullptr, 0, 0, Windows::PM_REMOVE)) return false;
    if (Msg.message == Windows::WM_QUIT)
        FTerminated = true;
    else if (!TWinControl::IsKeyMsg(Msg))
        Dispatch(Msg);
    return true;
}

void TApplication::ProcessMessages() {
    Windows::MSG Msg{};
    for (int I = 0; I < MaxMessagesPerRound && ProcessMessage(Msg); ++I) {
    }
    DoMouseIdle();
}

bool TApplication::HandleMessage() {
    Windows::MSG Msg{};
    // Idle work waits until the queue is empty. It runs once, and GetMessage then sleeps until
    // something arrives, so an idle program uses no processor time.
    if (ProcessMessage(Msg)) return true;
    Idle();
    const Windows::BOOL R = Windows::GetMessage(&Msg, nullptr, 0, 0);
    // GetMessage gives -1 on an error and 0 for WM_QUIT; both end the loop in Run, but only the
    // second sets FTerminated.
    if (R == -1) return false;
    if (R == 0) {
        FTerminated = true;
        return false;
    }
    if (!TWinControl::IsKeyMsg(Msg)) Dispatch(Msg);
    return true;
}

void TApplication::Idle() {
    DoMouseIdle();
    UpdateActions();
    if (FOnIdle) FOnIdle(this);
}

// Posts WM_QUIT and returns, so the calling code goes on; the loop ends when it takes the message.
void TApplication::Terminate() { Windows::PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    if (FOnException)
        FOnException(Sender, E);
    else
        std::fprintf(stderr, "%s: %s\n", FTitle.empty() ? "Exception" : FTitle.c_str(), E.what());
}

// Leave first, then enter; each names the control it goes to in LParam.
void TApplication::UpdateMouseControl(const TPoint& ScreenPos) {
    TControl* Now = FindDragTarget(ScreenPos, true);
    if (Now == FMouseControl) return;
    TControl* Old = FMouseControl;
    // Stored before the messages go out, so a handler that comes back here finds the new control
    // and does not send them again.
    FMouseControl = Now;
    if (Old) Old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<intptr_t>(Old));
    // The leave handler may have destroyed the new control, and ControlDestroyed then clears
    // FMouseControl. Comparing the two pointers first avoids a call into freed memory, and the
    // next line repeats the test after the enter handler.
    if (Now && FMouseControl == Now) Now->Perform(CM_MOUSEENTER, 0, reinterpret_cast<intptr_t>(Now));
    if (FMouseControl == Now) HintControlChanged(Now);
}

void TApplication::DoMouseIdle() {
    TPoint P;
    // Run when the queue is empty, this also notices a control that appeared or moved under a
    // pointer that stands still.
    if (Windows::GetCursorPos(&P)) UpdateMouseControl(P);
}

void TApplication::ControlDestroyed(TControl* Control) {
    AccessibleControlDestroyed(Control);
    HintControlGone(Control);
    // No CM_MOUSELEAVE is sent, as the control is on its way out and could not handle it; the
    // pointers are simply dropped.
    if (FMouseControl == Control) FMouseControl = nullptr;
    if (static_cast<TControl*>(FMainForm) == Control) FMainForm = nullptr;
}

// The mouse is no longer over a control whose window went.
void TApplication::WindowDestroyed(TWinControl* Control) {
    HintControlGone(Control);
    // The control under the mouse may be a child of the one whose window went, so containment is
    // tested, not equality.
    if (!FMouseControl || !Control->ContainsControl(FMouseControl)) return;
    TControl* Old = FMouseControl;
    FMouseControl = nullptr;
    // Unlike in ControlDestroyed, the control may outlive its window and needs to hear that the
    // mouse has left.
    if (!Old->ComponentState().Contains(csDestroying))
        Old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<intptr_t>(Old));
}

// ---- the screen ----
namespace {
int ScreenCaps(int Index) {
    // Asked anew on every call and not kept, so a changed screen shows up at the next one.
    const HDC DC = Windows::GetDC(nullptr);
    const int V = Windows::GetDeviceCaps(DC, Index);
    Windows::ReleaseDC(nullptr, DC);
    return V;
}
}  // namespace

int32_t TScreen::PixelsPerInch() const { return ScreenCaps(Windows::LOGPIXELSY); }
int32_t TScreen::Width() const { return ScreenCaps(Windows::HORZRES); }
int32_t TScreen::Height() const { return ScreenCaps(Windows::VERTRES); }

void TScreen::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    TPoint P;
    Windows::GetCursorPos(&P);
    // A set cursor applies everywhere at once. Going back to crDefault instead asks the window
    // under the pointer, provided it belongs to one of our controls.
    const HWND Under = Value == crDefault ? Windows::WindowFromPoint(P) : nullptr;
    if (!Under || !FindControl(Under)) {
        Windows::SetCursor(Cursors(Value));
        return;
    }
    // The controls decide again, as on the pointer's next move.
    const Windows::LRESULT Hit = Windows::SendMessage(Under, Windows::WM_NCHITTEST, 0, Windows::MAKELPARAM(P.X, P.Y));
    // The message is built as the system does it, with the hit test in the low word and the mouse
    // message in the high word.
    Windows::SendMessage(Under, Windows::WM_SETCURSOR, reinterpret_cast<Windows::WPARAM>(Under),
                         Windows::MAKELPARAM(int32_t(Hit), int32_t(Windows::WM_MOUSEMOVE)));
}

Windows::HCURSOR TScreen::Cursors(TCursor Index) const {
    using namespace Windows;
    // Registered cursors are searched first, so SetCursors can also replace a built-in one.
    for (const auto& [C, H] : FCursors)
        if (C == Index) return H;
    switch (Index) {
        case crNone: return nullptr;
        case crArrow: return LoadCursor(nullptr, IDC_ARROW);
        case crCross: return LoadCursor(nullptr, IDC_CROSS);
        case crIBeam: return LoadCursor(nullptr, IDC_IBEAM);
        case crSizeNESW: return LoadCursor(nullptr, IDC_SIZENESW);
        case crSizeNS: return LoadCursor(nullptr, IDC_SIZENS);
        case crSizeNWSE: return LoadCursor(nullptr, IDC_SIZENWSE);
        case crSizeWE: return LoadCursor(nullptr, IDC_SIZEWE);
        case crUpArrow: return LoadCursor(nullptr, IDC_UPARROW);
        case crHourGlass: return LoadCursor(nullptr, IDC_WAIT);
        case crDrag: return LoadThemeCursor("dnd-move");
        case crNoDrop: return LoadThemeCursor("no-drop");
        case crHSplit: return LoadThemeCursor("col-resize");
        case crVSplit: return LoadThemeCursor("row-resize");
        case crMultiDrag: return LoadThemeCursor("dnd-copy");
        case crSQLWait: return LoadCursor(nullptr, IDC_WAIT);
        case crNo: return LoadCursor(nullptr, IDC_NO);
        case crAppStart: return LoadCursor(nullptr, IDC_APPSTARTING);
        case crHelp: return LoadCursor(nullptr, IDC_HELP);
        case crHandPoint: return LoadCursor(nullptr, IDC_HAND);
        case crSizeAll: return LoadCursor(nullptr, IDC_SIZEALL);
        // An unknown index becomes crDefault, which may have a registered cursor of its own. The
        // test on crDefault ends the recursion at the arrow.
        default: return Index == crDefault ? LoadCursor(nullptr, IDC_ARROW) : Cursors(crDefault);  // none of its own
    }
}

void TScreen::SetCursors(TCursor Index, Windows::HCURSOR Value) {
    // Erasing first keeps one entry per index. A null Value therefore just removes the entry, and
    // a built-in index shows its own cursor again.
    std::erase_if(FCursors, [&](const auto& E) { return E.first == Index; });
    if (Value) FCursors.emplace_back(Index, Value);
}
// ---- TControlScrollBar, TCustomFrame ----
void TControlScrollBar::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TControlScrollBar*>(Source);
    if (!S) return TPersistent::Assign(Source);
    // The fields are copied directly, so OnChange fires once at the end and not for every value.
    FIncrement = S->FIncrement;
    FMargin = S->FMargin;
    FPosition = S->FPosition;
    FRange = S->FRange;
    FSmooth = S->FSmooth;
    FTracking = S->FTracking;
    FVisible = S->FVisible;
    if (FOnChange) FOnChange(this);
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 320;
    FHeight = 240;
}

// ---- helpers ----
TCustomForm* GetParentForm(const TControl* Control) {
    if (!Control) return nullptr;
    while (Control->Parent()) Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(Control));
}

TCustomForm* ValidParentForm(const TControl* Control) {
    TCustomForm* F = GetParentForm(Control);
    // The name goes into the message, or an empty text when there is no control at all.
    if (!F) throw EInvalidOperation(Format(SParentRequired, {Control ? Control->Name() : std::string()}));
    return F;
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

const TNamedType<TCloseEvent> CloseEventType{"TCloseEvent"};
const TNamedType<TCloseQueryEvent> CloseQueryEventType{"TCloseQueryEvent"};
// The names are a plain list, so position alone can tie them to the values; they must stay in the
// order of the enumerators.
const TEnumType<TPosition> PositionType{"TPosition",
                                        {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                         "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
const TEnumType<TBorderIcon> BorderIconType{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TNamedType<TBorderIcons> BorderIconsType{"TBorderIcons"};
const TEnumType<TFormStyle> FormStyleType{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};

// The last value in a row is the property's default and has to agree with the initial value in the
// class. Range is written just when it is not worked out automatically.
const TPublished<TControlScrollBar> ControlScrollBarProperties{
    {"Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement, 8},
    {"Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin, 0},
    {"Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition, 0},
    {"Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, 0,
     Stored([](TControlScrollBar* B) { return !B->AutoRange(); })},
    {"Smooth", &TControlScrollBar::Smooth, &TControlScrollBar::SetSmooth, false},
    {"Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking, false},
    {"Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true},
};

// The counterpart of the test used for ClientWidth and ClientHeight: a form stores either its
// outer or its client size, never both, so the two cannot disagree when read back.
bool SizeStored(TPersistent* P) {
    auto* F = dynamic_cast<TCustomForm*>(P);
    return !F || !F->ClientSizeStored();
}

// A form has no parent to follow, starts hidden and in the button face colour.
const TPublished<TCustomForm> CustomFormProperties{
    {"Color", Inherited, clBtnFace},
    {"ParentColor", Inherited, false},
    {"ParentCtl3D", Inherited, false},
    {"ParentFont", Inherited, false},
    {"Visible", Inherited, false},
    // A form given its client size stores that, not its outer size.
    {"Width", Inherited, Stored(SizeStored)},
    {"Height", Inherited, Stored(SizeStored)},
    {"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl},
    {"AutoSize", &TCustomForm::AutoSize, &TCustomForm::SetAutoSize, false},
    {"BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
     TBorderIcons{biSystemMenu, biMinimize, biMaximize}},
    {"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, bsSizeable},
    {"Caption", &TCustomForm::Caption, &TCustomForm::SetCaption},
    {"ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight,
     Stored([](TCustomForm* F) { return F->ClientSizeStored(); })},
    {"ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth,
     Stored([](TCustomForm* F) { return F->ClientSizeStored(); })},
    {"Constraints", &TCustomForm::Constraints, &TCustomForm::SetConstraints},
    {"FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal},
    {"HorzScrollBar", &TCustomForm::HorzScrollBar, &TCustomForm::SetHorzScrollBar},
    {"VertScrollBar", &TCustomForm::VertScrollBar, &TCustomForm::SetVertScrollBar},
    {"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false},
    {"PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch},
    {"Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true},
    {"Menu", &TCustomForm::Menu, &TCustomForm::SetMenu},
    {"OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder, false},
    {"Position", &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned},
    {"TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight, 0},
    {"OnActivate", &TCustomForm::OnActivate, &TCustomForm::SetOnActivate},
    {"OnClose", &TCustomForm::OnClose, &TCustomForm::SetOnClose},
    {"OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::SetOnCloseQuery},
    {"OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate},
    {"OnDeactivate", &TCustomForm::OnDeactivate, &TCustomForm::SetOnDeactivate},
    {"OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::SetOnDestroy},
    {"OnHide", &TCustomForm::OnHide, &TCustomForm::SetOnHide},
    {"OnPaint", &TCustomForm::OnPaint, &TCustomForm::SetOnPaint},
    {"OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow},
    {"DesignTimePPI", &TCustomForm::DesignTimePPI, &TCustomForm::SetDesignTimePPI, 96},
    {"LCLVersion", &TCustomForm::LCLVersion, &TCustomForm::SetLCLVersion},
};

const TPublished<TCustomFrame> CustomFrameProperties{
    {"DesignTimePPI", &TCustomFrame::DesignTimePPI, &TCustomFrame::SetDesignTimePPI, 96},
    {"LCLVersion", &TCustomFrame::LCLVersion, &TCustomFrame::SetLCLVersion},
};

// Runs during static initialization, so form files can name these classes once the program has
// started.
const bool ClassesRegistered = [] {
    RegisterClass<TForm>("TForm");
    RegisterClass<TFrame>("TFrame");
    return true;
}();

}  // namespace
}  // namespace Vcl
