// The demo's form driven headless through the input simulator: what is typed into the bound
// edit reaches the file when the edit is left, when the window closes, and not when Escape
// dropped it; a post that fails keeps the window open. The login dialog and the data form run
// modal from their buttons, driven by keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "apps/demo/DataForm.h"
#include "apps/demo/DemoForm.h"
#include "apps/demo/LoginDialog.h"
#include "platform/win/Png.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;

class DemoTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        ASSERT_TRUE(Demo::PrepareDatabase(Db.Path(), true));
        F = std::make_unique<Demo::TDemoForm>(nullptr, Db.Path());
        F->Show();
        Run();
        Application->SetOnException([this](TObject*, const std::exception& E) { Errors.push_back(E.what()); });
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        F.reset();
        VclFixture::TearDown();
    }
    void TypeIntoBound(const std::string& S) {
        const auto P = ScreenCentre(F->Bound());
        Windows::Testing::Click(P.X, P.Y);
        Run();
        Press(Windows::VK_END);
        Type(S);
    }
    std::string Stored() { return Db.Scalar("SELECT name FROM fruit WHERE rowid = 1"); }

    TTestDatabase Db{"qiv_demo_"};
    std::unique_ptr<Demo::TDemoForm> F;
    std::vector<std::string> Errors;
};

TEST_F(DemoTest, LeavingTheBoundEditSavesIt) {
    TypeIntoBound("s");
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        EXPECT_TRUE(Windows::SaveScreenshot(std::string(Dir) + "/demo-form.png"));
    }
    EXPECT_EQ(Stored(), "apple");
    Press(Windows::VK_TAB);
    EXPECT_EQ(Stored(), "apples");
    EXPECT_EQ(F->Table()->State(), dsBrowse);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(DemoTest, ClosingTheWindowSavesAPendingEditAndCtrlQCloses) {
    TypeIntoBound("!");
    Press('Q', false, true);
    EXPECT_FALSE(F->Visible()) << "Ctrl+Q closed the form";
    EXPECT_EQ(Stored(), "apple!");
}

TEST_F(DemoTest, EscapeDropsTheChangeAndAFailedSaveKeepsTheWindowOpen) {
    TypeIntoBound("x");
    Press(Windows::VK_ESCAPE);
    F->Close();
    EXPECT_EQ(Stored(), "apple");

    F->Show();
    Run();
    TypeIntoBound("y");
    Db.Exec("UPDATE fruit SET name = 'theirs' WHERE rowid = 1");
    F->Close();
    EXPECT_TRUE(F->Visible()) << "the window stays while its edit is not saved";
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_STREQ(Errors[0].c_str(), SRecordChanged);
    EXPECT_EQ(Stored(), "theirs") << "the other user's value is not overwritten";
}

TEST_F(DemoTest, RestingOnThePlainEditShowsItsHint) {
    auto* Plain = static_cast<TControl*>(F->FindComponent("Plain"));
    ASSERT_NE(Plain, nullptr);
    const auto P = ScreenCentre(Plain);
    Windows::Testing::MoveMouse(P.X, P.Y);
    Run();
    Windows::Testing::AdvanceClock(Application->HintPause());
    Run();
    ASSERT_NE(Application->HintWindow(), nullptr) << "no hint after the pause";
    EXPECT_EQ(Application->HintWindow()->Caption(), "Right-click for the edit menu");
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        EXPECT_TRUE(Windows::SaveScreenshot(std::string(Dir) + "/demo-hint.png"));
    }
}

TEST_F(DemoTest, WhatWasSavedIsThereAtTheNextStartUnlessStartedFresh) {
    TypeIntoBound("s");
    Press(Windows::VK_TAB);
    F.reset();
    ASSERT_EQ(Stored(), "apples");
    ASSERT_TRUE(Demo::PrepareDatabase(Db.Path(), false));
    EXPECT_EQ(Stored(), "apples");
    EXPECT_EQ(Db.Scalar("SELECT count(*) FROM fruit"), "2");
    ASSERT_TRUE(Demo::PrepareDatabase(Db.Path(), true));
    EXPECT_EQ(Stored(), "apple");
    EXPECT_FALSE(Demo::PrepareDatabase("/proc/no-such-folder/demo.db", false));
}

