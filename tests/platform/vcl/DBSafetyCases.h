// The data-safety cases every dataset backend passes: a post refused for another user's change
// keeps what was typed and writes nothing, Refresh lets it be retried, a row deleted meanwhile is
// reported, a constraint the server enforces refuses the post, two users editing one row never
// overwrite each other, a new row carries the key it was stored under, a table whose columns
// another user changed refuses writes and Refresh until reopened and never shows one column's
// values under another's name, and a write a trigger skipped says so.
//
// A backend is a class with Available() and Unavailable() (why not), AutoKey() (the column type
// of a key the database assigns), Exec(sql) and Query(sql) (another user's connection; rows as
// "a|b", NULL as "<null>"), Open(table) (a dataset of its own connection, open), RetypePrice()
// (SQL turning item.price into a text column) and SkipTrigger(event, condition) (SQL creating a
// trigger that skips an INSERT, UPDATE or DELETE of item where the condition on NEW or OLD
// holds). Include this header in one source file of a test program and instantiate the cases
// there:
//   INSTANTIATE_TYPED_TEST_SUITE_P(SQLite, DBSafetyTest, TSQLiteBackend);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/DB.h"

namespace VclTest {

template <class TBackend>
class DBSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!B.Available()) GTEST_SKIP() << B.Unavailable();
    }
    // A table "item" of two rows that another user changes after the dataset read it.
    void MakeItems() {
        B.Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, price REAL);"
               "INSERT INTO item VALUES (1, 'pen', 1.0), (2, 'ink', 2.0);");
    }
    Vcl::TDataSet* Open(const std::string& Table) {
        T = B.Open(Table);
        return T.get();
    }
    // Expects the post to be refused as another user's change, with the dataset still editing.
    static void ExpectRefused(Vcl::TDataSet* D, const std::string& What) {
        ExpectError(What, Vcl::SRecordChanged, [&] { D->Post(); });
        EXPECT_EQ(D->State(), Vcl::dsEdit) << What;
    }
    // Expects Do to raise EDatabaseError whose message holds Message.
    static void ExpectError(const std::string& What, const std::string& Message, const std::function<void()>& Do) {
        try {
            Do();
            ADD_FAILURE() << What << ": no error";
        } catch (const Vcl::EDatabaseError& E) {
            EXPECT_THAT(E.what(), ::testing::HasSubstr(Message)) << What;
        }
    }
    std::string Item(int Id) {
        const auto Rows = B.Query("SELECT name, CAST(price AS INTEGER) FROM item WHERE id = " + std::to_string(Id));
        return Rows.empty() ? "<none>" : Rows[0];
    }

    TBackend B;
    std::unique_ptr<Vcl::TDataSet> T;
};

TYPED_TEST_SUITE_P(DBSafetyTest);

TYPED_TEST_P(DBSafetyTest, ByUpdateModeAPostKeepsOrRefusesAnotherWritersChange) {
    using namespace Vcl;
    struct Case {
        TUpdateMode Mode;
        const char* OtherSql;  // run between reading the row and posting a new name
        bool Posts;
        const char* After;  // name|price stored afterwards
    };
    const Case Cases[] = {
        {upWhereChanged, "UPDATE item SET price = 99 WHERE id = 1", true, "mine|99"},
        {upWhereChanged, "UPDATE item SET name = 'theirs' WHERE id = 1", false, "theirs|1"},
        {upWhereAll, "UPDATE item SET price = 99 WHERE id = 1", false, "pen|99"},
        {upWhereKeyOnly, "UPDATE item SET name = 'theirs', price = 99 WHERE id = 1", true, "mine|99"},
        {upWhereKeyOnly, "DELETE FROM item WHERE id = 1", false, "<none>"},
    };
    this->MakeItems();
    TDataSet* T = this->Open("item");
    for (const Case& C : Cases) {
        this->B.Exec("DELETE FROM item; INSERT INTO item VALUES (1, 'pen', 1.0), (2, 'ink', 2.0);");
        T->Refresh();
        T->SetUpdateMode(C.Mode);
        T->First();
        T->Edit();
        T->FieldByName("name")->SetAsString("mine");
        this->B.Exec(C.OtherSql);
        if (C.Posts) {
            T->Post();
        } else {
            this->ExpectRefused(T, C.OtherSql);
            EXPECT_EQ(T->FieldByName("name")->AsString(), "mine") << "the typed value stays";
            T->Cancel();
        }
        EXPECT_EQ(this->Item(1), C.After) << C.OtherSql;
        EXPECT_EQ(this->Item(2), "ink|2") << C.OtherSql;
    }
}

