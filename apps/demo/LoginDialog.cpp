#include "apps/demo/LoginDialog.h"

namespace Demo {

using namespace Vcl;

TLoginDialog::TLoginDialog(TComponent* AOwner) : TForm(AOwner) {
    SetName("LoginDialog");
    SetCaption("Log in");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(300);
    SetClientHeight(150);

    auto Field = [this](const std::string& Name, const std::string& Caption, int32_t Top) {
        auto* E = new TEdit(this);
        E->SetName(Name);
        E->SetText("");  // naming an edit gives it its name as text
        E->SetParent(this);
        E->SetBounds(110, Top, 174, 24);
        auto* L = new TLabel(this);
        L->SetParent(this);
        L->SetCaption(Caption);
        L->SetBounds(16, Top + 4, 90, 17);
        L->SetFocusControl(E);
        return E;
    };
    FUser = Field("UserName", "&User name:", 16);
    FPassword = Field("Password", "&Password:", 48);
    FPassword->SetPasswordChar('*');
    FRemember = new TCheckBox(this);
    FRemember->SetName("Remember");
    FRemember->SetParent(this);
    FRemember->SetCaption("&Remember me");
    FRemember->SetBounds(110, 80, 174, 17);

    auto Button = [this](const std::string& Caption, int32_t Left, TModalResult Result) {
        auto* B = new TButton(this);
        B->SetParent(this);
        B->SetCaption(Caption);
        B->SetBounds(Left, 112, 80, 25);
        B->SetModalResult(Result);
        return B;
    };
    Button("OK", 118, mrOk)->SetDefault(true);
    Button("Cancel", 204, mrCancel)->SetCancel(true);

    SetOnCloseQuery([this](TObject*, bool& CanClose) {
        if (ModalResult() != mrOk || !FUser->Text().empty()) return;
        CanClose = false;
        FUser->SetFocus();
    });
}

}  // namespace Demo
