// The data-aware twin on either backend, through the keyboard: what is typed reaches the stored
// row on leaving it, and a row (or the table's columns) another writer changed meanwhile refuses
// the post while the control keeps what was typed and draws it. One table of cases, an SQLite
// file and a PostgreSQL server of the test run's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/PgDB.h"
#include "tests/edit/OrvixEditTestSupport.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/PgTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using OrvixDBEdit::TOrvixDBEdit;
using ::testing::ElementsAre;

// A table t (id, name) holding (1, apple), (2, pear) on one backend, a dataset over it owned
// by the form, and SQL run beside the dataset as another writer.
class TBackend {
public:
    virtual ~TBackend() = default;
    virtual bool Available() const { return true; }
    virtual TDataSet* Open(TComponent* Owner) = 0;
    virtual void Exec(const std::string& Sql) const = 0;
    virtual std::vector<std::string> Names() const = 0;
};

class TSQLiteBackend : public TBackend {
public:
    TSQLiteBackend() : Db("orvix_backends_") { Db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'apple'), (2, 'pear');"); }
    TDataSet* Open(TComponent* Owner) override {
        auto* T = new TSQLiteTable(Owner);
        T->SetDatabaseName(Db.Path());
        T->SetTableName("t");
        T->Open();
        return T;
    }
    void Exec(const std::string& Sql) const override { Db.Exec(Sql); }
    std::vector<std::string> Names() const override { return Db.Query("SELECT name FROM t ORDER BY id"); }

private:
    VclTest::TTestDatabase Db;
};

class TPgBackend : public TBackend {
public:
    TPgBackend() {
        if (S.Available()) S.Exec("CREATE TABLE t (id int PRIMARY KEY, name varchar(20)); INSERT INTO t VALUES (1, 'apple'), (2, 'pear');");
    }
    bool Available() const override { return S.Available(); }
    TDataSet* Open(TComponent* Owner) override {
        auto* Conn = new TPgConnection(Owner);
        Conn->SetConnectionString(S.ConnectionString());
        auto* T = new TPgTable(Owner);
        T->SetConnection(Conn);
        T->SetTableName("t");
        T->Open();
        return T;
    }
    void Exec(const std::string& Sql) const override { S.Exec(Sql); }
    std::vector<std::string> Names() const override { return S.Query("SELECT name FROM t ORDER BY id"); }

private:
    VclTest::TPgTestSchema S;
};

struct TBackendCase {
    const char* Name;
    std::function<std::unique_ptr<TBackend>()> Make;
};

class OrvixDBEditBackendsTest : public OrvixFixture, public ::testing::WithParamInterface<TBackendCase> {
protected:
    void SetUp() override {
        B = GetParam().Make();
        if (!B->Available()) GTEST_SKIP() << VclTest::SNoPgServer;
        OrvixFixture::SetUp();
        Table = B->Open(F.get());
        auto* Source = new TDataSource(F.get());
        Source->SetDataSet(Table);
        E = new TOrvixDBEdit(F.get());
        E->SetAutoSize(false);
        E->SetBounds(20, 20, 121, 21);
        E->SetDataSource(Source);
        E->SetDataField("name");
        E->SetParent(F.get());
        Other = new TEdit(F.get());
        Other->SetBounds(20, 60, 121, 21);
        Other->SetParent(F.get());
        Run();
        E->SetFocus();
        Run();
    }
    void TearDown() override {
        if (!F) return;
        OrvixFixture::TearDown();
    }

    std::unique_ptr<TBackend> B;
    TDataSet* Table = nullptr;
    TOrvixDBEdit* E = nullptr;
    TEdit* Other = nullptr;
};

TEST_P(OrvixDBEditBackendsTest, TypingEditsTheRowAndLeavingItWritesIt) {
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "apple");
    Press(Windows::VK_END);
    Type("s");
    EXPECT_EQ(Table->State(), dsEdit);
    Press(Windows::VK_TAB);
    Table->Next();  // leaving the row posts it
    EXPECT_EQ(E->Text(), "pear");
    EXPECT_THAT(B->Names(), ElementsAre("apples", "pear"));
}

TEST_P(OrvixDBEditBackendsTest, ARowAnotherWriterChangedRefusesThePostAndTheTypedTextStays) {
    Press(Windows::VK_END);
    Type("s");
    B->Exec("UPDATE t SET name = 'theirs' WHERE id = 1");
    Press(Windows::VK_TAB);
    EXPECT_THROW(Table->Next(), EDatabaseError);
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(E->Text(), "apples") << "the typed text stays";
    EXPECT_THAT(B->Names(), ElementsAre("theirs", "pear")) << "nothing overwritten";
    Table->Cancel();
    Table->Refresh();
    EXPECT_EQ(E->Text(), "theirs");
}

TEST_P(OrvixDBEditBackendsTest, ATableWhoseColumnsAnotherWriterChangedRefusesThePostAndSaysHow) {
    Press(Windows::VK_END);
    Type("s");
    B->Exec("ALTER TABLE t ADD COLUMN note TEXT");
    Press(Windows::VK_TAB);
    try {
        Table->Next();
        ADD_FAILURE() << "posted";
    } catch (const EDatabaseError& Ex) {
        EXPECT_THAT(Ex.what(), ::testing::HasSubstr("Table 't' changed since it was opened: column 'note' was added"));
    }
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(E->Text(), "apples") << "the typed text stays";
    EXPECT_THAT(B->Names(), ElementsAre("apple", "pear")) << "nothing written";
    Table->Cancel();
    Table->Close();
    Table->Open();
    EXPECT_EQ(E->Text(), "apple");
}

INSTANTIATE_TEST_SUITE_P(Backends, OrvixDBEditBackendsTest,
                         ::testing::Values(TBackendCase{"SQLite", [] { return std::make_unique<TSQLiteBackend>(); }},
                                           TBackendCase{"PostgreSQL", [] { return std::make_unique<TPgBackend>(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
