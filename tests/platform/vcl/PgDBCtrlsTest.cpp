// TDBEdit bound to a PostgreSQL table, used through the keyboard: what is typed reaches the
// server on leaving the row, and a row another user changed meanwhile refuses the post while the
// edit keeps what was typed, as on an SQLite table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/PgDB.h"
#include "tests/platform/vcl/PgTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using ::testing::ElementsAre;

// A form with a connection, a table, a bound edit (name) and a plain edit after it to tab to.
class PgDBCtrlsTest : public VclFixture {
protected:
    void SetUp() override {
        if (!S.Available()) GTEST_SKIP() << SNoPgServer;
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", 8, 10, 2);
        S.Exec("CREATE TABLE t (id int PRIMARY KEY, name varchar(20));"
               "INSERT INTO t VALUES (1, 'apple'), (2, 'pear');");
        F.reset(MakeForm());
        auto* Conn = new TPgConnection(F.get());
        Conn->SetConnectionString(S.ConnectionString());
        Table = new TPgTable(F.get());
        Table->SetConnection(Conn);
        Table->SetTableName("t");
        auto* Source = new TDataSource(F.get());
        Source->SetDataSet(Table);
        E = MakeEdit<TDBEdit>(10);
        E->SetDataSource(Source);
        E->SetDataField("name");
        Other = MakeEdit<TEdit>(50);
        Table->Open();
        F->Show();
        Run();
    }
    void TearDown() override {
        if (!S.Available()) return;
        F.reset();
        VclFixture::TearDown();
    }
    template <class T>
    T* MakeEdit(int32_t Top) {
        auto* X = new T(F.get());
        X->SetParent(F.get());
        X->Font()->SetName("EditBoxes");
        X->SetBounds(10, Top, 120, 21);
        return X;
    }

    TPgTestSchema S;
    std::unique_ptr<TProbeForm> F;
    TPgTable* Table = nullptr;
    TDBEdit* E = nullptr;
    TEdit* Other = nullptr;
};

TEST_F(PgDBCtrlsTest, TypingEditsTheRowAndLeavingItWritesItToTheServer) {
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "apple");
    EXPECT_EQ(E->MaxLength(), 80) << "twenty characters of up to four bytes";
    Press(Windows::VK_END);
    Type("s");
    EXPECT_EQ(Table->State(), dsEdit);
    Press(Windows::VK_TAB);
    Table->Next();  // leaving the row posts it
    EXPECT_EQ(E->Text(), "pear");
    EXPECT_THAT(S.Query("SELECT name FROM t ORDER BY id"), ElementsAre("apples", "pear"));
}

TEST_F(PgDBCtrlsTest, ARowAnotherUserChangedRefusesThePostAndTheEditKeepsTheText) {
    Press(Windows::VK_END);
    Type("s");
    S.Exec("UPDATE t SET name = 'theirs' WHERE id = 1");
    Press(Windows::VK_TAB);
    try {
        Table->Next();
        ADD_FAILURE() << "moved on over another user's change";
    } catch (const EDatabaseError& Ex) {
        EXPECT_STREQ(Ex.what(), SRecordChanged);
    }
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(E->Text(), "apples") << "the typed text stays";
    EXPECT_THAT(S.Query("SELECT name FROM t WHERE id = 1"), ElementsAre("theirs"));
    Table->Cancel();
    Table->Refresh();
    EXPECT_EQ(E->Text(), "theirs") << "Refresh shows the other user's value";
}

}  // namespace
