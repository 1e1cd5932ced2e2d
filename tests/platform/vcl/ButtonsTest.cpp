// The button controls and the form's dialog keys: push buttons (Default, Cancel, ModalResult),
// check boxes, radio buttons, accelerators, ShowModal; the native button class under them.
//
// Sections: push buttons · modal forms · check boxes · radio buttons · speed buttons · bit
// buttons · radio groups · the native button class · accelerators · form files · painting.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Png.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using Lines = std::vector<std::string>;
namespace T = Windows::Testing;

// A login dialog: two edits, a check box, OK (Default, mrOk) and Cancel (Cancel, mrCancel).
// Every click and state change is logged as "<name>" or "<name>=<state>".
class DialogTest : public VclFixture {
protected:
    // The controls are created in the order User, Password, Remember, Ok, Cancel, and nothing sets
    // a tab order, so the Tab test relies on this sequence. The form is left hidden: a test calls
    // ShowForm, or ShowModal, which refuses a form that is already showing.
    void SetUp() override {
        VclFixture::SetUp();
        F = std::make_unique<TForm>(nullptr);
        F->SetName("Dialog");
        F->SetBounds(100, 100, 320, 200);
        User = Edit("User", 10);
        Password = Edit("Password", 40);
        Remember = new TCheckBox(F.get());
        Remember->SetName("Remember");
        Remember->SetCaption("&Remember me");
        Remember->SetBounds(10, 70, 150, 17);
        Remember->SetParent(F.get());
        // The state is logged as its number: 0 for cbUnchecked, 1 for cbChecked, 2 for cbGrayed.
        // Graying the box therefore logs "Remember=2".
        Remember->SetOnClick([this](TObject*) { Log.push_back("Remember=" + std::to_string(Remember->State())); });
        Ok = Button("Ok", "&OK", 150, mrOk);
        Ok->SetDefault(true);
        Cancel = Button("Cancel", "&Cancel", 230, mrCancel);
        Cancel->SetCancel(true);
    }
    // The form has to go before the base fixture is torn down. The raw control pointers belong to
    // the form as their owner, so nothing here deletes them and they must not be used after the
    // reset.
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    TEdit* Edit(const std::string& Name, int32_t Top) {
        auto* E = new TEdit(F.get());
        E->SetName(Name);
        // The edit starts empty so that tests can compare its whole text with what was typed.
        E->SetText("");
        E->SetBounds(10, Top, 200, 25);
        E->SetParent(F.get());
        return E;
    }
    // The handler logs only the name. The modal result is not set by the handler but comes from
    // the button's own click, which is why tests check the log and F->ModalResult() separately.
    TButton* Button(const std::string& Name, const std::string& Caption, int32_t Left, TModalResult Result) {
        auto* B = new TButton(F.get());
        B->SetName(Name);
        B->SetCaption(Caption);
        B->SetBounds(Left, 130, 75, 25);
        B->SetModalResult(Result);
        B->SetParent(F.get());
        B->SetOnClick([this, B](TObject*) { Log.push_back(B->Name()); });
        return B;
    }
    // Shows the form without a modal loop and handles the pending messages. The log is cleared
    // last, so whatever was logged while setting up or showing does not count in the test.
    void ShowForm() {
        F->Show();
        Run();
        Log.clear();
    }
    static Windows::LRESULT State(TWinControl* C) { return Windows::SendMessage(C->Handle(), Windows::BM_GETSTATE, 0, 0); }
    // The kind of a native button is a number in the low style bits, not a set of flags, so it is
    // masked out and compared as a whole. Testing the single bit of BS_DEFPUSHBUTTON (1) would
    // also match BS_AUTOCHECKBOX (3).
    static bool IsDefaultStyle(TButton* B) {
        return (Windows::GetWindowLong(B->Handle(), Windows::GWL_STYLE) & Windows::BS_TYPEMASK) == Windows::BS_DEFPUSHBUTTON;
    }

    std::unique_ptr<TForm> F;
    TEdit *User = nullptr, *Password = nullptr;
    TCheckBox* Remember = nullptr;
    TButton *Ok = nullptr, *Cancel = nullptr;
    Lines Log;
};

// ---- push buttons ----
TEST_F(DialogTest, KeysAndClicksReachTheButtonsAsTheDialogManagerSendsThem) {
    // The values index Targets below, so both lists must keep the same order.
    enum Where { OnUser, OnRemember, OnOk, OnCancel };
    struct {
        const char* Name;
        Where Focus;
        std::function<void()> Act;
        Lines Expected;
        TModalResult Result;
    } Cases[] = {
        {"Enter in an edit clicks the default", OnUser, [] { Press(Windows::VK_RETURN); }, {"Ok"}, mrOk},
        {"Enter on a check box clicks the default", OnRemember, [] { Press(Windows::VK_RETURN); }, {"Ok"}, mrOk},
        {"Enter on Cancel clicks Cancel", OnCancel, [] { Press(Windows::VK_RETURN); }, {"Cancel"}, mrCancel},
        {"Esc anywhere clicks Cancel", OnUser, [] { Press(Windows::VK_ESCAPE); }, {"Cancel"}, mrCancel},
        {"Space clicks the focused button on release", OnCancel, [] { Press(Windows::VK_SPACE); }, {"Cancel"}, mrCancel},
        {"Space in an edit types", OnUser, [] { Press(Windows::VK_SPACE); }, {}, mrNone},
        {"Shift+Enter is no dialog key", OnOk, [] { Press(Windows::VK_RETURN, true); }, {}, mrNone},
        {"Alt+C clicks Cancel from an edit", OnUser,
         [] {
             // PressKey only queues the key, with Alt given by the last argument; Run then
             // delivers it. Without Run the log would be compared before the button has seen
             // anything.
             T::PressKey('C', false, false, true);
             Run();
         },
         {"Cancel"}, mrCancel},
        {"a plain O clicks OK where characters are not wanted", OnRemember, [] { Type("o"); }, {"Ok"}, mrOk},
        {"a plain O types in an edit", OnUser, [] { Type("o"); }, {}, mrNone},
        {"Alt+R toggles the check box and focuses it", OnUser,
         [] {
             T::PressKey('R', false, false, true);
             Run();
         },
         {"Remember=1"}, mrNone},
    };
    ShowForm();
    TWinControl* Targets[] = {User, Remember, Ok, Cancel};
    // All cases share one form. Result, check state and log are reset for each, but the text of
    // User is not, which is what the final check on it builds on.
    for (auto& K : Cases) {
        Targets[K.Focus]->SetFocus();
        Run();
        F->SetModalResult(mrNone);
        // Putting the box back can itself fire OnClick and log "Remember=0", so the log is cleared
        // after this step and not before.
        Remember->SetState(cbUnchecked);
        Log.clear();
        K.Act();
        EXPECT_EQ(Log, K.Expected) << K.Name;
        EXPECT_EQ(F->ModalResult(), K.Result) << K.Name;
    }
    // Two cases type into User: first a space, later an "o". In between the focus leaves and
    // returns, so the "o" replaces the selected space and the text is "o", not " o". It also shows
    // that the "o" pressed on the check box went to OK and not into the edit.
    EXPECT_EQ(User->Text(), "o") << "the characters the edit wanted (the focus selected the space)";
}

TEST_F(DialogTest, AMouseReleaseClicksOnlyOnTheButtonItWasPressedOn) {
    ShowForm();
    const auto C = ScreenCentre(Ok);
    T::MoveMouse(C.X, C.Y);
    T::MouseDown();
    Run();
    EXPECT_TRUE(Ok->Focused());
    EXPECT_TRUE(State(Ok) & Windows::BST_PUSHED);
    // Ok is 75 by 25 and the pointer starts at its centre, so 100 pixels each way is well outside.
    // The pushed look must go while the button is still held.
    T::MoveMouse(C.X + 100, C.Y + 100);  // off it: shown up again, still captured
    Run();
    EXPECT_FALSE(State(Ok) & Windows::BST_PUSHED);
    T::MouseUp();
    Run();
    EXPECT_EQ(Log, Lines{}) << "released off the button";

    T::MoveMouse(C.X, C.Y);
    T::MouseDown();
    // This move passes over Cancel: Ok's centre is at about 150 + 37 = 187, and 287 lies within
    // Cancel's 230 to 305. Cancel must still log nothing, because the press belongs to Ok. The
    // moves and the release are queued together and handled by one Run.
    T::MoveMouse(C.X + 100, C.Y);
    T::MoveMouse(C.X + 1, C.Y);  // back on it before the release
    T::MouseUp();
    Run();
    EXPECT_EQ(Log, Lines{"Ok"});
    EXPECT_FALSE(State(Ok) & Windows::BST_PUSHED);
    // The capture taken by the press must be given back with the release, or later mouse input
    // would keep going to this button.
    EXPECT_EQ(Windows::GetCapture(), nullptr);
}

