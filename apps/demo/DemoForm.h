// The demo's form: five TOrvixEdit controls of different looks and a TOrvixDBEdit bound to the
// name column of a small SQLite table. What is typed into the bound edit is posted when the edit
// is left and when the form closes; a post that fails keeps the form open with its message, and
// Escape in the edit drops the change. Ctrl+Q closes the form.
#pragma once

#include <string>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/Forms.h"

namespace Demo {

// Creates (replacing) the demo's database at Path: table fruit (name TEXT, price REAL), two rows.
bool MakeDatabase(const std::string& Path);

class TDemoForm : public Vcl::TForm {
public:
    TDemoForm(Vcl::TComponent* AOwner, const std::string& DbPath);

    Vcl::TSQLiteTable* Table() const { return FTable; }
    OrvixDBEdit::TOrvixDBEdit* Bound() const { return FBound; }

private:
    // Posts a pending edit; on failure shows why and returns false.
    bool Save();

    Vcl::TSQLiteTable* FTable;
    OrvixDBEdit::TOrvixDBEdit* FBound;
};

}  // namespace Demo
