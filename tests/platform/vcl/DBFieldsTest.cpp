// Persistent dataset fields: the number and date patterns they show values by, their binding to
// the columns on open (and the refusals), what they refuse to store, their form files, and the
// data-aware edit honouring them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;
using ::testing::HasSubstr;

// The message of what F raises, "" when it raises nothing.
template <class E = Exception>
std::string Raised(const std::function<void()>& F) {
    // Only E and types derived from it are caught; anything else passes through to the caller.
    // Raised<EDatabaseError> therefore checks the kind of exception as well as its text. An
    // exception with an empty message cannot be told from no exception.
    try {
        F();
    } catch (const E& X) {
        return X.Message();
    }
    return "";
}

// ---- patterns ----
TEST(FormatFloatTest, PlaceholdersGroupingSectionsAndExponents) {
    // A pattern has up to three sections, for positive, negative and zero values. With a section
    // of its own a negative number is shown by its magnitude, so -1234.5 gives "(1,234.50)";
    // without one it gets a minus. The section is chosen after rounding: 0.001 at two decimals is
    // 0.00 and takes 'nil'. The empty pattern shows 0.1 + 0.2 as "0.3", although the double is
    // 0.30000000000000004.
    const struct {
        const char* Format;
        double Value;
        const char* Expected;
    } Cases[] = {
        {"0.00", 1.005, "1.00"},  // the double below 1.005 rounds down
        {"0.00", 2.5, "2.50"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.0#", 3.14159, "3.14"},
        {"000", 7, "007"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"0.00;-0.00;'nil'", 0, "nil"},
        {"0.00;-0.00;'nil'", 0.001, "nil"},  // what shows as zero takes the zero section
        {"0.00", -0.001, "0.00"},            // no minus on a number that shows as zero
        {"0.00E+00", 12345.678, "1.23E+04"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        {"'$'#,##0.00' net'", 1500, "$1,500.00 net"},
        {"", 0.1 + 0.2, "0.3"},
        {"#,##0", 1e15, "1,000,000,000,000,000"},
    };
    // Both the pattern and the value go into the failure message, since several cases share a
    // pattern and differ in the value alone.
    for (const auto& C : Cases)
        EXPECT_EQ(FormatFloat(C.Format, C.Value), C.Expected) << C.Format << " of " << C.Value;
}

TEST(FormatDateTimeTest, PatternLetters) {
    // The parts run from year down to millisecond. Day 24 cannot pass for a month, hour 13 tells
    // the two clocks apart, and the one-digit minute and second show whether a doubled letter pads
    // with a zero.
    const TDateTimeParts D{2026, 12, 24, 13, 5, 9, 250};
    // The same letter can mean two things: mm is the month in "dd/mm/yyyy" but the minute right
    // after hh, while nn is the minute either way. An am/pm or a/p anywhere in the pattern moves h
    // to the twelve-hour clock, so hour 13 shows as 1. Quoted text is copied as it stands.
    const struct {
        const char* Format;
        const char* Expected;
    } Cases[] = {
        {"dd/mm/yyyy", "24/12/2026"},
        {"d/m/yy", "24/12/26"},
        {"mmm d, yyyy", "Dec 24, 2026"},
        {"dddd d mmmm", "Thursday 24 December"},
        {"ddd", "Thu"},
        {"hh:mm:ss", "13:05:09"},  // m after h is the minute
        {"hh:nn:ss.zzz", "13:05:09.250"},
        {"h:nn am/pm", "1:05 PM"},
        {"h a/p", "1 P"},
        {"yyyy-mm-dd 'at' hh:nn", "2026-12-24 at 13:05"},
    };
    for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, D), C.Expected) << C.Format;
    // Hour 0 has to become 12, because the twelve-hour clock has no zero.
    EXPECT_EQ(FormatDateTime("h am/pm", {2026, 1, 1, 0, 0, 0, 0}), "12 AM") << "midnight";
}

// ---- binding ----
// A table of customers, a dataset on it, and persistent fields made in code.
class DBFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The row fills every column, so a field that reads null was not bound. Its note is
        // 'first' and not the column's default 'none', which lets a test tell a kept value from a
        // defaulted one.
        Db.Exec("CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL,"
                " born TEXT, vip INTEGER, note TEXT DEFAULT 'none', photo BLOB);"
                "INSERT INTO customer VALUES (1, 'Ada', 3, 1234.5, '1815-12-10', 1, 'first', x'00ff');");
        // A root with no owner of its own. The table and the fields are created under it, so
        // destroying it frees whatever a test has not deleted itself.
        Owner = std::make_unique<TComponent>(nullptr);
        Table = new TSQLiteTable(Owner.get());
        // The name is part of what the tests check: refusals on open start with it, as in
        // "Customers: Field 'email' not found".
        Table->SetName("Customers");
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("customer");
    }
    // Makes a field owned by Owner and declares it on To, or on Table when To is null. The dataset
    // must be closed: on an open one SetDataSet raises, and the field is then left with Owner but
    // belongs to no dataset.
    template <class T>
    T* Add(const std::string& FieldName, TDataSet* To = nullptr) {
        auto* F = new T(Owner.get());
        F->SetFieldName(FieldName);
        F->SetDataSet(To ? To : Table);
        return F;
    }

    // Members are destroyed in reverse order, so Owner goes first, and with it the table, before
    // the database it has open. Table is a plain pointer into what Owner holds.
    TTestDatabase Db{"qiv_dbfields_"};
    std::unique_ptr<TComponent> Owner;
    TSQLiteTable* Table = nullptr;
};