TEST_F(DialogTest, TheFocusedButtonTakesTheDefaultFrameAndGivesItBack) {
    ShowForm();
    struct {
        TWinControl* Focus;
        bool OkActive, CancelActive;
    } Cases[] = {{User, true, false}, {Cancel, false, true}, {Remember, true, false}, {Ok, true, false}};
    // The order of the cases matters. Cancel takes the frame from Ok, then Remember, which is no
    // push button, lets it fall back to Ok as the button with Default set.
    for (auto& K : Cases) {
        K.Focus->SetFocus();
        Run();
        EXPECT_EQ(Ok->Active(), K.OkActive) << K.Focus->Name();
        EXPECT_EQ(Cancel->Active(), K.CancelActive) << K.Focus->Name();
        // Active() is the control's own view and the window style is what the native button draws
        // from, so both are checked and have to agree.
        EXPECT_EQ(IsDefaultStyle(Ok), K.OkActive) << K.Focus->Name();
        EXPECT_EQ(IsDefaultStyle(Cancel), K.CancelActive) << K.Focus->Name();
    }
}

TEST_F(DialogTest, DisabledOrHiddenButtonsTakeNoKeys) {
    ShowForm();
    User->SetFocus();
    // One button is disabled and the other hidden, so both ways of being out of reach are covered:
    // Enter would go to Ok, while Esc and Alt+C would go to Cancel.
    Ok->SetEnabled(false);
    Cancel->SetVisible(false);
    Press(Windows::VK_RETURN);
    Press(Windows::VK_ESCAPE);
    T::PressKey('C', false, false, true);
    Run();
    EXPECT_EQ(Log, Lines{});
    EXPECT_EQ(F->ModalResult(), mrNone);
}

TEST_F(DialogTest, TabVisitsEveryTabStopInOrderAndBack) {
    ShowForm();
    User->SetFocus();
    // The list starts with the control after User and ends with User itself, so the forward pass
    // also checks the wrap from the last tab stop to the first.
    const std::vector<TWinControl*> Order{Password, Remember, Ok, Cancel, User};
    for (TWinControl* Next : Order) {
        Press(Windows::VK_TAB);
        EXPECT_TRUE(Next->Focused()) << Next->Name();
    }
    // The forward pass ended on User, the last entry, so the backward pass skips it. Shift+Tab
    // then has to visit Cancel, Ok, Remember and Password.
    for (auto It = Order.rbegin() + 1; It != Order.rend(); ++It) {
        Press(Windows::VK_TAB, true);
        EXPECT_TRUE((*It)->Focused()) << (*It)->Name();
    }
}

// ---- modal forms ----
TEST_F(DialogTest, ShowModalEndsWithTheResultOfTheButtonTheKeysReach) {
    struct {
        const char* Name;
        // Queue runs before ShowModal, since that call does not return until the dialog ends. The
        // keys wait in the input queue until the modal loop fetches them.
        std::function<void()> Queue;
        TModalResult Result;
        const char* Typed = "";
    } Cases[] = {
        {"Enter after typing a name",
         [] {
             T::TypeText("ann");
             T::PressKey(Windows::VK_RETURN);
         },
         mrOk, "ann"},
        {"Esc", [] { T::PressKey(Windows::VK_ESCAPE); }, mrCancel},
        {"Alt+O", [] { T::PressKey('O', false, false, true); }, mrOk},
        {"nothing comes", [] {}, mrCancel},
    };
    // The same form is shown again for each case, which works only because ShowModal leaves it
    // hidden and no longer modal. In the last case no input is queued, and the loop still ends,
    // with mrCancel.
    for (auto& K : Cases) {
        User->SetText("");
        K.Queue();
        EXPECT_EQ(F->ShowModal(), K.Result) << K.Name;
        EXPECT_FALSE(F->Visible()) << K.Name;
        EXPECT_FALSE(F->Modal()) << K.Name;
        // No test code sets the focus here, so "ann" arriving in User shows that the dialog
        // focuses its first tab stop when it opens.
        EXPECT_EQ(User->Text(), K.Typed) << K.Name;
    }

}

TEST_F(DialogTest, ShowModalAsksOnCloseQueryAndGoesOnWhenRefused) {
    int Asked = 0;
    // The first query is answered with false and the second with true, so one Enter is refused and
    // the next one closes the dialog.
    F->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = ++Asked > 1; });
    Lines Closed;
    // OnClose notes the text at the moment of closing. A single entry "x" proves two things: the
    // refused attempt did not fire OnClose, and the dialog still took typing after it.
    F->SetOnClose([&](TObject*, TCloseAction&) { Closed.push_back(User->Text()); });
    T::PressKey(Windows::VK_RETURN);  // refused: the dialog stays
    T::TypeText("x");
    T::PressKey(Windows::VK_RETURN);
    EXPECT_EQ(F->ShowModal(), mrOk);
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Closed, Lines{"x"});
}

TEST_F(DialogTest, ShowModalDisablesTheOtherFormsWhileItRuns) {
    TForm Main(nullptr);
    Main.SetBounds(500, 100, 200, 100);
    Main.Show();
    Run();
    // It starts as true so that the test fails if the handler below is never called.
    bool MainEnabled = true;
    // User receives the focus while the modal loop is running, which makes its OnEnter a point
    // where the state of the other form can be looked at from inside ShowModal.
    User->SetOnEnter([&](TObject*) { MainEnabled = Windows::IsWindowEnabled(Main.Handle()); });
    T::PressKey(Windows::VK_ESCAPE);
    EXPECT_EQ(F->ShowModal(), mrCancel);
    EXPECT_FALSE(MainEnabled);
    // The other form must be usable again once the call returns, or the program would be left with
    // no window that takes input.
    EXPECT_TRUE(Windows::IsWindowEnabled(Main.Handle()));
}

TEST_F(DialogTest, CloseEndsAModalFormAsCancelled) {
    // The button's own result has to be cleared first. Otherwise the click would end the dialog
    // with mrOk and Close would not be what decides the result.
    Ok->SetModalResult(mrNone);
    Ok->SetOnClick([this](TObject*) { F->Close(); });
    T::PressKey(Windows::VK_RETURN);
    EXPECT_EQ(F->ShowModal(), mrCancel);
}

TEST_F(DialogTest, ShowModalRefusesAFormAlreadyShowing) {
    ShowForm();
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the message and throws the exception on, so that
                // EXPECT_THROW around it can still check the type.
                F->ShowModal();
            } catch (const EInvalidOperation& E) {
                EXPECT_STREQ(E.what(), SCannotShowModal);
                throw;
            }
        },
        EInvalidOperation);
}

// ---- check boxes ----
TEST_F(DialogTest, CheckBoxCyclesItsStatesAndFiresOnClickForEachChange) {
    ShowForm();
    struct {
        bool AllowGrayed;
        // There is one entry for each of the three ways to click: Space, the mouse and BM_CLICK. A
        // two-state box goes 0, 1, 0, 1, while with AllowGrayed it goes 0, 2, 1, 0, so gray comes
        // before checked.
        Lines Expected;
    } Cases[] = {
        {false, {"Remember=1", "Remember=0", "Remember=1"}},
        {true, {"Remember=2", "Remember=1", "Remember=0"}},
    };
    for (auto& K : Cases) {
        Remember->SetAllowGrayed(K.AllowGrayed);
        // The first case leaves the box checked, so the second has to start from unchecked again.
        // This may log a click, hence the clear that follows.
        Remember->SetState(cbUnchecked);
        Remember->SetFocus();
        Log.clear();
        Press(Windows::VK_SPACE);
        const auto C = ScreenCentre(Remember);
        T::Click(C.X, C.Y);
        Run();
        Windows::SendMessage(Remember->Handle(), Windows::BM_CLICK, 0, 0);
        EXPECT_EQ(Log, K.Expected) << K.AllowGrayed;
        // The window keeps its own check value beside the control's property. The two use the same
        // numbers, 0 to 2, and must not drift apart after clicks.
        EXPECT_EQ(Windows::WPARAM(Windows::SendMessage(Remember->Handle(), Windows::BM_GETCHECK, 0, 0)),
                  Windows::WPARAM(Remember->State()));
    }
}

