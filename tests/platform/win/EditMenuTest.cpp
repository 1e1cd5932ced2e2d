// The native edit's context menu: its items and when each is enabled, what choosing them does,
// where it opens, and the right-click's caret.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/win/Clipboard.h"
#include "platform/win/Edit_p.h"
#include "platform/win/GdiText.h"
#include "platform/win/Menu.h"
#include "tests/platform/win/MenuTestSupport.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

constexpr int32_t Adv = 8;  // every character of the box font
constexpr TPoint EditAt{110, 110};  // the edit's client area on the screen

class EditMenuTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_TRUE(detail::RegisterEditClass());
        Testing::RegisterFixedFont("EditMenuBoxes", Adv, 10, 2);
        LOGFONT L{};
        L.lfHeight = -10;
        std::strcpy(L.lfFaceName, "EditMenuBoxes");
        Font = CreateFontIndirect(&L);
        EmptyClipboard();
        MenusBefore = Testing::LiveMenus();
    }
    void TearDown() override {
        Testing::SetMenuIdleHook(nullptr);
        for (HWND W : Made) DestroyWindow(W);
        Made.clear();
        Testing::ProcessPending();
        DeleteObject(Font);
        EXPECT_EQ(Testing::LiveMenus(), MenusBefore) << "the edit's menu is destroyed after use";
        UserTest::TearDown();
    }

    // A borderless edit of 200 × 20 whose client area is at EditAt, in a parent that is no edit.
    void Make(DWORD Style, const char* Text) {
        Parent = Top(Rect(EditAt.X - 10, EditAt.Y - 10, EditAt.X + 290, EditAt.Y + 90), WS_VISIBLE | WS_POPUP);
        Edit = CreateWindowEx(0, "EDIT", Text, WS_CHILD | WS_VISIBLE | Style, 10, 10, 200, 20, Parent,
                              reinterpret_cast<HANDLE>(intptr_t(7)), nullptr, nullptr);
        SendMessage(Edit, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SetFocus(Edit);
        Testing::ProcessPending();
        Log.clear();
    }
    void SetSel(intptr_t S, intptr_t E) const { SendMessage(Edit, EM_SETSEL, WPARAM(S), LPARAM(E)); }
    std::pair<DWORD, DWORD> Sel() const {
        DWORD S = 0, E = 0;
        SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        return {S, E};
    }

    // Opens the menu (Ask queues what asks for it) and runs Look on its window once it is up;
    // Then, when given, queues what the menu is to get next.
    void WithMenu(const std::function<void()>& Ask, const std::function<void(HWND)>& Look,
                  const std::function<void()>& Then = nullptr) {
        bool Opened = false;
        Testing::SetMenuIdleHook([&](HWND W) {
            if (Opened) return;
            Opened = true;
            Look(W);
            if (Then) Then();
        });
        Ask();
        Testing::ProcessPending();
        Testing::SetMenuIdleHook(nullptr);
        EXPECT_TRUE(Opened) << "no menu opened";
    }
    static void ShiftF10() { Testing::PressKey(VK_F10, true); }

    // Which items are enabled (MenuTest::EditMenuEnabled) when the keyboard opens the menu.
    std::string Enabled() {
        std::string S;
        WithMenu(ShiftF10, [&](HWND W) { S = MenuTest::EditMenuEnabled(W); });
        return S;
    }

    HFONT Font = nullptr;
    HWND Parent = nullptr, Edit = nullptr;
    size_t MenusBefore = 0;
};

TEST_F(EditMenuTest, TheItemsAreThePlatformsInItsOrder) {
    Make(0, "hello");
    std::vector<std::string> Items;
    WithMenu(ShiftF10, [&](HWND W) { Items = MenuTest::Captions(W); });
    EXPECT_EQ(Items, MenuTest::EditMenuItems);
}

