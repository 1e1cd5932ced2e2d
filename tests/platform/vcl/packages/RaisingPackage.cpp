// A package whose registration raises: the host's caller meets the exception itself.
#include "platform/vcl/SysUtils.h"

extern "C" void QIV_Register() { throw Vcl::Exception("Registration failed on purpose"); }
