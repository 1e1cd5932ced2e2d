// The edit controls and input methods: ImeMode on the window's input context.
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Imm.h"

namespace Vcl {

void TCustomEdit::SetImeMode(TImeMode Value) {
    if (Value == FImeMode) return;
    FImeMode = Value;
    if (!HandleAllocated()) return;
    UpdateImeContext();
    if (Windows::GetFocus() == FHandle) SetIme();
}

void TCustomEdit::UpdateImeContext() {
    const bool Off = FImeMode == imDisable;
    if (Off && !FImeContext) {
        FImeContext = Windows::ImmAssociateContext(FHandle, nullptr);
    } else if (!Off && FImeContext) {
        Windows::ImmAssociateContext(FHandle, FImeContext);
        FImeContext = nullptr;
    }
}

void TCustomEdit::SetIme() {
    if (FImeMode != imClose && FImeMode != imOpen) return;
    const Windows::HWND H = FHandle;
    if (const Windows::HIMC Imc = Windows::ImmGetContext(H)) {
        Windows::ImmSetOpenStatus(Imc, FImeMode == imOpen);
        Windows::ImmReleaseContext(H, Imc);
    }
}

}  // namespace Vcl
