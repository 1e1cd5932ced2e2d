#include "platform/vcl/Classes.h"

namespace Vcl {

void TPersistent::Assign(TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    throw EConvertError(Format(SAssignError, {Source ? Source->ClassName() : "nil", ClassName()}));
}

}  // namespace Vcl
