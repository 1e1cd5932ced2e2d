// What a post writes and what it refuses, checked by the bytes in the file: untouched columns
// keep their storage class and bytes, modified ones are bound by their own class, the row is
// found by a key no column can shadow, another writer's change is never overwritten, and a
// file that cannot be written opens read-only.
//
// Sections: fixture · exact write-back · row identity · other writers (the shared data-safety
// cases) · read-only opens · conversions and sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/DB.h"
#include "tests/platform/vcl/DBSafetyCases.h"
#include "tests/platform/vcl/DBTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ---- fixture ----
class DBWriteBackTest : public ::testing::Test {
protected:
    TSQLiteTable* Open(const std::string& Table, const std::string& File = {}) {
        T = std::make_unique<TSQLiteTable>(nullptr);
        T->SetDatabaseName(File.empty() ? Db.Path() : File);
        T->SetTableName(Table);
        T->Open();
        return T.get();
    }
    // "type:HEX" of every column of the rows a query selects, as SQLite stores them.
    std::vector<std::string> Stored(const std::string& Table, const std::vector<std::string>& Cols,
                                    const std::string& Where = "1") {
        std::string Sql = "SELECT ";
        for (size_t I = 0; I < Cols.size(); ++I)
            Sql += (I ? " || ' ' || " : "") + ("typeof(" + Cols[I] + ") || ':' || hex(" + Cols[I] + ")");
        return Db.Query(Sql + " FROM " + Table + " WHERE " + Where + " ORDER BY rowid");
    }
    TTestDatabase Db{"qiv_dbwb_"};
    std::unique_ptr<TSQLiteTable> T;
};

// ---- exact write-back ----
TEST_F(DBWriteBackTest, EditingOneColumnLeavesEveryOtherColumnsBytesAlone) {
    // A PNG signature, a NUL inside text, invalid UTF-8, 'NaN' text in a REAL column, a third,
    // a huge integer, an empty blob, and text in an INTEGER column.
    Db.Exec("CREATE TABLE t (name TEXT, png BLOB, nul TEXT, bad TEXT, nan REAL, third REAL, big INTEGER,"
            " empty BLOB, odd INTEGER);"
            "INSERT INTO t VALUES ('a', x'89504E470D0A1A0A0000000D49484452', CAST(x'610062' AS TEXT),"
            " CAST(x'C328FF' AS TEXT), 'NaN', 1.0/3, 9223372036854775807, x'', 'twelve');"
            "INSERT INTO t VALUES ('b', x'00FF0102', NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
    const std::vector<std::string> Others{"png", "nul", "bad", "nan", "third", "big", "empty", "odd"};
    const auto Before = Stored("t", Others);
    Open("t");
    for (int Row = 0; Row < 2; ++Row) {
        T->Edit();
        T->FieldByName("name")->SetAsString("edited");
        T->Post();
        T->Next();
    }
    EXPECT_EQ(Stored("t", Others), Before);
    EXPECT_THAT(Stored("t", {"name"}), ElementsAre("text:656469746564", "text:656469746564"));
    T->First();
    EXPECT_EQ(T->FieldByName("nul")->AsString(), std::string("a\0b", 3)) << "read whole, NUL and all";
    EXPECT_EQ(T->FieldByName("png")->AsBytes().size(), 16u);
}

TEST_F(DBWriteBackTest, ModifiedFieldsAreBoundByTheirOwnStorageClassAndInsertsLeaveDefaults) {
    Db.Exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT, d TEXT DEFAULT 'dflt');"
            "INSERT INTO t VALUES (1, 1.5, 'x', x'01', 'not null', 'kept');");
    Open("t");
    const std::string Blob("\x00\xFF\x01", 3);
    T->Edit();
    T->FieldByName("i")->SetAsString("-42");
    T->FieldByName("r")->SetAsFloat(0.1);
    T->FieldByName("s")->SetAsString("12");  // digits, but a text column's text
    T->FieldByName("b")->SetAsBytes(Blob);
    T->FieldByName("n")->Clear();
    T->Post();
    EXPECT_THAT(Stored("t", {"i", "r", "s", "b", "n", "d"}),
                ElementsAre("integer:2D3432 real:302E31 text:3132 blob:00FF01 null: text:6B657074"));
    EXPECT_DOUBLE_EQ(T->FieldByName("r")->AsFloat(), 0.1);

    T->Append();
    T->FieldByName("b")->SetAsBytes(Blob);
    T->FieldByName("i")->SetAsInteger(7);
    T->Post();
    EXPECT_THAT(Stored("t", {"i", "b", "d"}, "rowid = 2"), ElementsAre("integer:37 blob:00FF01 text:64666C74"));
    EXPECT_EQ(T->FieldByName("d")->AsString(), "dflt") << "the dataset shows the row as stored";
}

