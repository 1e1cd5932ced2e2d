// The button controls over the native button class: TButtonControl, TButton, TCustomCheckBox,
// TRadioButton.
//
// Sections: TButtonControl · TButton · TCustomCheckBox · TRadioButton · published properties.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

namespace {
// While a form is being designed, WndProc uses this to pass mouse presses on without moving the
// focus to the button.
bool Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }
// Enter and Esc click only on their own, without Shift, Ctrl or Alt.
bool Plain(intptr_t KeyData) {
    // Works from the lParam of the key message, which CMDialogKey passes on unchanged.
    const TShiftState S = KeyDataToShiftState(KeyData);
    return !S.Contains(ssShift) && !S.Contains(ssCtrl) && !S.Contains(ssAlt);
}
}  // namespace

// ---- TButtonControl ----
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

// The window goes first: its last messages still find this control whole.
TButtonControl::~TButtonControl() {
    // CNCtlColor lends the brush to the window for painting, so the brush may be deleted only once
    // the window is gone.
    DestroyHandle();
    if (FBrush) Windows::DeleteObject(FBrush);
}

// Lays down what all the button kinds share: the base parameters, then the native class, then the
// wrap style. Each derived CreateParams calls this first and ORs in its own BS_ kind. The native
// class is registered before CreateSubClass is given its name.
void TButtonControl::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Windows::RegisterButtonClass();
    CreateSubClass(Params, Windows::ButtonClassName);
    if (FWordWrap) Params.Style |= Windows::BS_MULTILINE;
}

void TButtonControl::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    // Wrapping is a style that CreateParams reads, so a new window is made to pick it up.
    // FWordWrap has to be stored before this call.
    RecreateWnd();
}

// A press focuses the button before the native class sees it; what that focusing clicks is
// not a click of the user's.
void TButtonControl::WndProc(TMessage& Message) {
    // Filters messages before the base class passes them on. A press first moves the focus here
    // and then goes on to the native button, and a click notification that arrives while the focus
    // is moving is dropped.
    switch (Message.Msg) {
        case Windows::WM_LBUTTONDOWN:
        case Windows::WM_LBUTTONDBLCLK:
            if (!Designing(this) && !Focused() && CanFocus()) {
                // SetFocus sends its messages before it returns, so a BN_CLICKED caused by the
                // focus change comes back through this same method as CN_COMMAND while the flag is
                // still set.
                FClicksDisabled = true;
                try {
                    Windows::SetFocus(Handle());
                } catch (...) {
                    // A focus or exit handler may throw. If the flag stayed set, the button would
                    // ignore every later click.
                    FClicksDisabled = false;
                    throw;
                }
                FClicksDisabled = false;
                // The focus did not stay here, for example because a handler moved it elsewhere.
                // The press is swallowed, so the native button never starts a click from it.
                if (!Focused()) return;
            }
            break;
        case CN_COMMAND:
            // Returning here keeps the notification from reaching CNCommand, so nothing is
            // clicked, toggled or checked.
            if (FClicksDisabled) return;
            break;
    }
    TWinControl::WndProc(Message);
}

void TButtonControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CN_COMMAND: CNCommand(Message); break;
        case CN_CTLCOLORBTN:
        // Push buttons ask for their colours with the BTN message, check boxes and radio buttons
        // with the STATIC one. Both get the same answer.
        case CN_CTLCOLORSTATIC: CNCtlColor(Message); break;
        default: TWinControl::Dispatch(Message); break;
    }
}

// Answers a colour request: text and background colours are set on the device context, and the
// brush for the background goes back in Result. The control keeps ownership of that brush and
// reuses it from one paint to the next.
void TButtonControl::CNCtlColor(TMessage& Message) {
    const auto DC = reinterpret_cast<Windows::HDC>(Message.WParam);
    Windows::SetTextColor(DC, ColorToRGB(FFont->Color()));
    Windows::SetBkColor(DC, ColorToRGB(FColor));
    const Windows::COLORREF C = ColorToRGB(FColor);
    // The comparison uses the resolved RGB value, not FColor. If FColor names a system colour and
    // the user changes that colour, FColor stays the same but C differs, so the next paint makes a
    // new brush.
    if (!FBrush || C != FBrushColor) {
        if (FBrush) Windows::DeleteObject(FBrush);
        FBrush = Windows::CreateSolidBrush(C);
        FBrushColor = C;
    }
    Message.Result = reinterpret_cast<intptr_t>(FBrush);
}

// With the caption "&Save", the character s matches. The callers still have to check CanFocus
// before acting on it.
bool TButtonControl::IsDialogChar(const TMessage& Message) { return IsAccel(uint32_t(Message.WParam), Caption()); }

// ---- TButton ----
TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // The assignment replaces the whole set, including anything the base constructor put there.
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
}

void TButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    // This fixes the look only at creation. Later changes go through SetButtonStyle, which alters
    // the living window.
    Params.Style |= FDefault ? Windows::BS_DEFPUSHBUTTON : Windows::BS_PUSHBUTTON;
}

void TButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DIALOGKEY: CMDialogKey(Message); break;
        case CM_DIALOGCHAR: CMDialogChar(Message); break;
        default: TButtonControl::Dispatch(Message); break;
    }
}

void TButton::Click() {
    // The result is set before the click handler runs, so a handler can still change it, for
    // instance back to 0 to keep a modal form open. It is written even when FModalResult is 0.
    if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    // Without a window there is nothing to restyle; CreateParams reads FDefault when the window is
    // made.
    if (!HandleAllocated()) return;
    // The focus may sit on another button, which keeps Enter.
    TCustomForm* Form = GetParentForm(this);
    // Replays the focus notice with the current active control, so that CMFocusChanged alone
    // decides which button Enter clicks.
    if (Form && Form->ActiveControl()) Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Form->ActiveControl()));
    else SetButtonStyle(FDefault);
}

// Records whether Enter belongs to this button and makes the native frame match. FActive is set
// even without a window, because CMDialogKey goes by it and not by the window style.
void TButton::SetButtonStyle(bool ADefault) {
    FActive = ADefault;
    if (!HandleAllocated()) return;
    // The mask keeps only the low four bits, the button kind, so a flag such as BS_MULTILINE does
    // not disturb the comparison below.
    const Windows::DWORD Kind = Windows::DWORD(Windows::GetWindowLong(FHandle, Windows::GWL_STYLE)) & Windows::BS_TYPEMASK;
    const Windows::DWORD Want = ADefault ? Windows::BS_DEFPUSHBUTTON : Windows::BS_PUSHBUTTON;
    // Sent only on a real change, since the final 1 asks for a redraw.
    if (Kind != Want) Windows::SendMessage(FHandle, Windows::BM_SETSTYLE, Want, 1);
}

void TButton::CNCommand(TMessage& Message) {
    if (Windows::HIWORD(Message.WParam) == Windows::BN_CLICKED) Click();
}

// The focus on a button makes it the one Enter clicks; on anything else, the default.
void TButton::CMFocusChanged(TMessage& Message) {
    TButtonControl::CMFocusChanged(Message);
    TWinControl* Sender = TCMFocusChanged(Message).Sender();
    // Take a default OK button and a plain Cancel button. With the focus on Cancel, Cancel gets
    // true and OK gets false; with the focus in an edit box or nowhere, the cast gives null and
    // each falls back to its FDefault, so OK has Enter again.
    SetButtonStyle(dynamic_cast<TButton*>(Sender) ? Sender == this : FDefault);
}

