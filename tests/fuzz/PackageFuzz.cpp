// The package check under libFuzzer: an input is a would-be package file's bytes. It is only
// checked, never loaded; any bytes must end in a verdict with a reason naming the file, and the
// file reader (pread at checked offsets) must agree with the in-memory one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/vcl/PackageCheck.h"

namespace {

// One anonymous file, rewritten for each input.
int InputFile() {
    static const int Fd = memfd_create("fuzz_package_check", MFD_CLOEXEC);
    return Fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Name = "input.so";
    const Vcl::TPackageCheck R = Vcl::CheckPackageImage(Data, Size, Name);
    if (bool(R) != R.Reason.empty()) std::abort();
    if (!R && R.Reason.rfind(Name + " ", 0) != 0) std::abort();

    const int Fd = InputFile();
    if (Fd < 0 || ftruncate(Fd, 0) != 0 || pwrite(Fd, Data, Size, 0) != ssize_t(Size)) return 0;
    const Vcl::TPackageCheck F = Vcl::CheckPackageFile("/proc/self/fd/" + std::to_string(Fd), Name);
    if (F.Fault != R.Fault || F.Reason != R.Reason) std::abort();
    return 0;
}
