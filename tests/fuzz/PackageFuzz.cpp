// The package check under libFuzzer: an input is a would-be package file's bytes. It is only
// checked, never loaded; any bytes must end in a verdict with a reason naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/vcl/PackageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Vcl::TPackageCheck R = Vcl::CheckPackageImage(Data, Size, "input.so");
    if (bool(R) != R.Reason.empty()) std::abort();
    if (!R && R.Reason.rfind("input.so ", 0) != 0) std::abort();
    return 0;
}
