// The links from controls and menu items to their actions: what they show of the action, kept up
// to date as it changes.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

namespace Vcl {

namespace {
// Links Client to Value (nil: to none) in Field, the client's ActionChange running now and at each
// change of the action.
template <class TClient>
void Link(TClient* Client, TBasicAction*& Field, TBasicAction* Value, void (TClient::*Changed)(TBasicAction*)) {
    if (Field == Value) return;
    if (Field) Field->UnRegisterChanges(Client);
    Field = Value;
    if (!Value) return;
    Value->RegisterChanges(Client, [Client, Value, Changed] { (Client->*Changed)(Value); });
    (Client->*Changed)(Value);
}
}  // namespace

// ---- controls ----
void TControl::SetAction(TBasicAction* Value) { Link<TControl>(this, FAction, Value, &TControl::ActionChange); }

bool NotFromAction(TControl* C) { return !C->Action(); }

void TControl::ActionChange(TBasicAction* Sender) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    if (FControlStyle.Contains(csSetCaption) || !A->Caption().empty()) SetText(A->Caption());
    SetEnabled(A->Enabled());
    SetHint(A->Hint());
    SetVisible(A->Visible());
}

// ---- menu items ----
void TMenuItem::SetAction(TBasicAction* Value) { Link<TMenuItem>(this, FAction, Value, &TMenuItem::ActionChange); }

void TMenuItem::ActionChange(TBasicAction* Sender) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    FCaption = A->Caption();
    FChecked = A->Checked();
    FEnabled = A->Enabled();
    FHint = A->Hint();
    FShortCut = A->ShortCut();
    FVisible = A->Visible();
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAction) FAction = nullptr;
}

}  // namespace Vcl
