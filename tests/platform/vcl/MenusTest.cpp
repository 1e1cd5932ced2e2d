// The class library's menus: shortcut text, the item tree, menus in form files as the IDE writes
// them, TPopupMenu.Popup driven by the input simulator, and context menus of controls
// (PopupMenu, OnContextPopup) in place of the native edit's.
//
// Sections: fixture · shortcuts · the item tree · form files · popping up · context menus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VclTestSupport.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/win/MenuTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using MenuTest::Captions;
using MenuTest::WhileOpen;

// ---- fixture ----
class MenusTest : public VclFixture {
protected:
    void TearDown() override {
        Windows::Testing::SetMenuIdleHook(nullptr);
        VclFixture::TearDown();
    }

    static TMenuItem* Item(TComponent* Owner, TMenuItem* Parent, const std::string& Caption,
                           std::vector<std::string>* Clicks = nullptr) {
        auto* I = new TMenuItem(Owner);
        I->SetCaption(Caption);
        if (Clicks) I->SetOnClick([Clicks, Caption](TObject*) { Clicks->push_back(Caption); });
        Parent->Add(I);
        return I;
    }
};

// ---- shortcuts ----
TEST_F(MenusTest, ShortcutsReadAndWriteAsTheIdeShowsThem) {
    const struct {
        TShortCut Value;
        const char* Text;
    } Cases[] = {
        {16451, "Ctrl+C"},
        {scShift | Windows::VK_DELETE, "Shift+Del"},
        {scShift | scCtrl | (Windows::VK_F1 + 4), "Shift+Ctrl+F5"},
        {scAlt | (Windows::VK_F1 + 3), "Alt+F4"},
        {scCtrl | Windows::VK_RETURN, "Ctrl+Enter"},
        {'0', "0"},
        {Windows::VK_PRIOR, "PgUp"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.Value), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.Value) << C.Text;
    }
    EXPECT_EQ(TextToShortCut("ctrl+c"), 16451) << "in any case";
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Ctrl+Banana"), 0);
    EXPECT_EQ(ShortCutToText(scCtrl | Windows::VK_APPS), "") << "a key without a name";
    EXPECT_EQ(ShortCutToText(0), "");
}

// ---- the item tree ----
TEST_F(MenusTest, ItemsFormATreeEachInOnePlace) {
    TPopupMenu Menu(nullptr);
    TMenuItem* A = Item(nullptr, Menu.Items(), "A");
    TMenuItem* B = Item(nullptr, Menu.Items(), "B");
    TMenuItem* Sub = Item(nullptr, B, "Sub");
    EXPECT_EQ(Menu.Items()->Count(), 2);
    EXPECT_EQ(Sub->Parent(), B);
    EXPECT_EQ(Sub->GetParentMenu(), &Menu);
    EXPECT_EQ(B->MenuIndex(), 1);
    EXPECT_EQ(Menu.FindItem(Sub->Command()), Sub);
    EXPECT_NE(A->Command(), B->Command());
    EXPECT_EQ(Sub->ParentComponent(), B);
    EXPECT_EQ(A->ParentComponent(), &Menu) << "a menu's own items name the menu";

    const auto Raises = [](const std::function<void()>& F, const char* Message) {
        try {
            F();
            ADD_FAILURE() << "no EMenuError";
        } catch (const EMenuError& E) {
            EXPECT_STREQ(E.what(), Message);
        }
    };
    Raises([&] { A->Add(Sub); }, SMenuReinserted);
    Raises([&] { Sub->Add(B); }, SMenuReinserted);  // B would hold itself
    Raises([&] { B->Add(B); }, SMenuReinserted);
    Raises([&] { A->Remove(Sub); }, SMenuNotFound);
    Raises([&] { B->Items(5); }, SMenuIndexError);
    TMenuItem Loose(nullptr);
    Raises([&] { B->Insert(9, &Loose); }, SMenuIndexError);

    B->Remove(Sub);
    EXPECT_EQ(Sub->Parent(), nullptr);
    A->Insert(0, Sub);
    EXPECT_EQ(A->Items(0), Sub);
    delete Sub;  // leaves its parent
    EXPECT_EQ(A->Count(), 0);
    Item(nullptr, A, "Child");
    delete A;  // and takes what is under it along
    EXPECT_EQ(Menu.Items()->Count(), 1);
}