TYPED_TEST_P(DBSafetyTest, RefreshThenPostRetriesARefusedPost) {
    this->MakeItems();
    Vcl::TDataSet* T = this->Open("item");
    T->Edit();
    T->FieldByName("name")->SetAsString("mine");
    this->B.Exec("UPDATE item SET name = 'theirs', price = 5 WHERE id = 1");
    this->ExpectRefused(T, "changed name");
    T->Refresh();
    EXPECT_EQ(T->State(), Vcl::dsEdit);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "mine") << "what the user typed stays";
    EXPECT_EQ(T->FieldByName("price")->AsFloat(), 5) << "what the user did not touch is read again";
    T->Post();
    EXPECT_EQ(this->Item(1), "mine|5");
}

TYPED_TEST_P(DBSafetyTest, ARowDeletedMeanwhileIsReportedAndNotWritten) {
    this->MakeItems();
    Vcl::TDataSet* T = this->Open("item");
    T->Edit();
    T->FieldByName("name")->SetAsString("mine");
    this->B.Exec("DELETE FROM item WHERE id = 1");
    this->ExpectRefused(T, "deleted row");
    EXPECT_THAT(this->B.Query("SELECT count(*) FROM item"), ::testing::ElementsAre("1")) << "no row came back";
    try {
        T->Refresh();
        ADD_FAILURE() << "refreshed a deleted row";
    } catch (const Vcl::EDatabaseError& E) {
        EXPECT_THAT(E.what(), ::testing::HasSubstr("deleted by another user"));
    }
    T->Cancel();
    T->Refresh();
    EXPECT_EQ(T->RecordCount(), 1);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "ink");

    this->B.Exec("DELETE FROM item");
    EXPECT_THROW(T->Delete(), Vcl::EDatabaseError) << "deleting a row already gone says so";
}

TYPED_TEST_P(DBSafetyTest, APostTheDatabaseRefusesWritesNothingAndKeepsTheTypedValues) {
    this->B.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT CHECK (b <> 'bad'));"
                 "INSERT INTO t VALUES (1, 'a0', 'b0');");
    Vcl::TDataSet* T = this->Open("t");
    T->Edit();
    T->FieldByName("a")->SetAsString("a1");
    T->FieldByName("b")->SetAsString("bad");
    EXPECT_THROW(T->Post(), Vcl::EDatabaseError);
    EXPECT_EQ(T->State(), Vcl::dsEdit);
    EXPECT_EQ(T->FieldByName("a")->AsString(), "a1");
    EXPECT_EQ(T->FieldByName("b")->AsString(), "bad");
    EXPECT_THAT(this->B.Query("SELECT a, b FROM t"), ::testing::ElementsAre("a0|b0")) << "neither column was written";
    T->FieldByName("b")->SetAsString("good");
    T->Post();
    EXPECT_THAT(this->B.Query("SELECT a, b FROM t"), ::testing::ElementsAre("a1|good"));
}

TYPED_TEST_P(DBSafetyTest, TwoUsersEditingOneRowNeverOverwriteEachOther) {
    this->MakeItems();
    for (const bool FirstPostsFirst : {true, false}) {
        this->B.Exec("UPDATE item SET name = 'pen' WHERE id = 1");
        auto A = this->B.Open("item");
        auto Other = this->B.Open("item");
        for (auto* D : {A.get(), Other.get()}) {
            D->Edit();
            D->FieldByName("name")->SetAsString(D == A.get() ? "A's" : "B's");
        }
        Vcl::TDataSet* Winner = FirstPostsFirst ? A.get() : Other.get();
        Vcl::TDataSet* Loser = FirstPostsFirst ? Other.get() : A.get();
        const std::string Won = FirstPostsFirst ? "A's" : "B's", Lost = FirstPostsFirst ? "B's" : "A's";
        Winner->Post();
        this->ExpectRefused(Loser, "second post");
        EXPECT_EQ(Loser->FieldByName("name")->AsString(), Lost) << "the loser's typing stays";
        EXPECT_EQ(this->Item(1), Won + "|1") << "the first post stands";
        // Having seen the other change, the second user may still decide to overwrite it.
        Loser->Refresh();
        Loser->Post();
        EXPECT_EQ(this->Item(1), Lost + "|1");
    }
}