TEST_F(DialogTest, CheckedFollowsStateAndSettingItClicks) {
    Remember->SetChecked(true);
    EXPECT_EQ(Remember->State(), cbChecked);
    // Gray is a state of its own and does not count as checked.
    Remember->SetState(cbGrayed);
    EXPECT_FALSE(Remember->Checked());
    // Checked() is already false here, yet this is a change: the state goes from cbGrayed to
    // cbUnchecked and logs "Remember=0". What decides about the click is the state, not the
    // Boolean.
    Remember->SetChecked(false);
    Remember->SetChecked(false);  // no change, no click
    EXPECT_EQ(Log, (Lines{"Remember=1", "Remember=2", "Remember=0"}));
    ShowForm();  // the window takes the state it was given
    Remember->SetState(cbGrayed);
    EXPECT_EQ(Windows::SendMessage(Remember->Handle(), Windows::BM_GETCHECK, 0, 0), Windows::LRESULT(Windows::BST_INDETERMINATE));
}

// ---- radio buttons ----
// Two groups: A, B, C on the form and X, Y in a panel-like container.
class RadioTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        A = Radio("A", F.get(), 10);
        B = Radio("B", F.get(), 30);
        C = Radio("C", F.get(), 50);
        // The box is the parent of X and Y, but the form still owns all five buttons. The parent
        // is what separates the groups.
        Box = new TProbe(F.get(), F.get(), "Box", nullptr, {150, 10, 280, 100});
        // Keeps the container out of the tab order, so that the focus goes to radio buttons only.
        Box->SetTabStop(false);
        X = Radio("X", Box, 10);
        Y = Radio("Y", Box, 30);
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    // The caption is the name with an ampersand in front, so Alt and the letter reach the button:
    // "&B" answers to Alt+B.
    TRadioButton* Radio(const std::string& Name, TWinControl* Parent, int32_t Top) {
        auto* R = new TRadioButton(F.get());
        R->SetName(Name);
        R->SetCaption("&" + Name);
        R->SetBounds(10, Top, 100, 17);
        R->SetParent(Parent);
        R->SetOnClick([this, R](TObject*) { Log.push_back(R->Name()); });
        return R;
    }
    // Joins the names of the checked buttons in the fixed order A, B, C, X, Y. "CX" means C is
    // checked in the form's group and X in the box.
    std::string Checked() {
        std::string S;
        for (TRadioButton* R : {A, B, C, X, Y})
            if (R->Checked()) S += R->Name();
        return S;
    }
    std::unique_ptr<TProbeForm> F;
    TRadioButton *A, *B, *C, *X, *Y;
    TProbe* Box;
    Lines Log;
};

TEST_F(RadioTest, CheckingOneUnchecksItsSiblingsOnly) {
    struct {
        TRadioButton* Check;
        const char* Expected;
    } Cases[] = {{A, "A"}, {X, "AX"}, {C, "CX"}, {Y, "CY"}, {C, "CY"}};
    // The cases build on each other. X leaves A alone ("AX"), C releases A ("CX"), Y releases X
    // ("CY"), and checking C again changes nothing and so logs nothing.
    for (auto& K : Cases) {
        K.Check->SetChecked(true);
        EXPECT_EQ(Checked(), K.Expected) << K.Check->Name();
        // The tab stop moves with the check, so that Tab enters a group at its checked button and
        // does not stop at each member.
        for (TRadioButton* R : {A, B, C, X, Y}) EXPECT_EQ(R->TabStop(), R->Checked()) << R->Name();
    }
    EXPECT_EQ(Log, (Lines{"A", "X", "C", "Y"})) << "one click per newly checked button";
}

TEST_F(RadioTest, ClicksArrowsAndAcceleratorsCheckWithinTheGroup) {
    B->SetChecked(true);
    F->Show();
    Run();
    // Checking B above was logged too, so it is dropped here and the log holds user input only.
    Log.clear();
    EXPECT_TRUE(B->Focused()) << "the checked one is the group's tab stop";
    Press(Windows::VK_DOWN);
    EXPECT_TRUE(C->Focused());
    EXPECT_EQ(Checked(), "C");
    // The first Up goes from C back to B, the second to A. Each step checks the button it reaches
    // and logs it, which gives the "B", "A" in the middle of the log.
    Press(Windows::VK_UP);
    Press(Windows::VK_UP);
    EXPECT_EQ(Checked(), "A");
    const auto P = ScreenCentre(X);
    T::Click(P.X, P.Y);
    Run();
    EXPECT_EQ(Checked(), "AX");
    // The accelerator both checks B and moves the focus out of the box to it. X stays checked, as
    // it belongs to the other group.
    T::PressKey('B', false, false, true);
    Run();
    EXPECT_EQ(Checked(), "BX");
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Log, (Lines{"C", "B", "A", "X", "B"}));
}

// ---- speed buttons ----
// Three speed buttons in group 1 and a plain one, on a form; clicks are logged by name.
class SpeedButtonTest : public VclFixture {
public:
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        // The buttons stand at 10, 40 and 70 and are 25 wide, so a click on the centre of one
        // cannot hit its neighbour. The last argument is the group, where 0 makes a button that
        // does not latch.
        for (int I = 0; I < 3; ++I) Group[I] = Speed("G" + std::to_string(I), 10 + 30 * I, 1);
        Plain = Speed("P", 110, 0);
        F->Show();
        Run();
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    TSpeedButton* Speed(const std::string& Name, int32_t Left, int32_t GroupIndex) {
        auto* B = new TSpeedButton(F.get());
        B->SetName(Name);
        // The captions become "&G0", "&G1" and "&G2", so the three share the letter G. The
        // accelerator case needs that to show which one is picked.
        B->SetCaption("&" + Name);
        B->SetBounds(Left, 10, 25, 25);
        B->SetGroupIndex(GroupIndex);
        B->SetParent(F.get());
        B->SetOnClick([this, B](TObject*) { Log.push_back(B->Name()); });
        return B;
    }
    void ClickOn(TControl* C) {
        const auto P = ScreenCentre(C);
        T::Click(P.X, P.Y);
        Run();
    }
    // Names the latched buttons, joined in a fixed order. An empty string means that all are up.
    std::string Downs() {
        std::string S;
        for (TSpeedButton* B : {Group[0], Group[1], Group[2], Plain})
            if (B->Down()) S += B->Name();
        return S;
    }
    std::unique_ptr<TProbeForm> F;
    TSpeedButton* Group[3]{};
    TSpeedButton* Plain = nullptr;
    Lines Log;
};

TEST_F(SpeedButtonTest, AGroupKeepsOneButtonDownAndAllowAllUpLetsItGo) {
    struct {
        const char* Name;
        // The actions reach the fixture through a SpeedButtonTest pointer. C++ forbids a derived
        // test class to use protected members that way, so the members of this fixture have to be
        // public.
        std::function<void(SpeedButtonTest*)> Act;
        const char* Down;
    } Cases[] = {
        {"a click latches G0", [](SpeedButtonTest* T) { T->ClickOn(T->Group[0]); }, "G0"},
        {"G1 takes over", [](SpeedButtonTest* T) { T->ClickOn(T->Group[1]); }, "G1"},
        {"a second click leaves it down", [](SpeedButtonTest* T) { T->ClickOn(T->Group[1]); }, "G1"},
        {"a plain button springs back", [](SpeedButtonTest* T) { T->ClickOn(T->Plain); }, "G1"},
        {"Down by code releases the others", [](SpeedButtonTest* T) { T->Group[2]->SetDown(true); }, "G2"},
        {"Down on a plain button is refused", [](SpeedButtonTest* T) { T->Plain->SetDown(true); }, "G2"},
        {"up by code is refused without AllowAllUp", [](SpeedButtonTest* T) { T->Group[2]->SetDown(false); }, "G2"},
        {"AllowAllUp reaches the whole group", [](SpeedButtonTest* T) {
             // The property is set on G0, but the click goes to G2, which is down at this point.
             // It can come up only if the setting was passed on to the whole group.
             T->Group[0]->SetAllowAllUp(true);
             T->ClickOn(T->Group[2]);
         }, ""},
        {"an accelerator clicks the first with that letter, latching nothing", [](SpeedButtonTest*) {
             T::PressKey('G', false, false, true);
             Run();
         }, ""},
    };
    // The cases form one sequence in which each starts from the buttons the previous one left, so
    // they cannot be reordered or run alone.
    for (auto& K : Cases) {
        K.Act(this);
        EXPECT_EQ(Downs(), K.Down) << K.Name;
    }
    EXPECT_TRUE(Group[1]->AllowAllUp() && Group[2]->AllowAllUp());
    // The log holds clicks only, so the changes made with SetDown are missing from it. A click on
    // a button that is already down still counts, which gives the second "G1", and the last "G0"
    // comes from the accelerator.
    EXPECT_EQ(Log, (Lines{"G0", "G1", "G1", "P", "G2", "G0"}));
}