TEST_F(DBFieldsTest, EachClassBindsToTheColumnsThatHoldItsValuesAndRefusesTheOthers) {
    // Binding goes by the column's declared type, with no widening: a float field is refused on
    // the INTEGER column although each integer would fit. Dates bind to TEXT and booleans to
    // INTEGER, the types the table declares for them.
    const struct {
        const char* Class;
        const char* Column;
        const char* Refusal;  // "" when it binds
    } Cases[] = {
        {"TStringField", "name", ""},
        {"TWideStringField", "name", ""},
        {"TMemoField", "note", ""},
        {"TIntegerField", "qty", ""},
        {"TSmallintField", "qty", ""},
        {"TLargeintField", "qty", ""},
        {"TAutoIncField", "id", ""},
        {"TFloatField", "price", ""},
        {"TCurrencyField", "price", ""},
        {"TBCDField", "price", ""},
        {"TFMTBCDField", "price", ""},
        {"TBooleanField", "vip", ""},
        {"TDateField", "born", ""},
        {"TDateTimeField", "born", ""},
        {"TBlobField", "photo", ""},
        {"TIntegerField", "name",
         "Customers: Type mismatch for field 'name', expecting: Integer actual: String"},
        {"TStringField", "qty",
         "Customers: Type mismatch for field 'qty', expecting: String actual: Integer"},
        {"TFloatField", "qty",
         "Customers: Type mismatch for field 'qty', expecting: Float actual: Integer"},
        {"TBooleanField", "price",
         "Customers: Type mismatch for field 'price', expecting: Boolean actual: Float"},
        {"TBlobField", "name",
         "Customers: Type mismatch for field 'name', expecting: Blob actual: String"},
        {"TStringField", "email", "Customers: Field 'email' not found"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Class) + " on " + C.Column);
        // Made by name, as the form reader makes them.
        auto* F = dynamic_cast<TField*>(GetClass(C.Class)->Create(Owner.get()));
        // A class name that is registered but makes no TField ends the test here, before the
        // pointer is used.
        ASSERT_TRUE(F);
        F->SetFieldName(C.Column);
        F->SetDataSet(Table);
        EXPECT_EQ(Raised([&] { Table->Open(); }), C.Refusal);
        // !*C.Refusal is true when the expected message is empty, that is, when the open should
        // succeed.
        EXPECT_EQ(Table->Active(), !*C.Refusal) << "a refused open leaves the dataset closed";
        if (Table->Active()) {
            EXPECT_EQ(Table->FieldCount(), 1) << "only the declared fields";
            EXPECT_FALSE(F->IsNull());
        }
        // One table serves all the cases, so each has to leave it closed: a field cannot be
        // declared on an open dataset.
        Table->Close();
        // Deleting the field also takes it off the table. If it stayed, the next case would open
        // with two declared fields, and a refused one would spoil every later open.
        delete F;
    }
}

TEST_F(DBFieldsTest, ARefusedOpenBindsNothingAndOpensOnceTheFieldIsRight) {
    auto* Name = Add<TStringField>("name");
    // The wrong class for an INTEGER column, and declared second on purpose: an open that bound
    // each field as soon as it had checked it would already have bound the name field when it came
    // to this one.
    auto* Qty = Add<TStringField>("qty");
    EXPECT_THAT(Raised([&] { Table->Open(); }), HasSubstr("Type mismatch for field 'qty'"));
    EXPECT_TRUE(Name->IsNull()) << "the field before it was not bound";
    // Even a field of the right class takes no value while its dataset is closed, and here the
    // refused open has left it closed.
    EXPECT_EQ(Raised<EDatabaseError>([&] { Name->SetAsString("x"); }),
              "Cannot perform this operation on a closed dataset");
    // Deleting the offending field withdraws its declaration, which is all the dataset needs to
    // open. The name field stays declared and is bound this time.
    delete Qty;
    Add<TIntegerField>("qty");
    Table->Open();
    EXPECT_EQ(Name->AsString(), "Ada");
    EXPECT_EQ(Table->FieldByName("QTY")->AsInteger(), 3) << "columns are found by name, in any case";
}

TEST_F(DBFieldsTest, FieldsThatAreNoDataFieldsOpenAsFarAsTheirKindCanBeComputed) {
    auto* F = Add<TStringField>("Full");
    F->SetDisplayLabel("Full name");
    // The table has no column 'Full', so an open that succeeds shows that no column is looked for.
    // The messages that do come name the field by its display label and not by its field name.
    const struct {
        TFieldKind Kind;
        const char* Refusal;
    } Cases[] = {
        {fkCalculated, ""},
        {fkInternalCalc, ""},
        {fkLookup, "Customers: Lookup information for field 'Full name' is incomplete"},
        {fkAggregate, "Customers: Field 'Full name' is an aggregate field, which this dataset cannot compute"},
    };
    for (const auto& C : Cases) {
        F->SetFieldKind(C.Kind);
        EXPECT_EQ(Raised([&] { Table->Open(); }), C.Refusal) << int(C.Kind);
        EXPECT_EQ(Table->Active(), !*C.Refusal);
        Table->Close();
    }
    // The loop ends with fkAggregate. Setting a flag replaces whatever kind was there, while
    // clearing one acts just when the field is of that kind and then goes back to fkData.
    F->SetLookup(true);
    EXPECT_EQ(F->FieldKind(), fkLookup) << "Lookup is FieldKind's older form";
    F->SetCalculated(false);
    EXPECT_EQ(F->FieldKind(), fkLookup) << "clearing another kind's flag changes nothing";
    F->SetLookup(false);
    EXPECT_EQ(F->FieldKind(), fkData);
}

