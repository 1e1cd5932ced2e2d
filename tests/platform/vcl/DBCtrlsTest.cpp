// TDBEdit on a form bound to a table of an SQLite file, used through the keyboard: what it
// shows, writing back on leaving and on Enter, Escape, read-only fields, and its form file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/DBTestSupport.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace Vcl;
using namespace VclTest;

// A form with a bound edit (Name field) and a plain edit after it to tab to.
class DBCtrlsTest : public VclFixture {
protected:
    void SetUp() override {
        VclFixture::SetUp();
        Windows::Testing::RegisterFixedFont("EditBoxes", 8, 10, 2);
        Db.Exec("CREATE TABLE t (name TEXT, price REAL);"
                               "INSERT INTO t VALUES ('apple', 1.25), ('pear', 2.0);");

        F.reset(MakeForm());
        Table = new TSQLiteTable(F.get());
        Table->SetName("Table");
        Table->SetDatabaseName(Db.Path());
        Table->SetTableName("t");
        Source = new TDataSource(F.get());
        Source->SetName("Source");
        Source->SetDataSet(Table);
        E = MakeEdit<TDBEdit>("E", 10);
        E->SetDataSource(Source);
        E->SetDataField("name");
        Other = MakeEdit<TEdit>("Other", 50);
        Table->Open();
    }
    void TearDown() override {
        F.reset();
        VclFixture::TearDown();
    }
    template <class T>
    T* MakeEdit(const std::string& Name, int32_t Top) {
        auto* X = new T(F.get());
        X->SetName(Name);
        X->SetParent(F.get());
        X->Font()->SetName("EditBoxes");
        X->SetBounds(10, Top, 120, 21);
        return X;
    }
    void Show() {
        F->Show();
        Run();
    }

    TTestDatabase Db{"qiv_dbctrls_"};
    std::unique_ptr<TProbeForm> F;
    TSQLiteTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBEdit* E = nullptr;
    TEdit* Other = nullptr;
};

TEST_F(DBCtrlsTest, ShowsTheFieldAndFollowsNavigation) {
    EXPECT_EQ(E->Field(), Table->FieldByName("name"));
    EXPECT_EQ(E->Text(), "apple");
    Table->Next();
    EXPECT_EQ(E->Text(), "pear");
    E->SetDataField("price");
    EXPECT_EQ(E->Text(), "2");
    Table->Close();
    EXPECT_EQ(E->Text(), "") << "no field, no text";
    EXPECT_EQ(E->Field(), nullptr);
}

TEST_F(DBCtrlsTest, DisplayTextUnfocusedEditTextFocused) {
    E->SetDataField("price");
    Table->Edit();
    Table->FieldByName("price")->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(E->Text(), "0.3") << "unfocused: the display text";
    Show();
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "0.30000000000000004") << "focused: the edit text";
    Press(Windows::VK_TAB);
    EXPECT_EQ(E->Text(), "0.3");
}

TEST_F(DBCtrlsTest, TypingEditsTheRowAndLeavingWritesIt) {
    Show();
    ASSERT_TRUE(E->Focused());
    EXPECT_EQ(Table->State(), dsBrowse);
    Press(Windows::VK_END);
    Type("s");
    EXPECT_EQ(Table->State(), dsEdit) << "typing puts the dataset into edit mode";
    EXPECT_EQ(Table->FieldByName("name")->AsString(), "apple") << "the field waits for the exit";
    Press(Windows::VK_TAB);
    EXPECT_TRUE(Other->Focused());
    EXPECT_EQ(Table->FieldByName("name")->AsString(), "apples");
    Table->Next();  // leaving the row posts it
    EXPECT_EQ(Db.Scalar("SELECT name FROM t WHERE rowid = 1"), "apples");

    // Reopened from the file, the edit shows what was written.
    Table->Close();
    Table->Open();
    EXPECT_EQ(E->Text(), "apples");
}

