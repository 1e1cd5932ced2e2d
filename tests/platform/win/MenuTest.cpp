// Menus of the USER stand-in: building and changing them, TrackPopupMenu driven by the input
// simulator (keyboard and mouse scripts), what the owner hears, where the menu goes, how it
// looks, and the context-menu requests of DefWindowProc.
//
// Sections: fixture · building menus · keyboard · mouse · the owner · placement · the look ·
// the loop · context-menu requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/Menu.h"
#include "platform/win/Png.h"
#include "tests/platform/win/UserFixture.h"

namespace UserTests {
namespace {

using ::testing::ElementsAre;

// ---- fixture ----
// The sample menu and its commands:
//   0 &Open                 1
//   1 &Save                 2   grey
//   2 -
//   3 &Recent  >  0 &One     11
//                 1 &Two     12
//                 2 T&hree   13  checked
//   4 E&xit   Ctrl+Q        4   default
constexpr UINT Open = 1, Save = 2, Exit = 4, One = 11, Two = 12, Three = 13;
constexpr int RecentPos = 3;

class MenuTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        MenusBefore = Testing::LiveMenus();
        Owner = Top(Rect(100, 100, 500, 400));
        BeepsBefore = Testing::Beeps();
    }
    void TearDown() override {
        Testing::SetMenuIdleHook(nullptr);
        for (HMENU M : Menus) DestroyMenu(M);
        EXPECT_EQ(Testing::LiveMenus(), MenusBefore) << "menus leaked";
        UserTest::TearDown();
    }

    HMENU Sample() {
        const HMENU Recent = CreatePopupMenu();
        AppendMenu(Recent, MF_STRING, One, "&One");
        AppendMenu(Recent, MF_STRING, Two, "&Two");
        AppendMenu(Recent, MF_CHECKED, Three, "T&hree");
        const HMENU M = CreatePopupMenu();
        AppendMenu(M, MF_STRING, Open, "&Open");
        AppendMenu(M, MF_GRAYED, Save, "&Save");
        AppendMenu(M, MF_SEPARATOR, 0, nullptr);
        AppendMenu(M, MF_POPUP, reinterpret_cast<uintptr_t>(Recent), "&Recent");
        AppendMenu(M, MF_STRING, Exit, "E&xit\tCtrl+Q");
        SetMenuDefaultItem(M, Exit, FALSE);
        Menus.push_back(M);
        return M;
    }

    // Tracks M; each time the loop has nothing to do, the next step runs (then, headless, the
    // menu is cancelled once the steps are used up).
    UINT Track(HMENU M, std::vector<std::function<void(HWND)>> Steps = {}, UINT Flags = TPM_RETURNCMD,
               TPoint At = {150, 150}) {
        StepsRun = 0;
        Testing::SetMenuIdleHook([&](HWND W) {
            if (StepsRun < Steps.size()) Steps[StepsRun++](W);
        });
        const BOOL R = TrackPopupMenu(M, Flags, At.X, At.Y, 0, Owner, nullptr);
        Testing::SetMenuIdleHook(nullptr);
        return UINT(R);
    }

    // Words of a key script: Down, Up, Left, Right, Home, End, Enter, Esc, F10, or one
    // character typed (an access key).
    static void Keys(const std::string& Script) {
        std::istringstream In(Script);
        std::string W;
        const std::pair<const char*, int> Named[] = {{"Down", VK_DOWN}, {"Up", VK_UP},       {"Left", VK_LEFT},
                                                     {"Right", VK_RIGHT}, {"Home", VK_HOME},  {"End", VK_END},
                                                     {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"F10", VK_F10}};
        while (In >> W) {
            bool Key = false;
            for (const auto& [N, VK] : Named)
                if (W == N) {
                    Testing::PressKey(VK);
                    Key = true;
                }
            if (!Key) Testing::TypeText(W);
        }
    }