TEST_F(DBFieldsTest, CalculatedFieldsFollowTheRowAndEveryChangeOfItsDataFields) {
    // A second row with other numbers, 2 * 10 = 20 against 3 * 1234.5 = 3703.5 in the first, so a
    // total left over from the previous row would be seen.
    Db.Exec("INSERT INTO customer (id, name, qty, price) VALUES (2, 'Grace', 2, 10)");
    auto* Qty = Add<TIntegerField>("qty");
    auto* Price = Add<TFloatField>("price");
    auto* Total = Add<TFloatField>("Total");
    Total->SetFieldKind(fkCalculated);
    int Calls = 0;
    // The handler runs in the state dsCalcFields, and that is what lets it write Total; the same
    // kind of write while merely editing is refused further down. It reads the data fields of the
    // row being computed and captures locals by reference, so it must not run after they are gone.
    Table->SetOnCalcFields([&](TDataSet* D) {
        ++Calls;
        EXPECT_EQ(D->State(), dsCalcFields);
        Total->SetAsFloat(double(Qty->AsInteger()) * Price->AsFloat());
    });
    TDataSource Source(nullptr);
    Source.SetDataSet(Table);
    // The link stands in for a control bound to Total. Its callback counts how often such a
    // control would be told to show the value again.
    TFieldDataLink Link;
    int Shown = 0;
    Link.SetOnDataChange([&](TObject*) { ++Shown; });
    Link.SetFieldName("Total");
    Link.SetDataSource(&Source);

    Table->Open();
    EXPECT_EQ(Total->AsFloat(), 3 * 1234.5);
    EXPECT_FALSE(Total->CanModify());
    Table->Next();
    EXPECT_EQ(Total->AsFloat(), 20);
    Table->Edit();
    EXPECT_EQ(Table->State(), dsEdit) << "OnCalcFields leaves the state as it found it";
    // Opening, moving and starting the edit may have called back too; from zero, the count below
    // belongs to the one change of qty.
    Shown = 0;
    // The total follows at once, before any Post: 5 * 10 = 50.
    Qty->SetAsInteger(5);
    EXPECT_EQ(Total->AsFloat(), 50) << "while editing, on each change";
    EXPECT_EQ(Shown, 1) << "the calculated field's control hears of it";
    EXPECT_EQ(Raised([&] { Total->SetAsFloat(1); }), "Field 'Total' cannot be modified");
    // Cancel puts qty back to 2, and the total has to be computed again from it. Keeping 50 would
    // show a result of a value that is gone.
    Table->Cancel();
    EXPECT_EQ(Total->AsFloat(), 20);
    Table->Edit();
    Qty->SetAsInteger(3);
    Table->Post();
    // Price reads back as 10.0 because the column is REAL. The table has no column for Total, so a
    // Post that tried to write it would fail.
    EXPECT_EQ(Db.Query("SELECT qty, price FROM customer WHERE id = 2").front(), "3|10.0") << "nothing else is written";
    EXPECT_EQ(Total->AsFloat(), 30);

    // What OnCalcFields raises reaches the caller once the row has moved and been shown.
    Table->SetOnCalcFields([&](TDataSet*) { throw EDatabaseError("no total today"); });
    Shown = 0;
    // The move is not undone by the error: the dataset stands on row 1 and the control was told
    // once. Total is null and not the 30 of the row before, and the state is back from
    // dsCalcFields to dsBrowse.
    EXPECT_EQ(Raised([&] { Table->First(); }), "no total today");
    EXPECT_EQ(Table->RecNo(), 1);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(Total->IsNull());
    EXPECT_EQ(Table->State(), dsBrowse);
    Link.SetDataSource(nullptr);
    // The state check sits inside the handler, so it would pass unnoticed if the handler were
    // never called.
    EXPECT_GT(Calls, 0);
}

TEST_F(DBFieldsTest, LookupFieldsShowTheRowOfTheirLookupDatasetWhoseKeyMatches) {
    // The key is TEXT here and INTEGER in customer, so matching has to compare across types. The
    // first order points to the second customer and the second to the first, which rules out a
    // match by row position. Order 12 points to a customer that does not exist.
    Db.Exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT);"
            "INSERT INTO customer (id, name) VALUES (2, 'Grace');"
            "INSERT INTO orders VALUES (10, '2'), (11, '1'), (12, '7');");
    // With declared fields Table offers just these two, and the lookup needs both: id to match the
    // key and name for the result.
    Add<TIntegerField>("id");
    Add<TStringField>("name");
    auto* Orders = new TSQLiteTable(Owner.get());
    Orders->SetName("Orders");
    Orders->SetDatabaseName(Db.Path());
    Orders->SetTableName("orders");
    auto* Customer = Add<TStringField>("customer", Orders);
    // 'Who' is no column of orders. The value comes from Table: the row whose id equals this row's
    // customer gives its name.
    auto* Who = Add<TStringField>("Who", Orders);
    Who->SetFieldKind(fkLookup);
    Who->SetLookupDataSet(Table);
    Who->SetKeyFields("customer");
    Who->SetLookupKeyFields("id");
    Who->SetLookupResultField("name");

    Orders->Open();
    EXPECT_TRUE(Who->IsNull()) << "a closed lookup dataset gives no value";
    Table->Open();
    // Orders computed its lookup while Table was closed. Reading its rows again makes it compute
    // the value with the lookup dataset open.
    Orders->Refresh();
    EXPECT_EQ(Who->AsString(), "Grace") << "the text key '2' finds the integer key 2";
    Orders->Next();
    EXPECT_EQ(Who->AsString(), "Ada");
    Orders->Edit();
    // Changing the key field while editing looks the name up again, before any Post: from '1' for
    // Ada to '2' for Grace.
    Customer->SetAsString("2");
    EXPECT_EQ(Who->AsString(), "Grace");
    Orders->Cancel();
    Orders->Last();
    EXPECT_TRUE(Who->IsNull()) << "no customer 7";
    EXPECT_FALSE(Who->CanModify());
    Orders->Close();

    // Names in KeyFields are separated by semicolons and pair up with those in LookupKeyFields.
    // Two against one cannot be paired, so the open is refused as incomplete.
    Who->SetKeyFields("customer;id");
    EXPECT_EQ(Raised([&] { Orders->Open(); }), "Orders: Lookup information for field 'Who' is incomplete");
    // One name against one now pairs up, so the open gets as far as looking for the field itself,
    // and the missing name is what it reports.
    Who->SetKeyFields("client");
    EXPECT_EQ(Raised([&] { Orders->Open(); }), "Orders: Field 'client' not found");
}