TEST_F(SpeedButtonTest, PressedShowsDownWhileOnItAndAReleaseOffItClicksNothing) {
    const auto P = ScreenCentre(Plain);
    T::MoveMouse(P.X, P.Y);
    T::MouseDown();
    Run();
    EXPECT_EQ(Plain->State(), bsDown);
    // The button is 25 wide, so 60 pixels from its centre is outside. Nothing else stands there,
    // since it is the rightmost one.
    T::MoveMouse(P.X + 60, P.Y);
    Run();
    EXPECT_EQ(Plain->State(), bsUp);
    T::MouseUp();
    Run();
    EXPECT_EQ(Log, Lines{});
    EXPECT_EQ(Windows::GetCapture(), nullptr);
    Group[0]->SetDown(true);
    // A latched button reports bsExclusive, which keeps it apart from bsDown, the state of a
    // button held by the mouse.
    EXPECT_EQ(Group[0]->State(), bsExclusive);
}

// Flat: the form's face until the mouse comes, then a raised edge (light top left), gone again
// when it leaves; pressed, a sunken one (dark top left).
TEST_F(SpeedButtonTest, AFlatButtonShowsItsEdgeOnlyUnderTheMouse) {
    Plain->SetFlat(true);
    Run();
    // Reads the pixel at the left edge, half way down, where the bevel shows its light or dark
    // side. The screen is captured anew on each call, so a Run must come before it to let the
    // button repaint.
    auto Corner = [this] {
        const Windows::TPoint At = Plain->ClientToScreen({0, Plain->Height() / 2});
        return Windows::CaptureScreen().At(At.X, At.Y);
    };
    const auto P = ScreenCentre(Plain);
    EXPECT_EQ(Corner(), Argb(clBtnFace));
    T::MoveMouse(P.X, P.Y);
    Run();
    EXPECT_TRUE(Plain->MouseInControl());
    EXPECT_EQ(Corner(), Argb(clBtnHighlight));
    T::MouseDown();
    Run();
    EXPECT_EQ(Corner(), Argb(clBtnShadow));
    // Release and leaving are handled in one Run. The button must end up without an edge even
    // though it is never looked at between the two.
    T::MouseUp();
    T::MoveMouse(P.X, P.Y + 100);
    Run();
    EXPECT_FALSE(Plain->MouseInControl());
    EXPECT_EQ(Corner(), Argb(clBtnFace));
}

TEST(ButtonPlacementTest, MarginAndSpacingPlaceGlyphAndCaption) {
    const Windows::TRect Client{0, 0, 100, 40};
    const Windows::TSize G{16, 16}, Text{30, 12};
    struct {
        TButtonLayout Layout;
        // A value of -1 asks for centring: as Margin it centres the contents, as Spacing it shares
        // out the free room.
        int32_t Margin, Spacing;
        int32_t GlyphX, GlyphY, TextLeft, TextTop;
    } Cases[] = {
        {blGlyphLeft, -1, 4, 25, 12, 45, 14},    // the pair centred: (100 - 50) / 2
        {blGlyphLeft, 5, 4, 5, 12, 25, 14},      // from the left edge
        {blGlyphLeft, 5, -1, 5, 12, 45, 14},     // caption centred in what is left: 5 + 16 + 24
        {blGlyphLeft, -1, -1, 18, 12, 52, 14},   // three equal gaps of 18
        {blGlyphRight, 5, 4, 79, 12, 45, 14},    // mirrored from the right edge
        {blGlyphTop, 2, 3, 42, 2, 35, 21},       // down from the top, centred across
        {blGlyphBottom, 2, 3, 42, 22, 35, 7},
    };
    // Across the layout direction each part is centred by itself: for left and right layouts the
    // glyph's top is (40 - 16) / 2 = 12 and the text's (40 - 12) / 2 = 14. On the right, the glyph
    // starts at 100 - 5 - 16 = 79 and the text at 79 - 4 - 30 = 45. At the bottom, the glyph's top
    // is 40 - 2 - 16 = 22 and the text's 22 - 3 - 12 = 7.
    for (auto& K : Cases) {
        const TButtonPlacement P = PlaceButtonContents(Client, G, Text, K.Layout, K.Margin, K.Spacing);
        EXPECT_EQ(P.GlyphPos.X, K.GlyphX) << int(K.Layout) << " " << K.Margin << " " << K.Spacing;
        EXPECT_EQ(P.GlyphPos.Y, K.GlyphY) << int(K.Layout) << " " << K.Margin << " " << K.Spacing;
        EXPECT_EQ(P.TextBounds.Left, K.TextLeft) << int(K.Layout) << " " << K.Margin << " " << K.Spacing;
        EXPECT_EQ(P.TextBounds.Top, K.TextTop) << int(K.Layout) << " " << K.Margin << " " << K.Spacing;
        EXPECT_EQ(P.TextBounds.Width(), Text.cx);
    }
    // Without a caption there is no spacing: the glyph alone is centred.
    EXPECT_EQ(PlaceButtonContents(Client, G, {0, 0}, blGlyphLeft, -1, 4).GlyphPos.X, 42);
}

TEST(ButtonGlyphTest, NumGlyphsIsOneToFourAndASquareStripTellsIt) {
    TButtonGlyph G;
    for (int Bad : {0, 5, -1}) EXPECT_THROW(G.SetNumGlyphs(Bad), EInvalidOperation) << Bad;
    // A strip holds its images side by side. Squares of the strip's height give 48 / 16 = 3
    // images, each 16 wide.
    TBitmap Strip(48, 16);
    G.SetGlyph(&Strip);
    EXPECT_EQ(G.NumGlyphs(), 3);
    EXPECT_EQ(G.ImageSize().cx, 16);
    TBitmap Odd(50, 16);
    G.SetGlyph(&Odd);
    EXPECT_EQ(G.NumGlyphs(), 3) << "a strip that is no whole number of squares keeps the count";
}

// ---- bit buttons ----
TEST_F(DialogTest, ABitButtonsKindBringsCaptionResultAndDefaultOrCancel) {
    struct {
        TBitBtnKind Kind;
        const char* Caption;
        TModalResult Result;
        bool Default, Cancel;
    } Cases[] = {
        {bkOK, "OK", mrOk, true, false},        {bkCancel, "Cancel", mrCancel, false, true},
        {bkYes, "&Yes", mrYes, true, false},    {bkNo, "&No", mrNo, false, true},
        {bkAbort, "Abort", mrAbort, false, false}, {bkClose, "&Close", mrNone, false, false},
    };
    for (auto& K : Cases) {
        // The button has neither owner nor parent, so only its properties are tested and no window
        // is involved.
        TBitBtn B(nullptr);
        B.SetKind(K.Kind);
        EXPECT_EQ(B.Caption(), K.Caption);
        // bkClose has the result mrNone: it does not end a dialog through a result but closes the
        // form, as the next test shows.
        EXPECT_EQ(B.ModalResult(), K.Result);
        EXPECT_EQ(B.Default(), K.Default);
        EXPECT_EQ(B.Cancel(), K.Cancel);
        // Caption and result count as custom only when they differ from what the kind brings. A
        // caption set to something else must be recognised, so that the form file can keep it.
        EXPECT_FALSE(B.IsCustomCaption() || B.IsCustomResult());
        B.SetCaption("Fine");
        EXPECT_TRUE(B.IsCustomCaption());
    }
}

TEST_F(DialogTest, BitButtonsEndTheDialogAndCloseClosesIt) {
    auto* Yes = new TBitBtn(F.get());
    Yes->SetKind(bkYes);
    Yes->SetBounds(10, 100, 75, 25);
    Yes->SetParent(F.get());
    // With Ok no longer the default, Enter in the edit goes to Yes, which got Default from its
    // kind.
    Ok->SetDefault(false);
    T::PressKey(Windows::VK_RETURN);
    EXPECT_EQ(F->ShowModal(), mrYes);
    // Although Yes is the default button, its window style must not turn into BS_DEFPUSHBUTTON:
    // the kind bits can hold just one value, and replacing it would end the owner drawing.
    EXPECT_TRUE(IsDefaultStyle(Yes) == false) << "stays owner-drawn";
    Yes->SetKind(bkClose);
    T::PressKey('C', false, false, true);  // Cancel's accelerator comes first in the broadcast
    EXPECT_EQ(F->ShowModal(), mrCancel);
    // Without the ampersand Cancel no longer answers to Alt+C, so the same key now reaches the
    // button with the caption "&Close".
    Cancel->SetCaption("Cancel");
    T::PressKey('C', false, false, true);  // now &Close's
    EXPECT_EQ(F->ShowModal(), mrCancel) << "Close ends a modal form as cancelled";
}

