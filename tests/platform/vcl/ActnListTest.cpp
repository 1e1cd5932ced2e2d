// Actions on a form: what their controls and menu items show of them, what a click, the idle
// loop and a shortcut do, and an action list in a form file.
//
// Sections: fixture · clients · executing · idle updates · shortcuts · lifetimes · form files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Lines = std::vector<std::string>;

// ---- fixture ----
class ActnListTest : public VclFixture {
protected:
    // The form comes first because the list and the actions name it as owner. Save is created last
    // since MakeAction puts it in List, which makes it the action at index 0 in every test.
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        List = new TActionList(F.get());
        List->SetName("Actions");
        Save = MakeAction("FileSave", "&Save");
    }
    // The form goes before the base fixture is torn down, and takes the components it still owns
    // with it. List and Save are plain pointers into that form and must not be used after the
    // reset.
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    // The form owns the action; the list only holds it as a member, so an action's index follows
    // the order of these calls. The handler keeps its own copy of Name and logs it, which lets a
    // test read from Events which actions ran and in what order.
    TAction* MakeAction(const std::string& Name, const std::string& Caption) {
        auto* A = new TAction(F.get());
        A->SetName(Name);
        A->SetCaption(Caption);
        A->SetActionList(List);
        A->SetOnExecute([this, Name](TObject*) { Events.push_back(Name); });
        return A;
    }
    TProbe* MakeProbe(const std::string& Name) { return new TProbe(F.get(), F.get(), Name, nullptr); }
    // The click goes to a point on the screen, not to the control object, so the form must be
    // shown and nothing may cover the centre of C. Run then handles the queued input before the
    // caller looks at the result.
    void Click(TControl* C) {
        const Windows::TPoint P = ScreenCentre(C);
        Windows::Testing::Click(P.X, P.Y);
        Run();
    }
    // The loop with nothing left to do: the application is idle.
    static void Idle() {
        // Emptying the queue first means HandleMessage finds no message and turns to its idle
        // work, where the updates happen.
        Run();
        Application->HandleMessage();
    }

    std::unique_ptr<TForm> F;
    TActionList* List = nullptr;
    TAction* Save = nullptr;
    // A log shared by all the handlers of a test; a test that runs several steps clears it between
    // them or looks only at the last entry.
    Lines Events;
};