TEST_F(DBFieldsTest, TheTextEventsReplaceTheFieldsOwnFormattingAndConversion) {
    auto* Qty = Add<TIntegerField>("qty");
    // Without a handler this pattern would show 003. The expected "shown 3" proves that OnGetText
    // replaces the pattern and is not applied on top of it.
    Qty->SetDisplayFormat("000");
    std::string Log;
    // Display is true for DisplayText and false for Text, the form meant for editing.
    Qty->SetOnGetText([&](TField* F, std::string& Text, bool Display) {
        Text = (Display ? "shown " : "edited ") + std::to_string(F->AsInteger());
    });
    // The handler has to store the value itself, as it takes the place of the conversion: 'four'
    // is no number, yet its length 4 is stored. It uses SetAsInteger, which does not come back
    // through OnSetText; the log holds a single entry.
    Qty->SetOnSetText([&](TField* F, const std::string& Text) {
        Log += "set " + Text;
        F->SetAsInteger(int64_t(Text.size()));
    });
    Table->Open();
    EXPECT_EQ(Qty->DisplayText(), "shown 3");
    EXPECT_EQ(Qty->Text(), "edited 3");
    Table->Edit();
    Qty->SetText("four");
    EXPECT_EQ(Log, "set four");
    EXPECT_EQ(Qty->AsInteger(), 4);
}

TEST_F(DBFieldsTest, ALookupDatasetFreedIsForgotten) {
    auto* Lookup = Add<TStringField>("name");
    auto* Other = new TSQLiteTable(Owner.get());
    Lookup->SetLookupDataSet(Other);
    // The field merely refers to this dataset and does not own it. If it were not told of the
    // deletion, it would keep a pointer to freed memory.
    delete Other;
    EXPECT_EQ(Lookup->LookupDataSet(), nullptr);
}

TEST_F(DBFieldsTest, DeclaredFieldsComeInTheirOrderAndTheOtherColumnsAreKeptAsStored) {
    // Declared against the column order, price before name, so the indexes checked below can come
    // from nowhere but the order of declaration.
    auto* Price = Add<TFloatField>("price");
    auto* Name = Add<TStringField>("name");
    Name->SetSize(40);
    Table->Open();
    ASSERT_EQ(Table->FieldCount(), 2);
    EXPECT_EQ(Table->Fields(0), Price);
    EXPECT_EQ(Name->Index(), 1);
    EXPECT_EQ(Table->FindField("qty"), nullptr) << "an undeclared column is no field";

    Table->Edit();
    Name->SetAsString("Ada Lovelace");
    Table->Post();
    // The update leaves the undeclared columns alone, down to the bytes of the blob, although the
    // dataset offers no field to reach them.
    EXPECT_EQ(Db.Query("SELECT name, qty, note, hex(photo) FROM customer WHERE id = 1").front(),
              "Ada Lovelace|3|first|00FF");

    Table->Append();
    Name->SetAsString("Grace");
    Table->Post();
    // The insert has to leave undeclared columns out. Writing NULL for them would suppress the
    // default, and note would be null instead of 'none'. qty has no default and so is null.
    EXPECT_EQ(Db.Query("SELECT name, qty, note FROM customer WHERE id = 2").front(), "Grace|<null>|none")
        << "the undeclared columns take their defaults";

    // Declared fields stay across a close; a field cannot be declared or renamed while open.
    EXPECT_EQ(Raised([&] { Add<TIntegerField>("qty"); }), "Cannot perform this operation on an open dataset");
    EXPECT_EQ(Raised([&] { Name->SetFieldName("note"); }), "Cannot perform this operation on an open dataset");
    Table->Close();
    // Still two: the 'qty' field refused above was not declared, and closing dropped neither of
    // the others.
    EXPECT_EQ(Table->FieldCount(), 2);
    EXPECT_EQ(Table->ChildComponents(), (std::vector<TComponent*>{Price, Name}));
}

TEST_F(DBFieldsTest, AFieldFreedWhileOpenLeavesTheDataLinksAndTheDatasetFreesItsFields) {
    auto* Name = Add<TStringField>("name");
    Add<TIntegerField>("qty");
    TDataSource Source(nullptr);
    Source.SetDataSet(Table);
    TFieldDataLink Link;
    Link.SetFieldName("name");
    Link.SetDataSource(&Source);
    Table->Open();
    ASSERT_EQ(Link.Field(), Name);
    // The link holds a pointer to this field and the open dataset has it bound to a column. Both
    // have to let go of it during the deletion.
    delete Name;
    EXPECT_EQ(Link.Field(), nullptr);
    EXPECT_EQ(Table->FieldCount(), 1);
    // The field that is left must still reach its own column. A binding shifted by the deletion
    // would put the 4 elsewhere or lose it.
    Table->Edit();
    Table->FieldByName("qty")->SetAsInteger(4);
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT qty FROM customer"), "4");
    Link.SetDataSource(nullptr);
    delete Table;  // with its last field: the sanitizers see nothing left
    // Owner had the table and both fields. Zero shows that deleting the table freed its remaining
    // field, and that each of the three took itself off its owner's list.
    EXPECT_EQ(Owner->ComponentCount(), 0);
}