    // The centre of item Pos of an open menu, screen coordinates.
    static TPoint ItemCentre(HMENU M, UINT Pos) {
        TRect R;
        EXPECT_TRUE(GetMenuItemRect(nullptr, M, Pos, &R)) << "item " << Pos << " is not shown";
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    static HMENU MenuOf(HWND MenuWindow) { return reinterpret_cast<HMENU>(SendMessage(MenuWindow, MN_GETHMENU, 0, 0)); }

    HWND Owner = nullptr;
    std::vector<HMENU> Menus;
    size_t MenusBefore = 0, BeepsBefore = 0, StepsRun = 0;
};

// ---- building menus ----
TEST_F(MenuTest, ItemsKeepTheirFlagsTextAndSubMenus) {
    const HMENU M = Sample();
    ASSERT_EQ(GetMenuItemCount(M), 5);
    EXPECT_EQ(GetMenuItemID(M, 0), Open);
    EXPECT_EQ(GetMenuItemID(M, RecentPos), UINT(-1)) << "an item with a sub-menu has no command";
    const HMENU Recent = GetSubMenu(M, RecentPos);
    ASSERT_NE(Recent, nullptr);
    EXPECT_EQ(GetMenuState(M, Save, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuState(M, Three, MF_BYCOMMAND), MF_CHECKED) << "found in the sub-menu";
    EXPECT_EQ(GetMenuState(M, 2, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(M, RecentPos, MF_BYPOSITION), MF_POPUP | (3u << 8)) << "the sub-menu's count rides along";
    EXPECT_EQ(GetMenuState(M, Exit, MF_BYCOMMAND), MF_DEFAULT);
    EXPECT_EQ(GetMenuState(M, 99, MF_BYCOMMAND), UINT(-1));
    char Text[32];
    EXPECT_EQ(GetMenuString(M, Exit, Text, sizeof Text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(Text, "E&xit\tCtrl+Q");
    EXPECT_EQ(GetMenuString(M, Exit, Text, 3, MF_BYCOMMAND), 2);
    EXPECT_STREQ(Text, "E&");

    EXPECT_EQ(EnableMenuItem(M, Save, MF_ENABLED), DWORD(MF_GRAYED)) << "the previous state";
    EXPECT_EQ(EnableMenuItem(M, 0, MF_BYPOSITION | MF_GRAYED), DWORD(MF_ENABLED));
    EXPECT_EQ(CheckMenuItem(M, One, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(EnableMenuItem(M, 99, MF_GRAYED), DWORD(-1));
    EXPECT_TRUE(SetMenuDefaultItem(M, 0, TRUE));
    EXPECT_EQ(GetMenuState(M, Exit, MF_BYCOMMAND) & MF_DEFAULT, 0u) << "one default item a menu";
    EXPECT_FALSE(SetMenuDefaultItem(M, One, FALSE)) << "an item of a sub-menu is not this menu's";

    EXPECT_TRUE(InsertMenu(M, 0, MF_BYPOSITION, 7, "&First"));
    EXPECT_TRUE(InsertMenu(M, Exit, MF_BYCOMMAND, 8, "Before exit"));
    EXPECT_EQ(GetMenuItemID(M, 0), 7u);
    EXPECT_EQ(GetMenuItemID(M, 5), 8u);
    EXPECT_EQ(GetMenuItemID(M, 6), Exit);
    EXPECT_TRUE(DeleteMenu(M, 7, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(M, 7, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(M), 6);
}

TEST_F(MenuTest, ASubMenuBelongsToOneMenuAndMenusGoWithTheirSubMenus) {
    const size_t Before = Testing::LiveMenus();
    const HMENU M = CreatePopupMenu(), Sub = CreatePopupMenu(), Other = CreatePopupMenu();
    EXPECT_TRUE(AppendMenu(M, MF_POPUP, reinterpret_cast<uintptr_t>(Sub), "Sub"));
    EXPECT_FALSE(AppendMenu(Other, MF_POPUP, reinterpret_cast<uintptr_t>(Sub), "Again")) << "a sub-menu twice";
    EXPECT_FALSE(AppendMenu(Sub, MF_POPUP, reinterpret_cast<uintptr_t>(M), "Loop")) << "a menu inside itself";
    EXPECT_FALSE(AppendMenu(M, MF_POPUP, reinterpret_cast<uintptr_t>(M), "Self"));
    EXPECT_FALSE(AppendMenu(M, MF_POPUP, 0x1234, "No menu"));
    EXPECT_EQ(GetMenuItemCount(Other), 0);
    // Taken out without destroying, it may go elsewhere.
    EXPECT_TRUE(RemoveMenu(M, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(Sub));
    EXPECT_TRUE(AppendMenu(Other, MF_POPUP, reinterpret_cast<uintptr_t>(Sub), "Moved"));
    EXPECT_TRUE(DestroyMenu(Other));
    EXPECT_FALSE(IsMenu(Sub)) << "destroyed with the menu holding it";
    EXPECT_TRUE(DestroyMenu(M));
    EXPECT_FALSE(DestroyMenu(M));
    EXPECT_EQ(Testing::LiveMenus(), Before);
}

// ---- keyboard ----
struct TKeyCase {
    const char* Script;
    UINT Chosen;
    size_t Beeps;
    const char* Why;
};

TEST_F(MenuTest, KeyboardScripts) {
    const TKeyCase Cases[] = {
        {"Down Enter", Open, 0, "the first item"},
        {"Down Down Enter Enter", One, 0, "Down skips the grey item and the separator; Enter opens the sub-menu"},
        {"Up Enter", Exit, 0, "Up from nothing goes to the last item"},
        {"Down Up Enter", Exit, 0, "Up wraps round"},
        {"End Down Enter", Open, 0, "Down wraps round"},
        {"Home Enter", Open, 0, ""},
        {"Esc", 0, 0, "Esc cancels"},
        {"F10", 0, 0, "so does F10"},
        {"Enter", 0, 0, "Enter with nothing lit chooses nothing"},
        {"x", Exit, 0, "an access key chooses"},
        {"X", Exit, 0, "in either case"},
        {"s", 0, 1, "a grey item's access key beeps"},
        {"z", 0, 1, "so does a key nothing has"},
        {"r t", Two, 0, "an access key opens the sub-menu, the next chooses in it"},
        {"r h", Three, 0, "the key is the character after '&'"},
        {"Down Down Right Down Enter", Two, 0, "Right opens the sub-menu at its first item"},
        {"Down Down Right Left Down Enter", Exit, 0, "Left closes it again"},
        {"Down Down Right Esc Up Enter", Open, 0, "Esc closes only the sub-menu"},
        {"Down Down Right Esc Esc", 0, 0, "the second Esc cancels"},
        {"Down Right Enter", Open, 0, "Right on an item without a sub-menu does nothing"},
    };
    for (const TKeyCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Script) + ": " + C.Why);
        const HMENU M = Sample();
        const size_t Beeps = Testing::Beeps();
        Keys(C.Script);
        EXPECT_EQ(Track(M), C.Chosen);
        EXPECT_EQ(Testing::Beeps() - Beeps, C.Beeps);
        EXPECT_EQ(GetMenuState(M, 0, MF_BYPOSITION) & MF_HILITE, 0u) << "nothing stays lit";
        Testing::ProcessPending();
    }
}

TEST_F(MenuTest, KeysReachTheMenuWhateverHasTheFocus) {
    const HWND Edit = Child(Owner, Rect(10, 10, 100, 30));
    SetFocus(Edit);
    Log.clear();
    Keys("Down Enter");
    EXPECT_EQ(Track(Sample()), Open);
    EXPECT_THAT(Got(Edit, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), ::testing::IsEmpty());
    EXPECT_EQ(GetFocus(), Edit) << "the menu never takes the focus";
    SetFocus(nullptr);
    Keys("Down Enter");
    EXPECT_EQ(Track(Sample()), Open) << "nor needs it";
}

// ---- mouse ----
TEST_F(MenuTest, MouseHoverLightsAndAClickChooses) {
    const HMENU M = Sample();
    EXPECT_EQ(Track(M, {[&](HWND W) {
                  const TPoint P = ItemCentre(MenuOf(W), 0);
                  Testing::MoveMouse(P.X, P.Y);
              },
                        [&](HWND) {
                            EXPECT_EQ(GetMenuState(M, Open, MF_BYCOMMAND) & MF_HILITE, MF_HILITE);
                            const TPoint P = ItemCentre(M, 0);
                            Testing::Click(P.X, P.Y);
                        }}),
              Open);
    EXPECT_EQ(StepsRun, 2u);
}

TEST_F(MenuTest, HoveringAnItemWithASubMenuOpensItAndAClickThereChooses) {
    const HMENU M = Sample();
    const HMENU Recent = GetSubMenu(M, RecentPos);
    EXPECT_EQ(Track(M, {[&](HWND) {
                  const TPoint P = ItemCentre(M, RecentPos);
                  Testing::MoveMouse(P.X, P.Y);
              },
                        [&](HWND Inner) {
                            EXPECT_EQ(MenuOf(Inner), Recent) << "opened at once, without a delay";
                            EXPECT_EQ(GetMenuState(Recent, 0, MF_BYPOSITION) & MF_HILITE, 0u)
                                << "nothing lit in it yet";
                            const TPoint P = ItemCentre(Recent, 1);
                            Testing::Click(P.X, P.Y);
                        }}),
              Two);
}

TEST_F(MenuTest, ClicksThatChooseNothing) {
    struct TCase {
        const char* What;
        std::function<TPoint(HMENU)> Where;
        UINT Flags;
        bool Closes;
    };
    const TCase Cases[] = {
        {"a grey item", [](HMENU M) { return ItemCentre(M, 1); }, TPM_RETURNCMD, false},
        {"the separator", [](HMENU M) { return ItemCentre(M, 2); }, TPM_RETURNCMD, false},
        {"the right button without TPM_RIGHTBUTTON", [](HMENU M) { return ItemCentre(M, 0); }, TPM_RETURNCMD, false},
        {"outside the menu", [](HMENU) { return TPoint{900, 900}; }, TPM_RETURNCMD, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const HMENU M = Sample();
        Log.clear();
        const bool Right = std::string(C.What).find("right") != std::string::npos;
        EXPECT_EQ(Track(M, {[&](HWND) {
                      const TPoint P = C.Where(M);
                      Testing::Click(P.X, P.Y, Right ? 1 : 0);
                  },
                            [&](HWND) { Testing::PressKey(VK_ESCAPE); }},
                        C.Flags),
                  0u);
        EXPECT_EQ(StepsRun, C.Closes ? 1u : 2u) << "whether the click closed the menu";
        EXPECT_THAT(Got(Owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}), ::testing::IsEmpty()) << "the menu takes the clicks";
    }
}

TEST_F(MenuTest, TheRightButtonChoosesWithTpmRightButtonButNotWithTheReleaseThatOpenedTheMenu) {
    const HMENU M = Sample();
    // The pointer rests over the first item where the menu opens; its release there is the end
    // of the click that asked for the menu.
    Testing::MoveMouse(160, 160);
    Testing::ProcessPending();
    EXPECT_EQ(Track(M,
                    {[&](HWND) { Testing::MouseUp(1); },
                     [&](HWND) {
                         const TPoint P = ItemCentre(M, 0);
                         Testing::Click(P.X, P.Y, 1);
                     }},
                    TPM_RETURNCMD | TPM_RIGHTBUTTON),
              Open);
    EXPECT_EQ(StepsRun, 2u);
}

// ---- the owner ----
TEST_F(MenuTest, TheOwnerHearsTheLoopAndGetsTheCommandPosted) {
    const HMENU M = Sample();
    Log.clear();
    Keys("r t");
    EXPECT_EQ(Track(M, {}, 0), UINT(TRUE));
    const auto Heard = Got(Owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    EXPECT_THAT(Heard, ElementsAre(WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
                                   WM_UNINITMENUPOPUP, WM_EXITMENULOOP));
    Testing::ProcessPending();
    const TEntry* Command = Last(Owner, WM_COMMAND);
    ASSERT_NE(Command, nullptr) << "posted once the menu closed";
    EXPECT_EQ(Command->WParam, WPARAM(Two));
    EXPECT_EQ(Last(Owner, WM_INITMENUPOPUP)->WParam, reinterpret_cast<WPARAM>(GetSubMenu(M, RecentPos)));
    EXPECT_EQ(Last(Owner, WM_INITMENUPOPUP)->LParam, MAKELPARAM(RecentPos, FALSE));

    Log.clear();
    Keys("x");
    EXPECT_EQ(Track(M, {}, TPM_NONOTIFY), UINT(TRUE));
    Testing::ProcessPending();
    EXPECT_THAT(Got(Owner, {WM_INITMENUPOPUP, WM_MENUSELECT, WM_COMMAND}), ::testing::IsEmpty());
}

TEST_F(MenuTest, TheInitMessageMayChangeTheMenuBeforeItShows) {
    const HMENU M = Sample();
    Hook = [&](HWND, UINT Msg, WPARAM WParam, LPARAM) -> std::optional<LRESULT> {
        if (Msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(WParam) == M) EnableMenuItem(M, Save, MF_ENABLED);
        return std::nullopt;
    };
    Keys("s");
    EXPECT_EQ(Track(M), Save);
}

// ---- placement ----
TEST_F(MenuTest, TheMenuIsPlacedByItsAlignmentAndFlipsToStayOnTheScreen) {
    struct TCase {
        const char* What;
        TPoint At;
        UINT Flags;
        // Which corner of the menu lands on the point: 'L'eft or 'R'ight, 'T'op or 'B'ottom.
        char X, Y;
    };
    const TCase Cases[] = {
        {"left and top", {200, 200}, 0, 'L', 'T'},
        {"TPM_RIGHTALIGN", {400, 200}, TPM_RIGHTALIGN, 'R', 'T'},
        {"TPM_BOTTOMALIGN", {200, 600}, TPM_BOTTOMALIGN, 'L', 'B'},
        {"past the right edge: to the left of the point", {1270, 200}, 0, 'R', 'T'},
        {"past the bottom: above the point", {200, 1020}, 0, 'L', 'B'},
        {"the corner: both", {1279, 1023}, 0, 'R', 'B'},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TRect R{};
        Track(Sample(), {[&](HWND W) { GetWindowRect(W, &R); }}, TPM_RETURNCMD | C.Flags, C.At);
        ASSERT_GT(R.Width(), 0);
        EXPECT_EQ(C.X == 'L' ? R.Left : R.Right, C.At.X);
        EXPECT_EQ(C.Y == 'T' ? R.Top : R.Bottom, C.At.Y);
    }
    TRect R{};
    Track(Sample(), {[&](HWND W) { GetWindowRect(W, &R); }}, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, {640, 500});
    EXPECT_LE(std::abs((R.Left + R.Right) / 2 - 640), 1);
    EXPECT_LE(std::abs((R.Top + R.Bottom) / 2 - 500), 1);
}

TEST_F(MenuTest, ASubMenuOpensBesideItsItemOrOnTheOtherSideAtTheEdge) {
    for (const int32_t X : {300, 1260}) {
        SCOPED_TRACE(X);
        const HMENU M = Sample();
        TRect Inner{}, Item{};
        Keys("r");
        Track(M, {[&](HWND W) {
                  GetWindowRect(W, &Inner);
                  GetMenuItemRect(nullptr, M, RecentPos, &Item);
              }},
              TPM_RETURNCMD | TPM_RIGHTALIGN, {X, 300});
        if (X == 300) {
            EXPECT_GT(Inner.Left, Item.Left) << "to the right";
            EXPECT_LT(Inner.Left, X) << "overlapping the outer menu's frame (its right edge is X)";
        } else {
            EXPECT_LE(Inner.Right, 1280);
            EXPECT_LT(Inner.Right, Item.Right) << "to the left, the screen's edge being near";
        }
        EXPECT_EQ(Inner.Top + 3, Item.Top) << "its first item level with the item";
    }
}

// ---- the look ----
TEST_F(MenuTest, TheFlatLook) {
    const HMENU M = Sample();
    const HMENU Recent = GetSubMenu(M, RecentPos);
    TScreenImage Top, Sub;
    TRect Menu{}, ItemOpen{}, ItemSave{}, ItemSep{}, ItemRecent{}, ItemExit{}, SubRect{}, ItemThree{};
    Keys("Down");
    Track(M, {[&](HWND W) {
              Top = CaptureScreen();
              GetWindowRect(W, &Menu);
              GetMenuItemRect(nullptr, M, 0, &ItemOpen);
              GetMenuItemRect(nullptr, M, 1, &ItemSave);
              GetMenuItemRect(nullptr, M, 2, &ItemSep);
              GetMenuItemRect(nullptr, M, RecentPos, &ItemRecent);
              GetMenuItemRect(nullptr, M, 4, &ItemExit);
              Keys("Down Right Down Down");
          },
              [&](HWND W) {
                  Sub = CaptureScreen();
                  GetWindowRect(W, &SubRect);
                  GetMenuItemRect(nullptr, Recent, 2, &ItemThree);
              }});
    ASSERT_GT(Menu.Width(), 0);
    ASSERT_GT(SubRect.Width(), 0);
    const uint32_t MenuGrey = 0xFFC0C0C0, Shadow = 0xFF808080, Ink = Black;
    const auto Count = [](const TScreenImage& I, const TRect& R, uint32_t C) {
        int N = 0;
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X) N += I.At(X, Y) == C;
        return N;
    };
    EXPECT_EQ(Top.At(Menu.Left, Menu.Top), Shadow) << "a one-pixel frame";
    EXPECT_EQ(Top.At(Menu.Right - 1, Menu.Bottom - 1), Shadow);
    EXPECT_EQ(Top.At(Menu.Left + 1, Menu.Top + 1), MenuGrey) << "on the menu colour";
    EXPECT_EQ(Top.At(ItemOpen.Left + 1, ItemOpen.Top + 1), Navy) << "the lit item in the highlight colour";
    EXPECT_GT(Count(Top, ItemOpen, White), 10) << "with its text in the highlight text colour";
    EXPECT_GT(Count(Top, ItemSave, Shadow), 10) << "grey text";
    EXPECT_EQ(Count(Top, ItemSave, Ink), 0) << "and no black on the grey item";
    const int32_t SepY = ItemSep.Top + ItemSep.Height() / 2 - 1;
    EXPECT_EQ(Top.At(ItemSep.Left + 10, SepY), Shadow) << "an etched separator";
    EXPECT_EQ(Top.At(ItemSep.Left + 10, SepY + 1), White);
    const TRect Arrow{ItemRecent.Right - 17, ItemRecent.Top, ItemRecent.Right, ItemRecent.Bottom};
    EXPECT_EQ(Count(Top, Arrow, Ink), 16) << "the sub-menu arrow: 7 + 5 + 3 + 1 pixels";
    const TRect Shortcut{ItemExit.Left + ItemExit.Width() / 2, ItemExit.Top, ItemExit.Right - 17, ItemExit.Bottom};
    EXPECT_GT(Count(Top, Shortcut, Ink), 10) << "the shortcut text, right-aligned";
    EXPECT_EQ(Count(Top, TRect{ItemExit.Right - 17, ItemExit.Top, ItemExit.Right, ItemExit.Bottom}, Ink), 0)
        << "and clear of the arrow column";
    const TRect Check{ItemThree.Left, ItemThree.Top, ItemThree.Left + 17, ItemThree.Bottom};
    EXPECT_EQ(Count(Sub, Check, White), 21) << "the check mark, in the lit item's text colour";
    EXPECT_EQ(Sub.At(ItemThree.Left + 1, ItemThree.Top + 1), Navy);
    EXPECT_EQ(Sub.At(ItemRecent.Left + 1, ItemRecent.Top + 1), Navy) << "the item of the open sub-menu stays lit";
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        const int32_t L = Menu.Left - 8, T = Menu.Top - 8;
        const int32_t W = SubRect.Right + 8 - L, H = std::max(Menu.Bottom, SubRect.Bottom) + 8 - T;
        EXPECT_TRUE(SavePixelsAsPng((std::filesystem::path(Dir) / "menu_flat_look.png").string(),
                                    &Sub.Pixels[size_t(T) * size_t(Sub.Width) + size_t(L)], W, H, Sub.Width));
    }
}

// ---- the loop ----
TEST_F(MenuTest, TrackPopupMenuRefusesWhatItCannotShow) {
    const HMENU Empty = CreatePopupMenu();
    Menus.push_back(Empty);
    EXPECT_FALSE(TrackPopupMenu(Empty, TPM_RETURNCMD, 10, 10, 0, Owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x1234), 0, 10, 10, 0, Owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(Sample(), 0, 10, 10, 0, nullptr, nullptr));
    BOOL Nested = TRUE;
    const HMENU M = Sample();
    Track(M, {[&](HWND) { Nested = TrackPopupMenu(M, 0, 10, 10, 0, Owner, nullptr); }});
    EXPECT_FALSE(Nested) << "one menu at a time";
}

TEST_F(MenuTest, TheMenuEndsWithItsOwnerEndMenuOrQuit) {
    const size_t Windows = Testing::LiveWindows();
    EXPECT_EQ(Track(Sample(), {[&](HWND) { EXPECT_TRUE(EndMenu()); }}), 0u);
    EXPECT_FALSE(EndMenu()) << "nothing to end";
    EXPECT_EQ(Track(Sample(), {[&](HWND) { PostQuitMessage(3); }}), 0u);
    MSG Msg;
    EXPECT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT) << "the quit is left for the application's loop";
    EXPECT_EQ(Msg.wParam, 3u);
    const HMENU M = Sample();
    Keys("Down Down Right");
    EXPECT_EQ(Track(M, {[&](HWND) {
                  DestroyWindow(Owner);
                  Made.clear();
              }}),
              0u);
    EXPECT_EQ(Testing::LiveWindows(), Windows - 1) << "the menu's windows went with their owner";
    EXPECT_EQ(GetCapture(), nullptr);
    Owner = Top(Rect(100, 100, 500, 400));
}

TEST_F(MenuTest, PaintingAndPostedMessagesGoOnWhileTheMenuIsOpen) {
    const HWND Other = Top(Rect(600, 100, 700, 200));
    Testing::ProcessPending();
    Log.clear();
    HWND Idle = nullptr;
    Track(Sample(), {[&](HWND W) {
              Idle = W;
              PostMessage(Other, WM_USER + 1, 0, 0);
              InvalidateRect(Other, nullptr, TRUE);
          }});
    EXPECT_THAT(Got(Other, {WM_USER + 1, WM_PAINT}), ElementsAre(WM_USER + 1, WM_PAINT));
    const TEntry* E = Last(Owner, WM_ENTERIDLE);
    ASSERT_NE(E, nullptr) << "the owner hears when the loop waits";
    EXPECT_EQ(E->WParam, MSGF_MENU);
    EXPECT_EQ(E->LParam, reinterpret_cast<LPARAM>(Idle));
}

// ---- context-menu requests ----
TEST_F(MenuTest, DefWindowProcAsksForAContextMenuAndAChildPassesItUp) {
    const HWND Child1 = Child(Owner, Rect(20, 30, 120, 60));
    Testing::ProcessPending();
    Log.clear();
    TRect Client;
    GetClientRectInWindow(Owner, &Client);
    const TPoint At{100 + Client.Left + 20 + 5, 100 + Client.Top + 30 + 6};
    Testing::Click(At.X, At.Y, 1);
    Testing::ProcessPending();
    std::vector<std::pair<HWND, LPARAM>> Asked;
    for (const TEntry& E : Log)
        if (E.Msg == WM_CONTEXTMENU) {
            EXPECT_EQ(E.WParam, reinterpret_cast<WPARAM>(Child1)) << "the window clicked";
            Asked.emplace_back(E.Wnd, E.LParam);
        }
    EXPECT_THAT(Asked, ElementsAre(std::pair{Child1, MAKELPARAM(At.X, At.Y)}, std::pair{Owner, MAKELPARAM(At.X, At.Y)}))
        << "on the release, in screen coordinates, then to the parent";

    const struct {
        const char* What;
        std::function<void()> Press;
        bool Asks;
    } Keys[] = {
        {"Shift+F10", [] { Testing::PressKey(VK_F10, true); }, true},
        {"the menu key", [] { Testing::PressKey(VK_APPS); }, true},
        {"F10 alone", [] { Testing::PressKey(VK_F10); }, false},
    };
    SetFocus(Child1);
    for (const auto& K : Keys) {
        SCOPED_TRACE(K.What);
        Log.clear();
        K.Press();
        Testing::ProcessPending();
        const TEntry* E = Last(Child1, WM_CONTEXTMENU);
        ASSERT_EQ(E != nullptr, K.Asks);
        if (E) EXPECT_EQ(E->LParam, MAKELPARAM(-1, -1)) << "from the keyboard";
    }
    EXPECT_EQ(Last(Child1, WM_SYSKEYDOWN)->WParam, WPARAM(VK_F10)) << "F10 is a system key";
}

}  // namespace
}  // namespace UserTests
