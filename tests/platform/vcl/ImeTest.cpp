// The edit controls and input methods, headless: ImeMode on the window's input context, OnChange
// and a bound field seeing only what is committed, a composition the focus leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/win/Imm.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;

// A form with a bound edit (the name field) and a plain edit after it.
class ImeTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", 8, 10, 2);
        Windows::Testing::ImeCommitsOnFocusLoss(true);
        Db.Exec("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('apple');");
        F.reset(MakeForm());
        Table = new TSQLiteTable(F.get());
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("t");
        Source = new TDataSource(F.get());
        Source->SetDataSet(Table);
        E = new TDBEdit(F.get());
        E->SetParent(F.get());
        E->SetBounds(10, 10, 120, 21);
        E->SetDataSource(Source);
        E->SetDataField("name");
        Other = new TEdit(F.get());
        Other->SetParent(F.get());
        Other->SetBounds(10, 50, 120, 21);
        Table->Open();
        F->Show();
        Run();
    }
    void TearDown() override {
        Windows::Testing::ImeCompose("");
        Windows::Testing::ImeCommitsOnFocusLoss(true);
        F.reset();
        VclFixture::TearDown();
    }
    std::string Field() const { return Table->FieldByName("name")->AsString(); }
    bool ContextOpen(TWinControl* C) const {
        const Windows::HIMC Imc = Windows::ImmGetContext(C->Handle());
        const bool Open = Imc && Windows::ImmGetOpenStatus(Imc);
        Windows::ImmReleaseContext(C->Handle(), Imc);
        return Open;
    }

    TTestDatabase Db{"qiv_ime_"};
    std::unique_ptr<TProbeForm> F;
    TSQLiteTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBEdit* E = nullptr;
    TEdit* Other = nullptr;
};

TEST_F(ImeTest, TheDatasetSeesOnlyWhatIsCommitted) {
    ASSERT_TRUE(E->Focused());
    Press(Windows::VK_END);
    Windows::Testing::ImeCompose("pie");
    Run();
    EXPECT_EQ(Table->State(), dsBrowse) << "composing does not start editing the row";
    EXPECT_EQ(E->Text(), "apple");
    Windows::Testing::ImeCommit("派");
    Run();
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(E->Text(), "apple派");
    Press(Windows::VK_TAB);
    EXPECT_EQ(Field(), "apple派");
}

TEST_F(ImeTest, ACompositionTheFocusLeavesReachesTheFieldOnlyWhenCommitted) {
    struct TCase {
        bool Commits;
        const char* Field;
    };
    for (const TCase& C : {TCase{true, "apple派"}, TCase{false, "apple"}}) {
        SCOPED_TRACE(C.Commits ? "commits" : "drops");
        Windows::Testing::ImeCommitsOnFocusLoss(C.Commits);
        E->SetFocus();
        Run();
        Press(Windows::VK_END);
        Windows::Testing::ImeCompose("派");
        Other->SetFocus();  // the field is written on leaving: after the composition is settled
        Run();
        EXPECT_EQ(Field(), C.Field);
        Table->Cancel();
        Run();
    }
}

TEST_F(ImeTest, OnChangeComesOnceForACommitAndNeverForComposing) {
    int Changes = 0;
    Other->SetOnChange([&](TObject*) { ++Changes; });
    Other->SetFocus();
    Run();
    for (const char* Step : {"n", "ni", "nih", "niha", "nihao"}) Windows::Testing::ImeCompose(Step);
    Run();
    EXPECT_EQ(Changes, 0);
    Windows::Testing::ImeCommit("你好");
    Run();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Other->Text(), "你好");
}

TEST_F(ImeTest, ImeModeTurnsTheContextOffOrSetsItOnTheFocus) {
    struct TCase {
        TImeMode Mode;
        bool Before;  // the context's state before the edit takes the focus
        bool HasContext, Open;
    };
    const TCase Cases[] = {
        {imDisable, true, false, false},
        {imClose, true, true, false},
        {imOpen, false, true, true},
        {imDontCare, false, true, false},
        {imDontCare, true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Mode) * 10 + C.Before);
        Other->SetImeMode(imDontCare);
        const Windows::HIMC Imc = Windows::ImmGetContext(Other->Handle());
        ASSERT_NE(Imc, nullptr);
        Windows::ImmSetOpenStatus(Imc, C.Before);
        Windows::ImmReleaseContext(Other->Handle(), Imc);
        E->SetFocus();
        Run();
        Other->SetImeMode(C.Mode);
        Other->SetFocus();
        Run();
        EXPECT_EQ(Windows::ImmGetContext(Other->Handle()) != nullptr, C.HasContext);
        EXPECT_EQ(ContextOpen(Other), C.Open);
    }
    Other->SetImeMode(imDisable);
    Windows::Testing::ImeCompose("ni");
    Type("x");
    EXPECT_EQ(Other->Text(), "x") << "keys go straight in";
    Other->RecreateWnd();
    Run();
    EXPECT_EQ(Windows::ImmGetContext(Other->Handle()), nullptr) << "a new window keeps the mode";
    Other->SetImeMode(imDontCare);
    EXPECT_NE(Windows::ImmGetContext(Other->Handle()), nullptr);
}

TEST_F(ImeTest, APasswordEditHasNoContext) {
    Other->SetPasswordChar('*');
    EXPECT_EQ(Windows::ImmGetContext(Other->Handle()), nullptr);
    Other->SetPasswordChar(0);
    EXPECT_NE(Windows::ImmGetContext(Other->Handle()), nullptr);
}

TEST_F(ImeTest, ACommitIntoAMaskFillsItAsTypingDoes) {
    auto* M = new TCustomMaskEdit(F.get());
    M->SetParent(F.get());
    M->SetBounds(10, 90, 120, 21);
    M->SetEditMask("!99/99/0000;1;_");
    M->SetFocus();
    Run();
    Press(Windows::VK_HOME);
    Windows::Testing::ImeCompose("1231");
    Run();
    EXPECT_EQ(M->EditText(), "__/__/____") << "nothing of the composition in the mask yet";
    Windows::Testing::ImeCommit("1231x");
    Run();
    EXPECT_EQ(M->EditText(), "12/31/____") << "the literal skipped, the letter refused";
}

}  // namespace