TEST_F(DBCtrlsTest, EnterWritesTheTextIntoTheFieldAndKeepsTheFocus) {
    Show();
    Type("kiwi");
    Press(Windows::VK_RETURN);
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "kiwi") << "Enter is no character";
    EXPECT_EQ(Table->FieldByName("name")->AsString(), "kiwi");
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT name FROM t WHERE rowid = 1"), "kiwi");
}

TEST_F(DBCtrlsTest, EscapeResetsToTheFieldsValue) {
    Show();
    Type("plum");
    EXPECT_EQ(E->Text(), "plum");
    Press(Windows::VK_ESCAPE);
    EXPECT_EQ(E->Text(), "apple");
    EXPECT_EQ(E->SelLength(), 5) << "and selects it";
    Press(Windows::VK_TAB);
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT name FROM t WHERE rowid = 1"), "apple");
}

TEST_F(DBCtrlsTest, ReadOnlyFieldDatasetOrControlRefusesTyping) {
    struct Case {
        const char* What;
        std::function<void()> Set;
    };
    const Case Cases[] = {
        {"field", [&] { Table->FieldByName("name")->SetReadOnly(true); }},
        {"dataset", [&] { Table->SetReadOnly(true); }},
        {"control", [&] { E->SetReadOnly(true); }},
    };
    Show();
    for (const Case& C : Cases) {
        C.Set();
        E->SetFocus();
        Run();
        Press(Windows::VK_END);
        Type("zz");
        Press(Windows::VK_BACK);
        EXPECT_EQ(E->Text(), "apple") << C.What;
        EXPECT_EQ(Table->State(), dsBrowse) << C.What;
        Table->FieldByName("name")->SetReadOnly(false);
        Table->SetReadOnly(false);
        E->SetReadOnly(false);
    }
    Press(Windows::VK_END);
    Type("!");
    EXPECT_EQ(E->Text(), "apple!") << "editable again";
}

TEST_F(DBCtrlsTest, ANumericFieldTakesOnlyNumberCharacters) {
    E->SetDataField("price");
    Show();
    Press(Windows::VK_END);
    Type("x5");
    EXPECT_EQ(E->Text(), "1.255");
}

TEST_F(DBCtrlsTest, PublishesTheEditListWithTheBindingAndGoesThroughAFormFile) {
    std::vector<std::string> Names;
    for (const TPropInfo* P : GetPropList<TDBEdit>()) Names.push_back(P->Name());
    EXPECT_THAT(Names, ::testing::IsSupersetOf({"DataField", "DataSource", "ReadOnly", "AutoSelect", "MaxLength"}));
    EXPECT_THAT(Names, ::testing::Not(::testing::Contains("Text"))) << "the text is the field's";

    Table->SetUpdateMode(upWhereAll);
    const std::string Text = WriteComponentText(F.get());
    EXPECT_THAT(Text, ::testing::HasSubstr("UpdateMode = upWhereAll"));
    EXPECT_THAT(Text, ::testing::Not(::testing::HasSubstr("ReadOnly"))) << "defaults are not written";
    EXPECT_THAT(Text, ::testing::HasSubstr("DataSource = Source"));
    EXPECT_THAT(Text, ::testing::HasSubstr("DataField = 'name'"));

    F.reset();
    auto* Root = new TProbeForm(nullptr, nullptr);
    F.reset(Root);
    ReadComponentText(Text, Root);
    auto* Read = dynamic_cast<TDBEdit*>(Root->FindComponent("E"));
    auto* ReadTable = dynamic_cast<TSQLiteTable*>(Root->FindComponent("Table"));
    ASSERT_TRUE(Read && ReadTable);
    EXPECT_EQ(Read->DataSource(), Root->FindComponent("Source"));
    EXPECT_EQ(Read->DataField(), "name");
    EXPECT_EQ(ReadTable->DatabaseName(), Db.Path());
    EXPECT_EQ(ReadTable->UpdateMode(), upWhereAll);
    ReadTable->Open();
    EXPECT_EQ(Read->Text(), "apple");
}

