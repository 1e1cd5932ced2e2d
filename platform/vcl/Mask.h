// Class-library stand-in: the masked edit's ancestor.
//
// The mask is kept and reported; the text is edited as in any edit (no mask editing yet).
#pragma once

#include <string>

#include "platform/vcl/StdCtrls.h"

namespace Vcl {

class TCustomMaskEdit : public TCustomEdit {
    VCL_CLASS(TCustomMaskEdit)
public:
    using TCustomEdit::TCustomEdit;

    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }
    bool IsMasked() const { return !FEditMask.empty(); }
    // The text as edited, literals of the mask included: with no mask editing, the text.
    std::string EditText() { return Text(); }
    void SetEditText(const std::string& Value) { SetText(Value); }
    // Checks the text against the mask; any text passes while masks are not edited.
    virtual void ValidateEdit() {}
    // Back to the text the control had when it got the focus, if it was changed since.
    void Reset();

protected:
    void CMEnter(TMessage& Message) override;

private:
    std::string FEditMask;
    std::string FOldValue;
};

}  // namespace Vcl
