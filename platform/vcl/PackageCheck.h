// Class-library stand-in: a package file checked before the dynamic loader sees it.
//
// The loader trusts the file it maps: a truncated segment faults on first touch (SIGBUS), and a
// library runs its constructors before anyone asks whether it is a package. So LoadPackage first
// reads the file itself, with bounds checks on every offset, and dlopens only a file that is
//   - a readable regular file,
//   - an ELF shared object (ET_DYN) of this host's class, data encoding and machine,
//   - complete: ELF header, program and section header tables, every PT_LOAD segment's file
//     bytes and every section inside the file, every section and symbol name inside its table,
//   - a package: its .dynsym defines QIV_Register as a global or weak, exported function in an
//     executable section,
//   - described: it carries a package descriptor (below), whole and well formed.
// The same pass reads the libraries the file links (DT_NEEDED), where it asks the loader to look
// for them (DT_RPATH, DT_RUNPATH) and the name it answers to (DT_SONAME); LoadPackage checks the
// required packages with them.
//
// A file is opened once (TPackageFile): the check, its digest and the loader all read that open
// file, never the path again, so a file renamed over the path meanwhile changes nothing.
//
// The package descriptor is the section named .qiv_package (cmake/PackageDescriptor.cmake makes
// it), in the host's byte order, offsets from the section's start:
//     0  char[8]   "QIV_PKG\0"
//     8  uint32    Size: the descriptor's bytes, at most the section's
//    12  uint32    Format: 1
//    16  uint32    HostVersion
//    20  uint32    Kind: bit 0 design time, bit 1 run time; at least one, no other bits
//    24  uint16[4] FileVersion, major first
//    32  uint32    UnitCount, RequireCount
//    40  uint32    StringsOffset, StringsSize: the package name, then its units in order, then
//                  the packages it requires, each ending in a NUL, nothing after the last
//    48  uint32    DescriptionOffset, DescriptionLength: the description text, UTF-16 code
//                  units (no terminator)
// Both areas lie inside Size after the 56-byte header. Names are 1 to 255 characters of
// A-Z a-z 0-9 _ . + -; the text is well-formed UTF-16 without NUL, at most 4096 code units.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Sha256.h"

namespace Vcl {

enum class TPackageFault {
    None,            // the file is a package
    Unreadable,      // missing, not a regular file, or a read failed
    NotElf,          // not an ELF file at all (or empty)
    WrongHost,       // an ELF file of another class, byte order or machine
    NotSharedObject, // an executable, relocatable object or core file
    Damaged,         // truncated, or its tables point outside the file or outside each other
    NoEntry,         // no defined QIV_Register in its dynamic symbols
    BadEntry,        // QIV_Register is there but is no exported function
    NoDescriptor,    // no .qiv_package section
    BadDescriptor,   // a .qiv_package section that is cut short, points outside itself or is ill-formed
};

enum TPackageKind : uint32_t { pkDesignTime = 1, pkRunTime = 2 };

struct TPackageDescriptor {
    std::string Name;
    std::vector<std::string> Units;     // in the package's order, its main unit first
    std::vector<std::string> Requires;  // package names
    uint32_t HostVersion = 0;
    uint32_t Kind = 0;  // TPackageKind bits
    uint16_t FileVersion[4] = {};
    std::u16string Description;

    std::string KindText() const;         // "design and run time", "design time", "run time"
    std::string FileVersionText() const;  // "1.0.0.0"
    std::string DescriptionUtf8() const;
};

// What the dynamic section asks of the loader, strings as written ($ORIGIN not expanded).
struct TLibraryLinks {
    std::vector<std::string> Needed;
    std::vector<std::string> RPath, RunPath;  // each split at ':'
    std::string SoName;                       // empty when it has none
};

struct TPackageCheck {
    TPackageFault Fault = TPackageFault::None;
    // One line naming the file and what is wrong with it; empty when Fault is None.
    std::string Reason;
    TPackageDescriptor Descriptor;  // filled when the descriptor was read whole
    TLibraryLinks Links;            // filled when the check got past the dynamic section
    explicit operator bool() const { return Fault == TPackageFault::None; }
};

// A package file held open from its check to its load.
class TPackageFile {
public:
    TPackageFile() = default;
    TPackageFile(TPackageFile&& Other) noexcept;
    TPackageFile& operator=(TPackageFile&& Other) noexcept;
    TPackageFile(const TPackageFile&) = delete;
    TPackageFile& operator=(const TPackageFile&) = delete;
    ~TPackageFile();

    // Opens Path, symlinks followed, when it is a regular file; false when it is missing, no
    // regular file or cannot be opened, with Reason() naming the file as Shown.
    bool Open(const std::string& Path, const std::string& Shown);
    const std::string& Reason() const { return FReason; }
    int Fd() const { return FFd; }
    uint64_t Size() const { return uint64_t(FStatus.st_size); }
    const struct stat& Status() const { return FStatus; }  // as opened
    // Where the open file lies, symlinks resolved, as the kernel names the open file: where it
    // was when it was opened, even when another file has been renamed over it since.
    const std::string& RealPath() const { return FReal; }
    // "/proc/self/fd/<n>": the name through which the loader opens this very file.
    std::string LoaderPath() const;
    // False when the file's size or modification time changed since it was opened: it was written
    // in place.
    bool Unchanged() const;
    // The SHA-256 of its bytes; false when they cannot all be read.
    bool Digest(TSha256::TDigest& Out) const;
    // Why others than its owner could change the file, or put files beside it, without this user:
    // empty when the file and its folder belong to this user or to root and neither their group
    // nor others may write them. A sticky folder such as /tmp is no exception: anyone may add
    // files there, and the loader and the host look for required libraries beside a package.
    std::string OthersMayWrite(const std::string& Shown) const;

private:
    void Close();
    int FFd = -1;
    struct stat FStatus {};
    std::string FReal, FReason;
};

// Fd moved to a number above 2 when it is one of the standard streams' (closed in this process),
// which a child's own standard streams would cover; -1 when it cannot be.
int AboveStandardStreams(int Fd);

// Checks the file at Path (symlinks followed) without loading it; nothing of it runs. The reason
// names the file as Shown, or as Path when Shown is empty.
TPackageCheck CheckPackageFile(const std::string& Path, const std::string& Shown = {});
// The same checks on an open file, read through its descriptor.
TPackageCheck CheckPackageFile(const TPackageFile& File, const std::string& Shown);
// The same checks on a file's bytes held in memory; Name stands for the file in the reason.
TPackageCheck CheckPackageImage(const void* Data, size_t Size, const std::string& Name);

// The descriptor of a library that need not be loadable as a package itself (a required
// package, or one to describe): the same checks without the registration entry. Fault is
// NoDescriptor for a library without one (Links are filled all the same).
TPackageCheck ReadPackageDescriptor(const std::string& Path, const std::string& Shown = {});
TPackageCheck ReadPackageDescriptor(const TPackageFile& File, const std::string& Shown);
TPackageCheck ReadPackageDescriptorImage(const void* Data, size_t Size, const std::string& Name);

}  // namespace Vcl
