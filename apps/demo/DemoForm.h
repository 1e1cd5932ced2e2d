// The demo's form: five TOrvixEdit controls of different looks and a TOrvixDBEdit bound to the
// name column of a small SQLite table. What is typed into the bound edit is posted when the edit
// is left and when the form closes; a post that fails keeps the form open with its message, and
// Escape in the edit drops the change. "Log in..." opens the login dialog (LoginDialog.h) and
// says in a label who logged in; "Data form..." opens the data form (DataForm.h) over the same
// table. Ctrl+Q closes the form.
#pragma once

#include <string>

#include "edit/OrvixDBEdit.h"
#include "platform/vcl/DB.h"
#include "platform/vcl/Forms.h"

namespace Demo {

// Makes the demo's table fruit (name TEXT, price REAL) with two rows in the file at Path unless
// the file holds it already; Fresh starts the file over. False when the file cannot be used.
bool PrepareDatabase(const std::string& Path, bool Fresh);

class TDemoForm : public Vcl::TForm {
public:
    TDemoForm(Vcl::TComponent* AOwner, const std::string& DbPath);

    Vcl::TSQLiteTable* Table() const { return FTable; }
    OrvixDBEdit::TOrvixDBEdit* Bound() const { return FBound; }
    Vcl::TButton* LogIn() const { return FLogIn; }
    Vcl::TLabel* LoggedIn() const { return FLoggedIn; }
    Vcl::TButton* DataButton() const { return FDataButton; }

private:
    // Posts a pending edit; on failure shows why and returns false.
    bool Save();

    Vcl::TSQLiteTable* FTable;
    OrvixDBEdit::TOrvixDBEdit* FBound;
    Vcl::TButton* FLogIn;
    Vcl::TLabel* FLoggedIn;
    Vcl::TButton* FDataButton;
};

}  // namespace Demo