// ---- clients ----
TEST_F(ActnListTest, ClientsShowTheActionAndFollowItsChanges) {
    TProbe* P = MakeProbe("Probe");
    auto* Popup = new TPopupMenu(F.get());
    auto* Item = new TMenuItem(F.get());
    Popup->Items()->Add(Item);
    Save->SetHint("Saves the file");
    Save->SetShortCut(TextToShortCut("Ctrl+S"));
    P->SetAction(Save);
    Item->SetAction(Save);
    EXPECT_EQ(P->Caption(), "&Save");
    EXPECT_EQ(P->Hint(), "Saves the file");
    EXPECT_EQ(Item->Caption(), "&Save");
    EXPECT_EQ(ShortCutToText(Item->ShortCut()), "Ctrl+S");

    // The rows run in order on the same action and are not undone, so state builds up: the caption
    // set by the first row is still the one the probe shows after the loop. A check that just
    // returns true marks a property that is tested on the menu item alone.
    struct {
        const char* Name;
        std::function<void()> Change;
        std::function<bool()> Control, MenuItem;
    } Cases[] = {
        {"Caption", [&] { Save->SetCaption("Save &as"); }, [&] { return P->Caption() == "Save &as"; },
         [&] { return Item->Caption() == "Save &as"; }},
        {"Enabled", [&] { Save->SetEnabled(false); }, [&] { return !P->Enabled(); }, [&] { return !Item->Enabled(); }},
        {"Visible", [&] { Save->SetVisible(false); }, [&] { return !P->Visible(); }, [&] { return !Item->Visible(); }},
        {"Hint", [&] { Save->SetHint("Elsewhere"); }, [&] { return P->Hint() == "Elsewhere"; },
         [&] { return Item->Hint() == "Elsewhere"; }},
        {"Checked", [&] { Save->SetChecked(true); }, [] { return true; }, [&] { return Item->Checked(); }},
        {"ShortCut", [&] { Save->SetShortCut(0); }, [] { return true; }, [&] { return Item->ShortCut() == 0; }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Change();
        EXPECT_TRUE(C.Control());
        EXPECT_TRUE(C.MenuItem());
    }
    // Unlinked, the client keeps what it showed and hears no more.
    P->SetAction(nullptr);
    // Item is still linked and takes the new caption, which shows that unlinking one client leaves
    // the others alone.
    Save->SetCaption("Other");
    EXPECT_EQ(P->Caption(), "Save &as");
    EXPECT_EQ(Item->Caption(), "Other");
}

// ---- executing ----
TEST_F(ActnListTest, AClickExecutesTheActionUnlessTheClientHasItsOwnOnClick) {
    TProbe* P = MakeProbe("Probe");
    TProbe* Own = MakeProbe("Own");
    // Moved aside so that the two probes have different centres; at the same place one would take
    // both clicks.
    Own->SetLeft(100);
    P->SetAction(Save);
    Own->SetAction(Save);
    // Set after the link, so the click logs \"own\" and no second FileSave.
    Own->SetOnClick([this](TObject*) { Events.push_back("own"); });
    F->Show();
    Run();
    Click(P);
    Click(Own);
    EXPECT_EQ(Events, Lines({"FileSave", "own"}));
    auto* Item = new TMenuItem(F.get());
    Item->SetAction(Save);
    // Called directly, so no menu has to be open. Events already holds two entries, hence the look
    // at the last one.
    Item->Click();
    EXPECT_EQ(Events.back(), "FileSave");
    Save->SetEnabled(false);
    Events.clear();
    Item->Click();
    // Both ways in are covered: through a client and straight on the action, where false reports
    // that nothing ran.
    EXPECT_FALSE(Save->Execute());
    EXPECT_TRUE(Events.empty()) << "a disabled action does not run";
}

TEST_F(ActnListTest, ExecuteHonoursTheListAutoCheckAndGroups) {
    TAction* Bold = MakeAction("Bold", "Bold");
    TAction* Left = MakeAction("Left", "Left");
    TAction* Right = MakeAction("Right", "Right");
    Bold->SetAutoCheck(true);
    Left->SetGroupIndex(1);
    Right->SetGroupIndex(1);
    EXPECT_TRUE(Bold->Execute());
    EXPECT_TRUE(Bold->Checked());
    // AutoCheck flips Checked on each run: off to on the first time, back to off here.
    Bold->Execute();
    EXPECT_FALSE(Bold->Checked());
    Left->SetChecked(true);
    Right->SetChecked(true);
    EXPECT_FALSE(Left->Checked()) << "one of a group is checked";
    // Save is 0, Bold 1, Left 2 and Right 3, so 4 is the first index out of range.
    EXPECT_EQ(Left->Index(), 2);
    EXPECT_EQ(List->ActionCount(), 4);
    EXPECT_THROW(List->Actions(4), EListError);
    // The list's handler comes first, and may take the work.
    List->SetOnExecute([this](TBasicAction* A, bool& Handled) {
        Events.push_back("list:" + A->Name());
        // Handled stops the action's own OnExecute. Left is logged by the list alone, while Right
        // is left unhandled and goes on to its own handler, giving three entries for two calls.
        Handled = A->Name() == "Left";
    });
    Events.clear();
    Left->Execute();
    Right->Execute();
    EXPECT_EQ(Events, Lines({"list:Left", "list:Right", "Right"}));
    auto* Bare = new TAction(F.get());
    EXPECT_FALSE(Bare->Execute()) << "no handler, nothing ran";
}

// ---- idle updates ----
TEST_F(ActnListTest, OnUpdateRunsWhenTheApplicationIsIdleForVisibleForms) {
    int Updates = 0;
    Save->SetOnUpdate([&](TObject*) {
        ++Updates;
        // Odd updates disable the action and even ones enable it, so each idle pass leaves a state
        // that differs from the last and the probe must follow.
        Save->SetEnabled(Updates % 2 == 0);
    });
    TProbe* P = MakeProbe("Probe");
    P->SetAction(Save);
    Idle();
    EXPECT_EQ(Updates, 0) << "the form is hidden";
    F->Show();
    Idle();
    // The exact count relies on Idle causing a single update pass, with none during its Run.
    EXPECT_EQ(Updates, 1);
    EXPECT_FALSE(P->Enabled()) << "what OnUpdate set shows";
    Idle();
    EXPECT_EQ(Updates, 2);
    EXPECT_TRUE(P->Enabled());
    List->SetOnUpdate([](TBasicAction*, bool& Handled) { Handled = true; });
    Idle();
    EXPECT_EQ(Updates, 2) << "the list's OnUpdate took it";
    // With the list's handler still in place every update would count as handled, and the check on
    // actions without handlers below would not be reached.
    List->SetOnUpdate(nullptr);
    // An action nothing handles goes grey on the update, unless it says otherwise.
    auto* Orphan = new TAction(F.get());
    Orphan->SetActionList(List);
    auto* Kept = new TAction(F.get());
    Kept->SetActionList(List);
    Kept->SetDisableIfNoHandler(false);
    // The local Handled is an action, unlike the bool parameter of the same name in the lambda
    // above.
    TAction* Handled = MakeAction("Handled", "Handled");  // an OnExecute, no OnUpdate
    Idle();
    EXPECT_FALSE(Orphan->Enabled());
    EXPECT_TRUE(Kept->Enabled());
    EXPECT_TRUE(Handled->Enabled());
}

// ---- shortcuts ----
TEST_F(ActnListTest, AShortCutInTheFormExecutesItsActionInsteadOfTyping) {
    Save->SetShortCut(TextToShortCut("Ctrl+S"));
    TAction* Find = MakeAction("Find", "Find");
    Find->SetShortCut(TextToShortCut("F3"));
    // A disabled action must not run from its key.
    Find->SetEnabled(false);
    auto* E = new TEdit(F.get());
    E->SetName("Edit");
    E->SetParent(F.get());
    E->SetText("");
    F->Show();
    Run();
    // Keys go to the focused window, so the edit needs the focus for an unclaimed key to end up as
    // text.
    E->SetFocus();
    Run();
    struct {
        const char* Name;
        int Key;
        bool Ctrl, Shift;
        // What this key alone should log; the fixture's Events is cleared before each row and
        // compared with it.
        Lines Events;
    } Cases[] = {
        {"Ctrl+S runs Save", 'S', true, false, {"FileSave"}},
        {"S alone is typed", 'S', false, false, {}},
        {"Shift+Ctrl+S is another shortcut", 'S', true, true, {}},
        {"a disabled action's key goes on", Windows::VK_F1 + 2, false, false, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Events.clear();
        // PressKey takes Shift before Ctrl, the reverse of the order in the table.
        Windows::Testing::PressKey(C.Key, C.Shift, C.Ctrl);
        Run();
        EXPECT_EQ(Events, C.Events);
    }
    // The text gathers over all four rows. Plain S without Shift gives a lower-case s; Ctrl+S went
    // to the action, and the other two keys leave no character.
    EXPECT_EQ(E->Text(), "s") << "only the plain key reached the edit";
}

// ---- lifetimes ----
TEST_F(ActnListTest, FreeingEitherSideUnlinks) {
    TProbe* P = MakeProbe("Probe");
    auto* Item = new TMenuItem(F.get());
    P->SetAction(Save);
    Item->SetAction(Save);
    // From here the fixture's Save points to a deleted object, so the rest of the test works with
    // a new action.
    delete Save;
    EXPECT_EQ(P->Action(), nullptr);
    EXPECT_EQ(Item->Action(), nullptr);
    EXPECT_EQ(List->ActionCount(), 0);
    TAction* Open = MakeAction("Open", "Open");
    P->SetAction(Open);
    delete P;
    Open->SetCaption("still fine");  // no client left to tell
    // The form owns Open, so deleting the list does not delete the action; it only clears the
    // action's link to the list.
    delete List;
    EXPECT_EQ(Open->ActionList(), nullptr);
    List = nullptr;
}

// ---- form files ----
TEST_F(ActnListTest, AnActionListAndItsClientsAreWrittenBackUnchanged) {
    // The text is compared whole after a round trip, so property order and left-out defaults
    // matter. Names refers to EditClear before that object appears, so the link can only be made
    // once the action has been read. Names has no Enabled or Hint and Clear1 no Caption, because
    // those come from the action.
    const std::string Text =
        "object ActionForm: TForm\n"
        "  Left = 100\n"
        "  Top = 100\n"
        "  Width = 300\n"
        "  Height = 200\n"
        "  Font.Charset = DEFAULT_CHARSET\n"
        "  Font.Color = clWindowText\n"
        "  Font.Height = -11\n"
        "  Font.Name = 'MS Sans Serif'\n"
        "  Font.Style = []\n"
        "  PixelsPerInch = 96\n"
        "  object Names: TListBox\n"
        "    Left = 8\n"
        "    Top = 8\n"
        "    Width = 121\n"
        "    Height = 97\n"
        "    Action = EditClear\n"
        "    TabOrder = 0\n"
        "  end\n"
        "  object ActionList1: TActionList\n"
        "    Left = 200\n"
        "    Top = 16\n"
        "    object EditClear: TAction\n"
        "      Category = 'Edit'\n"
        "      Caption = 'C&lear'\n"
        "      Enabled = False\n"
        "      Hint = 'Clears the list'\n"
        "      ImageIndex = 3\n"
        "      ShortCut = 16430\n"
        "      OnExecute = EditClearExecute\n"
        "    end\n"
        "    object ViewBold: TAction\n"
        "      AutoCheck = True\n"
        "      Caption = 'Bold'\n"
        "      Checked = True\n"
        "      GroupIndex = 2\n"
        "    end\n"
        "  end\n"
        "  object PopupMenu1: TPopupMenu\n"
        "    Left = 232\n"
        "    Top = 16\n"
        "    object Clear1: TMenuItem\n"
        "      Action = EditClear\n"
        "    end\n"
        "  end\n"
        "end\n";
    TMethodTable Methods;
    // The table must know this name before the text is read, as OnExecute in the text gives only
    // the handler's name.
    Methods.Add<TNotifyEvent>("EditClearExecute", [this](TObject*) { Events.push_back("clear"); });
    std::unique_ptr<TComponent> Root(CreateComponentFromText(Text, nullptr, &Methods));
    ASSERT_NE(Root, nullptr);
    auto* L = dynamic_cast<TActionList*>(Root->FindComponent("ActionList1"));
    auto* Clear = dynamic_cast<TAction*>(Root->FindComponent("EditClear"));
    auto* Names = dynamic_cast<TListBox*>(Root->FindComponent("Names"));
    auto* Item = dynamic_cast<TMenuItem*>(Root->FindComponent("Clear1"));
    ASSERT_TRUE(L && Clear && Names && Item);
    EXPECT_EQ(L->ActionCount(), 2);
    EXPECT_EQ(Clear->ActionList(), L);
    EXPECT_EQ(Clear->Category(), "Edit");
    EXPECT_EQ(Clear->ImageIndex(), 3);
    // 16430 is 16384, the Ctrl flag, plus 46, the key code of Delete.
    EXPECT_EQ(ShortCutToText(Clear->ShortCut()), "Ctrl+Del");
    EXPECT_FALSE(Names->Enabled()) << "the action's state";
    EXPECT_EQ(Names->Hint(), "Clears the list");
    EXPECT_EQ(Item->Caption(), "C&lear");
    EXPECT_FALSE(Item->Enabled());
    // Written back before the action is enabled below, which would drop the line Enabled = False
    // from the output.
    EXPECT_EQ(WriteComponentText(Root.get()), Text);
    // The text leaves the action disabled, and a disabled one would not run from the click.
    Clear->SetEnabled(true);
    Item->Click();
    EXPECT_EQ(Events, Lines({"clear"}));
}

// The button classes as the platform publishes them: Action and Constraints; what a linked action
// gives them (Caption, a check box's Checked) is the action's to store, their own when unlinked.
TEST_F(ActnListTest, ButtonsPublishActionAndLeaveWhatItGivesThemToIt) {
    Save->SetChecked(true);
    const struct {
        const char* Class;
        std::function<TControl*(TComponent*)> Make;
        bool Checks;  // Checked comes from the action
    } Cases[] = {
        {"TButton", [](TComponent* O) { return new TButton(O); }, false},
        {"TBitBtn", [](TComponent* O) { return new TBitBtn(O); }, false},
        {"TSpeedButton", [](TComponent* O) { return new TSpeedButton(O); }, false},
        {"TCheckBox", [](TComponent* O) { return new TCheckBox(O); }, true},
        {"TRadioButton", [](TComponent* O) { return new TRadioButton(O); }, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Class);
        TControl* B = C.Make(F.get());
        // The name is used again in each round, which works because the control is deleted at the
        // end of the round.
        B->SetName("Client");
        B->SetParent(F.get());
        ASSERT_NE(GetPropInfo(B, "Action"), nullptr);
        ASSERT_NE(GetPropInfo(B, "Constraints"), nullptr);
        B->Constraints()->SetMinWidth(50);
        B->SetAction(Save);
        // Read through the type information, as B is only known here as a TControl.
        EXPECT_EQ(GetPropInfo(B, "Caption")->GetStr(B), "&Save");
        std::string Text = WriteComponentText(B);
        // The button is written as the root, so the action lies outside the text and its name is
        // qualified with that of the form.
        EXPECT_THAT(Text, ::testing::HasSubstr("  Action = " + F->Name() + ".FileSave\n"));
        EXPECT_THAT(Text, ::testing::HasSubstr("Constraints.MinWidth = 50\n"));
        EXPECT_THAT(Text, ::testing::Not(::testing::HasSubstr("Caption =")));
        EXPECT_THAT(Text, ::testing::Not(::testing::HasSubstr("Checked =")));
        B->SetAction(nullptr);
        // The same control is written again: the caption it got from the action is now its own
        // value and must be stored.
        Text = WriteComponentText(B);
        EXPECT_THAT(Text, ::testing::HasSubstr("Caption = '&Save'\n")) << "kept when unlinked";
        if (C.Checks) EXPECT_THAT(Text, ::testing::HasSubstr("Checked = True\n"));
        delete B;
    }
    for (TControl* G : std::initializer_list<TControl*>{new TLabel(F.get()), new TRadioGroup(F.get())})
        EXPECT_NE(GetPropInfo(G, "Constraints"), nullptr) << G->ClassName();
    // Linking five buttons to a checked action must not count as a click; Save's handler would
    // have logged it.
    EXPECT_TRUE(Events.empty()) << "showing the action ran it";
}

// A check box shows its action's Checked as it changes, without a click that would run the action
// again; a click on it runs the action once, which an auto-check action follows.
TEST_F(ActnListTest, ACheckBoxShowsItsActionsCheckedWithoutRunningIt) {
    auto* Box = new TCheckBox(F.get());
    Box->SetParent(F.get());
    Box->SetBounds(8, 8, 120, 17);
    int Clicks = 0;
    Save->SetAutoCheck(true);
    Save->SetChecked(true);
    Box->SetAction(Save);
    EXPECT_TRUE(Box->Checked());
    Save->SetChecked(false);
    EXPECT_FALSE(Box->Checked());
    EXPECT_TRUE(Events.empty());
    F->Show();
    Run();
    // Replaces the logging handler from MakeAction, so runs are now counted in Clicks and no
    // longer reach Events.
    Save->SetOnExecute([&](TObject*) { ++Clicks; });
    Click(Box);
    // Box and action both start unchecked. The click runs the action once, auto-check turns its
    // Checked on, and the box ends up checked too; if showing that change counted as another
    // click, the count would pass 1 and the state could flip back.
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(Save->Checked());
    EXPECT_TRUE(Box->Checked());
}

}  // namespace