TEST_F(DBFieldsTest, RequiredFieldsRefuseThePostByTheirLabelAndKeepWhatWasTyped) {
    auto* Name = Add<TStringField>("name");
    Name->SetRequired(true);
    Name->SetDisplayLabel("Customer name");
    auto* Qty = Add<TIntegerField>("qty");
    Qty->SetRequired(true);
    Table->Open();

    // The cases are rounds of one insert, run in order. Each refusal leaves the dataset in
    // dsInsert, so the next round corrects the texts and posts again without another Append; the
    // last one goes through.
    const struct {
        const char* Name;
        const char* Qty;
        const char* Refusal;
    } Cases[] = {
        {"", "5", "Field 'Customer name' must have a value"},  // an empty text is no value
        {"Grace", "", "Field 'qty' must have a value"},
        {"Grace", "5", ""},
    };
    Table->Append();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Refusal);
        Name->SetText(C.Name);
        Qty->SetText(C.Qty);
        // Fields are checked in the order declared, before anything is written, and the message
        // uses the display label or, where none was set, the field name.
        EXPECT_EQ(Raised<EDatabaseError>([&] { Table->Post(); }), C.Refusal);
        if (*C.Refusal) {
            EXPECT_EQ(Table->State(), dsInsert);
            EXPECT_EQ(Name->AsString(), C.Name);
            EXPECT_EQ(Db.Scalar("SELECT count(*) FROM customer"), "1") << "nothing written";
        }
    }
    EXPECT_EQ(Db.Scalar("SELECT name FROM customer WHERE id = 2"), "Grace");

    // A read-only required field is not the user's to fill.
    Qty->SetReadOnly(true);
    // qty is still required and stays null in this row, so the Post succeeds just because a
    // read-only field is exempt. Ada, Grace and Edsger make three rows.
    Table->Append();
    Name->SetText("Edsger");
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT count(*) FROM customer"), "3");
}

TEST_F(DBFieldsTest, NumberFieldsRefuseValuesBeyondTheirRange) {
    auto* Qty = Add<TSmallintField>("qty");
    auto* Price = Add<TFloatField>("price");
    Table->Open();
    Table->Edit();
    // The closures run in the loop below and build on each other, so their order matters: a limit
    // set by one case holds for those after it. The first three show that an integer, a text and a
    // float all meet the same range check.
    const struct {
        std::function<void()> Set;
        const char* Refusal;
    } Cases[] = {
        {[&] { Qty->SetAsInteger(70000); },
         "70000 is not a valid value for field 'qty'. The allowed range is -32768 to 32767"},
        {[&] { Qty->SetAsString("-32769"); },
         "-32769 is not a valid value for field 'qty'. The allowed range is -32768 to 32767"},
        {[&] { Qty->SetAsFloat(40000); },
         "40000 is not a valid value for field 'qty'. The allowed range is -32768 to 32767"},
        {[&] { Qty->SetAsInteger(-32768); }, ""},
        {[&] {
             // Limits of its own replace the range of the class in the check and in the message.
             // Setting them does not check the value already there: -32768 stays although it is
             // now below the minimum.
             Qty->SetMinValue(1);
             Qty->SetMaxValue(99);
             Qty->SetAsInteger(100);
         },
         "100 is not a valid value for field 'qty'. The allowed range is 1 to 99"},
        {[&] {
             // With just the maximum set, the minimum remains at its 0, which is why the message
             // says 0 to 1000.
             Price->SetMaxFloat(1000);
             Price->SetAsString("1000.5");
         },
         "1000.5 is not a valid value for field 'price'. The allowed range is 0 to 1000"},
        {[&] { Price->SetAsFloat(999.5); }, ""},
    };
    for (const auto& C : Cases) EXPECT_EQ(Raised<EConvertError>(C.Set), C.Refusal);
    EXPECT_EQ(Qty->AsInteger(), -32768) << "a refused value leaves the last one";
    EXPECT_EQ(Price->AsFloat(), 999.5);
}

TEST_F(DBFieldsTest, DisplayAndEditFormatsShowTheValueAndTheEditTextReadsBack) {
    auto* Price = Add<TFloatField>("price");
    // A field has three texts: DisplayText by this pattern, Text by the edit pattern, and
    // AsString, which uses neither. The unit is left out of the edit pattern, so the text being
    // edited can be read back as a number.
    Price->SetDisplayFormat("#,##0.00 'EUR'");
    Price->SetEditFormat("#,##0.00");
    auto* Born = Add<TDateField>("born");
    Born->SetDisplayFormat("d mmmm yyyy");
    auto* Vip = Add<TBooleanField>("vip");
    // The text before the semicolon stands for true and the one after it for false. Typed text is
    // matched without regard to case, so 'no' below stores 0.
    Vip->SetDisplayValues("Yes;No");
    auto* Qty = Add<TLargeintField>("qty");
    Qty->SetDisplayFormat("000");
    Table->Open();
    EXPECT_EQ(Price->DisplayText(), "1,234.50 EUR");
    EXPECT_EQ(Price->Text(), "1,234.50");
    EXPECT_EQ(Price->AsString(), "1234.5") << "the value as stored";
    EXPECT_EQ(Born->DisplayText(), "10 December 1815");
    // No edit pattern is set for the date, so it is edited in its stored form and not in the
    // display form.
    EXPECT_EQ(Born->Text(), "1815-12-10");
    EXPECT_EQ(Vip->DisplayText(), "Yes");
    EXPECT_EQ(Qty->DisplayText(), "003");

    Table->Edit();
    Price->SetText("2,500.25");
    EXPECT_EQ(Price->AsFloat(), 2500.25) << "commas grouping thousands are read";
    EXPECT_EQ(Raised<EConvertError>([&] { Price->SetText("2,5"); }), "'2,5' is not a valid floating point value")
        << "a comma that groups nothing is no thousands separator";
    // The refused text leaves the value of the last accepted one.
    EXPECT_EQ(Price->AsFloat(), 2500.25);
    Vip->SetText("no");
    EXPECT_EQ(Vip->AsInteger(), 0);
    Born->SetText("not a date");
    EXPECT_EQ(Born->DisplayText(), "not a date") << "what the pattern cannot read shows as stored";
    Born->SetText("");
    EXPECT_TRUE(Born->IsNull()) << "an empty text clears a date";

    // Digits a double cannot show exactly are edited as stored, never rounded by the pattern.
    Qty->SetEditFormat("#,##0");
    // This is 2^53 + 1, the first whole number a double cannot hold; it would round to
    // 9007199254740992. Formatting it through a double would put a wrong number in the edit, and
    // storing the text would then change the value.
    Qty->SetAsInteger(9007199254740993);
    EXPECT_EQ(Qty->Text(), "9007199254740993");
    // A double holds this one exactly, so the edit pattern applies again.
    Qty->SetAsInteger(12345);
    EXPECT_EQ(Qty->Text(), "12,345");
}