void TButton::CMDialogKey(TMessage& Message) {
    const uint32_t Key = TCMDialogKey(Message).CharCode();
    // Enter goes by FActive, which follows the focus, while Esc goes by FCancel wherever the focus
    // is. CanFocus keeps a disabled or hidden button from being clicked by key.
    if (((Key == Windows::VK_RETURN && FActive) || (Key == Windows::VK_ESCAPE && FCancel)) &&
        Plain(Message.LParam) && CanFocus()) {
        Click();
        // Marks the key as handled, so that it is not offered further.
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(Message);
}

void TButton::CMDialogChar(TMessage& Message) {
    // An accelerator clicks a push button without moving the focus to it, unlike the check box and
    // the radio button below.
    if (IsDialogChar(Message) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

// ---- TCustomCheckBox ----
TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 97;
    FHeight = 17;
    FTabStop = true;
}

// The class library toggles the state itself: the native kind is the plain three-state one.
void TCustomCheckBox::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    Params.Style |= Windows::BS_3STATE;
    if (FAlignment == taLeftJustify) Params.Style |= Windows::BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
    // A new native window starts unchecked, so the state is sent again after each creation,
    // including those caused by SetAlignment and SetWordWrap.
    TButtonControl::CreateWnd();
    // The enum value is sent as it is: unchecked, checked and grayed are 0, 1 and 2, the same
    // numbers as the native BST_ states. Reordering the enum would break this.
    Windows::SendMessage(FHandle, Windows::BM_SETCHECK, FState, 0);
}

// The one path for user clicks, accelerators and code alike. FState is stored before Click, so a
// handler reads the new state. Setting the same state again clicks nothing, nor does loading from
// a stream.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    if (HandleAllocated()) Windows::SendMessage(FHandle, Windows::BM_SETCHECK, FState, 0);
    if (!ClicksDisabled() && !ComponentState().Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

// With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it, unchecked and
// checked alternate. A box that code has set to grayed still moves on to checked.
void TCustomCheckBox::Toggle() {
    switch (FState) {
        case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
        case cbChecked: SetState(cbUnchecked); break;
        case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::CNCommand(TMessage& Message) {
    if (Windows::HIWORD(Message.WParam) == Windows::BN_CLICKED) Toggle();
}

void TCustomCheckBox::CMDialogChar(TMessage& Message) {
    if (IsDialogChar(Message) && CanFocus()) {
        SetFocus();
        // The focus change may be refused, and then the state stays as it was. The character
        // counts as handled either way.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

// The action's Checked is shown, not clicked: a click would run the action again.
void TCheckBox::ActionChange(TBasicAction* Sender) {
    TCustomCheckBox::ActionChange(Sender);
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    // The old value is put back instead of false, so a caller that had already disabled clicks
    // keeps them disabled.
    const bool Was = ClicksDisabled();
    SetClicksDisabled(true);
    SetChecked(A->Checked());
    SetClicksDisabled(Was);
}

// ---- TRadioButton ----
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // FTabStop is left alone here, because SetChecked turns it on and off with the check.
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 113;
    FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    // This is the non-automatic kind: the native button neither marks itself nor clears its
    // neighbours, and SetChecked does both.
    Params.Style |= Windows::BS_RADIOBUTTON;
    if (FAlignment == taLeftJustify) Params.Style |= Windows::BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
    TButtonControl::CreateWnd();
    Windows::SendMessage(FHandle, Windows::BM_SETCHECK, FChecked, 0);
}

void TRadioButton::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

// The checked one of a group is its tab stop: Tab reaches the group there.
void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    SetTabStop(Value);
    if (HandleAllocated()) Windows::SendMessage(FHandle, Windows::BM_SETCHECK, FChecked, 0);
    // Unchecking neither touches the siblings nor clicks.
    if (!Value) return;
    if (TWinControl* P = Parent())
        for (int I = 0; I < P->ControlCount(); ++I)
            if (auto* Sibling = dynamic_cast<TRadioButton*>(P->Controls(I)); Sibling && Sibling != this)
                Sibling->SetChecked(false);
    // Comes last, so a handler finds the siblings already cleared.
    if (!ClicksDisabled() && !ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::CNCommand(TMessage& Message) {
    switch (Windows::HIWORD(Message.WParam)) {
        // Clicking a button that is already checked changes nothing, and so raises no Click.
        case Windows::BN_CLICKED: SetChecked(true); break;
        case Windows::BN_DOUBLECLICKED: DblClick(); break;
    }
}

// Focusing it checks it (the native radio button clicks itself when the keyboard focuses it).
void TRadioButton::CMDialogChar(TMessage& Message) {
    if (IsDialogChar(Message) && CanFocus()) {
        // The native click that follows reaches CNCommand, because FClicksDisabled is set only
        // around the focusing done for a mouse press in WndProc.
        SetFocus();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// The names stand in the order of the enum values, so a change to the enum must be made here too.
const TEnumType<TCheckBoxState> CheckBoxStateType{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};

// Declared whole, in the order the IDE writes them: Tag, Left, Top, Width, Height, Cursor and
// Hint come first from the class library.
const TPublished<TButton> ButtonProperties{
    DeclaredList,
    {
        {"Action", Inherited},
        {"Align", Inherited},
        {"Anchors", Inherited},
        {"Cancel", &TButton::Cancel, &TButton::SetCancel, false},
        {"Caption", &TButton::Caption, &TButton::SetCaption, Stored(NotFromAction)},
        {"Constraints", &TButton::Constraints, &TButton::SetConstraints},
        {"Default", &TButton::Default, &TButton::SetDefault, false},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PopupMenu", &TButton::PopupMenu, &TButton::SetPopupMenu},
        {"ShowHint", Inherited},
        {"TabOrder", Inherited},
        {"TabStop", Inherited, true},
        {"Visible", Inherited},
        {"WordWrap", &TButton::WordWrap, &TButton::SetWordWrap, false},
        {"OnClick", Inherited},
        {"OnContextPopup", &TButton::OnContextPopup, &TButton::SetOnContextPopup, EventType("TContextPopupEvent")},
        {"OnDragDrop", &TButton::OnDragDrop, &TButton::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TButton::OnDragOver, &TButton::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TButton::OnEndDock, &TButton::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TButton::OnEndDrag, &TButton::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnKeyDown", Inherited},
        {"OnKeyPress", Inherited},
        {"OnKeyUp", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
        {"OnStartDock", &TButton::OnStartDock, &TButton::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TButton::OnStartDrag, &TButton::SetOnStartDrag, EventType("TStartDragEvent")},
    }};

// Checked and State are both written for a checked box, as the IDE does.
const TPublished<TCheckBox> CheckBoxProperties{
    DeclaredList,
    {
        {"Action", Inherited},
        {"Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, taRightJustify},
        {"AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed, false},
        {"Anchors", Inherited},
        {"Caption", &TCheckBox::Caption, &TCheckBox::SetCaption, Stored(NotFromAction)},
        {"Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false, Stored(NotFromAction)},
        {"Color", Inherited},
        {"Constraints", &TCheckBox::Constraints, &TCheckBox::SetConstraints},
        {"Ctl3D", Inherited},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"ParentColor", Inherited},
        {"ParentCtl3D", Inherited},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PopupMenu", &TCheckBox::PopupMenu, &TCheckBox::SetPopupMenu},
        {"ShowHint", Inherited},
        {"State", &TCheckBox::State, &TCheckBox::SetState, cbUnchecked},
        {"TabOrder", Inherited},
        {"TabStop", Inherited, true},
        {"Visible", Inherited},
        {"WordWrap", &TCheckBox::WordWrap, &TCheckBox::SetWordWrap, false},
        {"OnClick", Inherited},
        {"OnContextPopup", &TCheckBox::OnContextPopup, &TCheckBox::SetOnContextPopup, EventType("TContextPopupEvent")},
        {"OnDragDrop", &TCheckBox::OnDragDrop, &TCheckBox::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TCheckBox::OnDragOver, &TCheckBox::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TCheckBox::OnEndDock, &TCheckBox::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TCheckBox::OnEndDrag, &TCheckBox::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnKeyDown", Inherited},
        {"OnKeyPress", Inherited},
        {"OnKeyUp", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
        {"OnStartDock", &TCheckBox::OnStartDock, &TCheckBox::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TCheckBox::OnStartDrag, &TCheckBox::SetOnStartDrag, EventType("TStartDragEvent")},
    }};

// A radio button is a tab stop only while checked: TabStop is written as it is.
const TPublished<TRadioButton> RadioButtonProperties{
    DeclaredList,
    {
        {"Action", Inherited},
        {"Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment, taRightJustify},
        {"Anchors", Inherited},
        {"Caption", &TRadioButton::Caption, &TRadioButton::SetCaption, Stored(NotFromAction)},
        {"Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false},
        {"Color", Inherited},
        {"Constraints", &TRadioButton::Constraints, &TRadioButton::SetConstraints},
        {"Ctl3D", Inherited},
        {"Enabled", Inherited},
        {"Font", Inherited},
        {"ParentColor", Inherited},
        {"ParentCtl3D", Inherited},
        {"ParentFont", Inherited},
        {"ParentShowHint", Inherited},
        {"PopupMenu", &TRadioButton::PopupMenu, &TRadioButton::SetPopupMenu},
        {"ShowHint", Inherited},
        {"TabOrder", Inherited},
        {"TabStop", Inherited},
        {"Visible", Inherited},
        {"WordWrap", &TRadioButton::WordWrap, &TRadioButton::SetWordWrap, false},
        {"OnClick", Inherited},
        {"OnContextPopup", &TRadioButton::OnContextPopup, &TRadioButton::SetOnContextPopup,
         EventType("TContextPopupEvent")},
        {"OnDblClick", Inherited},
        {"OnDragDrop", &TRadioButton::OnDragDrop, &TRadioButton::SetOnDragDrop, EventType("TDragDropEvent")},
        {"OnDragOver", &TRadioButton::OnDragOver, &TRadioButton::SetOnDragOver, EventType("TDragOverEvent")},
        {"OnEndDock", &TRadioButton::OnEndDock, &TRadioButton::SetOnEndDock, EventType("TEndDragEvent")},
        {"OnEndDrag", &TRadioButton::OnEndDrag, &TRadioButton::SetOnEndDrag, EventType("TEndDragEvent")},
        {"OnEnter", Inherited},
        {"OnExit", Inherited},
        {"OnKeyDown", Inherited},
        {"OnKeyPress", Inherited},
        {"OnKeyUp", Inherited},
        {"OnMouseDown", Inherited},
        {"OnMouseMove", Inherited},
        {"OnMouseUp", Inherited},
        {"OnStartDock", &TRadioButton::OnStartDock, &TRadioButton::SetOnStartDock, EventType("TStartDockEvent")},
        {"OnStartDrag", &TRadioButton::OnStartDrag, &TRadioButton::SetOnStartDrag, EventType("TStartDragEvent")},
    }};

// The initializer runs at program start for its side effect; the bool only gives it something to
// initialize. It stands below the property tables because objects in one source file are
// initialized in order of definition, so the tables exist before the classes are registered.
const bool ClassesRegistered = [] {
    RegisterClass<TButton>("TButton");
    RegisterClass<TCheckBox>("TCheckBox");
    RegisterClass<TRadioButton>("TRadioButton");
    return true;
}();

}  // namespace
}  // namespace Vcl
