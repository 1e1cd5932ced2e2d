// The dataset on an SQLite file the tests make: opening, navigating, editing, inserting,
// deleting, names and values that would break pasted SQL, errors, and the data links.
//
// Sections: fixture · reading and navigating · editing · hostile names and values · errors ·
// data sources and links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/DB.h"
#include "tests/platform/vcl/DBTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
namespace fs = std::filesystem;

// ---- fixture ----
// A fresh database file per test with a table "people" of three rows.
class DBTest : public ::testing::Test {
protected:
    void SetUp() override {
        Exec("CREATE TABLE people (name VARCHAR(20), age INTEGER, height REAL);"
             "INSERT INTO people VALUES ('Ann', 31, 1.70), ('Bob', 42, 1.82), ('Cy', NULL, NULL);");
    }
    void TearDown() override { T.reset(); }

    void Exec(const std::string& Sql) { Db.Exec(Sql); }
    std::vector<std::string> Query(const std::string& Sql) { return Db.Query(Sql); }
    TSQLiteTable* Open(const std::string& Table = "people") {
        T = std::make_unique<TSQLiteTable>(nullptr);
        T->SetDatabaseName(Path);
        T->SetTableName(Table);
        T->Open();
        return T.get();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> R;
        for (T->First(); !T->Eof(); T->Next()) R.push_back(T->FieldByName("name")->AsString());
        return R;
    }

    TTestDatabase Db{"qiv_db_"};
    const std::string& Path = Db.Path();
    std::unique_ptr<TSQLiteTable> T;
};

// ---- reading and navigating ----
TEST_F(DBTest, OpensWithTypedFieldsAndTheFirstRowCurrent) {
    Open();
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(T->RecordCount(), 3);
    ASSERT_EQ(T->FieldCount(), 3);
    EXPECT_EQ(T->Fields(0)->DataType(), ftString);
    EXPECT_EQ(T->Fields(0)->Size(), 20);
    EXPECT_EQ(T->Fields(1)->DataType(), ftInteger);
    EXPECT_EQ(T->Fields(2)->DataType(), ftFloat);
    EXPECT_EQ(T->FieldByName("NAME"), T->Fields(0)) << "field names are case-insensitive";
    EXPECT_EQ(T->RecNo(), 1);
    EXPECT_TRUE(T->Bof());
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Ann");
    EXPECT_EQ(T->FieldByName("age")->AsInteger(), 31);
    EXPECT_DOUBLE_EQ(T->FieldByName("height")->AsFloat(), 1.70);
    EXPECT_EQ(T->FieldByName("height")->DisplayText(), "1.7");
}

TEST_F(DBTest, NavigationSetsRecNoBofAndEof) {
    Open();
    std::vector<std::string> Scrolls;
    T->SetAfterScroll([&](TDataSet* D) { Scrolls.push_back(D->FieldByName("name")->AsString()); });
    T->Next();
    T->Next();
    EXPECT_EQ(T->RecNo(), 3);
    EXPECT_FALSE(T->Eof()) << "Eof comes with a move past the last row";
    T->Next();
    EXPECT_TRUE(T->Eof());
    EXPECT_EQ(T->RecNo(), 3);
    T->Prior();
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Bob");
    T->First();
    T->Prior();
    EXPECT_TRUE(T->Bof());
    T->Last();
    EXPECT_EQ(T->RecNo(), 3);
    EXPECT_THAT(Scrolls, ::testing::ElementsAre("Bob", "Cy", "Bob", "Ann", "Cy"));
}

TEST_F(DBTest, NullsReadAsEmptyAndZero) {
    Open();
    T->Last();
    TField* Age = T->FieldByName("age");
    EXPECT_TRUE(Age->IsNull());
    EXPECT_EQ(Age->AsString(), "");
    EXPECT_EQ(Age->AsInteger(), 0);
    EXPECT_EQ(T->FieldByName("height")->DisplayText(), "");
}

// ---- editing ----
TEST_F(DBTest, EditAndPostWritesTheRowAndKeepsTheOthers) {
    Open();
    int Before = 0, After = 0;
    T->SetBeforePost([&](TDataSet*) { ++Before; });
    T->SetAfterPost([&](TDataSet*) { ++After; });
    T->Next();
    T->Edit();
    EXPECT_EQ(T->State(), dsEdit);
    T->FieldByName("name")->SetAsString("Robert");
    T->FieldByName("age")->SetAsInteger(43);
    T->FieldByName("height")->SetAsFloat(1.5);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Robert") << "the edit buffer is read while editing";
    T->Post();
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(Before, 1);
    EXPECT_EQ(After, 1);
    EXPECT_THAT(Query("SELECT name, age, height FROM people ORDER BY rowid"),
                ::testing::ElementsAre("Ann|31|1.7", "Robert|43|1.5", "Cy|<null>|<null>"));
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Robert");
}

