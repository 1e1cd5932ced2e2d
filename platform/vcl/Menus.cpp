// Menus: shortcut text, the item tree, the popup menu and the hidden window its commands come
// to, and the published lists.
//
// Sections: shortcuts · commands · TMenuItem · TMenu · the popup list · TPopupMenu · published
// properties.
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

using Windows::HMENU;

// ---- shortcuts ----
namespace {

struct TKeyName {
    uint16_t Key;
    const char* Name;
};
constexpr TKeyName KeyNames[] = {
    {Windows::VK_BACK, "BkSp"},  {Windows::VK_TAB, "Tab"},     {Windows::VK_ESCAPE, "Esc"},
    {Windows::VK_RETURN, "Enter"}, {Windows::VK_SPACE, "Space"}, {Windows::VK_PRIOR, "PgUp"},
    {Windows::VK_NEXT, "PgDn"},  {Windows::VK_END, "End"},     {Windows::VK_HOME, "Home"},
    {Windows::VK_LEFT, "Left"},  {Windows::VK_UP, "Up"},       {Windows::VK_RIGHT, "Right"},
    {Windows::VK_DOWN, "Down"},  {Windows::VK_INSERT, "Ins"},  {Windows::VK_DELETE, "Del"},
};

struct TModifier {
    TShortCut Bit;
    const char* Prefix;
};
// In the order the text gives them.
constexpr TModifier Modifiers[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

std::string KeyName(uint16_t Key) {
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, char(Key));
    if (Key >= Windows::VK_F1 && Key < Windows::VK_F1 + 24) return "F" + std::to_string(Key - Windows::VK_F1 + 1);
    for (const TKeyName& K : KeyNames)
        if (K.Key == Key) return K.Name;
    return {};
}

}  // namespace

std::string ShortCutToText(TShortCut ShortCut) {
    const std::string Key = KeyName(ShortCut & 0xFF);
    if (Key.empty()) return {};
    std::string Text;
    for (const TModifier& M : Modifiers)
        if (ShortCut & M.Bit) Text += M.Prefix;
    return Text + Key;
}

TShortCut TextToShortCut(const std::string& Text) {
    std::string Rest = Text;
    TShortCut Shift = 0;
    for (bool Found = true; Found;) {
        Found = false;
        for (const TModifier& M : Modifiers) {
            const std::string P = M.Prefix;
            if (Rest.size() > P.size() && SameText(Rest.substr(0, P.size()), P)) {
                Shift |= M.Bit;
                Rest = Rest.substr(P.size());
                Found = true;
            }
        }
    }
    for (uint16_t Key = 1; Key < 0x100; ++Key)
        if (const std::string N = KeyName(Key); !N.empty() && SameText(N, Rest)) return TShortCut(Shift | Key);
    return 0;
}

// ---- commands ----
namespace {

// The commands of the items alive; a freed item's command is free again.
struct TCommands {
    std::unordered_set<uint16_t> Used;
    uint16_t Next = 1;
};

TCommands& Commands() {
    static auto* C = new TCommands;  // items may outlive the statics of this library
    return *C;
}

// 0 only when every one of the 65535 commands is taken: such an item cannot be chosen.
uint16_t UniqueCommand() {
    TCommands& C = Commands();
    for (uint32_t K = 0; K < 0xFFFF; ++K) {
        const uint16_t Try = C.Next;
        C.Next = uint16_t(C.Next == 0xFFFF ? 1 : C.Next + 1);
        if (C.Used.insert(Try).second) return Try;
    }
    return 0;
}

}  // namespace

// ---- TMenuItem ----
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(UniqueCommand()) {}

TMenuItem::~TMenuItem() {
    Destroying();
    Clear();
    if (FParent) FParent->Remove(this);
    Commands().Used.erase(FCommand);
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError(SMenuIndexError);
    return FItems[size_t(Index)];
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->FParent || Item->FMenu) throw EMenuError(SMenuReinserted);
    // An item may not hold itself, however deep.
    for (const TMenuItem* P = this; P; P = P->FParent)
        if (P == Item) throw EMenuError(SMenuReinserted);
    if (Index < 0 || Index > Count()) throw EMenuError(SMenuIndexError);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Delete(int Index) {
    TMenuItem* Item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    Item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int I = IndexOf(Item);
    if (I < 0) throw EMenuError(SMenuNotFound);
    Delete(I);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    const auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();  // each leaves the list as it goes
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* Top = this;
    while (Top->FParent) Top = Top->FParent;
    return Top->FMenu;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    if (!FOnClick) {
        if (FAction) FAction->Execute();
        return;
    }
    // A copy: the handler may free the item, and the event with it.
    const TNotifyEvent Handler = FOnClick;
    Handler(this);
}

