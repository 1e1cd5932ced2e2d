#include "apps/demo/DataForm.h"

#include "apps/demo/DataFormText.h"
#include "platform/vcl/Streaming.h"
#include "platform/vcl/TypInfo.h"

namespace Demo {

using namespace Vcl;

TDataForm::TDataForm(TComponent* AOwner, const std::string& DbPath) : TForm(AOwner) {
    RegisterClass<OrvixDBEdit::TOrvixDBEdit>();
    TMethodTable Methods;
    auto Step = [this, &Methods](const char* Name, std::function<void()> Do) {
        Methods.Add<TNotifyEvent>(Name, [this, Do](TObject*) { Try(Do); });
    };
    Step("FirstButtonClick", [this] { FTable->First(); });
    Step("PriorButtonClick", [this] { FTable->Prior(); });
    Step("NextButtonClick", [this] { FTable->Next(); });
    Step("LastButtonClick", [this] { FTable->Last(); });
    Step("PostButtonClick", [this] {
        if (FTable->State() == dsEdit || FTable->State() == dsInsert) FTable->Post();
    });
    Step("CancelButtonClick", [this] { FTable->Cancel(); });
    ReadComponentText(DataFormText, this, &Methods);

    FTable = static_cast<TSQLiteTable*>(FindComponent("Fruit"));
    FNameEdit = static_cast<OrvixDBEdit::TOrvixDBEdit*>(FindComponent("NameEdit"));
    FRowLabel = static_cast<TLabel*>(FindComponent("RowLabel"));
    FTable->SetDatabaseName(DbPath);
    static_cast<TDataSource*>(FindComponent("FruitSource"))->SetOnDataChange([this](TObject*, TField*) {
        FRowLabel->SetCaption("Row " + std::to_string(FTable->RecNo()) + " of " + std::to_string(FTable->RecordCount()));
    });
    SetOnCloseQuery([this](TObject*, bool& CanClose) { CanClose = Try([this] { FTable->CheckBrowseMode(); }); });
    FTable->Open();
}

bool TDataForm::Try(const std::function<void()>& Step) {
    try {
        if (FTable->Active()) Step();
        return true;
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(this, E);
        return false;
    }
}

}  // namespace Demo