TEST_F(DBTest, CancelDropsTheChangesAndLeavesTheFile) {
    Open();
    T->Edit();
    T->FieldByName("name")->SetAsString("Zed");
    T->Cancel();
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Ann");
    EXPECT_THAT(Query("SELECT name FROM people WHERE rowid = 1"), ::testing::ElementsAre("Ann"));
}

TEST_F(DBTest, MovingOffAnEditedRowPostsIt) {
    Open();
    T->Edit();
    T->FieldByName("age")->Clear();
    T->Next();
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_THAT(Query("SELECT age FROM people WHERE rowid = 1"), ::testing::ElementsAre("<null>"));
}

TEST_F(DBTest, InsertAndAppendPlaceTheNewRowAndStoreIt) {
    Open();
    T->Next();
    T->Insert();
    EXPECT_EQ(T->State(), dsInsert);
    EXPECT_TRUE(T->FieldByName("name")->IsNull());
    T->FieldByName("name")->SetAsString("Dee");
    T->Post();
    EXPECT_EQ(T->RecNo(), 2) << "Insert puts the row before the current one";
    T->Append();
    T->FieldByName("name")->SetAsString("Eve");
    T->FieldByName("age")->SetAsString("7");
    T->Post();
    EXPECT_EQ(T->RecNo(), 5);
    EXPECT_THAT(Names(), ::testing::ElementsAre("Ann", "Dee", "Bob", "Cy", "Eve"));
    EXPECT_THAT(Query("SELECT name, age FROM people ORDER BY rowid"),
                ::testing::ElementsAre("Ann|31", "Bob|42", "Cy|<null>", "Dee|<null>", "Eve|7"));
    // The new rows carry their row ids: editing one updates it, not another.
    T->Last();
    T->Edit();
    T->FieldByName("age")->SetAsInteger(8);
    T->Post();
    EXPECT_THAT(Query("SELECT age FROM people WHERE name = 'Eve'"), ::testing::ElementsAre("8"));
}

TEST_F(DBTest, DeleteRemovesTheCurrentRowByItsRowId) {
    Exec("DELETE FROM people WHERE name = 'Ann'; INSERT INTO people VALUES ('Ann', 1, 1);");
    Open();  // rowids 2, 3, 4: the position differs from the rowid
    T->Next();
    T->Delete();
    EXPECT_EQ(T->RecordCount(), 2);
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Ann");
    EXPECT_THAT(Query("SELECT name FROM people ORDER BY rowid"), ::testing::ElementsAre("Bob", "Ann"));
    T->Delete();
    T->Delete();
    EXPECT_TRUE(T->IsEmpty());
    EXPECT_TRUE(T->Eof());
    EXPECT_THROW(T->Delete(), EDatabaseError);
}

