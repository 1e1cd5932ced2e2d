// Actions and action lists.
//
// Sections: TBasicAction · TContainedAction · TCustomAction · TActionList · idle and shortcuts ·
// published properties.
#include "platform/vcl/ActnList.h"

#include <algorithm>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

namespace {
// Every action list alive, for the idle updates.
std::vector<TActionList*>& Lists() {
    // Allocated once and never deleted, so the registry still exists when an action list with
    // static lifetime is destroyed at program exit and takes itself out.
    static auto* L = new std::vector<TActionList*>;
    return *L;
}

// Compares addresses without dereferencing L, so it can be asked about a list that has already
// been freed. The loops below rely on that.
bool Alive(TActionList* L) { return std::find(Lists().begin(), Lists().end(), L) != Lists().end(); }
}  // namespace

// ---- TBasicAction ----
TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() { Destroying(); }

bool TBasicAction::Execute() {
    if (!FOnExecute) return false;
    const TNotifyEvent Handler = FOnExecute;  // the handler may free the action
    Handler(this);
    return true;
}

bool TBasicAction::Update() {
    if (!FOnUpdate) return false;
    const TNotifyEvent Handler = FOnUpdate;
    Handler(this);
    return true;
}

// Tells the clients too, because whether a handler exists can decide whether the action stays
// enabled.
void TBasicAction::SetOnExecute(TNotifyEvent Value) {
    FOnExecute = std::move(Value);
    Change();
}

// Removing first keeps one entry per client: registering again replaces the callback.
// FreeNotification makes the client's destruction arrive in Notification, which drops the entry
// before the callback could reach a dead object.
void TBasicAction::RegisterChanges(TComponent* Client, std::function<void()> Changed) {
    UnRegisterChanges(Client);
    FClients.emplace_back(Client, std::move(Changed));
    FreeNotification(Client);
}

void TBasicAction::UnRegisterChanges(TComponent* Client) {
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [&](const auto& C) { return C.first == Client; }),
                   FClients.end());
}

// A copy: a client may let go of the action while it hears of the change.
void TBasicAction::Change() {
    const auto Clients = FClients;
    // Each entry of the copy is looked up in the current list before its call, so a client that an
    // earlier callback unregistered or destroyed is skipped.
    for (const auto& C : Clients)
        if (std::any_of(FClients.begin(), FClients.end(), [&](const auto& Now) { return Now.first == C.first; }))
            C.second();
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Covers clients that are destroyed without unregistering; for any other component the removal
    // finds nothing.
    if (Operation == opRemove) UnRegisterChanges(AComponent);
}

// ---- TContainedAction ----
TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// Leaves the old list before joining the new one, so an action is in at most one list and
// FActionList always agrees with that list's FActions. It joins at the end, and nullptr just
// detaches it.
void TContainedAction::SetActionList(TActionList* Value) {
    if (FActionList == Value) return;
    if (FActionList) {
        auto& A = FActionList->FActions;
        A.erase(std::remove(A.begin(), A.end(), this), A.end());
    }
    FActionList = Value;
    if (Value) Value->FActions.push_back(this);
}

int TContainedAction::Index() const {
    if (!FActionList) return -1;
    const auto& A = FActionList->FActions;
    return int(std::find(A.begin(), A.end(), this) - A.begin());
}

TComponent* TContainedAction::ParentComponent() const { return FActionList; }

// A parent that is no action list, nullptr included, fails the cast and leaves the action where it
// is.
void TContainedAction::SetParentComponent(TComponent* Value) {
    if (auto* L = dynamic_cast<TActionList*>(Value)) SetActionList(L);
}

// The list's handler goes first. If it leaves Handled false, the action's own OnExecute runs as
// well, and the result then tells only whether that one existed.
bool TContainedAction::Execute() {
    if (FActionList && FActionList->OnExecute()) {
        bool Handled = false;
        // Called through a copy, so the handler may replace the list's OnExecute while it runs.
        const TActionEvent Handler = FActionList->OnExecute();
        Handler(this, Handled);
        if (Handled) return true;
    }
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (FActionList && FActionList->OnUpdate()) {
        bool Handled = false;
        const TActionEvent Handler = FActionList->OnUpdate();
        Handler(this, Handled);
        if (Handled) return true;
    }
    return TBasicAction::Update();
}

// ---- TCustomAction ----
bool TCustomAction::Execute() {
    // Updated first so that Enabled is judged on the present state and not on the last idle pass:
    // an OnUpdate that disables the action here stops the execution.
    Update();
    if (!FEnabled) return false;
    // Before the handlers, so OnExecute already reads the new Checked.
    if (FAutoCheck) SetChecked(!FChecked);
    return TContainedAction::Execute();
}

bool TCustomAction::Update() {
    const bool Handled = TContainedAction::Update();
    // Only ever switches off, and only when OnUpdate did not run and neither the action nor its
    // list has an OnExecute. Enabling again takes a call of SetEnabled.
    if (!Handled && FDisableIfNoHandler && !OnExecute() && !(ActionList() && ActionList()->OnExecute()))
        SetEnabled(false);
    return Handled;
}

void TCustomAction::SetCaption(const std::string& Value) {
    // Like the setters below, an equal value returns before Change, so a client that writes the
    // same value back while being told causes no endless round.
    if (FCaption == Value) return;
    FCaption = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // FChecked is already set here, and the nested calls pass false, so they skip this loop and
    // the recursion ends one level down. With A checked, checking B first announces A's uncheck,
    // then B's check.
    if (Value && FGroupIndex > 0 && ActionList())
        for (int I = 0; I < ActionList()->ActionCount(); ++I)
            if (auto* A = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
                A && A != this && A->FGroupIndex == FGroupIndex)
                A->SetChecked(false);
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Change();
}