// ---- row identity ----
TEST_F(DBWriteBackTest, RowsAreFoundByAKeyNoColumnShadows) {
    struct Case {
        const char* What;
        const char* Create;
        const char* Rows;  // two rows, v = 'v1' and 'v2', with keys that differ
    };
    const Case Cases[] = {
        {"a column named rowid", "CREATE TABLE t (rowid TEXT, v TEXT)", "(1, 'v1'), (1, 'v2')"},
        {"rowid, _rowid_ and oid all columns, with a key",
         "CREATE TABLE t (rowid INT, _rowid_ INT, oid INT, k TEXT PRIMARY KEY NOT NULL, v TEXT)",
         "(5, 5, 5, 'x', 'v1'), (5, 5, 5, 'y', 'v2')"},
        {"an INTEGER PRIMARY KEY", "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)", "(1, 'v1'), (2, 'v2')"},
        {"a composite key", "CREATE TABLE t (a TEXT NOT NULL, b INT NOT NULL, v TEXT, PRIMARY KEY (a, b))",
         "('x', 1, 'v1'), ('x', 2, 'v2')"},
        {"WITHOUT ROWID", "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID", "('x', 'v1'), ('y', 'v2')"},
    };
    for (const Case& C : Cases) {
        Db.Exec(std::string("DROP TABLE IF EXISTS t;") + C.Create + "; INSERT INTO t VALUES " + C.Rows + ";");
        Open("t");
        EXPECT_TRUE(T->CanModify()) << C.What << ": " << T->ReadOnlyReason();
        T->Last();
        T->Edit();
        T->FieldByName("v")->SetAsString("new");
        T->Post();
        EXPECT_THAT(Db.Query("SELECT v FROM t ORDER BY v"), ElementsAre("new", "v1")) << C.What;
        T->Delete();
        EXPECT_THAT(Db.Query("SELECT v FROM t"), ElementsAre("v1")) << C.What;
        T->Append();
        T->FieldByName("v")->SetAsString("added");
        if (T->FindField("k")) T->FieldByName("k")->SetAsString("z");
        if (T->FindField("a")) {
            T->FieldByName("a")->SetAsString("z");
            T->FieldByName("b")->SetAsInteger(3);
        }
        T->Post();
        T->Edit();  // the new row carries its key: editing it changes it, not another
        T->FieldByName("v")->SetAsString("added2");
        T->Post();
        EXPECT_THAT(Db.Query("SELECT v FROM t ORDER BY v"), ElementsAre("added2", "v1")) << C.What;
        T->Close();
    }
}

TEST_F(DBWriteBackTest, ATableOrViewWithoutAKeyOpensReadOnlyAndSaysWhy) {
    Db.Exec("CREATE TABLE hidden (rowid INT, _rowid_ INT, oid INT, v TEXT);"
            "INSERT INTO hidden VALUES (1, 1, 1, 'a');"
            "CREATE TABLE base (v TEXT); INSERT INTO base VALUES ('a');"
            "CREATE VIEW vw AS SELECT v FROM base;");
    for (const char* Name : {"hidden", "vw"}) {
        Open(Name);
        EXPECT_FALSE(T->CanModify()) << Name;
        EXPECT_FALSE(T->FieldByName("v")->CanModify()) << Name;
        EXPECT_FALSE(T->ReadOnlyReason().empty()) << Name;
        try {
            T->Edit();
            ADD_FAILURE() << Name;
        } catch (const EDatabaseError& E) {
            EXPECT_THAT(E.what(), HasSubstr(T->ReadOnlyReason())) << Name;
        }
        EXPECT_EQ(T->FieldByName("v")->AsString(), "a") << Name << ": still readable";
    }
}

TEST_F(DBWriteBackTest, GeneratedColumnsAreReadOnlyFields) {
    Db.Exec("CREATE TABLE t (a INT, twice INT GENERATED ALWAYS AS (a * 2)); INSERT INTO t (a) VALUES (4);");
    Open("t");
    EXPECT_EQ(T->FieldByName("twice")->AsInteger(), 8);
    EXPECT_FALSE(T->FieldByName("twice")->CanModify());
    T->Edit();
    T->FieldByName("a")->SetAsInteger(5);
    T->Post();
    EXPECT_EQ(T->FieldByName("twice")->AsInteger(), 10) << "the row is read back as stored";
}

// ---- other writers ----
struct TSQLiteBackend {
    TTestDatabase Db{"qiv_dbsafe_"};