// ---- values the edit cannot hold, and what leaving writes ----
// Columns whose bytes an edit cannot show exactly, or whose text form differs from what is stored.
class DBCtrlsValuesTest : public DBCtrlsTest {
protected:
    void SetUp() override {
        DBCtrlsTest::SetUp();
        Db.Exec("CREATE TABLE v (nul TEXT, bad TEXT, nan REAL, sum REAL, blob BLOB, short VARCHAR(5), lines TEXT);"
                "INSERT INTO v VALUES (CAST(x'610062' AS TEXT), CAST(x'C328FF' AS TEXT), 'NaN', 0.1 + 0.2,"
                " x'00FF', 'ab', 'one' || char(13, 10) || 'two' || char(10));");
        Table->Close();
        Table->SetTableName("v");
        Table->Open();
        Application->SetOnException([this](TObject*, const std::exception& Ex) { Errors.push_back(Ex.what()); });
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        DBCtrlsTest::TearDown();
    }
    std::string Bytes() {
        return Db.Query("SELECT hex(nul), hex(bad), typeof(nan), hex(nan), hex(sum), hex(blob), hex(lines) FROM v")[0];
    }

    std::vector<std::string> Errors;
};

TEST_F(DBCtrlsValuesTest, ShowingEnteringAndLeavingAFieldNeverWritesIt) {
    const std::string Before = Bytes();
    Show();
    for (const char* Field : {"nul", "bad", "nan", "sum", "blob", "lines"}) {
        E->SetDataField(Field);
        E->SetFocus();
        Run();
        Press(Windows::VK_TAB);  // away
        { const auto P = ScreenCentre(E); Windows::Testing::Click(P.X, P.Y); }  // back with the mouse
        Run();
        Press(Windows::VK_TAB);
        EXPECT_EQ(Table->State(), dsBrowse) << Field << ": nothing was edited";
    }
    Table->CheckBrowseMode();
    Table->Close();
    EXPECT_EQ(Bytes(), Before);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(DBCtrlsValuesTest, AValueWithANulOrInvalidUtf8ShowsButRefusesEditingWithAMessage) {
    Show();
    struct Case {
        const char* Field;
        std::string Shown;
        const char* Message;
    };
    const Case Cases[] = {
        {"nul", "a\xE2\x90\x80" "b", "NUL character"},
        {"bad", "\xEF\xBF\xBD(\xEF\xBF\xBD", "not UTF-8"},
        {"blob", "\xE2\x90\x80\xEF\xBF\xBD", "NUL character"},
    };
    const std::string Before = Bytes();
    for (const Case& C : Cases) {
        Errors.clear();
        E->SetDataField(C.Field);
        E->SetFocus();
        Run();
        EXPECT_EQ(E->Text(), C.Shown) << C.Field;
        Press(Windows::VK_END);
        Type("z");
        Press(Windows::VK_BACK);
        EXPECT_EQ(E->Text(), C.Shown) << C.Field;
        EXPECT_EQ(Table->State(), dsBrowse) << C.Field;
        ASSERT_FALSE(Errors.empty()) << C.Field << ": refused without a word";
        EXPECT_THAT(Errors.front(), ::testing::HasSubstr(C.Message)) << C.Field;
        EXPECT_THAT(Errors.front(), ::testing::HasSubstr(C.Field)) << C.Field;
        Press(Windows::VK_TAB);
    }
    Table->CheckBrowseMode();
    EXPECT_EQ(Bytes(), Before);
}

// A text with line breaks shows with them (a one-line edit draws them as control characters)
// and what is typed to it is written back with every byte of it.
TEST_F(DBCtrlsValuesTest, AFieldWithLineBreaksGetsBackExactlyTheText) {
    E->SetDataField("lines");
    Show();
    EXPECT_EQ(E->Text(), "one\r\ntwo\n");
    Press(Windows::VK_END);
    Type("!");
    Press(Windows::VK_TAB);
    EXPECT_EQ(Table->FieldByName("lines")->AsString(), "one\r\ntwo\n!");
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT hex(lines) FROM v"), "6F6E650D0A74776F0A21");
}

TEST_F(DBCtrlsValuesTest, TypingStopsAtTheFieldsSizeOnACodePoint) {
    E->SetDataField("short");
    Show();
    Press(Windows::VK_END);
    Type("\xC3\xA9\xC3\xA9");  // two more characters, four bytes: one fits
    EXPECT_EQ(E->Text(), "ab\xC3\xA9");
    Press(Windows::VK_TAB);
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT hex(short) FROM v"), "6162C3A9");
}

TEST_F(DBCtrlsValuesTest, OnAFileThatCannotBeWrittenTypingChangesNothingAndSaysNothing) {
    Table->Close();
    Table->SetDatabaseName("file:" + Db.Path() + "?mode=ro");
    Table->Open();
    E->SetDataField("short");
    Show();
    Press(Windows::VK_END);
    Type("zz");
    Press(Windows::VK_BACK);
    Press(Windows::VK_TAB);
    EXPECT_EQ(E->Text(), "ab");
    EXPECT_EQ(Table->State(), dsBrowse);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Hiding or disabling the edit while its field refuses the text: the refusal is what is said,
// and the text stays in the edit, unwritten, for a later post to refuse again.
TEST_F(DBCtrlsValuesTest, LeavingARefusedTextByHidingOrDisablingSaysWhyAndKeepsTheText) {
    E->SetDataField("sum");
    const std::string Stored = Db.Scalar("SELECT hex(sum) FROM v");
    Show();
    for (const bool Hide : {true, false}) {
        SCOPED_TRACE(Hide ? "hidden" : "disabled");
        Errors.clear();
        E->SetVisible(true);
        E->SetEnabled(true);
        E->SetFocus();
        Run();
        E->SelectAll();
        Type("-");
        ASSERT_EQ(E->Text(), "-");
        if (Hide)
            E->SetVisible(false);
        else
            E->SetEnabled(false);
        Run();
        ASSERT_FALSE(Errors.empty());
        EXPECT_EQ(Errors.front(), "'-' is not a valid floating point value");
        EXPECT_FALSE(E->Focused());
        // The form's records follow the focus to where it went.
        TWinControl* Focus = FindControl(Windows::GetFocus());
        ASSERT_NE(Focus, nullptr);
        EXPECT_EQ(F->ActiveControl(), Focus == F.get() ? nullptr : Focus) << Focus->Name();
        EXPECT_EQ(F->FocusedControl(), Focus) << Focus->Name();
        EXPECT_EQ(E->Text(), "-");
        EXPECT_THROW(Table->Post(), EConvertError);
        Table->Cancel();
    }
    EXPECT_EQ(Db.Scalar("SELECT hex(sum) FROM v"), Stored);
}

TEST_F(DBCtrlsValuesTest, AFieldsEditMaskShapesTypingAndTheSavedFormIsWritten) {
    E->SetDataField("short");
    Table->FieldByName("short")->SetEditMask("000-00;0;_");
    Show();  // entering the edit shows the field under its mask
    EXPECT_EQ(E->EditMask(), "000-00;0;_");
    Press(Windows::VK_HOME);
    Type("12");
    Press(Windows::VK_TAB);
    EXPECT_TRUE(E->Focused()) << "an incomplete value keeps the focus";
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Invalid input value");
    EXPECT_EQ(Db.Scalar("SELECT short FROM v"), "ab") << "nothing was written";
    EXPECT_EQ(E->SelLength(), int32_t(E->EditText().size())) << "the text is selected, to type again";
    Type("123x45");
    EXPECT_EQ(E->EditText(), "123-45") << "the letter was refused, the literal skipped";
    Press(Windows::VK_TAB);
    EXPECT_TRUE(Other->Focused());
    Table->Post();
    EXPECT_EQ(Db.Scalar("SELECT short FROM v"), "12345") << "saved without the literal";

    E->SetFocus();
    Run();
    Press(Windows::VK_HOME);
    Type("9");
    EXPECT_EQ(E->EditText(), "923-45");
    Press(Windows::VK_ESCAPE);
    EXPECT_EQ(E->EditText(), "123-45") << "Escape brings the field's value back";
    EXPECT_EQ(E->SelLength(), int32_t(E->EditText().size()));
}

}  // namespace