// ---- form files ----
constexpr const char* IdeForm =
    "object Form1: TForm\n"
    "  Left = 192\n"
    "  Top = 107\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -11\n"
    "  Font.Name = 'MS Sans Serif'\n"
    "  Font.Style = []\n"
    "  PixelsPerInch = 96\n"
    "  object PopupMenu1: TPopupMenu\n"
    "    OnPopup = PopupMenu1Popup\n"
    "    Left = 24\n"
    "    Top = 16\n"
    "    object Copy1: TMenuItem\n"
    "      Caption = '&Copy'\n"
    "      ShortCut = 16451\n"
    "      OnClick = Copy1Click\n"
    "    end\n"
    "    object N1: TMenuItem\n"
    "      Caption = '-'\n"
    "    end\n"
    "    object Recent1: TMenuItem\n"
    "      Caption = '&Recent'\n"
    "      object One1: TMenuItem\n"
    "        Caption = '&One'\n"
    "        Checked = True\n"
    "      end\n"
    "      object Two1: TMenuItem\n"
    "        Caption = '&Two'\n"
    "        Enabled = False\n"
    "      end\n"
    "    end\n"
    "    object Exit1: TMenuItem\n"
    "      Caption = 'E&xit'\n"
    "      Default = True\n"
    "      Visible = False\n"
    "    end\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 121\n"
    "    Height = 21\n"
    "    TabOrder = 0\n"
    "    PopupMenu = PopupMenu1\n"
    "  end\n"
    "end\n";

TEST_F(MenusTest, APopupMenuAndItsItemsReadAndWriteAsTheIdeWritesThem) {
    std::vector<std::string> Calls;
    TMethodTable Methods;
    Methods.Add<TNotifyEvent>("PopupMenu1Popup", [&](TObject*) { Calls.push_back("popup"); });
    Methods.Add<TNotifyEvent>("Copy1Click", [&](TObject*) { Calls.push_back("copy"); });
    TForm Form(nullptr);
    ReadComponentText(IdeForm, &Form, &Methods);
    auto* Menu = dynamic_cast<TPopupMenu*>(Form.FindComponent("PopupMenu1"));
    ASSERT_NE(Menu, nullptr);
    TMenuItem* Items = Menu->Items();
    ASSERT_EQ(Items->Count(), 4);
    EXPECT_EQ(Items->Items(0)->Caption(), "&Copy");
    EXPECT_EQ(Items->Items(0)->ShortCut(), 16451);
    EXPECT_TRUE(Items->Items(1)->IsLine());
    TMenuItem* Recent = Items->Items(2);
    ASSERT_EQ(Recent->Count(), 2);
    EXPECT_TRUE(Recent->Items(0)->Checked());
    EXPECT_FALSE(Recent->Items(1)->Enabled());
    EXPECT_TRUE(Items->Items(3)->Default());
    EXPECT_FALSE(Items->Items(3)->Visible());
    EXPECT_EQ(Items->Items(0)->Owner(), &Form) << "the form owns the items, as the IDE's do";
    EXPECT_EQ(dynamic_cast<TEdit*>(Form.FindComponent("Edit1"))->PopupMenu(), Menu);
    Items->Items(0)->Click();
    EXPECT_THAT(Calls, ElementsAre("copy"));
    EXPECT_EQ(WriteComponentText(&Form), IdeForm);
}

