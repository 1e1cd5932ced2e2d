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
//     executable section.
// Only the file given is checked; the libraries it requires (DT_NEEDED) are the loader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
};

struct TPackageCheck {
    TPackageFault Fault = TPackageFault::None;
    // One line naming the file and what is wrong with it; empty when Fault is None.
    std::string Reason;
    explicit operator bool() const { return Fault == TPackageFault::None; }
};

// Checks the file at Path (symlinks followed) without loading it; nothing of it runs. The reason
// names the file as Shown, or as Path when Shown is empty.
TPackageCheck CheckPackageFile(const std::string& Path, const std::string& Shown = {});
// The same checks on a file's bytes held in memory; Name stands for the file in the reason.
TPackageCheck CheckPackageImage(const void* Data, size_t Size, const std::string& Name);

}  // namespace Vcl