// ---- hostile names and values ----
TEST_F(DBTest, NamesWithQuotesAndValuesLikeSqlAreStoredLiterally) {
    Exec("CREATE TABLE \"we\"\"ird\" (\"col\"\"q\" TEXT, \"it's\" TEXT);"
         "INSERT INTO \"we\"\"ird\" VALUES ('a', 'b');");
    Open("we\"ird");
    ASSERT_EQ(T->FieldCount(), 2);
    EXPECT_EQ(T->Fields(0)->FieldName(), "col\"q");
    const std::string Evil = "'); DROP TABLE people; --";
    T->Edit();
    T->FieldByName("col\"q")->SetAsString(Evil);
    T->FieldByName("it's")->SetAsString("x\"); DROP TABLE people; --");
    T->Post();
    T->Append();
    T->FieldByName("it's")->SetAsString(Evil);
    T->Post();
    EXPECT_THAT(Query("SELECT * FROM \"we\"\"ird\" ORDER BY rowid"),
                ::testing::ElementsAre(Evil + "|x\"); DROP TABLE people; --", "<null>|" + Evil));
    EXPECT_EQ(Query("SELECT count(*) FROM people"), std::vector<std::string>{"3"}) << "the other table survives";
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

// ---- errors ----
TEST_F(DBTest, BadFilesTablesAndFieldsRaiseWithTheirMessages) {
    struct Case {
        const char* What;
        std::string File, Table;
        const char* Message;
    };
    // Cut at the NUL, the path and the name would open the file and table before it.
    const std::string Nul("\0.other", 7);
    const Case Cases[] = {
        {"missing file", Path + ".missing", "people", "unable to open database file"},
        {"missing table", Path, "nobody", "no such table: nobody"},
        {"no table name", Path, "", "Missing TableName property"},
        {"NUL in the path", Path + Nul, "people", "DatabaseName holds a NUL character"},
        {"NUL in the table name", Path, "people" + Nul, "TableName holds a NUL character"},
    };
    for (const Case& C : Cases) {
        TSQLiteTable X(nullptr);
        X.SetDatabaseName(C.File);
        X.SetTableName(C.Table);
        try {
            X.Open();
            ADD_FAILURE() << C.What << ": opened";
        } catch (const EDatabaseError& E) {
            EXPECT_THAT(E.what(), ::testing::HasSubstr(C.Message)) << C.What;
        }
        EXPECT_FALSE(X.Active()) << C.What;
    }
    EXPECT_FALSE(fs::exists(Path + ".missing")) << "opening creates no file";

    Open();
    try {
        T->FieldByName("nope");
        ADD_FAILURE();
    } catch (const EDatabaseError& E) {
        EXPECT_STREQ(E.what(), "Field 'nope' not found");
    }
    EXPECT_EQ(T->FindField("nope"), nullptr);
    EXPECT_THROW(T->FieldByName("name")->SetAsString("x"), EDatabaseError) << "not in edit mode";
    T->Edit();
    EXPECT_THROW(T->FieldByName("age")->SetAsString("abc"), EConvertError);
    EXPECT_EQ(T->FieldByName("age")->AsInteger(), 31) << "a refused value changes nothing";
    T->FieldByName("name")->SetReadOnly(true);
    try {
        T->FieldByName("name")->SetAsString("x");
        ADD_FAILURE();
    } catch (const EDatabaseError& E) {
        EXPECT_STREQ(E.what(), "Field 'name' cannot be modified");
    }
    T->Cancel();
    T->Close();
    EXPECT_THROW(T->Next(), EDatabaseError);
    EXPECT_EQ(T->FieldCount(), 0);
}

// An implementation that gives one row one value short, at the open, a page, Refresh or a post.
class TShortRowDataSet : public TDataSet {
public:
    explicit TShortRowDataSet(std::string AShortAt) : TDataSet(nullptr), ShortAt(std::move(AShortAt)) {}
    ~TShortRowDataSet() override { Close(); }

protected:
    TRow Row(const char* At) const {
        TRow R{{TDBValue::Integer(1)}, {TDBValue::Integer(1), TDBValue::Text("a")}};
        if (ShortAt == At) R.Values.pop_back();
        return R;
    }
    void InternalOpen(std::vector<TFieldDef>& Defs, std::vector<TRow>&) override {
        Defs = {{"id", ftInteger, 0}, {"name", ftString, 0}};
    }
    void InternalClose() override {}
    bool Paged() const override { return true; }
    bool InternalFetch(TFetchDirection Direction, std::vector<TRow>& Rows) override {
        Rows.push_back(Row(Direction == fdFirst ? "open" : "page"));
        return Direction == fdFirst;
    }
    void InternalRefresh(std::vector<TRow>& Rows) override { Rows.push_back(Row("refresh")); }
    TRow InternalPost(const TRow&, const TRow&, const std::vector<bool>&, bool) override { return Row("post"); }
    void InternalDelete(const TRow&) override {}

private:
    std::string ShortAt;
};

TEST(DBRowWidthTest, ARowShorterThanTheFieldsRaisesAndIsNeverRead) {
    for (const char* At : {"open", "page", "refresh", "post"}) {
        TShortRowDataSet D(At);
        try {
            D.Open();
            D.Next();
            D.Refresh();
            D.Edit();
            D.FieldByName("name")->SetAsString("b");
            D.Post();
            ADD_FAILURE() << At << ": no error";
        } catch (const EDatabaseError& E) {
            EXPECT_STREQ(E.what(), "A row the table gave does not match the dataset's fields: 2 fields, 1 values")
                << At;
        }
        for (int I = 0; I < D.FieldCount(); ++I)
            EXPECT_EQ(D.Fields(I)->AsString(), I ? (std::string(At) == "post" ? "b" : "a") : "1") << At;
    }
}

TEST_F(DBTest, AFailedPostRaisesTheDatabaseMessageAndStaysInEditMode) {
    Exec("CREATE TABLE strict_t (n INTEGER NOT NULL);");
    Open("strict_t");
    T->Append();
    try {
        T->Post();
        ADD_FAILURE();
    } catch (const EDatabaseError& E) {
        EXPECT_THAT(E.what(), ::testing::HasSubstr("NOT NULL constraint failed"));
    }
    EXPECT_EQ(T->State(), dsInsert);
    T->FieldByName("n")->SetAsInteger(5);
    T->Post();
    EXPECT_THAT(Query("SELECT n FROM strict_t"), ::testing::ElementsAre("5"));
}

TEST_F(DBTest, AReadOnlyDatasetRefusesEditing) {
    Open();
    T->SetReadOnly(true);
    EXPECT_THROW(T->Edit(), EDatabaseError);
    EXPECT_THROW(T->Append(), EDatabaseError);
    EXPECT_FALSE(T->FieldByName("name")->CanModify());
    EXPECT_EQ(T->State(), dsBrowse);
}

// ---- data sources and links ----
// Records what a field link hears.
struct TLinkLog {
    TFieldDataLink Link;
    std::vector<std::string> Lines;
    std::string Pending;  // what UpdateData writes
    explicit TLinkLog(TDataSource* S, const std::string& Field) {
        Link.SetOnDataChange([this](TObject*) {
            Lines.push_back("data:" + (Link.Field() ? Link.Field()->AsString() : std::string("-")));
        });
        Link.SetOnEditingChange([this](TObject*) { Lines.push_back(Link.Editing() ? "editing" : "browsing"); });
        Link.SetOnActiveChange([this](TObject*) { Lines.push_back(Link.Active() ? "active" : "inactive"); });
        Link.SetOnUpdateData([this](TObject*) { Link.Field()->SetAsString(Pending); });
        Link.SetFieldName(Field);
        Link.SetDataSource(S);
    }
};

TEST_F(DBTest, AFieldLinkFollowsTheDatasetAndWritesWhatItWasGiven) {
    TDataSource S(nullptr);
    std::vector<TDataSetState> States;
    S.SetOnStateChange([&](TObject*) { States.push_back(S.State()); });
    TLinkLog L(&S, "name");
    T = std::make_unique<TSQLiteTable>(nullptr);
    T->SetDatabaseName(Path);
    T->SetTableName("people");
    S.SetDataSet(T.get());
    EXPECT_EQ(L.Link.Field(), nullptr);
    T->Open();
    ASSERT_EQ(L.Link.Field(), T->FieldByName("name"));
    T->Next();
    EXPECT_THAT(L.Lines, ::testing::Contains("data:Ann"));
    EXPECT_EQ(L.Lines.back(), "data:Bob");
    L.Lines.clear();

    EXPECT_TRUE(L.Link.Edit());
    EXPECT_EQ(T->State(), dsEdit);
    L.Pending = "Bobby";
    L.Link.UpdateRecord();
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Bob") << "nothing written while not modified";
    L.Link.Modified();
    T->Post();  // the post gathers the pending text
    EXPECT_THAT(Query("SELECT name FROM people WHERE rowid = 2"), ::testing::ElementsAre("Bobby"));
    EXPECT_THAT(L.Lines, ::testing::ElementsAre("editing", "data:Bob", "data:Bobby", "browsing", "data:Bobby"));

    L.Link.Modified();
    L.Link.Reset();
    EXPECT_EQ(L.Lines.back(), "data:Bobby");
    T->Edit();
    L.Pending = "never";
    T->Post();
    EXPECT_EQ(T->FieldByName("name")->AsString(), "Bobby") << "Reset dropped the pending change";

    L.Link.SetReadOnly(true);
    EXPECT_FALSE(L.Link.Edit());
    S.SetEnabled(false);
    EXPECT_FALSE(L.Link.Active());
    EXPECT_EQ(S.State(), dsInactive);
    S.SetEnabled(true);
    T->Close();
    EXPECT_EQ(L.Link.Field(), nullptr);
    EXPECT_EQ(L.Lines.back(), "inactive");
    EXPECT_THAT(States, ::testing::ElementsAre(dsBrowse, dsEdit, dsBrowse, dsEdit, dsBrowse, dsInactive, dsBrowse,
                                               dsInactive));
}

TEST_F(DBTest, AFieldLinkOnAReadOnlyFieldDoesNotEdit) {
    TDataSource S(nullptr);
    TLinkLog L(&S, "age");
    Open();
    S.SetDataSet(T.get());
    T->FieldByName("age")->SetReadOnly(true);
    EXPECT_FALSE(L.Link.CanModify());
    EXPECT_FALSE(L.Link.Edit());
    EXPECT_EQ(T->State(), dsBrowse);
}

TEST_F(DBTest, FreeingEitherSideDetachesTheOther) {
    auto* S = new TDataSource(nullptr);
    TLinkLog L(S, "name");
    Open();
    S->SetDataSet(T.get());
    T.reset();
    EXPECT_EQ(S->DataSet(), nullptr);
    EXPECT_FALSE(L.Link.Active());
    delete S;
    EXPECT_EQ(L.Link.DataSource(), nullptr);
}

}  // namespace
