// A data form read from its form file, its dataset's persistent fields declared there, used
// through the twin's keyboard: the fields' size, formats, read-only and required settings hold in
// the twin as in the platform's edit, and what is typed is what reaches the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/Streaming.h"
#include "tests/edit/OrvixEditTestSupport.h"
#include "tests/platform/vcl/DBTestSupport.h"

namespace {

using namespace OrvixTest;
using namespace Vcl;
using OrvixDBEdit::TOrvixDBEdit;

const char* const DataForm = R"(object DataForm: TForm
  Left = 100
  Top = 100
  Caption = 'Customer'
  ClientHeight = 120
  ClientWidth = 300
  object NameEdit: TOrvixDBEdit
    Left = 8
    Top = 8
    Width = 121
    Height = 21
    DataField = 'name'
    DataSource = CustomersSource
    TabOrder = 0
  end
  object PriceEdit: TOrvixDBEdit
    Left = 8
    Top = 40
    Width = 121
    Height = 21
    DataField = 'price'
    DataSource = CustomersSource
    TabOrder = 1
  end
  object CodeEdit: TOrvixDBEdit
    Left = 8
    Top = 72
    Width = 121
    Height = 21
    DataField = 'code'
    DataSource = CustomersSource
    TabOrder = 2
  end
  object Customers: TSQLiteTable
    TableName = 'customer'
    Left = 200
    Top = 8
    object CustomersName: TStringField
      DisplayLabel = 'Customer name'
      FieldName = 'name'
      Required = True
      Size = 8
    end
    object CustomersPrice: TFloatField
      FieldName = 'price'
      DisplayFormat = '#,##0.00'
      EditFormat = '0.00'
    end
    object CustomersCode: TStringField
      FieldName = 'code'
      ReadOnly = True
      Size = 4
    end
  end
  object CustomersSource: TDataSource
    DataSet = Customers
    Left = 200
    Top = 40
  end
end
)";

class OrvixDBEditFieldsTest : public OrvixFixture {
protected:
    void SetUp() override {
        OrvixFixture::SetUp();
        Db.Exec("CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT, price REAL, code TEXT, note TEXT);"
                "INSERT INTO customer VALUES (1, 'Ada', 1234.5, 'AB12', 'kept');");
        ReadComponentText(DataForm, F.get());
        Table = dynamic_cast<TSQLiteTable*>(F->FindComponent("Customers"));
        Name = dynamic_cast<TOrvixDBEdit*>(F->FindComponent("NameEdit"));
        Price = dynamic_cast<TOrvixDBEdit*>(F->FindComponent("PriceEdit"));
        Code = dynamic_cast<TOrvixDBEdit*>(F->FindComponent("CodeEdit"));
        ASSERT_TRUE(Table && Name && Price && Code);
        Table->SetDatabaseName(Db.Path());
        Table->Open();
        Name->SetFocus();
        Application->ProcessMessages();
    }

    VclTest::TTestDatabase Db{"qiv_orvixdb_fields_"};
    TSQLiteTable* Table = nullptr;
    TOrvixDBEdit *Name = nullptr, *Price = nullptr, *Code = nullptr;
};

TEST_F(OrvixDBEditFieldsTest, TheFormsFieldsShapeTheTwinsAndTypingPostsThroughThem) {
    ASSERT_EQ(Table->FieldCount(), 3);
    EXPECT_EQ(Name->MaxLength(), 8) << "the declared size, not the column's";
    EXPECT_EQ(Price->Text(), "1,234.50");

    Press(Windows::VK_END);
    Type("lovelace");  // "Ada" + 5 characters fill the size; the rest is not taken
    EXPECT_EQ(Name->Text(), "Adalovel");
    Press(Windows::VK_TAB);
    ASSERT_TRUE(Price->Focused());
    EXPECT_EQ(Price->Text(), "1234.50") << "the edit format while focused";
    Press(Windows::VK_END);
    Press(Windows::VK_BACK);
    Type("9");
    Press(Windows::VK_TAB);
    ASSERT_TRUE(Code->Focused());
    Type("ZZ");
    EXPECT_EQ(Code->Text(), "AB12") << "a read-only field takes no typing";
    Table->Post();
    EXPECT_EQ(Db.Query("SELECT name, price, code, note FROM customer").front(), "Adalovel|1234.59|AB12|kept");
    EXPECT_EQ(Price->Text(), "1,234.59");
}

TEST_F(OrvixDBEditFieldsTest, AnEmptyRequiredFieldRefusesThePostByItsLabelAndTakesTheFocus) {
    Table->Append();
    Press(Windows::VK_TAB);
    Type("7");
    Press(Windows::VK_TAB);
    try {
        Table->Post();
        ADD_FAILURE() << "the post went through";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Field 'Customer name' must have a value");
    }
    EXPECT_TRUE(Name->Focused());
    EXPECT_EQ(Table->State(), dsInsert) << "what was typed stays";
    EXPECT_EQ(Price->Text(), "7.00");
    Type("Grace");
    Press(Windows::VK_TAB);
    Table->Post();
    EXPECT_EQ(Db.Query("SELECT name, price FROM customer WHERE id = 2").front(), "Grace|7.0");
}

}  // namespace
