// The masked edit's ancestor.
#include "platform/vcl/Mask.h"

namespace Vcl {

void TCustomMaskEdit::Reset() {
    if (!Modified()) return;
    SetEditText(FOldValue);
    SetModified(false);
}

void TCustomMaskEdit::CMEnter(TMessage& Message) {
    FOldValue = EditText();
    TCustomEdit::CMEnter(Message);
}

}  // namespace Vcl