TEST_F(MenusTest, ItemsAreWrittenInTheirMenuOrderWhateverTheOrderTheyWereMade) {
    TForm Form(nullptr);
    Form.SetName("F");
    auto* Menu = new TPopupMenu(&Form);
    Menu->SetName("M");
    TMenuItem* B = Item(&Form, Menu->Items(), "B");
    B->SetName("B");
    TMenuItem* A = new TMenuItem(&Form);
    A->SetName("A");
    Menu->Items()->Insert(0, A);
    TMenuItem* Loose = new TMenuItem(&Form);  // in no menu: it stands at the form's level
    Loose->SetName("Loose");
    const std::string Text = WriteComponentText(&Form);
    EXPECT_THAT(Text, HasSubstr("  object M: TPopupMenu\n    object A: TMenuItem\n    end\n"
                                "    object B: TMenuItem\n      Caption = 'B'\n    end\n  end\n"
                                "  object Loose: TMenuItem\n  end\n"));
    TForm Again(nullptr);
    ReadComponentText(Text, &Again);
    EXPECT_EQ(WriteComponentText(&Again), Text);

    // A menu as the root of its own file holds its items the same way.
    const std::string Alone = WriteComponentText(Menu);
    EXPECT_EQ(Alone, "object M: TPopupMenu\n  object A: TMenuItem\n  end\n  object B: TMenuItem\n    Caption = 'B'\n"
                     "  end\nend\n");
    TPopupMenu Read(nullptr);
    ReadComponentText(Alone, &Read);
    ASSERT_EQ(Read.Items()->Count(), 2);
    EXPECT_EQ(Read.Items()->Items(1)->Caption(), "B");
    EXPECT_EQ(WriteComponentText(&Read), Alone);
}

// An item goes into its menu or item, in its order; anything else read inside an item's object
// (no item, so no menu takes it) goes back there, and both survive a second read.
TEST_F(MenusTest, OtherComponentsReadInsideAMenuGoBackBesideItsItems) {
    const std::string Menu = "  object M: TPopupMenu\n    object A: TMenuItem\n      Caption = 'A'\n"
                             "      object T: TTimer\n        Interval = 500\n      end\n"
                             "      object A1: TMenuItem\n        Caption = 'A1'\n      end\n    end\n"
                             "    object B: TMenuItem\n      Caption = 'B'\n    end\n  end\n";
    std::string Written = "object F: TForm\n" + Menu + "end\n";
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        TForm Form(nullptr);
        ReadComponentText(Written, &Form);
        auto* A = dynamic_cast<TMenuItem*>(Form.FindComponent("A"));
        ASSERT_NE(A, nullptr);
        ASSERT_EQ(A->Count(), 1);
        EXPECT_EQ(A->Items(0)->Caption(), "A1");
        EXPECT_EQ(Form.FindComponent("T")->FileContainer(), A);
        EXPECT_EQ(A->Items(0)->FileContainer(), nullptr) << "an item's place is its parent's";
        Written = WriteComponentText(&Form);
        EXPECT_THAT(Written, EndsWith("PixelsPerInch = 96\n" + Menu + "end\n"));
    }
}

TEST_F(MenusTest, AMenuItemOutsideAMenuStaysWhereItIsAndBadValuesAreRefused) {
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n  object E: TEdit\n    object I: TMenuItem\n      Caption = 'x'\n"
                      "    end\n  end\nend\n",
                      &Form);
    auto* I = dynamic_cast<TMenuItem*>(Form.FindComponent("I"));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Parent(), nullptr);
    EXPECT_EQ(I->ParentComponent(), nullptr);

    const struct {
        const char* Value;
        const char* Message;
    } Bad[] = {
        {"70000", "Line 4: Value 70000 out of range for property ShortCut"},
        {"-1", "Line 4: Value -1 out of range for property ShortCut"},
        {"'Ctrl+C'", "Line 4: Invalid value 'Ctrl+C' for property ShortCut"},
    };
    for (const auto& B : Bad) {
        TForm Into(nullptr);
        const std::string Text = std::string("object F: TForm\n  object M: TPopupMenu\n    object I: TMenuItem\n"
                                             "      ShortCut = ") +
                                 B.Value + "\n    end\n  end\nend\n";
        try {
            ReadComponentText(Text, &Into);
            ADD_FAILURE() << B.Value << " was taken";
        } catch (const EReadError& E) {
            EXPECT_STREQ(E.what(), B.Message);
        }
        EXPECT_EQ(Into.ComponentCount(), 0) << "nothing of the file is left";
    }
}