TYPED_TEST_P(DBSafetyTest, ANewRowCarriesTheKeyItWasStoredUnder) {
    this->B.Exec(std::string("CREATE TABLE t (id ") + this->B.AutoKey() + ", v TEXT, d TEXT DEFAULT 'dflt');"
                 "INSERT INTO t (v) VALUES ('v1');");
    Vcl::TDataSet* T = this->Open("t");
    T->Append();
    T->FieldByName("v")->SetAsString("added");
    T->Post();
    EXPECT_FALSE(T->FieldByName("id")->IsNull()) << "the key the database assigned";
    EXPECT_EQ(T->FieldByName("d")->AsString(), "dflt") << "the row is shown as stored";
    T->Edit();  // editing the new row changes it, not another
    T->FieldByName("v")->SetAsString("added2");
    T->Post();
    EXPECT_THAT(this->B.Query("SELECT v FROM t ORDER BY v"), ::testing::ElementsAre("added2", "v1"));
    T->Delete();
    EXPECT_THAT(this->B.Query("SELECT v FROM t"), ::testing::ElementsAre("v1"));
}

TYPED_TEST_P(DBSafetyTest, AChangeToTheTablesColumnsRefusesWritesAndRefreshUntilReopened) {
    using namespace Vcl;
    struct Case {
        const char* What;
        std::string OtherSql;
        const char* Change;  // as the message names it
    };
    const Case Cases[] = {
        {"dropped", "ALTER TABLE item DROP COLUMN price", "column 'price' is gone"},
        {"added", "ALTER TABLE item ADD COLUMN extra TEXT", "column 'extra' was added"},
        {"retyped", this->B.RetypePrice(), "column 'price' changed type from "},
        {"dropped and added again", "ALTER TABLE item DROP COLUMN name; ALTER TABLE item ADD COLUMN name TEXT",
         "column 'name' was dropped and added again"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        this->T.reset();
        this->B.Exec("DROP TABLE IF EXISTS item");
        this->MakeItems();
        TDataSet* T = this->Open("item");
        T->Edit();
        T->FieldByName("name")->SetAsString("mine");
        this->B.Exec(C.OtherSql);
        const auto Stored = this->B.Query("SELECT * FROM item ORDER BY id");
        const std::string Message = std::string("Table 'item' changed since it was opened: ") + C.Change;
        this->ExpectError("post", Message, [&] { T->Post(); });
        EXPECT_EQ(T->State(), dsEdit);
        EXPECT_EQ(T->FieldByName("name")->AsString(), "mine") << "the typed value stays";
        this->ExpectError("refresh", Message, [&] { T->Refresh(); });
        for (int I = 0; I < T->FieldCount(); ++I) T->Fields(I)->AsString();  // each within the row it has
        T->Cancel();
        EXPECT_EQ(T->FieldByName("name")->AsString(), "pen");
        this->ExpectError("insert", Message, [&] {
            T->Append();
            T->FieldByName("name")->SetAsString("new");
            T->Post();
        });
        T->Cancel();
        this->ExpectError("delete", Message, [&] { T->Delete(); });
        EXPECT_EQ(this->B.Query("SELECT * FROM item ORDER BY id"), Stored) << "nothing written";

        T->Close();
        T->Open();
        T->Edit();
        T->FieldByName("name")->SetAsString("mine");
        T->Post();
        EXPECT_THAT(this->B.Query("SELECT name FROM item WHERE id = 1"), ::testing::ElementsAre("mine"));
    }
}

// A column dropped and added again moves to the end of the table: shown by position, it would
// show another column's values under its name, and fixing them there would write them into it.
TYPED_TEST_P(DBSafetyTest, AColumnAddedAgainIsBoundByItsNameNotItsPlace) {
    using namespace Vcl;
    this->B.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT); INSERT INTO t VALUES (1, 'a1', 'b1');");
    TDataSet* T = this->Open("t");
    T->SetUpdateMode(upWhereKeyOnly);
    this->B.Exec("ALTER TABLE t DROP COLUMN a; ALTER TABLE t ADD COLUMN a TEXT; UPDATE t SET a = 'a2'");
    this->ExpectError("refresh", "column 'a' was dropped and added again", [&] { T->Refresh(); });
    EXPECT_EQ(T->FieldByName("a")->AsString(), "a1") << "the rows as read stay";
    EXPECT_EQ(T->FieldByName("b")->AsString(), "b1");
    T->Edit();
    T->FieldByName("a")->SetAsString("fixed");
    this->ExpectError("post", "column 'a' was dropped and added again", [&] { T->Post(); });
    EXPECT_THAT(this->B.Query("SELECT a, b FROM t"), ::testing::ElementsAre("a2|b1")) << "nothing written";
    T->Cancel();
    T->Close();
    T->Open();
    EXPECT_EQ(T->FieldByName("a")->AsString(), "a2");
    EXPECT_EQ(T->FieldByName("b")->AsString(), "b1");
    T->Edit();
    T->FieldByName("a")->SetAsString("fixed");
    T->Post();
    EXPECT_THAT(this->B.Query("SELECT a, b FROM t"), ::testing::ElementsAre("fixed|b1"));
}

