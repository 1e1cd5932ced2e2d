// A user's program with the edit control, built against the installed package only.
#include <cstdio>

#include "edit/OrvixEdit.h"
#include "platform/vcl/Forms.h"

int main() {
    Vcl::TForm Form(nullptr);
    Form.SetBounds(10, 10, 200, 80);
    auto* Edit = new OrvixEdit::TOrvixEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(8, 8, 121, 21);
    Edit->SetText("installed");
    Form.Show();
    Vcl::Application->ProcessMessages();
    if (!Edit->HandleAllocated() || Edit->FrameBitmap()->Width != Edit->Width()) {
        std::puts("the edit did not come up");
        return 1;
    }
    std::puts("outside edit program OK");
    return 0;
}