// ---- popping up ----
TEST_F(MenusTest, PopupRunsOnPopupFirstAndTheChosenItemsOnClickFromTheLoopAfterwards) {
    std::unique_ptr<TForm> Form(MakeForm());
    std::vector<std::string> Calls;
    auto* Menu = new TPopupMenu(Form.get());
    Menu->SetOnPopup([&](TObject* Sender) {
        EXPECT_EQ(Sender, Menu);
        Calls.push_back("popup");
    });
    Item(Form.get(), Menu->Items(), "&Hidden", &Calls)->SetVisible(false);
    Item(Form.get(), Menu->Items(), "&Grey", &Calls)->SetEnabled(false);
    Item(Form.get(), Menu->Items(), "-");
    Item(Form.get(), Menu->Items(), "&Copy", &Calls)->SetShortCut(16451);
    std::vector<std::string> Shown;
    WhileOpen([&](Windows::HWND W) {
        Shown = Captions(W);
        Windows::Testing::PressKey(Windows::VK_DOWN);  // the grey item and the separator are skipped
        Windows::Testing::PressKey(Windows::VK_RETURN);
        return false;
    });
    Menu->Popup(300, 200);
    EXPECT_THAT(Shown, ElementsAre("&Grey", "-", "&Copy\tCtrl+C")) << "the hidden item does not show";
    EXPECT_EQ(Menu->PopupPoint(), (Windows::TPoint{300, 200}));
    EXPECT_THAT(Calls, ElementsAre("popup")) << "the choice is still on its way";
    Run();
    EXPECT_THAT(Calls, ElementsAre("popup", "&Copy"));
}

// The timer's hidden window and the popup menus' are of one class: made in either order, each
// still gets its own messages.
TEST_F(MenusTest, ATimerAndAPopupMenuAliveTogetherBothGetTheirMessages) {
    for (const bool TimerFirst : {true, false}) {
        SCOPED_TRACE(TimerFirst);
        std::unique_ptr<TForm> Form(MakeForm());
        std::vector<std::string> Calls;
        auto* Timer = TimerFirst ? new TTimer(Form.get()) : nullptr;
        auto* Menu = new TPopupMenu(Form.get());
        Item(Form.get(), Menu->Items(), "&Go", &Calls);
        WhileOpen([&](Windows::HWND) {
            Windows::Testing::PressKey(Windows::VK_DOWN);
            Windows::Testing::PressKey(Windows::VK_RETURN);
            return false;
        });
        Menu->Popup(300, 200);
        if (!Timer) Timer = new TTimer(Form.get());
        Timer->SetInterval(100);
        Timer->SetOnTimer([&](TObject*) { Calls.push_back("tick"); });
        Run();
        Windows::Testing::AdvanceClock(100);
        EXPECT_THAT(Calls, ElementsAre("&Go", "tick"));
    }
}

