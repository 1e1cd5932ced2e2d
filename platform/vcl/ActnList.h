// Class-library stand-in: actions and action lists.
//
// Sections: TBasicAction · TContainedAction, TCustomAction, TAction · TActionList · idle and
// shortcuts.
//
// An action is a command with its caption, state and handler in one place: the controls and
// menu items that name it as their Action show its Caption, Enabled, Checked, Hint and Visible
// (each change shows at once) and execute it when clicked. Form files hold actions inside their
// list's object, as the IDE writes them:
//
//   object ActionList1: TActionList
//     object FileSave: TAction
//       Caption = '&Save'
//       ShortCut = 16467
//       OnExecute = FileSaveExecute
//     end
//   end
//
// When the application is idle every action of a visible form (or of no form) is updated
// (OnUpdate); a key pressed in a form that is one of its actions' ShortCut executes that action
// instead of reaching the focused control, when the action can run (enabled, with a handler).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Menus.h"

namespace Vcl {

class TActionList;
class TCustomForm;

// ---- TBasicAction ----
// Handled: the action list's or the application's handler did the work (the action's own is
// skipped).
using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TBasicAction : public TComponent {
    VCL_CLASS(TBasicAction)
public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;

    // OnExecute (after the list's OnExecute, which may handle it); whether a handler ran.
    virtual bool Execute();
    // OnUpdate (after the list's OnUpdate, which may handle it); whether a handler ran.
    virtual bool Update();
    const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TNotifyEvent Value);
    const TNotifyEvent& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TNotifyEvent Value) { FOnUpdate = std::move(Value); }

    // Clients: a control or menu item that shows this action, told of every change.
    void RegisterChanges(TComponent* Client, std::function<void()> Changed);
    void UnRegisterChanges(TComponent* Client);

protected:
    void Change();
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TNotifyEvent FOnExecute, FOnUpdate;
    std::vector<std::pair<TComponent*, std::function<void()>>> FClients;
};

// ---- TContainedAction, TCustomAction, TAction ----
class TContainedAction : public TBasicAction {
    VCL_CLASS(TContainedAction)
public:
    using TBasicAction::TBasicAction;
    ~TContainedAction() override;
    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* Value);
    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& Value) { FCategory = Value; }
    // The position in its list; −1 outside one.
    int Index() const;
    bool Execute() override;
    bool Update() override;

    TComponent* ParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

private:
    TActionList* FActionList = nullptr;
    std::string FCategory;
};

class TCustomAction : public TContainedAction {
    VCL_CLASS(TCustomAction)
public:
    using TContainedAction::TContainedAction;

    // Runs the handlers only while Enabled (after an update); AutoCheck flips Checked first.
    bool Execute() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return FChecked; }
    // Within a GroupIndex above 0, checking one action unchecks the others of its list.
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t Value) { FGroupIndex = Value; }
    // Kept and written back: the image list's picture, the help topic.
    int32_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t Value);
    int32_t HelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t Value) { FHelpContext = Value; }
    // An action that nothing handles (no OnExecute, no list's OnExecute) is disabled when it is
    // updated, unless this is off.
    bool DisableIfNoHandler() const { return FDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool Value) { FDisableIfNoHandler = Value; }
    bool Update() override;

private:
    std::string FCaption, FHint;
    bool FChecked = false, FEnabled = true, FVisible = true, FAutoCheck = false, FDisableIfNoHandler = true;
    TShortCut FShortCut = 0;
    int32_t FGroupIndex = 0, FImageIndex = -1, FHelpContext = 0;
};

class TAction : public TCustomAction {
    VCL_CLASS(TAction)
public:
    using TCustomAction::TCustomAction;
};

// ---- TActionList ----
// Holds its actions in order (they belong to their owner, the form); freeing the list leaves
// them without one.
class TActionList : public TComponent {
    VCL_CLASS(TActionList)
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;

    int ActionCount() const { return int(FActions.size()); }
    // Raises EListError (SListIndexError) for an index out of range.
    TContainedAction* Actions(int Index) const;
    // Whether the key with these modifiers (a TShortCut) is one of its actions' ShortCut: then that
    // action was executed (if it could be).
    bool IsShortCut(TShortCut Key);

    const TActionEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TActionEvent Value) { FOnExecute = std::move(Value); }
    const TActionEvent& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TActionEvent Value) { FOnUpdate = std::move(Value); }

    std::vector<TComponent*> ChildComponents() const override { return {FActions.begin(), FActions.end()}; }

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> FActions;
    TActionEvent FOnExecute, FOnUpdate;
};

// ---- idle and shortcuts ----
// Updates the actions of every visible form and of none (the application calls it when idle).
void UpdateActions();
// A key pressed in a control of Form, with the shift state of KeyData: executes the action lists'
// action of that ShortCut; whether one took the key.
bool ExecuteActionShortCut(TCustomForm* Form, uint16_t Key, intptr_t KeyData);

}  // namespace Vcl