// ---- radio groups ----
class RadioGroupTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        G = new TRadioGroup(F.get());
        G->SetName("G");
        G->SetCaption("Size");
        G->SetBounds(10, 10, 200, 120);
        G->SetParent(F.get());
        // Each item added makes a radio button with that caption, which is why the count is 3
        // without any further call.
        for (const char* S : {"&Small", "&Medium", "&Large"}) G->Items()->Add(S);
        G->SetOnClick([this](TObject*) { Log.push_back(std::to_string(G->ItemIndex())); });
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    std::unique_ptr<TProbeForm> F;
    TRadioGroup* G = nullptr;
    Lines Log;
};

TEST_F(RadioGroupTest, ItemIndexChecksOneButtonAndClicksAndKeysMoveIt) {
    EXPECT_EQ(G->ItemIndex(), -1);
    ASSERT_EQ(G->ButtonCount(), 3);
    G->SetItemIndex(1);
    EXPECT_TRUE(G->Buttons(1)->Checked());
    // ItemIndex is limited to the last item, so 7 becomes 2. Buttons(), in contrast, throws for an
    // index out of range, as the last line of the test checks.
    G->SetItemIndex(7);  // past the end: the last
    EXPECT_EQ(G->ItemIndex(), 2);
    F->Show();
    Run();
    const auto P = ScreenCentre(G->Buttons(0));
    T::Click(P.X, P.Y);
    Run();
    EXPECT_EQ(G->ItemIndex(), 0);
    Press(Windows::VK_DOWN);
    EXPECT_EQ(G->ItemIndex(), 1);
    T::PressKey('L', false, false, true);
    Run();
    EXPECT_EQ(G->ItemIndex(), 2);
    // The first two entries come from setting ItemIndex in code, which fires OnClick just as the
    // user does. The others come from the mouse, the Down key and Alt+L.
    EXPECT_EQ(Log, (Lines{"1", "2", "0", "1", "2"}));
    EXPECT_THROW(G->Buttons(3), EListError);
}

TEST_F(RadioGroupTest, ButtonsFollowItemsAndFillColumnsDownThenAcross) {
    G->Items()->Add("&Huge");
    // Four items in two columns make two rows: buttons 0 and 1 fill the left column, 2 and 3 the
    // right one. Button 2 is therefore level with button 0.
    G->SetColumns(2);
    ASSERT_EQ(G->ButtonCount(), 4);
    EXPECT_EQ(G->Buttons(3)->Caption(), "&Huge");
    const int32_t L0 = G->Buttons(0)->Left(), L2 = G->Buttons(2)->Left();
    EXPECT_EQ(G->Buttons(1)->Left(), L0);
    EXPECT_EQ(G->Buttons(3)->Left(), L2);
    EXPECT_GT(L2, L0);
    EXPECT_GT(G->Buttons(1)->Top(), G->Buttons(0)->Top());
    EXPECT_EQ(G->Buttons(2)->Top(), G->Buttons(0)->Top());
    G->Items()->Clear();
    // Clearing the items removes the buttons, and the index must go back to -1 so that it does not
    // point at an item that is gone.
    EXPECT_EQ(G->ItemIndex(), -1);
    EXPECT_EQ(G->ButtonCount(), 0);
    EXPECT_THROW(G->SetColumns(0), EInvalidOperation);
}

TEST_F(RadioGroupTest, TabEntersTheGroupAtItsCheckedButtonAndLeavesItForTheNextControl) {
    auto* Before = new TEdit(F.get());
    Before->SetBounds(220, 10, 60, 25);
    Before->SetParent(F.get());
    // The edit is created after the group, so it has to be put at the front of the tab order by
    // hand.
    Before->SetTabOrder(0);
    auto* After = new TButton(F.get());
    After->SetBounds(220, 50, 60, 25);
    After->SetParent(F.get());
    G->SetItemIndex(1);
    F->Show();
    Run();
    Before->SetFocus();
    // The group counts as one stop: Tab enters at button 1, the checked one, and the next Tab
    // leaves for After without visiting buttons 0 and 2.
    const std::vector<TWinControl*> Order{G->Buttons(1), After, Before};
    for (TWinControl* Next : Order) {
        Press(Windows::VK_TAB);
        EXPECT_TRUE(Next->Focused());
    }
    // The focus is on Before, the first stop, so the first Shift+Tab wraps round to After and the
    // second enters the group.
    Press(Windows::VK_TAB, true);
    Press(Windows::VK_TAB, true);
    EXPECT_TRUE(G->Buttons(1)->Focused()) << "Shift+Tab comes back to the same button";
    EXPECT_EQ(G->ItemIndex(), 1) << "tabbing checks nothing";
}

// ---- the native button class ----
// Native buttons of each kind on a form whose window procedure logs BN_CLICKED.
class NativeButtonTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        F.reset(MakeForm());
        F->Show();
        Run();
        // The form's window procedure is wrapped to see the notifications its child buttons send.
        // In WM_COMMAND the high word of WParam is the notification and LParam the handle of the
        // button.
        F->SetWindowProc([this](TMessage& M) {
            if (M.Msg == Windows::WM_COMMAND && Windows::HIWORD(M.WParam) == Windows::BN_CLICKED)
                Clicked.push_back(reinterpret_cast<Windows::HWND>(M.LParam));
            // Each message is passed on, logged or not, or the form would stop working as a
            // window.
            F->WndProc(M);
        });
        // The window class has to be registered before Make can create a window of it.
        Windows::RegisterButtonClass();
    }
    void TearDown() override {
        // The buttons are plain windows that no component owns, so they are destroyed here, while
        // their parent still exists. The logging procedure is taken off before the form goes,
        // because it uses members of this fixture.
        for (Windows::HWND H : Made) Windows::DestroyWindow(H);
        F->SetWindowProc({});
        F.reset();
        VclFixture::TearDown();
    }
    // The form is the parent, so that the button's notifications arrive at the procedure installed
    // in SetUp. The handle is remembered for TearDown.
    Windows::HWND Make(Windows::DWORD Style, int32_t Top = 10) {
        const Windows::HWND H = Windows::CreateWindowEx(0, Windows::ButtonClassName, "B",
                                                        Windows::WS_CHILD | Windows::WS_VISIBLE | Style, 10, Top, 80, 20,
                                                        F->Handle(), nullptr, nullptr, nullptr);
        Made.push_back(H);
        return H;
    }
    static Windows::LRESULT Check(Windows::HWND H) { return Windows::SendMessage(H, Windows::BM_GETCHECK, 0, 0); }
    std::unique_ptr<TProbeForm> F;
    std::vector<Windows::HWND> Made, Clicked;
};

TEST_F(NativeButtonTest, EachKindAnswersClicksChecksAndItsDialogCode) {
    using namespace Windows;
    struct {
        DWORD Style;
        // The plain kinds report a click but leave their check to the program, so they stay at 0;
        // the AUTO kinds change it themselves. BS_AUTO3STATE goes 1, 2, 0, whereas a TCheckBox
        // with AllowGrayed goes 2, 1, 0.
        std::vector<LRESULT> ChecksAfterClicks;  // BM_GETCHECK after each of three BM_CLICKs
        LRESULT DlgCode;
        // A kind with only two states turns "indeterminate" into checked. Push buttons and group
        // boxes have no check and stay at 0.
        LRESULT SetIndeterminate;  // what BM_SETCHECK BST_INDETERMINATE leaves
    } Cases[] = {
        {BS_PUSHBUTTON, {0, 0, 0}, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, 0},
        {BS_DEFPUSHBUTTON, {0, 0, 0}, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, 0},
        {BS_CHECKBOX, {0, 0, 0}, DLGC_BUTTON, BST_CHECKED},
        {BS_AUTOCHECKBOX, {1, 0, 1}, DLGC_BUTTON, BST_CHECKED},
        {BS_3STATE, {0, 0, 0}, DLGC_BUTTON, BST_INDETERMINATE},
        {BS_AUTO3STATE, {1, 2, 0}, DLGC_BUTTON, BST_INDETERMINATE},
        {BS_RADIOBUTTON, {0, 0, 0}, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED},
        {BS_AUTORADIOBUTTON, {1, 1, 1}, DLGC_BUTTON | DLGC_RADIOBUTTON, BST_CHECKED},
        {BS_GROUPBOX, {0, 0, 0}, DLGC_STATIC, 0},
    };
    for (auto& K : Cases) {
        // The windows all lie on the same spot, which does no harm because the test sends its
        // messages to the handle and uses no mouse.
        const HWND H = Make(K.Style);
        Clicked.clear();
        std::vector<LRESULT> Got;
        for (int I = 0; I < 3; ++I) {
            SendMessage(H, BM_CLICK, 0, 0);
            Got.push_back(Check(H));
        }
        EXPECT_EQ(Got, K.ChecksAfterClicks) << K.Style;
        // A group box ignores clicks. The other kinds notify the parent once per BM_CLICK, whether
        // or not their check changes.
        EXPECT_EQ(Clicked.size(), K.Style == BS_GROUPBOX ? 0u : 3u) << K.Style;
        EXPECT_EQ(SendMessage(H, WM_GETDLGCODE, 0, 0), K.DlgCode) << K.Style;
        SendMessage(H, BM_SETCHECK, BST_INDETERMINATE, 0);
        EXPECT_EQ(Check(H), K.SetIndeterminate) << K.Style;
    }
}

