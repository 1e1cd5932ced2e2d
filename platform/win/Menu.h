// USER stand-in: menus. Menus and their items, the popup menu a window tracks
// (TrackPopupMenu) and the messages that go with it.
//
// Sections: handles and flags · building menus · reading and changing items · tracking a popup
// · messages · test hooks.
//
// A tracked popup is a window of its own (class "#32768") drawn in the platform's flat menu
// look, over everything else; on a real display it takes the pointer and the keyboard for as
// long as it is open. TrackPopupMenu runs a modal loop: input goes to the menu, everything else
// (painting, posted messages) is dispatched as usual, and it returns once the menu closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/win/User.h"

namespace Windows {

// ---- handles and flags ----
struct HMENU__;
using HMENU = HMENU__*;

// Item flags (AppendMenu, InsertMenu) and states (GetMenuState).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;      // the item opens a sub-menu: its id is the sub-menu's handle
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;    // shown in bold (SetMenuDefaultItem)

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;  // the right button chooses too
constexpr UINT TPM_LEFTALIGN = 0x0000;    // X is the menu's left edge
constexpr UINT TPM_CENTERALIGN = 0x0004;  // X is its centre
constexpr UINT TPM_RIGHTALIGN = 0x0008;   // X is its right edge
constexpr UINT TPM_TOPALIGN = 0x0000;     // Y is its top edge
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;     // no WM_INITMENUPOPUP, WM_MENUSELECT or WM_COMMAND to the owner
constexpr UINT TPM_RETURNCMD = 0x0100;    // the chosen item's id is returned instead of sent

// ---- building menus ----
HMENU CreatePopupMenu();
HMENU CreateMenu();
// With its sub-menus.
BOOL DestroyMenu(HMENU Menu);
BOOL IsMenu(HMENU Menu);
// Text: the item's caption, '&' before its access key ("&&" for an '&'), a tab before the
// shortcut text shown right-aligned. MF_SEPARATOR takes no text. MF_POPUP: Id is an HMENU,
// which the menu then owns (a menu is a sub-menu of one menu at most). InsertMenu puts the item
// before Position: a position (MF_BYPOSITION; past the end: last), or the item of that command in
// whichever menu holds it (MF_BYCOMMAND; none: last in Menu).
BOOL AppendMenu(HMENU Menu, UINT Flags, uintptr_t Id, const char* Text);
BOOL InsertMenu(HMENU Menu, UINT Position, UINT Flags, uintptr_t Id, const char* Text);
// Removes the item (MF_BYCOMMAND or MF_BYPOSITION); DeleteMenu destroys its sub-menu as well.
BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags);
BOOL RemoveMenu(HMENU Menu, UINT Position, UINT Flags);

// ---- reading and changing items ----
// Item: an id (MF_BYCOMMAND, sub-menus searched too) or a position (MF_BYPOSITION).
int GetMenuItemCount(HMENU Menu);                // -1 for no menu
UINT GetMenuItemID(HMENU Menu, int Position);    // UINT(-1) for a sub-menu or no item
HMENU GetSubMenu(HMENU Menu, int Position);      // nil when the item opens none
UINT GetMenuState(HMENU Menu, UINT Item, UINT Flags);  // its MF_ flags; UINT(-1) for no item
int GetMenuString(HMENU Menu, UINT Item, char* Buffer, int Size, UINT Flags);  // bytes copied
// The previous MF_GRAYED | MF_DISABLED (MF_CHECKED) state; DWORD(-1) for no item.
DWORD EnableMenuItem(HMENU Menu, UINT Item, UINT Enable);
DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check);
// ByPosition: Item is a position; UINT(-1) leaves the menu without a default item.
BOOL SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPosition);
// Where an item of a menu that is open shows, screen coordinates; FALSE when it is not shown.
BOOL GetMenuItemRect(HWND Wnd, HMENU Menu, UINT Position, TRect* Rect);

// ---- tracking a popup ----
// Shows Menu at (X, Y) (screen coordinates, placed by the TPM_ alignment and moved or flipped
// to stay on the screen) and tracks it until an item is chosen or the menu is cancelled (Esc,
// a click outside, Alt, or the owner going away). With TPM_RETURNCMD: the chosen item's id, 0
// when cancelled. Otherwise the id goes to Owner in a posted WM_COMMAND and the answer is TRUE.
// FALSE for no menu, an empty one, no owner, or while another menu is tracked. The owner hears
// WM_ENTERMENULOOP, WM_INITMENUPOPUP before each (sub-)menu shows, WM_ENTERIDLE when the loop
// waits, WM_UNINITMENUPOPUP and WM_EXITMENULOOP.
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int32_t X, int32_t Y, int Reserved, HWND Owner, const TRect* Rect);
// Cancels the menu being tracked; FALSE when none is.
BOOL EndMenu();

// ---- messages ----
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_CONTEXTMENU = 0x007B;      // WParam: the window; LParam: MAKELPARAM(x, y) on the screen, (−1, −1) from the keyboard
constexpr UINT WM_INITMENUPOPUP = 0x0117;    // WParam: the menu; LParam: MAKELPARAM(position in its parent, FALSE)
constexpr UINT WM_MENUSELECT = 0x011F;       // WParam: MAKEWPARAM(id or position, MF_ flags); LParam: the menu
constexpr UINT WM_ENTERIDLE = 0x0121;        // WParam: MSGF_MENU; LParam: the menu window
constexpr UINT WM_UNINITMENUPOPUP = 0x0125;  // WParam: the menu
constexpr UINT WM_ENTERMENULOOP = 0x0211;    // WParam: TRUE for a tracked popup
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT MN_GETHMENU = 0x01E1;         // to a menu window: its menu
constexpr WPARAM MSGF_MENU = 2;

// The keys that ask for a context menu: Shift+F10 and the menu key.
constexpr int VK_APPS = 0x5D;
constexpr int VK_F10 = 0x79;

// The class of menu windows.
inline constexpr const char* MenuClassName = "#32768";

// ---- test hooks (not part of the platform it stands in for) ----
namespace Testing {
// Called whenever the loop of a tracked menu has nothing left to handle, after the owner's
// WM_ENTERIDLE, with the innermost open menu window; it may queue input for the menu. Headless,
// a menu that is still open when nothing more is queued is cancelled. Empty: none.
void SetMenuIdleHook(std::function<void(HWND MenuWindow)> Hook);
// Menus alive, for leak checks.
size_t LiveMenus();
}  // namespace Testing

}  // namespace Windows