void TCustomAction::SetHint(const std::string& Value) {
    if (FHint == Value) return;
    FHint = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    Change();
}

void TCustomAction::SetImageIndex(int32_t Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Change();
}

// ---- TActionList ----
TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) { Lists().push_back(this); }

TActionList::~TActionList() {
    Destroying();
    // Out of the registry first, so Alive denies this list from here on. Each
    // SetActionList(nullptr) below then erases its action from FActions, which is what ends the
    // loop.
    Lists().erase(std::remove(Lists().begin(), Lists().end(), this), Lists().end());
    while (!FActions.empty()) FActions.back()->SetActionList(nullptr);
}

TContainedAction* TActionList::Actions(int Index) const {
    if (Index < 0 || Index >= ActionCount()) throw EListError(Format(SListIndexError, {IntToStr(Index)}));
    return FActions[size_t(Index)];
}

bool TActionList::IsShortCut(TShortCut Key) {
    // 0 is the ShortCut of an action that has none; without this test such a key would run the
    // first of those.
    if (Key == 0) return false;
    // By index with the size read anew each round, since a handler run by a failed Execute may
    // change the list.
    for (size_t I = 0; I < FActions.size(); ++I) {
        auto* A = dynamic_cast<TCustomAction*>(FActions[I]);
        // One that cannot run (disabled, no handler) leaves the key to the next, or to the control.
        if (A && A->ShortCut() == Key && A->Execute()) return true;
    }
    return false;
}

// ---- idle and shortcuts ----
namespace {
// Walks up the owners, starting with the component itself; nullptr when no form owns it.
TCustomForm* FormOf(TComponent* C) {
    for (; C; C = C->Owner())
        if (auto* F = dynamic_cast<TCustomForm*>(C)) return F;
    return nullptr;
}
}  // namespace

void UpdateActions() {
    // Works on a snapshot because update handlers may create or free lists. One created meanwhile
    // waits for the next pass.
    const std::vector<TActionList*> Now = Lists();
    for (TActionList* L : Now) {
        // Alive must come first: the other tests dereference L.
        if (!Alive(L) || L->ComponentState().Contains(csDesigning)) continue;
        if (TCustomForm* F = FormOf(L); F && !F->Visible()) continue;
        // Alive and the count are asked again before every action, as the previous one's handler
        // may have freed the list or removed actions.
        for (int I = 0; Alive(L) && I < L->ActionCount(); ++I) L->Actions(I)->Update();
    }
}

bool ExecuteActionShortCut(TCustomForm* Form, uint16_t Key, intptr_t KeyData) {
    if (!Form) return false;
    const TShiftState Shift = KeyDataToShiftState(KeyData);
    // Key code in the low byte, modifiers in the bits above it: Ctrl+S is 0x4000 + 0x53 = 16467,
    // the number a form file holds.
    const auto Code = TShortCut((Key & 0xFF) | (Shift.Contains(ssShift) ? scShift : 0) |
                                (Shift.Contains(ssCtrl) ? scCtrl : 0) | (Shift.Contains(ssAlt) ? scAlt : 0));
    const std::vector<TActionList*> Now = Lists();
    // Form is not null here, so a list without a form never matches, although UpdateActions does
    // update such lists.
    for (TActionList* L : Now)
        if (Alive(L) && FormOf(L) == Form && L->IsShortCut(Code)) return true;
    return false;
}

}  // namespace Vcl

// ---- published properties ----
namespace Vcl {
namespace {

// The whole 16-bit range, key code and modifier bits together.
const TIntegerType ActionShortCutType{"TShortCut", 0, 0xFFFF};

const TPublished<TContainedAction> ContainedActionProperties{
    {"Category", &TContainedAction::Category, &TContainedAction::SetCategory},
};

// The defaults repeat the initial values of the fields. They must stay equal, or a property left
// out of a file would read back as something else.
const TPublished<TCustomAction> CustomActionProperties{
    {"AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck, false},
    {"Caption", &TCustomAction::Caption, &TCustomAction::SetCaption},
    {"Checked", &TCustomAction::Checked, &TCustomAction::SetChecked, false},
    {"DisableIfNoHandler", &TCustomAction::DisableIfNoHandler, &TCustomAction::SetDisableIfNoHandler, true},
    {"Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled, true},
    {"GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex, 0},
    {"HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext, 0},
    {"Hint", &TCustomAction::Hint, &TCustomAction::SetHint},
    {"ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex, -1},
    {"ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut, 0, &ActionShortCutType},
    {"Visible", &TCustomAction::Visible, &TCustomAction::SetVisible, true},
    {"OnExecute", &TCustomAction::OnExecute, &TCustomAction::SetOnExecute},
    {"OnUpdate", &TCustomAction::OnUpdate, &TCustomAction::SetOnUpdate},
};

const TPublished<TActionList> ActionListProperties{
    {"OnExecute", &TActionList::OnExecute, &TActionList::SetOnExecute, EventType("TActionEvent")},
    {"OnUpdate", &TActionList::OnUpdate, &TActionList::SetOnUpdate, EventType("TActionEvent")},
};

// The initialiser runs during static initialisation. Only the two classes that a form file names
// as objects are registered, not their bases.
const bool ClassesRegistered = [] {
    RegisterClass<TAction>("TAction");
    RegisterClass<TActionList>("TActionList");
    return true;
}();

}  // namespace
}  // namespace Vcl