TEST_F(DBFieldsTest, StringSizesLimitTheTextInBytesOrInCharacters) {
    auto* Name = Add<TStringField>("name");
    // The same size means bytes for this class and characters for the wide one. Each of the
    // umlauts and the sharp s takes two bytes in UTF-8, so three umlauts are 6 bytes and go over a
    // size of 4, while four such letters just fit the wide field.
    Name->SetSize(4);
    auto* Note = Add<TWideStringField>("note");
    Note->SetSize(4);
    Note->SetDisplayLabel("Remark");
    Table->Open();
    EXPECT_EQ(Name->MaxTextBytes(), 4);
    EXPECT_EQ(Name->TextTooLong("äöü"), "Field 'name' holds at most 4 bytes; the text has 6");
    EXPECT_EQ(Note->TextTooLong("äöüß"), "") << "four characters";
    EXPECT_EQ(Note->TextTooLong("äöüßx"), "Field 'Remark' holds at most 4 characters; the text has 5");
    Table->Edit();
    // Setting the value by code cuts the text to the size without raising. TextTooLong merely
    // reports, for callers that would sooner refuse than lose text.
    Name->SetAsString("äöü");
    Note->SetAsString("äöüßx");
    EXPECT_EQ(Name->AsString(), "äö") << "cut on a code point";
    EXPECT_EQ(Note->AsString(), "äöüß") << "cut after four characters";
    Table->Cancel();
    // Until it is given a width of its own, the field takes its size as display width.
    EXPECT_EQ(Note->DisplayWidth(), 4);
    Note->SetDisplayWidth(12);
    EXPECT_EQ(Note->DisplayWidth(), 12);
}

