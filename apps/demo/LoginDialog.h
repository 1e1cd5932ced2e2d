// The demo's login dialog: a user name and a password, each with a label whose accelerator
// focuses its edit, a "remember me" check box, and OK (the default: Enter) and Cancel (Esc).
// OK with an empty user name is refused: the dialog stays, the focus back on the name.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace Demo {

class TLoginDialog : public Vcl::TForm {
public:
    explicit TLoginDialog(Vcl::TComponent* AOwner);
    Vcl::TEdit* UserName() const { return FUser; }
    Vcl::TEdit* Password() const { return FPassword; }
    Vcl::TCheckBox* Remember() const { return FRemember; }

private:
    Vcl::TEdit* FUser;
    Vcl::TEdit* FPassword;
    Vcl::TCheckBox* FRemember;
};

}  // namespace Demo
