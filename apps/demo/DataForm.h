// The demo's data form, read from its form file (DataForm.txt, built in): the fruit table's
// persistent fields, a TOrvixDBEdit with a label for each, First/Prior/Next/Last buttons, Post and
// Cancel for the row being edited, and Close (Esc). Moving to another row or closing posts a
// pending edit first; a post that fails says why and keeps the row (and the form) where it is.
#pragma once

#include <functional>
#include <string>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace Demo {

class TDataForm : public Vcl::TForm {
public:
    // Shows the table fruit of the SQLite file at DbPath (PrepareDatabase makes it).
    TDataForm(Vcl::TComponent* AOwner, const std::string& DbPath);

    Vcl::TSQLiteTable* Table() const { return FTable; }
    OrvixDBEdit::TOrvixDBEdit* NameEdit() const { return FNameEdit; }
    Vcl::TLabel* RowLabel() const { return FRowLabel; }

private:
    // Runs Step on the table; an error is shown and returns false.
    bool Try(const std::function<void()>& Step);

    Vcl::TSQLiteTable* FTable = nullptr;
    OrvixDBEdit::TOrvixDBEdit* FNameEdit = nullptr;
    Vcl::TLabel* FRowLabel = nullptr;
};

}  // namespace Demo
