// What the menu tests share: looking at a menu while its loop waits, and reading an open menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/Menu.h"

namespace MenuTest {

// Runs Look on the innermost menu window each time a tracked menu's loop waits, as long as it
// returns true (it may queue input for the menu); then, headless, the menu is cancelled.
inline void WhileOpen(std::function<bool(Windows::HWND)> Look) {
    auto Go = std::make_shared<bool>(true);
    Windows::Testing::SetMenuIdleHook([Look = std::move(Look), Go](Windows::HWND W) {
        if (*Go) *Go = Look(W);
    });
}

inline Windows::HMENU MenuOf(Windows::HWND MenuWindow) {
    return reinterpret_cast<Windows::HMENU>(Windows::SendMessage(MenuWindow, Windows::MN_GETHMENU, 0, 0));
}

// The items of an open menu window: their text, "-" for a separator.
inline std::vector<std::string> Captions(Windows::HWND MenuWindow) {
    const Windows::HMENU M = MenuOf(MenuWindow);
    std::vector<std::string> R;
    for (int I = 0; I < Windows::GetMenuItemCount(M); ++I) {
        const auto Pos = Windows::UINT(I);
        char Text[64] = "";
        Windows::GetMenuString(M, Pos, Text, sizeof Text, Windows::MF_BYPOSITION);
        R.push_back((Windows::GetMenuState(M, Pos, Windows::MF_BYPOSITION) & Windows::MF_SEPARATOR) ? "-" : Text);
    }
    return R;
}

// The native edit's menu as it opens.
inline const std::vector<std::string> EditMenuItems{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                                    "Select &All"};

// Which items of the native edit's open menu are enabled: U, X, C, P, D and A for Undo, Cut,
// Copy, Paste, Delete and Select All, '.' for each grey one.
inline std::string EditMenuEnabled(Windows::HWND MenuWindow) {
    const Windows::HMENU M = MenuOf(MenuWindow);
    const std::pair<Windows::UINT, char> Items[] = {{0, 'U'}, {2, 'X'}, {3, 'C'}, {4, 'P'}, {5, 'D'}, {7, 'A'}};
    std::string S;
    for (const auto& [Pos, Letter] : Items)
        S += (Windows::GetMenuState(M, Pos, Windows::MF_BYPOSITION) & Windows::MF_GRAYED) ? '.' : Letter;
    return S;
}

}  // namespace MenuTest