// ---- form files ----
std::string ReadFixture(const std::string& Name) {
    // Opened as binary so that line ends arrive unchanged; the text is later compared byte for
    // byte. A file that cannot be opened gives "", which the caller has to check for.
    std::ifstream In(std::string(QIV_FORMS_DIR) + "/" + Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

TEST_F(DBFieldsTest, TheFieldsOfAFormFileLoadStrictlyAreWrittenBackByteForByteAndOpen) {
    const std::string Text = ReadFixture("data-fields.txt");
    ASSERT_FALSE(Text.empty());
    auto Form = std::make_unique<TForm>(nullptr);
    ReadComponentText(Text, Form.get());
    // Reading and writing are checked against each other: a property lost, reordered or written
    // although it has its default value would make the texts differ.
    EXPECT_EQ(WriteComponentText(Form.get()), Text);

    auto* Customers = dynamic_cast<TSQLiteTable*>(Form->FindComponent("Customers"));
    ASSERT_TRUE(Customers);
    ASSERT_EQ(Customers->FieldCount(), 9);
    auto* Name = dynamic_cast<TStringField*>(Form->FindComponent("CustomersName"));
    ASSERT_TRUE(Name);
    // Dataset and owner are different objects: the field belongs to Customers as a column but is
    // owned, and found by name, through the form.
    EXPECT_EQ(Name->DataSet(), Customers);
    EXPECT_EQ(Name->Owner(), Form.get()) << "the form owns its fields";
    EXPECT_EQ(Name->DisplayLabel(), "Customer name");
    EXPECT_TRUE(Name->Required());
    EXPECT_EQ(Name->Size(), 40);
    EXPECT_EQ(Customers->FieldByName("qty")->Alignment(), taRightJustify) << "a number field's default";
    EXPECT_EQ(Customers->FieldByName("note")->Alignment(), taCenter);
    auto* Lookup = dynamic_cast<TField*>(Form->FindComponent("OrdersCustomerName"));
    ASSERT_TRUE(Lookup);
    EXPECT_EQ(Lookup->FieldKind(), fkLookup);
    EXPECT_EQ(Lookup->LookupDataSet(), Customers) << "a reference to another component of the form";
    // The braces are wrapped in parentheses because the macro would otherwise take the comma
    // inside them for one between its arguments.
    EXPECT_EQ(Customers->FieldByName("id")->ProviderFlags(), (TProviderFlags{pfInWhere, pfInKey}));

    // Set after the text was compared, as the path would otherwise be written out as a property
    // and break the match.
    Customers->SetDatabaseName(Db.Path());
    Customers->Open();
    EXPECT_EQ(Customers->FieldByName("price")->DisplayText(), "1,234.50");
    EXPECT_EQ(Customers->FieldByName("born")->DisplayText(), "10/12/1815");
    EXPECT_EQ(Customers->FieldByName("vip")->DisplayText(), "Yes");
}

TEST_F(DBFieldsTest, FieldsDeclaredInCodeGoUnderTheirDatasetWithTheDefaultsOmitted) {
    auto* Name = Add<TStringField>("name");
    Name->SetName("CustomersName");
    Add<TCurrencyField>("price")->SetName("CustomersPrice");
    // Owner owns the fields as well as the table, yet they are written nested inside the table and
    // not beside it.
    const std::string Text = WriteComponentText(Owner.get());
    EXPECT_THAT(Text, HasSubstr("  object Customers: TSQLiteTable\n"
                                "    DatabaseName = "));
    // Each "end" directly after FieldName is the point: a default written out would come between
    // the two and break the match.
    EXPECT_THAT(Text, HasSubstr("    object CustomersName: TStringField\n"
                                "      FieldName = 'name'\n"
                                "    end\n"
                                "    object CustomersPrice: TCurrencyField\n"
                                "      FieldName = 'price'\n"
                                "    end\n"
                                "  end\n"))
        << "Size 20, Alignment, Currency True and Precision 15 are the classes' defaults";
}

TEST_F(DBFieldsTest, AFieldsHandlersAreBoundByNameFromTheFormFileAndWrittenBack) {
    // Ties the handler names used in the form text to functions. The name is what the file holds,
    // both when it is read and when it is written back.
    TMethodTable Methods;
    // Validation runs with the new value already readable through the field. Raising here refuses
    // it, and the field goes back to the value it had.
    Methods.Add<TFieldNotifyEvent>("NameValidate", [](TField* F) {
        if (F->AsString().find('@') != std::string::npos) throw EDatabaseError("No addresses here");
    });
    Methods.Add<TFieldGetTextEvent>("QtyGetText", [](TField* F, std::string& Text, bool Display) {
        Text = Display ? F->AsString() + " pcs" : F->AsString();
    });
    // The fields do not exist until the form has been read, so the handler finds them by name
    // through the dataset it is given.
    Methods.Add<TDataSetNotifyEvent>("CustomersCalcFields", [](TDataSet* D) {
        D->FieldByName("Shout")->SetAsString(UpperCase(D->FieldByName("name")->AsString()));
    });
    const std::string Text = "object F: TForm\n"
                             "  object Customers: TSQLiteTable\n"
                             "    TableName = 'customer'\n"
                             "    OnCalcFields = CustomersCalcFields\n"
                             "    object CustomersName: TStringField\n"
                             "      FieldName = 'name'\n"
                             "      OnValidate = NameValidate\n"
                             "    end\n"
                             "    object CustomersShout: TStringField\n"
                             "      FieldKind = fkCalculated\n"
                             "      FieldName = 'Shout'\n"
                             "    end\n"
                             "    object CustomersQty: TIntegerField\n"
                             "      FieldName = 'qty'\n"
                             "      OnGetText = QtyGetText\n"
                             "    end\n"
                             "  end\n"
                             "end\n";
    TForm Form(nullptr);
    ReadComponentText(Text, &Form, &Methods);
    auto* Customers = dynamic_cast<TSQLiteTable*>(Form.FindComponent("Customers"));
    ASSERT_TRUE(Customers);
    // The form text names the table but no database, so this has to come before the open.
    Customers->SetDatabaseName(Db.Path());
    Customers->Open();
    EXPECT_EQ(Customers->FieldByName("qty")->DisplayText(), "3 pcs");
    EXPECT_EQ(Customers->FieldByName("Shout")->AsString(), "ADA");
    Customers->Edit();
    EXPECT_EQ(Raised<EDatabaseError>([&] { Customers->FieldByName("name")->SetAsString("ada@example.org"); }),
              "No addresses here");
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Ada") << "the refused value is not kept";
    Customers->Cancel();
    const std::string Written = WriteComponentText(&Form);
    // The indentation is part of the check: six spaces put a handler under its field, four put
    // OnCalcFields under the dataset.
    EXPECT_THAT(Written, HasSubstr("      OnValidate = NameValidate\n"));
    EXPECT_THAT(Written, HasSubstr("      OnGetText = QtyGetText\n"));
    EXPECT_THAT(Written, HasSubstr("    OnCalcFields = CustomersCalcFields\n"));
}

TEST_F(DBFieldsTest, BadFieldSettingsInAFormFileEndTheReadWithTheirLineAndReason) {
    const struct {
        const char* Lines;
        const char* Message;
    } Cases[] = {
        {"      Size = -5\n", "Line 5: Field 'name': a size cannot be negative (-5)"},
        {"      FieldKind = fkSideways\n", "Line 5: Invalid value fkSideways for property FieldKind"},
        {"      LookupDataSet = Nowhere\n", "Line 5: Component Nowhere does not exist"},
        // Each class publishes only its own settings: a string field has no range or blob type.
        {"      MaxValue = 1\n", "Line 5: Property MaxValue does not exist"},
        {"      BlobType = ftMemo\n", "Line 5: Property BlobType does not exist"},
    };
    for (const auto& C : Cases) {
        const std::string Text = std::string("object F: TForm\n"
                                             "  object Customers: TSQLiteTable\n"
                                             "    object CustomersName: TStringField\n"
                                             "      FieldName = 'name'\n") +
                                 C.Lines +
                                 "    end\n"
                                 "  end\n"
                                 "end\n";
        // A new form for each case, so that what a broken-off read has already created cannot
        // clash with the names in the next text.
        TForm Form(nullptr);
        EXPECT_EQ(Raised([&] { ReadComponentText(Text, &Form); }), C.Message) << C.Lines;
    }
}

// ---- the data-aware edit ----
class DBFieldsEditTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", 8, 10, 2);
        Db.Exec("CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT, price REAL, code TEXT);"
                "INSERT INTO customer VALUES (1, 'Ada', 1234.5, 'AB12');");
        // The form owns the table, the fields, the source and the edits made below; the plain
        // pointers in the fixture are good for as long as it lives.
        F.reset(MakeForm());
        Table = new TSQLiteTable(F.get());
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("customer");
        Name = Field<TStringField>("name");
        // The size is just above the three letters stored, and the refusal tests rely on it:
        // 'Grace' fits with five bytes, 'Augusta' with seven does not.
        Name->SetSize(6);
        Name->SetDisplayLabel("Customer name");
        Name->SetRequired(true);
        Price = Field<TFloatField>("price");
        Price->SetDisplayFormat("#,##0.00");
        Price->SetEditFormat("0.00");
        Code = Field<TStringField>("code");
        // In the mask, > turns letters into capitals, L asks for a letter and 0 for a digit. The 1
        // keeps literal characters in the value, and the underscore marks an empty place. The
        // stored 'AB12' fits it.
        Code->SetEditMask(">LL00;1;_");
        auto* Source = new TDataSource(F.get());
        Source->SetDataSet(Table);
        NameEdit = MakeEdit("name", 10);
        NameEdit->SetDataSource(Source);
        PriceEdit = MakeEdit("price", 40);
        PriceEdit->SetDataSource(Source);
        CodeEdit = MakeEdit("code", 70);
        CodeEdit->SetDataSource(Source);
        // The edits are bound to their columns while the table is closed, so they get their
        // fields, and with them size, mask and formats, when it opens.
        Table->Open();
        F->Show();
        Run();
    }
    void TearDown() override {
        // The form and its controls have to go before the base fixture takes down what they run
        // on.
        F.reset();
        VclFixture::TearDown();
    }
    template <class T>
    T* Field(const std::string& FieldName) {
        auto* X = new T(F.get());
        X->SetFieldName(FieldName);
        X->SetDataSet(Table);
        return X;
    }
    TDBEdit* MakeEdit(const std::string& DataField, int32_t Top) {
        auto* X = new TDBEdit(F.get());
        X->SetParent(F.get());
        X->Font()->SetName("EditBoxes");
        X->SetBounds(10, Top, 120, 21);
        X->SetDataField(DataField);
        return X;
    }

    // Declared before the form, so the database outlives the table even if TearDown is not
    // reached.
    TTestDatabase Db{"qiv_dbfields_edit_"};
    std::unique_ptr<TProbeForm> F;
    TSQLiteTable* Table = nullptr;
    TStringField *Name = nullptr, *Code = nullptr;
    TFloatField* Price = nullptr;
    TDBEdit *NameEdit = nullptr, *PriceEdit = nullptr, *CodeEdit = nullptr;
};