TEST_F(NativeButtonTest, AutoRadioButtonsUncheckTheirGroupUpToTheNextGroupStart) {
    using namespace Windows;
    // WS_GROUP starts a group that runs, in creation order, to the next window with that style.
    // Here A and B are one group, C and D the other.
    const HWND A = Make(BS_AUTORADIOBUTTON | WS_GROUP, 10), B = Make(BS_AUTORADIOBUTTON, 30),
               C = Make(BS_AUTORADIOBUTTON | WS_GROUP, 50), D = Make(BS_AUTORADIOBUTTON, 70);
    SendMessage(A, BM_CLICK, 0, 0);
    SendMessage(C, BM_CLICK, 0, 0);
    SendMessage(B, BM_CLICK, 0, 0);
    // Clicking B last unchecks A, its only group mate. C, checked in the second group, is left as
    // it is, and D was never touched.
    EXPECT_EQ((std::vector<LRESULT>{Check(A), Check(B), Check(C), Check(D)}), (std::vector<LRESULT>{0, 1, 1, 0}));
}

TEST_F(NativeButtonTest, BMSetStyleAndStateChangeTheLookOnly) {
    using namespace Windows;
    const HWND H = Make(BS_PUSHBUTTON);
    // Only the kind bits are replaced. The last argument, 1, asks for a redraw.
    SendMessage(H, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_EQ(GetWindowLong(H, GWL_STYLE) & LONG(BS_TYPEMASK), LONG(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(GetWindowLong(H, GWL_STYLE) & LONG(WS_VISIBLE)) << "the other style bits stay";
    // BM_SETSTATE changes the pushed look alone. Setting and clearing it is no click, so the
    // parent hears nothing.
    SendMessage(H, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessage(H, BM_GETSTATE, 0, 0) & LRESULT(BST_PUSHED), LRESULT(BST_PUSHED));
    SendMessage(H, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(SendMessage(H, BM_GETSTATE, 0, 0), 0);
    EXPECT_TRUE(Clicked.empty());
    EnableWindow(H, FALSE);
    SendMessage(H, BM_CLICK, 0, 0);
    EXPECT_TRUE(Clicked.empty()) << "a disabled button is not clicked";
}

// ---- accelerators ----
TEST(IsAccelTest, TheCharacterAfterTheFirstSingleAmpersandWithoutCase) {
    struct {
        uint32_t Key;
        const char* Caption;
        bool Expected;
    } Cases[] = {
        {'O', "&OK", true},   {'o', "&OK", true},        {'K', "&OK", false},    {'S', "Save &as", false},
        {'A', "Save &as", true}, {'A', "&&Apply", false},   {'B', "&&A&B", true},  {'X', "X", false},
        {'X', "X&", false},    {0xE9, "Caf&\xC3\xA9", true}, {'C', "Caf&\xC3\xA9", false}, {'&', "&&", false},
    };
    // A doubled ampersand stands for the character itself and is skipped as a pair: in "&&A&B" the
    // accelerator is B, and "&&Apply" has none. An ampersand at the end marks nothing. Captions
    // are UTF-8 and the key is a code point, so 0xE9 matches the two bytes after the ampersand in
    // the "Caf" caption.
    for (auto& K : Cases) EXPECT_EQ(IsAccel(K.Key, K.Caption), K.Expected) << K.Caption << " " << K.Key;
}

// ---- form files ----
std::string FormFile(const std::string& Name) {
    // Binary mode keeps the line ends as they are, which a byte-for-byte comparison needs. A file
    // that cannot be opened gives an empty string rather than an error, so the first caller checks
    // for that.
    std::ifstream F(std::string(QIV_FORMS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
}

class ButtonsFormFileTest : public VclFixture {};

TEST_F(ButtonsFormFileTest, ADialogWithEveryButtonReadsStrictlyAndWritesBackByteForByte) {
    const std::string Text = FormFile("buttons.txt");
    ASSERT_FALSE(Text.empty());
    TForm Form(nullptr);
    // The form file names its event handlers as text. This table gives the reader the function for
    // each name, and a name is matched to the event type it was added with.
    TMethodTable Methods;
    Lines Calls;
    Methods.Add<TNotifyEvent>("OkButtonClick", [&](TObject*) { Calls.push_back("ok"); });
    Methods.Add<TNotifyEvent>("ShareCheckClick", [&](TObject*) { Calls.push_back("share"); });
    ReadComponentText(Text, &Form, &Methods);
    EXPECT_EQ(WriteComponentText(&Form), Text);
    // The showcase holds the speed buttons, the bit button and the radio group.
    const std::string Showcase = FormFile("buttons-paint.txt");
    TForm Other(nullptr);
    ReadComponentText(Showcase, &Other);
    EXPECT_EQ(WriteComponentText(&Other), Showcase);

    auto* Remember = dynamic_cast<TCheckBox*>(Form.FindComponent("RememberCheck"));
    auto* Share = dynamic_cast<TCheckBox*>(Form.FindComponent("ShareCheck"));
    auto* Local = dynamic_cast<TRadioButton*>(Form.FindComponent("LocalRadio"));
    auto* Domain = dynamic_cast<TRadioButton*>(Form.FindComponent("DomainRadio"));
    auto* Ok = dynamic_cast<TButton*>(Form.FindComponent("OkButton"));
    ASSERT_TRUE(Remember && Share && Local && Domain && Ok);
    EXPECT_EQ(Share->State(), cbGrayed);
    EXPECT_TRUE(Local->Checked() && Local->TabStop());
    EXPECT_FALSE(Domain->Checked() || Domain->TabStop());
    // Share is read as grayed and Local as checked, both changes from the default, yet the
    // handlers must stay silent while a form is being loaded.
    EXPECT_EQ(Calls, Lines{}) << "reading the states clicks nothing";
    Share->SetState(cbUnchecked);
    // Click works without a visible form. It sets the form's ModalResult and calls the handler
    // from the table.
    Ok->Click();
    EXPECT_EQ(Calls, (Lines{"share", "ok"}));
    EXPECT_EQ(Form.ModalResult(), mrOk);
}

TEST_F(ButtonsFormFileTest, DefaultsAreNotWritten) {
    TForm Form(nullptr);
    Form.SetName("F");
    auto* B = new TButton(&Form);
    B->SetName("B");
    B->SetParent(&Form);
    auto* C = new TCheckBox(&Form);
    C->SetName("C");
    C->SetParent(&Form);
    auto* R = new TRadioButton(&Form);
    R->SetName("R");
    R->SetParent(&Form);
    const std::string Text = WriteComponentText(&Form);
    // The search text includes " =" so that it finds property lines and not the same word inside
    // another name or caption.
    for (const char* Absent : {"Cancel", "Default", "ModalResult", "State", "Checked", "Alignment", "AllowGrayed",
                               "WordWrap", "TabStop"})
        EXPECT_EQ(Text.find(std::string(Absent) + " ="), std::string::npos) << Absent << "\n" << Text;
    // Position and size are written even when they are at their defaults, so this part of the text
    // is fixed and can be compared exactly.
    EXPECT_NE(Text.find("  object B: TButton\n    Left = 0\n    Top = 0\n    Width = 75\n    Height = 25\n"),
              std::string::npos)
        << Text;
}

TEST_F(ButtonsFormFileTest, ValuesOutOfRangeEndTheReadWithTheirMessage) {
    struct {
        const char* Object;
        const char* Message;
    } Cases[] = {
        {"object G: TRadioGroup\n    ItemIndex = 2\n    Items.Strings = (\n      'a'\n      'b')\n  end",
         "Line 2: ItemIndex 2 is out of range for 2 items"},
        {"object G: TRadioGroup\n    Columns = 0\n  end", "Columns must be from 1 to 16 (0)"},
        {"object S: TSpeedButton\n    NumGlyphs = 5\n  end", "NumGlyphs"},
        {"object B: TBitBtn\n    Kind = bkMaybe\n  end", "bkMaybe"},
        {"object C: TCheckBox\n    State = cbHalf\n  end", "cbHalf"},
    };
    for (auto& K : Cases) {
        // A new form for each case, since a read that ends halfway may leave components behind.
        TForm Form(nullptr);
        const std::string Text = std::string("object F: TForm\n  ") + K.Object + "\nend\n";
        try {
            ReadComponentText(Text, &Form);
            ADD_FAILURE() << "read without complaint: " << K.Object;
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(K.Message), std::string::npos) << E.what();
        }
    }
}

// Glyph data that is no bitmap: a strict read refuses it, a tolerant one keeps it and writes it
// back as it was, and the button works without its glyph.
TEST_F(ButtonsFormFileTest, GlyphDataThatIsNoBitmapIsKeptByATolerantRead) {
    // The same text serves as input and as the expected output, so its indentation and property
    // order must match what the writer produces.
    const std::string Button =
        "  object Go: TSpeedButton\n"
        "    Left = 8\n"
        "    Top = 8\n"
        "    Width = 23\n"
        "    Height = 22\n"
        "    Glyph.Data = {\n"
        "      0E000000424D0E00000000000000}\n"
        "    NumGlyphs = 2\n"
        "  end\n";
    const std::string Text = "object F: TForm\n" + Button + "end\n";
    TForm Strict(nullptr);
    EXPECT_THROW(ReadComponentText(Text, &Strict), EReadError);
    TForm Form(nullptr);
    TReader Reader;
    std::vector<std::string> Skipped;
    // Setting Handled tells the reader to go on after an error. The reasons are collected, so the
    // test can check that there was exactly one.
    Reader.SetOnError([&](TReader*, const EReadError& E, bool& Handled) {
        Skipped.push_back(E.Reason());
        Handled = true;
    });
    Reader.ReadComponent(Text, &Form);
    EXPECT_EQ(Skipped.size(), 1u);
    EXPECT_NE(WriteComponentText(&Form).find(Button), std::string::npos) << WriteComponentText(&Form);
    auto* Go = dynamic_cast<TSpeedButton*>(Form.FindComponent("Go"));
    ASSERT_TRUE(Go);
    // NumGlyphs stands after the refused data, so its value shows that the reader took up again at
    // the right place.
    EXPECT_EQ(Go->NumGlyphs(), 2);
}

// A glyph of two images (up, disabled) goes into the form file as Glyph.Data, reads back strictly
// to the same text, and paints the image of the button's state, its transparent colour left out.
TEST_F(ButtonsFormFileTest, AGlyphTravelsThroughTheFormFileAndPaintsItsState) {
    constexpr uint32_t Clear = 0xFFFF00FF, Red = 0xFFFF0000, Green = 0xFF00FF00;
    TBitmap Strip(16, 8);
    // Each 8 by 8 image gets a block of 4 by 4 pixels in its middle, red in the first and green in
    // the second, and the rest is the transparent colour. That makes 16 coloured pixels per image,
    // the number counted on the screen later.
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            Strip.ScanLine(Y)[X] = Y >= 2 && Y < 6 && (X % 8) >= 2 && (X % 8) < 6 ? (X < 8 ? Red : Green) : Clear;
    TForm Form(nullptr);
    Form.SetName("F");
    auto* Go = new TSpeedButton(&Form);
    Go->SetName("Go");
    Go->SetParent(&Form);
    Go->SetGlyph(&Strip);
    EXPECT_EQ(Go->NumGlyphs(), 2) << "two square images";
    const std::string Text = WriteComponentText(&Form);
    EXPECT_NE(Text.find("    Glyph.Data = {"), std::string::npos) << Text;
    EXPECT_NE(Text.find("    NumGlyphs = 2\n"), std::string::npos) << Text;

    TForm Again(nullptr);
    ReadComponentText(Text, &Again);
    EXPECT_EQ(WriteComponentText(&Again), Text);
    auto* Read = dynamic_cast<TSpeedButton*>(Again.FindComponent("Go"));
    ASSERT_TRUE(Read);
    ASSERT_EQ(Read->Glyph()->Width(), 16);
    // Pixel 3, 3 lies in the block of the first image, which covers 2 to 5 in both directions.
    EXPECT_EQ(Read->Glyph()->ScanLine(3)[3], Red);
    Again.SetBounds(100, 100, 200, 100);
    Again.Show();
    Run();
    // Counts over the whole button, with a fresh capture on each call, so the result follows
    // repaints. The capture is outside the loops because one image serves all pixels.
    auto Count = [&](uint32_t Colour) {
        const Windows::TScreenImage Img = Windows::CaptureScreen();
        int N = 0;
        for (int32_t Y = 0; Y < Read->Height(); ++Y)
            for (int32_t X = 0; X < Read->Width(); ++X) {
                const Windows::TPoint P = Read->ClientToScreen({X, Y});
                N += Img.At(P.X, P.Y) == Colour;
            }
        return N;
    };
    EXPECT_EQ(Count(Red), 16);
    EXPECT_EQ(Count(0xFFFF00FF), 0) << "the transparent colour is not drawn";
    Read->SetEnabled(false);
    Run();
    // No red may remain: the second image replaces the first and is not drawn over it.
    EXPECT_EQ(Count(Red), 0);
    EXPECT_EQ(Count(Green), 16) << "the disabled image";
}

// The caption and result a form file gives a bit button before its kind are its own.
TEST_F(ButtonsFormFileTest, ABitButtonKeepsTheCaptionAndResultItsFileGave) {
    // Caption and ModalResult stand before Kind, so the kind is applied when they already have
    // values. bkOK would bring "OK" and mrOk, but "&Save" and 6, which is mrYes, must survive both
    // the read and the write.
    const std::string Button =
        "  object Save: TBitBtn\n"
        "    Left = 8\n"
        "    Top = 8\n"
        "    Width = 75\n"
        "    Height = 25\n"
        "    Caption = '&Save'\n"
        "    Default = True\n"
        "    ModalResult = 6\n"
        "    TabOrder = 0\n"
        "    Kind = bkOK\n"
        "    NumGlyphs = 2\n"
        "  end\n";
    TForm Form(nullptr);
    ReadComponentText("object F: TForm\n" + Button + "end\n", &Form);
    auto* Save = dynamic_cast<TBitBtn*>(Form.FindComponent("Save"));
    ASSERT_TRUE(Save);
    EXPECT_EQ(Save->Caption(), "&Save");
    EXPECT_EQ(Save->ModalResult(), mrYes);
    EXPECT_EQ(Save->Kind(), bkOK);
    EXPECT_NE(WriteComponentText(&Form).find(Button), std::string::npos) << WriteComponentText(&Form);
}

// A kind brings a glyph of two images: a count other than the kind's is written, so that the
// button reads back with the count it had.
TEST_F(ButtonsFormFileTest, ABitButtonsNumGlyphsReadsBackWhateverItsKind) {
    struct TCase {
        TBitBtnKind Kind;
        TNumGlyphs NumGlyphs;
    };
    // The list has the count the kind brings (2), counts that differ from it (1 and 4), and a
    // custom button, which gets no glyph from its kind.
    for (const TCase& C : {TCase{bkYes, 1}, TCase{bkYes, 2}, TCase{bkYes, 4}, TCase{bkCustom, 1}, TCase{bkCustom, 3}}) {
        SCOPED_TRACE(C.NumGlyphs);
        TForm Form(nullptr);
        auto* B = new TBitBtn(&Form);
        B->SetName("B");
        B->SetParent(&Form);
        B->SetKind(C.Kind);
        // The count is set after the kind, since the kind brings its own count and would replace
        // an earlier one.
        B->SetNumGlyphs(C.NumGlyphs);
        const std::string Text = WriteComponentText(&Form);
        TForm Again(nullptr);
        ReadComponentText(Text, &Again);
        auto* Read = dynamic_cast<TBitBtn*>(Again.FindComponent("B"));
        ASSERT_TRUE(Read);
        EXPECT_EQ(Read->NumGlyphs(), C.NumGlyphs) << Text;
        EXPECT_EQ(WriteComponentText(&Again), Text);
    }
}

// ---- painting ----
// The showcase form read at 96 DPI and shown on a screen of Dpi, the OK button focused: the
// default's frame, the focus, the boxes and captions, checked and grayed, the latched speed
// button, the group frame, each where the scaled sizes put them.
class ButtonsPaintTest : public VclFixture, public ::testing::WithParamInterface<int32_t> {
protected:
    // The returned image is a snapshot. Checks on it stay consistent with each other but do not
    // see later changes to the form.
    Windows::TScreenImage Show(TForm& Form) {
        ReadComponentText(FormFile("buttons-paint.txt"), &Form);
        Form.Show();
        Run();
        return Windows::CaptureScreen();
    }
    // Takes a point in the control's own coordinates and reads it from the picture of the whole
    // screen.
    static uint32_t At(const Windows::TScreenImage& Img, TControl* C, int32_t X, int32_t Y) {
        const Windows::TPoint P = C->ClientToScreen({X, Y});
        return Img.At(P.X, P.Y);
    }
};

TEST_P(ButtonsPaintTest, TheShowcaseAtItsResolution) {
    const int32_t Dpi = GetParam();
    // Declared before the form, so the resolution is set when the form is read and stays until the
    // form has been destroyed.
    TScreenAt ScreenDpi(Dpi);
    TForm Form(nullptr);
    const Windows::TScreenImage Img = Show(Form);
    // Writes a picture of the form for viewing, but only if the variable names a directory. The
    // checks below do not depend on it.
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        const Windows::TScreenImage W = Windows::CaptureWindow(Form.Handle());
        EXPECT_TRUE(Windows::SavePixelsAsPng(std::string(Dir) + "/vcl_buttons_" + std::to_string(Dpi) + ".png",
                                             W.Pixels.data(), W.Width, W.Height, W.Width));
    }
    // Whole-number scale: 1 at 96 and 2 at 192. The expected positions hold only for multiples of
    // 96, since 120, for example, would also give 1.
    const int32_t S = Dpi / 96;
    const uint32_t Black = 0xFF000000u, Face = Argb(clBtnFace);
    auto Find = [&](const char* Name) { return dynamic_cast<TControl*>(Form.FindComponent(Name)); };
    // The rectangle is half open: Right and Bottom are not counted, so {4, 4, 6, 5} covers two
    // pixels.
    auto Count = [&](TControl* C, Windows::TRect R, uint32_t Colour) {
        int N = 0;
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X) N += At(Img, C, X, Y) == Colour;
        return N;
    };
    TControl *Ok = Find("OkButton"), *Cancel = Find("CancelButton"), *Checked = Find("CheckedBox"),
             *Grayed = Find("GrayedBox"), *On = Find("OnRadio"), *Off = Find("OffRadio"), *Latched = Find("Latched"),
             *Group = Find("SizeGroup");
    ASSERT_TRUE(Ok && Cancel && Checked && Grayed && On && Off && Latched && Group);
    ASSERT_EQ(Ok->Height(), 25 * S) << "the form scaled its controls";
    // The default's dark frame, S pixels wide; the other button has none.
    const int32_t Mid = Ok->Height() / 2;
    EXPECT_EQ(At(Img, Ok, 0, Mid), Black);
    EXPECT_EQ(At(Img, Ok, S - 1, Mid), Black);
    EXPECT_NE(At(Img, Ok, S, Mid), Black);
    EXPECT_NE(At(Img, Cancel, 0, Mid), Black);
    // The focus is dotted 3 pixels (scaled) inside the frame, on the focused button only.
    const int32_t In = S + 3 * S;
    // Two neighbouring pixels on the dotted line are looked at. Exactly one of them must have the
    // face colour: two would mean no focus line, none a solid one. Cancel has no line, so both are
    // face there.
    EXPECT_GT(Count(Ok, {In, In, In + 2, In + 1}, Face), 0);
    EXPECT_LT(Count(Ok, {In, In, In + 2, In + 1}, Face), 2);
    EXPECT_EQ(Count(Cancel, {In, In, In + 2, In + 1}, Face), 2);
    // The box: 13 pixels (scaled) at the left, centred; the check mark in it; the caption after
    // a gap of 4.
    const int32_t Box = 13 * S, Top = (Checked->Height() - Box) / 2;
    // Leaves out 2 scaled pixels on each side, so that the box's edge is not taken for the mark.
    // At 96 DPI the area runs from 2 to 11 across.
    const Windows::TRect Inside{2 * S, Top + 2 * S, Box - 2 * S, Top + Box - 2 * S};
    EXPECT_GT(Count(Checked, Inside, Black), 0) << "a black check mark";
    EXPECT_EQ(Count(Grayed, Inside, Black), 0) << "a grayed one is grey";
    EXPECT_EQ(Count(Checked, {Box, 0, Box + 4 * S, Checked->Height()}, Black), 0) << "the gap";
    // Looks at the first 10 scaled pixels after the gap, 17 to 27 at 96 DPI, where the caption's
    // first letters must have left some black.
    EXPECT_GT(Count(Checked, {Box + 4 * S, 0, Box + 14 * S, Checked->Height()}, Black), 0) << "the caption";
    // The radio button's dot at the circle's centre; none in an unchecked one.
    const int32_t R = 12 * S, RT = (On->Height() - R) / 2;
    EXPECT_EQ(At(Img, On, R / 2, RT + R / 2), Black);
    EXPECT_EQ(At(Img, Off, R / 2, RT + R / 2), Face) << "disabled: no dot, on the face colour";
    // A latched speed button's face is dithered.
    const int32_t LX = 3 * S, LY = 3 * S;
    EXPECT_NE(At(Img, Latched, LX, LY), At(Img, Latched, LX + 1, LY));
    // The group's etched frame starts at its left edge in the shadow colour.
    EXPECT_EQ(At(Img, Group, 0, Group->Height() / 2), Argb(clBtnShadow));
    // The Yes kind's check mark: its 30 green pixels, each a block of S × S.
    TControl* Yes = Find("YesButton");
    ASSERT_TRUE(Yes);
    // 30 pixels at 96 DPI and 30 × 2 × 2 = 120 at 192. An exact count also shows that the glyph is
    // enlarged without blending its colours.
    EXPECT_EQ(Count(Yes, {0, 0, Yes->Width(), Yes->Height()}, 0xFF008000u), 30 * S * S);
}

// A push button's caption in each state: pushed moves it one (scaled) pixel down and right;
// disabled draws it in the shadow colour over the highlight instead of the text colour.
TEST_P(ButtonsPaintTest, APushButtonsCaptionFollowsItsState) {
    const int32_t Dpi = GetParam(), S = Dpi / 96;
    TScreenAt ScreenDpi(Dpi);
    TForm Form(nullptr);
    // This form is built in code and not read from a file, so the test multiplies the sizes
    // itself.
    Form.SetBounds(0, 0, 200 * S, 100 * S);
    auto* B = new TButton(&Form);
    B->SetBounds(10 * S, 10 * S, 75 * S, 25 * S);
    B->SetCaption("H");
    // Keeps the focus off the button, as a focused one would get the default frame and the dotted
    // line, which would mix with the caption's pixels.
    B->SetTabStop(false);
    B->SetParent(&Form);
    Form.Show();
    Run();
    // The bounds of the pixels of one colour inside the bevel.
    auto Ink = [&](uint32_t Colour) {
        const Windows::TScreenImage Img = Windows::CaptureScreen();
        // Starts as an inside-out rectangle that any pixel found will correct. If the colour does
        // not occur, Left stays greater than Right, and the checks below use that to tell "none".
        Windows::TRect R{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        // The outer 3 scaled pixels are skipped because the bevel uses the shadow colour too and
        // would widen the bounds.
        for (int32_t Y = 3 * S; Y < B->Height() - 3 * S; ++Y)
            for (int32_t X = 3 * S; X < B->Width() - 3 * S; ++X)
                if (At(Img, B, X, Y) == Colour) R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1),
                                                     std::max(R.Bottom, Y + 1)};
        return R;
    };
    const uint32_t Text = Argb(clBtnText), Shadow = Argb(clBtnShadow);
    const Windows::TRect Up = Ink(Text);
    ASSERT_LT(Up.Left, Up.Right) << "the caption shows";
    EXPECT_NEAR((Up.Left + Up.Right) / 2, B->Width() / 2, 1 + S) << "centred";
    // Pushes the button by message, without mouse or focus, so only the pushed look changes.
    Windows::SendMessage(B->Handle(), Windows::BM_SETSTATE, 1, 0);
    Run();
    const Windows::TRect Down = Ink(Text);
    EXPECT_EQ(Down.Left, Up.Left + S);
    EXPECT_EQ(Down.Top, Up.Top + S);
    // The button is let go before it is disabled, or the shift of the pushed state would still be
    // in the positions compared with Up.
    Windows::SendMessage(B->Handle(), Windows::BM_SETSTATE, 0, 0);
    B->SetEnabled(false);
    Run();
    EXPECT_GE(Ink(Text).Left, Ink(Text).Right) << "no text colour left";
    // The shadow-coloured caption stands exactly where the normal one did, so disabling the button
    // does not move the text.
    EXPECT_EQ(Ink(Shadow).Left, Up.Left);
}

// The tests divide by 96 to get their scale, so a resolution added here should be a multiple of
// 96.
INSTANTIATE_TEST_SUITE_P(Dpi, ButtonsPaintTest, ::testing::Values(96, 192));

}  // namespace