TEST_F(MenusTest, OpeningASubMenuClicksItsItemWhichMayChangeWhatItHolds) {
    std::unique_ptr<TForm> Form(MakeForm());
    std::vector<std::string> Calls;
    auto* Menu = new TPopupMenu(Form.get());
    TMenuItem* Recent = Item(Form.get(), Menu->Items(), "&Recent");
    Item(Form.get(), Recent, "&Old", &Calls);
    Recent->SetOnClick([&](TObject*) {
        Calls.push_back("recent");
        Recent->Clear();
        Item(Form.get(), Recent, "&First", &Calls);
        Item(Form.get(), Recent, "&Second", &Calls);
    });
    std::vector<std::string> Shown;
    WhileOpen([&](Windows::HWND W) {
        Shown = Captions(W);
        Windows::Testing::TypeText("s");
        return false;
    });
    Windows::Testing::TypeText("r");
    Menu->Popup(300, 200);
    Run();
    EXPECT_THAT(Shown, ElementsAre("&First", "&Second"));
    EXPECT_THAT(Calls, ElementsAre("recent", "&Second"));
}

TEST_F(MenusTest, AlignmentPlacesTheMenuAndAnItemsHandlerMayFreeTheMenu) {
    std::unique_ptr<TForm> Form(MakeForm());
    auto* Menu = new TPopupMenu(Form.get());
    Item(Form.get(), Menu->Items(), "&Item");
    for (const auto& [Align, Left] : {std::pair{paLeft, true}, std::pair{paRight, false}}) {
        Menu->SetAlignment(Align);
        Windows::TRect R{};
        WhileOpen([&](Windows::HWND W) {
            Windows::GetWindowRect(W, &R);
            return false;
        });
        Menu->Popup(500, 300);
        EXPECT_EQ(Left ? R.Left : R.Right, 500);
    }
    Menu->Items()->Items(0)->SetOnClick([&](TObject*) { delete Menu; });
    Windows::Testing::TypeText("i");
    Menu->Popup(500, 300);
    Run();
    EXPECT_EQ(Form->ComponentCount(), 0) << "the menu and its item went";
}

// ---- context menus ----
class ContextMenuTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        Form.reset(MakeForm());
        Edit = new TEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 150, 24);
        Edit->SetText("hello world");
        Menu = new TPopupMenu(Form.get());
        Item(Form.get(), Menu->Items(), "&Mine", &Clicks);
        Form->Show();
        Run();
    }
    void TearDown() override {
        Form.reset();
        MenusTest::TearDown();
    }
    // The captions of the menu a right-click at the edit's client point P shows (empty: none).
    std::vector<std::string> RightClick(Windows::TPoint P, Windows::TPoint* MenuAt = nullptr) {
        std::vector<std::string> Shown;
        WhileOpen([&](Windows::HWND W) {
            Shown = Captions(W);
            Windows::TRect R;
            Windows::GetWindowRect(W, &R);
            if (MenuAt) *MenuAt = {R.Left, R.Top};
            return false;
        });
        const Windows::TPoint S = Edit->ClientToScreen(P);
        Windows::Testing::Click(S.X, S.Y, 1);
        Run();
        return Shown;
    }

    std::unique_ptr<TForm> Form;
    TEdit* Edit = nullptr;
    TPopupMenu* Menu = nullptr;
    std::vector<std::string> Clicks;
};

const std::vector<std::string>& NativeItems = MenuTest::EditMenuItems;

TEST_F(ContextMenuTest, TheNativeMenuShowsUntilAPopupMenuReplacesIt) {
    EXPECT_EQ(RightClick({20, 5}), NativeItems);
    Edit->SetPopupMenu(Menu);
    Windows::TPoint At;
    EXPECT_THAT(RightClick({20, 5}, &At), ElementsAre("&Mine"));
    EXPECT_EQ(At, Edit->ClientToScreen({20, 5}));
    EXPECT_EQ(Menu->PopupComponent(), Edit);
    Menu->SetAutoPopup(false);
    EXPECT_EQ(RightClick({20, 5}), NativeItems) << "a menu that does not pop up by itself leaves the native one";
    Menu->SetAutoPopup(true);
    delete Menu;
    EXPECT_EQ(Edit->PopupMenu(), nullptr) << "forgotten when freed";
    EXPECT_EQ(RightClick({20, 5}), NativeItems);
}

