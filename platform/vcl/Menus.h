// Class-library stand-in: menus.
//
// Sections: shortcuts · TMenuItem · TMenu · TPopupMenu, TMainMenu.
//
// A menu's items are TMenuItem components in a tree under its Items (an item with items under
// it opens a sub-menu). Form files hold them inside the menu's object, as the IDE writes them:
//
//   object PopupMenu1: TPopupMenu
//     object Copy1: TMenuItem
//       Caption = '&Copy'
//       ShortCut = 16451
//       OnClick = Copy1Click
//     end
//   end
//
// A popup menu shows through the platform's TrackPopupMenu, built from its visible items as
// they are when it pops up; the platform hands the chosen command to a hidden window of the
// popup menus, which clicks the item when the message loop next runs. The main menu a form
// names is kept and streamed; the stand-in draws no menu bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win/Menu.h"

namespace Vcl {

class EMenuError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SMenuIndexError = "Menu index out of range";
inline constexpr const char* SMenuReinserted = "Menu inserted twice";
inline constexpr const char* SMenuNotFound = "Sub-menu is not in menu";

// ---- shortcuts ----
// A virtual-key code in the low byte and the modifiers above it, as form files store it
// (Ctrl+C is 16451).
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// "Ctrl+C", "Shift+Del", "Shift+Ctrl+F5"; "" for none, or for a key without a name.
std::string ShortCutToText(TShortCut ShortCut);
// The reverse, case-insensitively; 0 for text that names no shortcut.
TShortCut TextToShortCut(const std::string& Text);

class TMenu;
class TBasicAction;

// ---- TMenuItem ----
// Caption "-" makes a separator; '&' marks the access key. A disabled item cannot be chosen and
// its OnClick does not run; an invisible one does not show.
class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem)
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the items under it and leaves its parent.
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    // Shown in bold: the item a double-click would choose.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // Shown right-aligned beside the caption.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    bool IsLine() const { return FCaption == "-"; }
    // The action whose Caption, Checked, Enabled, Hint, ShortCut and Visible the item shows, and
    // which choosing it executes unless it has an OnClick of its own (Controls_Actions.cpp).
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);

    // ---- the items under it ----
    int Count() const { return int(FItems.size()); }
    // Raises EMenuError (SMenuIndexError) for an index out of range.
    TMenuItem* Items(int Index) const;
    // Raises EMenuError: SMenuReinserted for an item under another one already (or one that
    // would hold this item), SMenuIndexError for an index out of range.
    void Add(TMenuItem* Item) { Insert(Count(), Item); }
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out without freeing it.
    void Delete(int Index);
    // Raises EMenuError (SMenuNotFound) when Item is not under this one.
    void Remove(TMenuItem* Item);
    int IndexOf(const TMenuItem* Item) const;
    // Frees every item under it.
    void Clear();
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    // The menu whose tree it is in; nil for none.
    TMenu* GetParentMenu() const;
    // Unique among the items alive; what the platform's menu reports when the item is chosen.
    uint16_t Command() const { return FCommand; }
    // OnClick, when the item is enabled. Also when its sub-menu opens, so that it can adjust
    // the items before they show.
    virtual void Click();

    TComponent* ParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    std::vector<TComponent*> ChildComponents() const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ActionChange(TBasicAction* Sender);

private:
    TBasicAction* FAction = nullptr;
    std::string FCaption;
    bool FChecked = false;
    bool FDefault = false;
    bool FEnabled = true;
    bool FVisible = true;
    TShortCut FShortCut = 0;
    std::string FHint;
    TNotifyEvent FOnClick;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // of a menu's Items
    uint16_t FCommand;

    friend class TMenu;
};

// ---- TMenu ----
class TMenu : public TComponent {
    VCL_CLASS(TMenu)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The root of the tree: its items are the menu's.
    TMenuItem* Items() const { return FItems; }
    // The item of that command anywhere in the tree; nil for none.
    TMenuItem* FindItem(uint16_t Command) const;
    // Clicks the item of that command; false when the menu has none.
    bool DispatchCommand(uint16_t Command);
    std::vector<TComponent*> ChildComponents() const override { return FItems->ChildComponents(); }

private:
    TMenuItem* FItems;
};

// ---- TPopupMenu, TMainMenu ----
enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };
enum TTrackButton : uint8_t { tbRightButton, tbLeftButton };

class TPopupMenu : public TMenu {
    VCL_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Shows the menu at (X, Y), screen coordinates: OnPopup first, then the visible items as
    // they are then; returns when the menu closes. The chosen item's OnClick runs from the
    // message loop afterwards.
    virtual void Popup(int32_t X, int32_t Y);
    // The control whose context menu it last was (set before Popup); nil when freed.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    Windows::TPoint PopupPoint() const { return FPopupPoint; }

    // Which edge of the menu X gives.
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    // Whether a control's right-click (or the keyboard's context-menu keys) shows it.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    // Which button chooses besides the left one: tbRightButton lets the right one choose too.
    TTrackButton TrackButton() const { return FTrackButton; }
    void SetTrackButton(TTrackButton Value) { FTrackButton = Value; }
    const TNotifyEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(TNotifyEvent Value) { FOnPopup = std::move(Value); }

    // The popup list's part: WM_INITMENUPOPUP for a sub-menu of this menu while it is shown
    // clicks the item it belongs to and shows its items as they are then; false for a menu
    // handle of another.
    bool DispatchPopup(Windows::HMENU Menu);

protected:
    virtual void DoPopup(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TPopupAlignment FAlignment = paLeft;
    bool FAutoPopup = true;
    TTrackButton FTrackButton = tbRightButton;
    TNotifyEvent FOnPopup;
    TComponent* FPopupComponent = nullptr;
    Windows::TPoint FPopupPoint{-1, -1};
    // While it is shown: the platform's menu and, for each sub-menu, the command of its item.
    Windows::HMENU FHandle = nullptr;
    std::vector<std::pair<Windows::HMENU, uint16_t>> FSubMenus;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu)
public:
    using TMenu::TMenu;
};

}  // namespace Vcl