TEST_F(DemoTest, TheLoginDialogRunsModalFromTheButtonAndSaysWhoLoggedIn) {
    namespace T = Windows::Testing;
    struct {
        const char* Name;
        std::function<void()> Keys;
        const char* Said;
    } Cases[] = {
        {"name, Tab, password, Enter",
         [] {
             T::TypeText("ann");
             T::PressKey(Windows::VK_TAB);
             T::TypeText("pw");
             T::PressKey(Windows::VK_RETURN);
         },
         "Logged in as ann"},
        {"Esc cancels", [] { T::PressKey(Windows::VK_ESCAPE); }, "Not logged in"},
        {"an empty name is refused, then the label's accelerator and Alt+R",
         [] {
             T::PressKey(Windows::VK_RETURN);
             T::PressKey('P', false, false, true);
             T::TypeText("x");
             T::PressKey('U', false, false, true);
             T::TypeText("bo");
             T::PressKey('R', false, false, true);
             T::PressKey(Windows::VK_RETURN);
         },
         "Logged in as bo (remembered)"},
    };
    for (auto& K : Cases) {
        const auto P = ScreenCentre(F->LogIn());
        T::Click(P.X, P.Y);
        K.Keys();
        Run();
        EXPECT_EQ(F->LoggedIn()->Caption(), K.Said) << K.Name;
        EXPECT_TRUE(Windows::IsWindowEnabled(F->Handle())) << K.Name;
    }
    EXPECT_TRUE(Errors.empty());
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        Demo::TLoginDialog Shown(nullptr);
        Shown.Show();
        Run();
        const Windows::TScreenImage W = Windows::CaptureWindow(Shown.Handle());
        EXPECT_TRUE(Windows::SavePixelsAsPng(std::string(Dir) + "/demo-login.png", W.Pixels.data(), W.Width, W.Height,
                                             W.Width));
    }
}

// The data form from the main form's button, modal, by keys alone: each case ends by closing it,
// and what reached the file, the errors shown and the rows' names are what the keys did.
TEST_F(DemoTest, TheDataFormRunsModalFromTheButtonAndPostsThroughItsFields) {
    namespace T = Windows::Testing;
    auto Alt = [](char K) { T::PressKey(K, false, false, true); };
    struct {
        const char* Name;
        std::function<void()> Keys;
        const char* First;
        const char* Second;
        size_t Errors;
    } Cases[] = {
        {"typed, Post, Esc closes", [&] { Alt('N'), T::PressKey(Windows::VK_END), T::TypeText("s"), Alt('P'),
                                          T::PressKey(Windows::VK_ESCAPE); },
         "apples", "pear", 0},
        {"Next, typed, Close posts", [&] { Alt('X'), Alt('N'), T::PressKey(Windows::VK_END), T::TypeText("!"),
                                           Alt('O'); },
         "apples", "pear!", 0},
        {"Cancel drops the change", [&] { Alt('N'), T::TypeText("x"), Alt('E'), Alt('O'); }, "apples", "pear!", 0},
        {"Last, Prior, typed, First posts before moving",
         [&] { Alt('L'), Alt('R'), Alt('N'), T::PressKey(Windows::VK_END), T::TypeText("y"), Alt('F'), Alt('O'); },
         "applesy", "pear!", 0},
        // The field is Required in the form file: the empty name is refused by Post and by Close
        // alike, the form stays until Cancel gives the row back.
        {"an empty required name is refused until Cancel",
         [&] { Alt('N'), T::PressKey(Windows::VK_HOME), T::PressKey(Windows::VK_END, true),
               T::PressKey(Windows::VK_DELETE), Alt('P'), Alt('O'), Alt('E'), Alt('O'); },
         "applesy", "pear!", 2},
    };
    for (auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        Errors.clear();
        const auto P = ScreenCentre(F->DataButton());
        T::Click(P.X, P.Y);
        K.Keys();
        Run();
        EXPECT_TRUE(Windows::IsWindowEnabled(F->Handle())) << "the data form closed";
        EXPECT_EQ(Stored(), K.First);
        EXPECT_EQ(Db.Scalar("SELECT name FROM fruit WHERE rowid = 2"), K.Second);
        ASSERT_EQ(Errors.size(), K.Errors);
        for (const std::string& E : Errors) EXPECT_EQ(E, "Field 'Name' must have a value") << "the form file's DisplayLabel";
    }
    EXPECT_EQ(F->Bound()->Text(), "applesy") << "the main form shows what the data form saved";
}

// The data form's fields are the form file's, and its row label follows the navigator.
TEST_F(DemoTest, TheDataFormsFieldsComeFromItsFormFile) {
    Demo::TDataForm D(nullptr, Db.Path());
    ASSERT_EQ(D.Table()->FieldCount(), 2);
    TField* Name = D.Table()->FieldByName("name");
    EXPECT_EQ(Name->Owner(), &D) << "a persistent field, not one the table made";
    EXPECT_TRUE(Name->Required());
    EXPECT_EQ(D.Table()->FieldByName("price")->DisplayText(), "1.25");
    D.Show();
    Run();
    EXPECT_EQ(D.RowLabel()->Caption(), "Row 1 of 2");
    for (const auto& [Key, Row] : {std::pair{'X', "Row 2 of 2"}, {'F', "Row 1 of 2"}, {'L', "Row 2 of 2"},
                                   {'R', "Row 1 of 2"}}) {
        Windows::Testing::PressKey(Key, false, false, true);
        Run();
        EXPECT_EQ(D.RowLabel()->Caption(), Row) << Key;
    }
    EXPECT_EQ(D.NameEdit()->Text(), "apple");
    if (const char* Dir = std::getenv("QIV_TEST_OUTPUT")) {
        const Windows::TScreenImage W = Windows::CaptureWindow(D.Handle());
        EXPECT_TRUE(Windows::SavePixelsAsPng(std::string(Dir) + "/demo-data-form.png", W.Pixels.data(), W.Width,
                                             W.Height, W.Width));
    }
}

}  // namespace