    bool Available() const { return true; }
    std::string Unavailable() const { return {}; }
    const char* AutoKey() const { return "INTEGER PRIMARY KEY"; }
    void Exec(const std::string& Sql) const { Db.Exec(Sql); }
    std::vector<std::string> Query(const std::string& Sql) const { return Db.Query(Sql); }
    std::unique_ptr<TDataSet> Open(const std::string& Table) const {
        auto T = std::make_unique<TSQLiteTable>(nullptr);
        T->SetDatabaseName(Db.Path());
        T->SetTableName(Table);
        T->Open();
        return T;
    }
    // SQLite changes no column's type: the table is built anew.
    std::string RetypePrice() const {
        return "CREATE TABLE item_new (id INTEGER PRIMARY KEY, name TEXT, price TEXT);"
               "INSERT INTO item_new SELECT * FROM item; DROP TABLE item; ALTER TABLE item_new RENAME TO item";
    }
    std::string SkipTrigger(const std::string& Event, const std::string& Condition) const {
        return "CREATE TRIGGER skip_" + Event + " BEFORE " + Event + " ON item WHEN " + Condition +
               " BEGIN SELECT RAISE(IGNORE); END";
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SQLite, DBSafetyTest, TSQLiteBackend);

// ---- read-only opens ----
TEST_F(DBWriteBackTest, AFileThatCannotBeWrittenOpensReadOnly) {
    Db.Exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a');");
    const fs::path Dir = fs::path(Db.Path()).parent_path() / ("qiv_ro_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    const fs::path InDir = Dir / "t.db";
    fs::copy_file(Db.Path(), InDir, fs::copy_options::overwrite_existing);
    struct Case {
        const char* What;
        std::string File;
        std::function<void()> Set, Undo;
    };
    const Case Cases[] = {
        {"read-only file", Db.Path(), [&] { ::chmod(Db.Path().c_str(), 0444); },
         [&] { ::chmod(Db.Path().c_str(), 0644); }},
        {"read-only folder", InDir.string(), [&] { ::chmod(Dir.c_str(), 0555); }, [&] { ::chmod(Dir.c_str(), 0755); }},
        {"mode=ro", "file:" + Db.Path() + "?mode=ro", [] {}, [] {}},
    };
    for (const Case& C : Cases) {
        C.Set();
        Open("t", C.File);
        EXPECT_FALSE(T->CanModify()) << C.What;
        EXPECT_THAT(T->ReadOnlyReason(), HasSubstr("cannot be written")) << C.What;
        EXPECT_THROW(T->Edit(), EDatabaseError) << C.What;
        EXPECT_EQ(T->FieldByName("v")->AsString(), "a") << C.What;
        T->Close();
        C.Undo();
    }
    Open("t");
    EXPECT_TRUE(T->CanModify()) << "writable again";
    fs::remove_all(Dir);
}

// ---- conversions and sizes ----
TEST_F(DBWriteBackTest, ConversionsThatDoNotFitRaiseAndChangeNothing) {
    Db.Exec("CREATE TABLE t (i INTEGER, r REAL, s VARCHAR(5));"
            "INSERT INTO t VALUES (1, 1e300, 'x');");
    Open("t");
    TField* I = T->FieldByName("i");
    TField* R = T->FieldByName("r");
    EXPECT_THROW(R->AsInteger(), EConvertError);
    T->Edit();
    const std::vector<std::pair<const char*, std::function<void()>>> Refused{
        {"1e300 into an integer", [&] { I->SetAsFloat(1e300); }},
        {"2.5 into an integer", [&] { I->SetAsFloat(2.5); }},
        {"NaN into an integer", [&] { I->SetAsFloat(std::nan("")); }},
        {"2^53 + 1 into a float", [&] { R->SetAsInteger((int64_t(1) << 53) + 1); }},
        {"too large integer text", [&] { I->SetAsString("99999999999999999999"); }},
        {"1e999 text into a float", [&] { R->SetAsString("1e999"); }},
    };
    // Text naming a NaN or an infinity is no number either, in any case and with either sign.
    for (const char* Text : {"nan", "NaN", "-nan", "+NAN", "nan(0x1)", "inf", "-Inf", "+infinity", "INFINITY"})
        for (TField* F : {I, R}) {
            try {
                F->SetAsString(Text);
                ADD_FAILURE() << Text << " into " << F->FieldName();
            } catch (const EConvertError& E) {
                EXPECT_EQ(E.what(), "'" + std::string(Text) + "' is not a valid " +
                                        (F == I ? "integer" : "floating point") + " value");
            }
            EXPECT_EQ(I->AsInteger(), 1) << Text;
            EXPECT_EQ(R->AsFloat(), 1e300) << Text;
        }
    // SQLite would store a NaN set as a number as NULL.
    R->SetAsFloat(std::nan(""));
    try {
        T->Post();
        ADD_FAILURE() << "posted a NaN";
    } catch (const EDatabaseError& E) {
        EXPECT_STREQ(E.what(), "Cannot post: field 'r' holds NaN, which SQLite would store as NULL");
    }
    EXPECT_EQ(T->State(), dsEdit);
    EXPECT_THAT(Stored("t", {"r"}), ElementsAre("real:" + Db.Scalar("SELECT hex(1e300)"))) << "nothing written";
    R->SetAsFloat(1e300);
    for (const auto& [What, Do] : Refused) {
        EXPECT_THROW(Do(), EConvertError) << What;
        EXPECT_EQ(I->AsInteger(), 1) << What;
        EXPECT_EQ(R->AsFloat(), 1e300) << What;
    }
    I->SetAsFloat(-3.0);
    EXPECT_EQ(I->AsInteger(), -3) << "a whole number goes in";

    // A declared size cuts on a code point, never inside one.
    T->FieldByName("s")->SetAsString("\xC3\xA9\xC3\xA9\xC3\xA9");
    T->Post();
    EXPECT_THAT(Stored("t", {"s"}), ElementsAre("text:C3A9C3A9"));
}

}  // namespace