TEST_F(ContextMenuTest, TheChosenItemOfThePopupMenuRuns) {
    Edit->SetPopupMenu(Menu);
    WhileOpen([](Windows::HWND) {
        Windows::Testing::TypeText("m");
        return false;
    });
    const Windows::TPoint S = Edit->ClientToScreen({20, 5});
    Windows::Testing::Click(S.X, S.Y, 1);
    Run();
    EXPECT_THAT(Clicks, ElementsAre("&Mine"));
    EXPECT_EQ(Edit->Text(), "hello world");
}

TEST_F(ContextMenuTest, OnContextPopupComesFirstAndMayHandleIt) {
    Edit->SetPopupMenu(Menu);
    std::vector<Windows::TPoint> Asked;
    bool Handle = true;
    Edit->SetOnContextPopup([&](TObject* Sender, Windows::TPoint MousePos, bool& Handled) {
        EXPECT_EQ(Sender, Edit);
        Asked.push_back(MousePos);
        Handled = Handle;
    });
    EXPECT_TRUE(RightClick({20, 5}).empty()) << "handled: no menu at all";
    Handle = false;
    EXPECT_THAT(RightClick({21, 6}), ElementsAre("&Mine"));
    Edit->SetPopupMenu(nullptr);
    EXPECT_EQ(RightClick({22, 7}), NativeItems);
    EXPECT_EQ(Asked, (std::vector<Windows::TPoint>{{20, 5}, {21, 6}, {22, 7}})) << "client coordinates";
}

TEST_F(ContextMenuTest, TheKeyboardAsksAtTheControlsCorner) {
    Edit->SetPopupMenu(Menu);
    Edit->SetFocus();
    Run();
    std::vector<Windows::TPoint> Asked;
    Edit->SetOnContextPopup([&](TObject*, Windows::TPoint MousePos, bool&) { Asked.push_back(MousePos); });
    for (const auto& Press : std::vector<std::function<void()>>{
             [] { Windows::Testing::PressKey(Windows::VK_F10, true); },
             [] { Windows::Testing::PressKey(Windows::VK_APPS); }}) {
        Windows::TRect R{};
        WhileOpen([&](Windows::HWND W) {
            Windows::GetWindowRect(W, &R);
            return false;
        });
        Press();
        Run();
        EXPECT_EQ((Windows::TPoint{R.Left, R.Top}), Edit->ClientToScreen({0, 0}));
    }
    EXPECT_EQ(Asked, (std::vector<Windows::TPoint>{{-1, -1}, {-1, -1}}));
}

TEST_F(ContextMenuTest, AControlWithoutAWindowAndOneWithoutAMenuOfItsOwn) {
    // A right-click on a control without a window reaches it through its parent; one on a
    // windowed control with no menu of its own goes up to its parent's.
    auto* Box = new TGraphicProbe(Form.get(), Form.get(), "Box", nullptr, {200, 10, 260, 60});
    auto* Probe = new TProbe(Form.get(), Form.get(), "Probe", nullptr, {200, 80, 260, 130});
    auto* BoxMenu = new TPopupMenu(Form.get());
    Item(Form.get(), BoxMenu->Items(), "&Box");
    Box->SetPopupMenu(BoxMenu);
    Form->SetPopupMenu(Menu);
    Run();
    for (const auto& [Control, Expected] : {std::pair<TControl*, const char*>{Box, "&Box"}, {Probe, "&Mine"}}) {
        SCOPED_TRACE(Control->Name());
        std::vector<std::string> Shown;
        WhileOpen([&](Windows::HWND W) {
            Shown = Captions(W);
            return false;
        });
        const Windows::TPoint S = ScreenCentre(Control);
        Windows::Testing::Click(S.X, S.Y, 1);
        Run();
        EXPECT_THAT(Shown, ElementsAre(Expected));
    }
    EXPECT_EQ(BoxMenu->PopupComponent(), Box);
    EXPECT_EQ(Menu->PopupComponent(), Form.get());
}

}  // namespace