TComponent* TMenuItem::ParentComponent() const {
    if (!FParent) return nullptr;
    if (FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    if (auto* M = dynamic_cast<TMenu*>(Value))
        M->Items()->Add(this);
    else if (auto* I = dynamic_cast<TMenuItem*>(Value))
        I->Add(this);
}

std::vector<TComponent*> TMenuItem::ChildComponents() const { return {FItems.begin(), FItems.end()}; }

// ---- TMenu ----
// The root item belongs to no owner, so nothing writes it as a component of its own.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
    Destroying();
    delete FItems;
}

namespace {
TMenuItem* Find(TMenuItem* Item, uint16_t Command) {
    if (!Item || Command == 0) return nullptr;
    if (Item->Command() == Command) return Item;
    for (int I = 0; I < Item->Count(); ++I)
        if (TMenuItem* F = Find(Item->Items(I), Command)) return F;
    return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(uint16_t Command) const { return Find(FItems, Command); }

bool TMenu::DispatchCommand(uint16_t Command) {
    TMenuItem* Item = FindItem(Command);
    if (!Item) return false;
    Item->Click();
    return true;
}

// ---- the popup list ----
// Every popup menu alive, and the hidden window the platform's menus report to while there is one.
namespace {

struct TPopupList {
    std::vector<TPopupMenu*> Menus;
    Windows::HWND Window = nullptr;
};

TPopupList& PopupList() {
    static auto* L = new TPopupList;  // menus may outlive the statics of this library
    return *L;
}

Windows::LRESULT PopupWindowProc(Windows::HWND Wnd, Windows::UINT Msg, Windows::WPARAM WParam, Windows::LPARAM LParam) {
    try {
        switch (Msg) {
            case Windows::WM_COMMAND:
                for (TPopupMenu* M : std::vector<TPopupMenu*>(PopupList().Menus))
                    if (M->DispatchCommand(Windows::LOWORD(WParam))) return 0;
                break;
            case Windows::WM_INITMENUPOPUP:
                for (TPopupMenu* M : std::vector<TPopupMenu*>(PopupList().Menus))
                    if (M->DispatchPopup(reinterpret_cast<HMENU>(WParam))) return 0;
                break;
            default: break;
        }
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(nullptr, E);
        return 0;
    }
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

Windows::HWND PopupWindow() {
    TPopupList& L = PopupList();
    if (L.Window && Windows::IsWindow(L.Window)) return L.Window;
    L.Window = AllocateHWnd(&PopupWindowProc);
    if (!L.Window) throw EOutOfResources("Cannot create a window for the popup menus");
    return L.Window;
}

// The visible items under Parent into the platform's menu Menu; each sub-menu made is listed
// with its item's command.
void FillMenu(HMENU Menu, const TMenuItem* Parent, std::vector<std::pair<HMENU, uint16_t>>& SubMenus) {
    for (int I = 0; I < Parent->Count(); ++I) {
        const TMenuItem* Item = Parent->Items(I);
        if (!Item->Visible()) continue;
        if (Item->IsLine()) {
            Windows::AppendMenu(Menu, Windows::MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::string Text = Item->Caption();
        if (const std::string S = ShortCutToText(Item->ShortCut()); !S.empty()) Text += "\t" + S;
        Windows::UINT Flags = (Item->Enabled() ? Windows::MF_ENABLED : Windows::MF_GRAYED) |
                              (Item->Checked() ? Windows::MF_CHECKED : Windows::MF_UNCHECKED);
        uintptr_t Id = Item->Command();
        if (Item->Count() > 0) {
            const HMENU Sub = Windows::CreatePopupMenu();
            if (!Sub) throw EOutOfResources("Cannot create a menu");
            SubMenus.emplace_back(Sub, Item->Command());
            FillMenu(Sub, Item, SubMenus);
            Flags |= Windows::MF_POPUP;
            Id = reinterpret_cast<uintptr_t>(Sub);
        }
        Windows::AppendMenu(Menu, Flags, Id, Text.c_str());
        if (Item->Default())
            Windows::SetMenuDefaultItem(Menu, Windows::UINT(Windows::GetMenuItemCount(Menu) - 1), Windows::TRUE);
    }
}

}  // namespace

// ---- TPopupMenu ----
TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { PopupList().Menus.push_back(this); }

TPopupMenu::~TPopupMenu() {
    *FAlive = false;
    // Freed while it shows (by one of its items' handlers): the menu closes with it.
    if (FHandle) Windows::DestroyMenu(FHandle);
    TPopupList& L = PopupList();
    L.Menus.erase(std::remove(L.Menus.begin(), L.Menus.end(), this), L.Menus.end());
    if (L.Menus.empty() && L.Window) {
        DeallocateHWnd(L.Window);
        L.Window = nullptr;
    }
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (FOnPopup) FOnPopup(Sender);
}

void TPopupMenu::Popup(int32_t X, int32_t Y) {
    if (FHandle) return;  // shown already
    const std::shared_ptr<bool> Alive = FAlive;
    FPopupPoint = Windows::TPoint{X, Y};
    DoPopup(this);
    if (!*Alive) return;
    const Windows::HWND Owner = PopupWindow();
    FHandle = Windows::CreatePopupMenu();
    if (!FHandle) throw EOutOfResources("Cannot create a menu");
    try {
        FillMenu(FHandle, Items(), FSubMenus);
    } catch (...) {
        Windows::DestroyMenu(FHandle);
        FHandle = nullptr;
        FSubMenus.clear();
        throw;
    }
    static constexpr Windows::UINT Align[] = {Windows::TPM_LEFTALIGN, Windows::TPM_RIGHTALIGN, Windows::TPM_CENTERALIGN};
    const Windows::UINT Flags =
        Align[FAlignment] | (FTrackButton == tbRightButton ? Windows::TPM_RIGHTBUTTON : Windows::TPM_LEFTBUTTON);
    Windows::TrackPopupMenu(FHandle, Flags, X, Y, 0, Owner, nullptr);
    if (!*Alive) return;
    Windows::DestroyMenu(FHandle);
    FHandle = nullptr;
    FSubMenus.clear();
}

bool TPopupMenu::DispatchPopup(HMENU Menu) {
    if (!FHandle || !Menu) return false;
    if (Menu == FHandle) return true;
    const auto It = std::find_if(FSubMenus.begin(), FSubMenus.end(), [&](const auto& S) { return S.first == Menu; });
    if (It == FSubMenus.end()) return false;
    const std::shared_ptr<bool> Alive = FAlive;
    TMenuItem* Item = FindItem(It->second);
    if (!Item) return true;
    Item->Click();
    // The handler may have changed the items: the sub-menu shows them as they are now.
    if (!*Alive || !Windows::IsMenu(Menu) || !(Item = FindItem(It->second))) return true;
    while (Windows::GetMenuItemCount(Menu) > 0) Windows::DeleteMenu(Menu, 0, Windows::MF_BYPOSITION);
    FillMenu(Menu, Item, FSubMenus);
    return true;
}

// ---- published properties ----
namespace {

const TIntegerType ShortCutType{"TShortCut", 0, 0xFFFF};
const TEnumType<TPopupAlignment> PopupAlignmentType{"TPopupAlignment", {"paLeft", "paRight", "paCenter"}};
const TEnumType<TTrackButton> TrackButtonType{"TTrackButton", {"tbRightButton", "tbLeftButton"}};

// What an action gives an item is the action's to store.
bool NotFromAction(TMenuItem* I) { return !I->Action(); }

const TPublished<TMenuItem> MenuItemProperties{
    {"Action", &TMenuItem::Action, &TMenuItem::SetAction},
    {"Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, Stored(NotFromAction)},
    {"Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false, Stored(NotFromAction)},
    {"Default", &TMenuItem::Default, &TMenuItem::SetDefault, false},
    {"Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true, Stored(NotFromAction)},
    {"Hint", &TMenuItem::Hint, &TMenuItem::SetHint, Stored(NotFromAction)},
    {"ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, 0, &ShortCutType, Stored(NotFromAction)},
    {"Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true, Stored(NotFromAction)},
    {"OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick},
};

const TPublished<TPopupMenu> PopupMenuProperties{
    {"Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, paLeft},
    {"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true},
    {"TrackButton", &TPopupMenu::TrackButton, &TPopupMenu::SetTrackButton, tbRightButton},
    {"OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::SetOnPopup},
};

const bool ClassesRegistered = [] {
    RegisterClass<TMenuItem>("TMenuItem");
    RegisterClass<TPopupMenu>("TPopupMenu");
    RegisterClass<TMainMenu>("TMainMenu");
    return true;
}();

}  // namespace
}  // namespace Vcl
