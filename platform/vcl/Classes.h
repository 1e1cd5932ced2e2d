// Class-library stand-in: the root classes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/SysUtils.h"

// Gives a class of the class library its run-time name.
#define VCL_CLASS(Name) \
public:                 \
    const char* ClassName() const override { return #Name; }

namespace Vcl {

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
    VCL_CLASS(TPersistent)
public:
    // Copies Source into this object; what cannot be copied raises EConvertError.
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace Vcl