TEST_F(EditMenuTest, EachItemIsEnabledExactlyWhenItWouldAct) {
    struct TCase {
        const char* What;
        DWORD Style;
        const char* Text;
        int Start, End;
        const char* Clipboard;  // nil: empty
        bool Undoable;          // a change was typed before
        const char* Enabled;
    };
    const TCase Cases[] = {
        {"a caret only, nothing to paste or undo", 0, "hello", 2, 2, nullptr, false, ".....A"},
        {"a selection, text to paste, a change to undo", 0, "hello", 1, 3, "x", true, "UXCPDA"},
        {"everything selected: Select All has nothing to do", 0, "hello", 0, 5, nullptr, false, ".XC.D."},
        {"the selection made backwards", 0, "hello", 5, 0, nullptr, false, ".XC.D."},
        {"no text", 0, "", 0, 0, "x", false, "...P.."},
        {"read-only: only copying and selecting", ES_READONLY, "hello", 1, 3, "x", true, "..C..A"},
        {"a password is never copied or cut", ES_PASSWORD, "hello", 1, 3, "x", false, "...PDA"},
        {"a read-only password", ES_PASSWORD | ES_READONLY, "hello", 1, 3, "x", false, ".....A"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const bool ReadOnly = C.Style & ES_READONLY;
        Make(C.Style & ~ES_READONLY, C.Text);
        if (C.Undoable) {
            Testing::TypeText("!");
            Testing::PressKey(VK_BACK);
            Testing::ProcessPending();
        }
        if (ReadOnly) SendMessage(Edit, EM_SETREADONLY, TRUE, 0);
        SetSel(C.Start, C.End);
        if (C.Clipboard)
            SetClipboardText(C.Clipboard);
        else
            EmptyClipboard();
        EXPECT_EQ(Enabled(), C.Enabled);
        EXPECT_EQ(GetWindowTextString(Edit), C.Text) << "opening the menu changes nothing";
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditMenuTest, ChoosingAnItemDoesWhatItSays) {
    struct TCase {
        const char* What;
        int Start, End;
        const char* Keys;  // typed into the open menu
        const char* Text;
        DWORD SelStart, SelEnd;
        const char* Clipboard;
    };
    const TCase Cases[] = {
        {"Cut", 1, 3, "t", "hlo", 1, 1, "el"},
        {"Copy", 1, 3, "c", "hello", 1, 3, "el"},
        {"Paste", 1, 3, "p", "h[clip]lo", 7, 7, "[clip]"},
        {"Delete", 1, 3, "d", "hlo", 1, 1, "[clip]"},
        {"Select All", 2, 2, "a", "hello", 0, 5, "[clip]"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Make(0, "hello");
        SetClipboardText("[clip]");
        SetSel(C.Start, C.End);
        WithMenu(ShiftF10, [](HWND) {}, [&] { Testing::TypeText(C.Keys); });
        EXPECT_EQ(GetWindowTextString(Edit), C.Text);
        EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{C.SelStart, C.SelEnd}));
        EXPECT_EQ(GetClipboardText(), C.Clipboard);
        DestroyWindow(Parent);
        Made.clear();
    }
    // Undo takes back the last change, the menu's own included.
    Make(0, "hello");
    SetSel(0, 5);
    WithMenu(ShiftF10, [](HWND) {}, [] { Testing::TypeText("d"); });
    EXPECT_EQ(GetWindowTextString(Edit), "");
    WithMenu(ShiftF10, [](HWND) {}, [] { Testing::TypeText("u"); });
    EXPECT_EQ(GetWindowTextString(Edit), "hello");
}

// The commands come to the edit as messages, so a window that subclasses it sees them.
WNDPROC Inner = nullptr;
std::vector<UINT> Commands;
LRESULT Subclass(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_CUT || Msg == WM_COPY || Msg == WM_PASTE || Msg == WM_CLEAR || Msg == WM_UNDO || Msg == EM_SETSEL)
        Commands.push_back(Msg);
    return CallWindowProc(Inner, W, Msg, WParam, LParam);
}

TEST_F(EditMenuTest, ASubclassSeesTheCommandsAndMayRefuseThem) {
    Make(0, "hello");
    Inner = reinterpret_cast<WNDPROC>(SetWindowLongPtr(Edit, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&Subclass)));
    Commands.clear();
    SetClipboardText("x");
    SetSel(0, 2);
    WithMenu(ShiftF10, [](HWND) {}, [] { Testing::TypeText("p"); });
    WithMenu(ShiftF10, [](HWND) {}, [] { Testing::TypeText("a"); });
    SetSel(0, 1);
    Commands.clear();
    WithMenu(ShiftF10, [](HWND) {}, [] { Testing::TypeText("t"); });
    EXPECT_THAT(Commands, ::testing::ElementsAre(WM_CUT));
    SetWindowLongPtr(Edit, GWLP_WNDPROC, reinterpret_cast<intptr_t>(Inner));
    EXPECT_EQ(GetWindowTextString(Edit), "llo");
}

TEST_F(EditMenuTest, ARightClickOutsideTheSelectionMovesTheCaretFirstInsideItKeepsIt) {
    struct TCase {
        const char* What;
        int Start, End;
        int ClickAt;  // character boundary clicked
        DWORD SelStart, SelEnd;
    };
    const TCase Cases[] = {
        {"no selection: the caret moves", 0, 0, 7, 7, 7},
        {"outside the selection: the caret moves", 0, 3, 7, 7, 7},
        {"inside the selection: it stays", 2, 9, 5, 2, 9},
        {"at its end: it stays", 2, 9, 9, 2, 9},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Make(0, "hello world");
        SetSel(C.Start, C.End);
        const TPoint At{EditAt.X + C.ClickAt * Adv, EditAt.Y + 5};
        TRect Menu{};
        std::pair<DWORD, DWORD> WhileOpen;
        WithMenu([&] { Testing::Click(At.X, At.Y, 1); },
                 [&](HWND W) {
                     GetWindowRect(W, &Menu);
                     WhileOpen = Sel();
                 });
        EXPECT_EQ(WhileOpen, (std::pair<DWORD, DWORD>{C.SelStart, C.SelEnd}));
        EXPECT_EQ((TPoint{Menu.Left, Menu.Top}), At) << "the menu opens where the button was released";
        DestroyWindow(Parent);
        Made.clear();
    }
}

TEST_F(EditMenuTest, ARightClickFocusesTheEditAndTheKeyboardsMenuOpensInItsMiddle) {
    Make(0, "hello");
    SetFocus(nullptr);
    WithMenu([] { Testing::Click(EditAt.X + 20, EditAt.Y + 5, 1); }, [](HWND) {});
    EXPECT_EQ(GetFocus(), Edit);
    for (const auto& Ask : std::vector<std::function<void()>>{ShiftF10, [] { Testing::PressKey(VK_APPS); }}) {
        TRect Menu{};
        WithMenu(Ask, [&](HWND W) { GetWindowRect(W, &Menu); });
        EXPECT_EQ((TPoint{Menu.Left, Menu.Top}), (TPoint{EditAt.X + 100, EditAt.Y + 10}));
    }
    EXPECT_EQ(Last(Parent, WM_CONTEXTMENU), nullptr) << "the edit answers it; the parent never hears";
}

}  // namespace
}  // namespace UserTests