TEST_F(DBFieldsEditTest, TheEditTakesTheFieldsSizeMaskAndFormats) {
    EXPECT_EQ(NameEdit->MaxLength(), 6);
    EXPECT_EQ(CodeEdit->EditMask(), ">LL00;1;_");
    EXPECT_EQ(PriceEdit->Text(), "1,234.50") << "unfocused: DisplayFormat";
    PriceEdit->SetFocus();
    Run();
    EXPECT_EQ(PriceEdit->Text(), "1234.50") << "focused: EditFormat";
    // The edit shows "1234.50": backspace removes the last 0 and the 9 takes its place, giving
    // 1234.59. Tab leaves the edit, which writes the text to the field and brings the display
    // pattern back. The row itself is written by Post.
    Press(Windows::VK_END);
    Press(Windows::VK_BACK);
    Type("9");
    Press(Windows::VK_TAB);
    EXPECT_EQ(Price->AsFloat(), 1234.59);
    EXPECT_EQ(PriceEdit->Text(), "1,234.59");
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT price FROM customer"), "1234.59");
}

TEST_F(DBFieldsEditTest, AReadOnlyFieldTakesNoTyping) {
    Name->SetReadOnly(true);
    NameEdit->SetFocus();
    Run();
    Type("x");
    EXPECT_EQ(NameEdit->Text(), "Ada");
    // Typing into an edit starts an edit of the dataset by itself, as the other tests rely on.
    // Still browsing means that the key was turned away before that, and not just that the text
    // was put back.
    EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(DBFieldsEditTest, ARequiredFieldLeftEmptyRefusesThePostAndTakesTheFocus) {
    NameEdit->SetFocus();
    Run();
    Press(Windows::VK_END);
    // Three strokes for the three letters of 'Ada'. They also put the dataset into dsEdit, without
    // a call to Edit.
    for (int I = 0; I < 3; ++I) Press(Windows::VK_BACK);
    // Leaving the emptied edit is allowed, since a missing value is checked by Post and not on
    // exit. The focus has to be elsewhere first, or its return to the name edit would prove
    // nothing.
    PriceEdit->SetFocus();
    Run();
    ASSERT_TRUE(PriceEdit->Focused());
    EXPECT_EQ(Raised<EDatabaseError>([&] { Table->Post(); }), "Field 'Customer name' must have a value");
    EXPECT_TRUE(NameEdit->Focused()) << "the edit showing the field takes the focus";
    EXPECT_EQ(Table->State(), dsEdit);
    // No SetFocus before this: the text reaches the name edit because the refused Post put the
    // focus there.
    Type("Grace");
    PriceEdit->SetFocus();
    Run();
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT name FROM customer"), "Grace");
}

TEST_F(DBFieldsEditTest, TextBeyondTheSizeIsRefusedByTheFieldsLabel) {
    // Takes away the limit of 6 the edit got from the field, so that a longer text can reach the
    // field's own check.
    NameEdit->SetMaxLength(0);
    NameEdit->SetFocus();
    Run();
    Table->Edit();
    NameEdit->SetText("Augusta");
    // The text was set by code and not typed, so the link has to be told that there is something
    // to write; UpdateRecord then passes it on to the field.
    NameEdit->DataLink()->Modified();
    EXPECT_EQ(Raised<EDatabaseError>([&] { Table->UpdateRecord(); }),
              "Field 'Customer name' holds at most 6 bytes; the text has 7");
    // The text is refused whole. SetAsString on the field would have cut it to 'August' without a
    // word.
    EXPECT_EQ(Name->AsString(), "Ada");
}

}  // namespace
