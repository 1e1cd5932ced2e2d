// The package check under libFuzzer: an input is a would-be package file's bytes. It is only
// checked, never loaded; any bytes must end in a verdict with a reason naming the file, the file
// reader (pread at checked offsets) must agree with the in-memory one, and a descriptor read
// whole must hold what the check promises (names, units, a kind, well-formed UTF-16). The
// descriptor is read both as a package's (after the registration entry) and as a required
// library's (without it), so the descriptor parser sees inputs that have no entry too. The
// tables the loader reads through the dynamic section (symbol versions, relocations) are read
// by the same pass, so an input that damages them reaches their bounds checks.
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

void CheckVerdict(const Vcl::TPackageCheck& R, const std::string& Name) {
    if (bool(R) != R.Reason.empty()) std::abort();
    if (!R && R.Reason.rfind(Name + " ", 0) != 0) std::abort();
    if (!R) return;
    const Vcl::TPackageDescriptor& D = R.Descriptor;
    if (D.Name.empty() || D.Units.empty() || D.KindText() == "none") std::abort();
    for (char16_t C : D.Description)
        if (C == 0) std::abort();
    // Valid UTF-16 decodes without a replacement character it did not hold.
    const std::string Text = D.DescriptionUtf8();
    if (Text.size() < D.Description.size()) std::abort();
    (void)D.FileVersionText();
}

bool Same(const Vcl::TPackageCheck& A, const Vcl::TPackageCheck& B) {
    return A.Fault == B.Fault && A.Reason == B.Reason && A.Descriptor.Name == B.Descriptor.Name &&
           A.Descriptor.Units == B.Descriptor.Units && A.Descriptor.Requires == B.Descriptor.Requires &&
           A.Descriptor.Description == B.Descriptor.Description && A.Links.Needed == B.Links.Needed &&
           A.Links.RunPath == B.Links.RunPath && A.Links.RPath == B.Links.RPath && A.Links.SoName == B.Links.SoName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Name = "input.so";
    const Vcl::TPackageCheck R = Vcl::CheckPackageImage(Data, Size, Name);
    CheckVerdict(R, Name);
    const Vcl::TPackageCheck L = Vcl::ReadPackageDescriptorImage(Data, Size, Name);
    CheckVerdict(L, Name);
    // A package passes as a library too, with the same descriptor.
    if (R && (!L || L.Descriptor.Name != R.Descriptor.Name)) std::abort();

    const int Fd = InputFile();
    if (Fd < 0 || ftruncate(Fd, 0) != 0 || pwrite(Fd, Data, Size, 0) != ssize_t(Size)) return 0;
    const std::string Path = "/proc/self/fd/" + std::to_string(Fd);
    if (!Same(Vcl::CheckPackageFile(Path, Name), R)) std::abort();
    if (!Same(Vcl::ReadPackageDescriptor(Path, Name), L)) std::abort();
    return 0;
}
