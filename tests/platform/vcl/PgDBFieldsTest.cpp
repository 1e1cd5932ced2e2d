// Persistent fields on the PostgreSQL datasets: each class binds to the server's types that hold
// its values and refuses the others, posts write exactly what the fields hold, and the formats
// only change what is shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/PgDB.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/PgTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;

// Returns the message so that a test can compare it whole; an empty result means that F raised
// nothing. Only the library's Exception is caught, and anything else goes on to the test runner.
std::string Raised(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& X) {
        return X.Message();
    }
    return "";
}

class PgDBFieldsTest : public ::testing::Test {
protected:
    // Leaves the table closed: the persistent fields are added first, because they bind to the
    // columns on opening. The one row has a value in every column, and twice is worked out by the
    // server as qty * 2.
    void SetUp() override {
        // Skipping leaves SetUp at once, so the pointers below stay null and the test body does
        // not run.
        if (!S.Available()) GTEST_SKIP() << SNoPgServer;
        S.Exec("CREATE TABLE customer (id serial PRIMARY KEY, name varchar(40), qty smallint, price numeric(20,2),"
               " ratio float8, born date, vip boolean, stamp timestamp, photo bytea,"
               " twice int GENERATED ALWAYS AS (qty * 2) STORED);"
               "INSERT INTO customer (name, qty, price, ratio, born, vip, stamp, photo) VALUES"
               " ('Ada', 3, 1234567890.25, 0.5, '1815-12-10', true, '2026-12-24 13:14:15', '\\x00ff')");
        Owner = std::make_unique<TComponent>(nullptr);
        Conn = new TPgConnection(Owner.get());
        Conn->SetConnectionString(S.ConnectionString());
        Table = new TPgTable(Owner.get());
        Table->SetName("Customers");
        Table->SetConnection(Conn);
        Table->SetTableName("customer");
    }
    // Makes the field from its class name, as a form file would name it, and attaches it to Table
    // unless another dataset is given. Owner owns the field in either case, also when To is a
    // dataset local to a test.
    TField* Add(const std::string& Class, const std::string& FieldName, TDataSet* To = nullptr) {
        auto* F = dynamic_cast<TField*>(GetClass(Class)->Create(Owner.get()));
        F->SetFieldName(FieldName);
        F->SetDataSet(To ? To : Table);
        return F;
    }

    // Declared first and so destroyed last: the connection and the table, which Owner frees, are
    // gone before the schema.
    TPgTestSchema S;
    std::unique_ptr<TComponent> Owner;
    TPgConnection* Conn = nullptr;
    TPgTable* Table = nullptr;
};

TEST_F(PgDBFieldsTest, EachClassBindsToTheServerTypesThatHoldItsValues) {
    const struct {
        const char* Class;
        const char* Column;
        // The expected message, or empty when the field has to bind.
        const char* Refusal;
    } Cases[] = {
        {"TStringField", "name", ""},
        {"TWideStringField", "name", ""},
        {"TSmallintField", "qty", ""},
        {"TAutoIncField", "id", ""},
        {"TFMTBCDField", "price", ""},
        {"TBCDField", "price", ""},
        {"TCurrencyField", "price", ""},
        {"TFloatField", "ratio", ""},
        {"TDateField", "born", ""},
        {"TBooleanField", "vip", ""},
        {"TDateTimeField", "stamp", ""},
        {"TBlobField", "photo", ""},
        {"TFloatField", "price", "Customers: Type mismatch for field 'price', expecting: Float actual: FMTBcd"},
        {"TDateField", "stamp", "Customers: Type mismatch for field 'stamp', expecting: Date actual: DateTime"},
        {"TIntegerField", "name", "Customers: Type mismatch for field 'name', expecting: Integer actual: String"},
        {"TBooleanField", "name", "Customers: Type mismatch for field 'name', expecting: Boolean actual: String"},
        {"TStringField", "email", "Customers: Field 'email' not found"},
    };
    // The class has to match the kind of the column, even where a conversion could be imagined:
    // TFloatField binds to the float8 column but is refused on the numeric one, which takes
    // TFMTBCDField, TBCDField and TCurrencyField.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Class) + " on " + C.Column);
        TField* F = Add(C.Class, C.Column);
        EXPECT_EQ(Raised([&] { Table->Open(); }), C.Refusal);
        // A refused field must leave the table closed, not half open.
        EXPECT_EQ(Table->Active(), !*C.Refusal);
        if (Table->Active()) EXPECT_FALSE(F->IsNull());
        Table->Close();
        // Removes the field so that the next case opens the table with its own field alone.
        delete F;
    }
}