TYPED_TEST_P(DBSafetyTest, AWriteATriggerSkipsSaysSoAndKeepsTheTypedValues) {
    using namespace Vcl;
    this->MakeItems();
    this->B.Exec(this->B.SkipTrigger("UPDATE", "NEW.name = 'skip'") + ";" +
                 this->B.SkipTrigger("INSERT", "NEW.name = 'skip'") + ";" +
                 this->B.SkipTrigger("DELETE", "OLD.name = 'ink'"));
    TDataSet* T = this->Open("item");
    const auto Stored = this->B.Query("SELECT * FROM item ORDER BY id");
    for (const TUpdateMode Mode : {upWhereAll, upWhereChanged, upWhereKeyOnly}) {
        T->SetUpdateMode(Mode);
        T->Edit();
        T->FieldByName("name")->SetAsString("skip");
        try {
            T->Post();
            ADD_FAILURE() << "posted";
        } catch (const EDatabaseError& E) {
            EXPECT_STREQ(E.what(), "The row was not updated (a trigger may have skipped it)") << int(Mode);
        }
        EXPECT_EQ(T->State(), dsEdit);
        EXPECT_EQ(T->FieldByName("name")->AsString(), "skip") << "the typed value stays";
        // Another user's change meanwhile is still reported as such.
        this->B.Exec("UPDATE item SET name = 'theirs' WHERE id = 1");
        if (Mode == upWhereKeyOnly) this->B.Exec("DELETE FROM item WHERE id = 1");
        this->ExpectRefused(T, "changed by another user");
        T->Cancel();
        this->B.Exec("DELETE FROM item WHERE id = 1; INSERT INTO item VALUES (1, 'pen', 1.0);");
        T->Refresh();
    }
    T->Append();
    T->FieldByName("name")->SetAsString("skip");
    this->ExpectError("insert", SRowNotInserted, [&] { T->Post(); });
    EXPECT_EQ(T->State(), dsInsert);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "skip");
    T->Cancel();
    T->Last();
    this->ExpectError("delete", SRowNotDeleted, [&] { T->Delete(); });
    EXPECT_EQ(T->FieldByName("name")->AsString(), "ink") << "the row is still shown";
    EXPECT_EQ(this->B.Query("SELECT * FROM item ORDER BY id"), Stored) << "nothing written";
}

REGISTER_TYPED_TEST_SUITE_P(DBSafetyTest, ByUpdateModeAPostKeepsOrRefusesAnotherWritersChange,
                            RefreshThenPostRetriesARefusedPost, ARowDeletedMeanwhileIsReportedAndNotWritten,
                            APostTheDatabaseRefusesWritesNothingAndKeepsTheTypedValues,
                            TwoUsersEditingOneRowNeverOverwriteEachOther, ANewRowCarriesTheKeyItWasStoredUnder,
                            AChangeToTheTablesColumnsRefusesWritesAndRefreshUntilReopened,
                            AColumnAddedAgainIsBoundByItsNameNotItsPlace,
                            AWriteATriggerSkipsSaysSoAndKeepsTheTypedValues);

}  // namespace VclTest