TEST_F(PgDBFieldsTest, PostsWriteWhatTheDeclaredFieldsHoldAndTheFormatsOnlyShow) {
    TField* Name = Add("TStringField", "name");
    Name->SetRequired(true);
    Name->SetDisplayLabel("Customer name");
    // The label, not the column's name, appears in the message about the missing value below.
    TField* Qty = Add("TSmallintField", "qty");
    TField* Price = Add("TFMTBCDField", "price");
    Price->SetDisplayFormat("#,##0.00");
    Price->SetEditFormat("0.00");
    TField* Born = Add("TDateField", "born");
    Born->SetDisplayFormat("d mmm yyyy");
    TField* Twice = Add("TIntegerField", "twice");
    Table->Open();

    // The same value in both formats: DisplayText follows the display format with its group
    // commas, Text the edit format without them.
    EXPECT_EQ(Price->DisplayText(), "1,234,567,890.25");
    EXPECT_EQ(Price->Text(), "1234567890.25");
    EXPECT_EQ(Born->DisplayText(), "10 Dec 1815");
    EXPECT_FALSE(Twice->CanModify()) << "a generated column stays read-only under a persistent field";

    Table->Edit();
    // Refused on assignment, before any post, and the row stays in edit so that 4 can be set next.
    EXPECT_THAT(Raised([&] { Qty->SetAsInteger(40000); }), ::testing::HasSubstr("The allowed range is -32768 to 32767"));
    Qty->SetAsInteger(4);
    // Typed group commas are accepted although the edit format shows none.
    Price->SetText("98,765,432,109.99");
    Table->Post();
    // The server has recomputed twice as 4 * 2 = 8. No field is declared for ratio and vip, and
    // they keep their values.
    EXPECT_EQ(S.Query("SELECT qty, price, twice, ratio, vip FROM customer").front(), "4|98765432109.99|8|0.5|t")
        << "the exact digits reach the server, the undeclared columns stay";

    Table->Append();
    Qty->SetAsInteger(1);
    EXPECT_EQ(Raised([&] { Table->Post(); }), "Field 'Customer name' must have a value");
    // Still one row, so the missing value was caught before anything was inserted.
    EXPECT_EQ(S.Scalar("SELECT count(*) FROM customer"), "1");
    // The refused post leaves the new row open with its qty of 1, so filling in the name is enough
    // to post it.
    Name->SetAsString("Grace");
    // Empty text in a date field means null, as the query below confirms.
    Born->SetText("");
    Table->Post();
    EXPECT_EQ(S.Query("SELECT name, born IS NULL, twice FROM customer WHERE name = 'Grace'").front(), "Grace|t|2");
}

TEST_F(PgDBFieldsTest, AQuerysPersistentFieldsBindByTheNamesOfItsColumns) {
    TPgQuery Q(nullptr);
    Q.SetName("Totals");
    Q.SetConnection(Conn);
    // The fields bind to the aliases who and units, not to the table's columns; with a qty of 3,
    // units is 30.
    Q.SetSQL("SELECT name AS who, qty * 10 AS units FROM customer");
    TField* Who = Add("TStringField", "who", &Q);
    TField* Units = Add("TIntegerField", "units", &Q);
    Units->SetDisplayFormat("#,##0 'units'");
    Q.Open();
    EXPECT_EQ(Who->AsString(), "Ada");
    EXPECT_EQ(Units->DisplayText(), "30 units");
    Q.Close();
    // A column of the table, but the query returns it only as who, so the name is not found.
    Who->SetFieldName("name");
    EXPECT_EQ(Raised([&] { Q.Open(); }), "Totals: Field 'name' not found");
    // Owner would keep the fields beyond the end of this test, while Q ends with it, so they are
    // deleted first.
    delete Who;
    delete Units;
}

TEST_F(PgDBFieldsTest, CalculatedFieldsWorkOnTheServersRowsAndALookupIntoPagesIsRefused) {
    TField* Qty = Add("TSmallintField", "qty");
    TField* Price = Add("TFMTBCDField", "price");
    TField* Total = Add("TFMTBCDField", "Total");
    // Marks Total as computed here; the table has no column of that name to bind to.
    Total->SetFieldKind(fkCalculated);
    Table->SetOnCalcFields([&](TDataSet*) { Total->SetAsFloat(double(Qty->AsInteger()) * Price->AsFloat()); });
    Table->Open();
    // Compared exactly: 1234567890.25 and three times it, 3703703670.75, both have an exact double
    // value.
    EXPECT_EQ(Total->AsFloat(), 3 * 1234567890.25);

    // The server's rows come a page at a time: a lookup into them could miss rows not yet read.
    TPgTable Orders(nullptr);
    Orders.SetName("Orders");
    Orders.SetConnection(Conn);
    // Orders reads the same customer table, so the key does match and only the paged lookup
    // dataset can be the reason for the refusal.
    Orders.SetTableName("customer");
    TField* Key = Add("TIntegerField", "id", &Orders);
    TField* Who = Add("TStringField", "Who", &Orders);
    Who->SetFieldKind(fkLookup);
    Who->SetLookupDataSet(Table);
    Who->SetKeyFields("id");
    Who->SetLookupKeyFields("id");
    Who->SetLookupResultField("name");
    EXPECT_EQ(Raised([&] { Orders.Open(); }),
              "Orders: Field 'Who' looks up in Customers, which reads its rows in pages; a lookup dataset must hold "
              "all its rows");
    // Deleted while Orders still exists, as Owner would otherwise hold them longer than their
    // dataset.
    delete Key;
    delete Who;
}

}  // namespace
