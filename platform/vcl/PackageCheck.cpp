// Sections: the host's ELF flavour · sources (file, bytes) · the parser · entry points.
//
// The parser reads the file in one pass of steps, each on what the earlier ones proved: the ELF
// header, the section header table (its entry 0 may carry the real counts), the program headers
// and segments, the sections, then the dynamic symbols. A package descriptor (a note segment or a
// data symbol) would be one more step reading through the same bounded tables.
#include "platform/vcl/PackageCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace Vcl {

namespace {

// ---- the host's ELF flavour ----
#if UINTPTR_MAX == UINT64_MAX
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
constexpr unsigned char HostClass = ELFCLASS64;
constexpr unsigned char SymType(unsigned char Info) { return ELF64_ST_TYPE(Info); }
constexpr unsigned char SymBind(unsigned char Info) { return ELF64_ST_BIND(Info); }
constexpr unsigned char SymVisibility(unsigned char Other) { return ELF64_ST_VISIBILITY(Other); }
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
constexpr unsigned char HostClass = ELFCLASS32;
constexpr unsigned char SymType(unsigned char Info) { return ELF32_ST_TYPE(Info); }
constexpr unsigned char SymBind(unsigned char Info) { return ELF32_ST_BIND(Info); }
constexpr unsigned char SymVisibility(unsigned char Other) { return ELF32_ST_VISIBILITY(Other); }
#endif
constexpr unsigned char HostData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr uint16_t HostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t HostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t HostMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t HostMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t HostMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t HostMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t HostMachine = EM_S390;
#else
#error "the package check knows no ELF machine number for this processor"
#endif

constexpr const char* EntryName = "QIV_Register";
// The most bytes one table the check reads may take (section headers, dynamic symbols or names).
constexpr uint64_t TableLimit = uint64_t(1) << 30;

std::string MachineName(uint16_t M) {
    switch (M) {
        case EM_X86_64: return "x86-64";
        case EM_386: return "i386";
        case EM_AARCH64: return "AArch64";
        case EM_ARM: return "ARM";
        case EM_RISCV: return "RISC-V";
        case EM_PPC64: return "PowerPC64";
        case EM_S390: return "s390";
        default: return "machine " + std::to_string(M);
    }
}

std::string ClassName(unsigned char C) {
    if (C == ELFCLASS32) return "32-bit";
    if (C == ELFCLASS64) return "64-bit";
    return "invalid class " + std::to_string(C);
}

std::string DataName(unsigned char D) {
    if (D == ELFDATA2LSB) return "little-endian";
    if (D == ELFDATA2MSB) return "big-endian";
    return "invalid byte order " + std::to_string(D);
}

// ---- sources ----
class TSource {
public:
    virtual ~TSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly Len bytes at Offset, which the caller has checked to lie inside Size(); false
    // when they cannot be had (a read error, or the file shrank since it was opened).
    virtual bool Read(uint64_t Offset, void* Buf, size_t Len) const = 0;
};

class TBytes : public TSource {
public:
    TBytes(const void* Data, size_t Size) : FData(static_cast<const uint8_t*>(Data)), FSize(Size) {}
    uint64_t Size() const override { return FSize; }
    bool Read(uint64_t Offset, void* Buf, size_t Len) const override {
        if (Offset > FSize || Len > FSize - Offset) return false;
        if (Len) std::memcpy(Buf, FData + Offset, Len);
        return true;
    }

private:
    const uint8_t* FData;
    size_t FSize;
};

class TFile : public TSource {
public:
    TFile(int Fd, uint64_t Size) : FFd(Fd), FSize(Size) {}
    uint64_t Size() const override { return FSize; }
    bool Read(uint64_t Offset, void* Buf, size_t Len) const override {
        auto* P = static_cast<char*>(Buf);
        while (Len) {
            const ssize_t N = pread(FFd, P, Len, off_t(Offset));
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) return false;
            P += N;
            Offset += uint64_t(N);
            Len -= size_t(N);
        }
        return true;
    }

private:
    int FFd;
    uint64_t FSize;
};

// ---- the parser ----
class TParser {
public:
    TParser(const TSource& Src, const std::string& Name) : FSrc(Src), FName(Name), FSize(Src.Size()) {}

    TPackageCheck Run() {
        if (Header() && Counts() && Segments() && SectionTable() && Sections() && Entry()) return {};
        return FResult;
    }

private:
    const TSource& FSrc;
    const std::string& FName;
    const uint64_t FSize;
    TPackageCheck FResult;

    Ehdr FHeader{};
    std::vector<Phdr> FSegments;
    std::vector<Shdr> FSections;
    uint64_t FSegmentCount = 0;
    uint64_t FSectionCount = 0;
    uint64_t FNameTable = SHN_UNDEF;  // index of the section-name table

    bool Fail(TPackageFault Fault, const std::string& Why) {
        FResult.Fault = Fault;
        switch (Fault) {
            case TPackageFault::Damaged: FResult.Reason = FName + " is truncated or damaged: " + Why; break;
            case TPackageFault::WrongHost: FResult.Reason = FName + " is not a package for this host: " + Why; break;
            case TPackageFault::Unreadable: FResult.Reason = FName + " cannot be checked: " + Why; break;
            default: FResult.Reason = FName + " is not a package: " + Why; break;
        }
        return false;
    }

    bool Inside(uint64_t Offset, uint64_t Len) const { return Offset <= FSize && Len <= FSize - Offset; }

    std::string PastEnd(const std::string& What, uint64_t Offset, uint64_t Len) const {
        const uint64_t End = Offset > UINT64_MAX - Len ? UINT64_MAX : Offset + Len;
        return What + " ends at byte " + std::to_string(End) + ", past the end of the file (" + std::to_string(FSize) +
               " bytes)";
    }

    // Count entries of T at Offset, each range-checked against the file before any is read.
    template <class T>
    bool ReadTable(uint64_t Offset, uint64_t Count, std::vector<T>& Out, const std::string& What) {
        if (Count > (FSize - std::min(Offset, FSize)) / sizeof(T)) {
            const uint64_t Len = Count > UINT64_MAX / sizeof(T) ? UINT64_MAX : Count * sizeof(T);
            return Fail(TPackageFault::Damaged, PastEnd(What, Offset, Len));
        }
        // Inside the file, but a sparse file can claim any size: the check holds no more than this.
        if (Count * sizeof(T) > TableLimit)
            return Fail(TPackageFault::Unreadable, What + " takes " + std::to_string(Count * sizeof(T)) +
                                                       " bytes, more than a package's tables may (" +
                                                       std::to_string(TableLimit) + ")");
        Out.resize(size_t(Count));
        if (Count && !FSrc.Read(Offset, Out.data(), size_t(Count) * sizeof(T)))
            return Fail(TPackageFault::Unreadable, What + " cannot be read");
        return true;
    }

    bool Header() {
        unsigned char Ident[EI_NIDENT] = {};
        if (FSize == 0) return Fail(TPackageFault::NotElf, "it is empty");
        if (!FSrc.Read(0, Ident, size_t(std::min<uint64_t>(FSize, SELFMAG))))
            return Fail(TPackageFault::Unreadable, "it cannot be read");
        if (FSize < SELFMAG || std::memcmp(Ident, ELFMAG, SELFMAG) != 0)
            return Fail(TPackageFault::NotElf, "it is not an ELF file");
        if (FSize < EI_NIDENT)
            return Fail(TPackageFault::Damaged, PastEnd("its ELF identification", 0, EI_NIDENT));
        if (!FSrc.Read(0, Ident, EI_NIDENT)) return Fail(TPackageFault::Unreadable, "it cannot be read");
        if (Ident[EI_CLASS] != HostClass)
            return Fail(TPackageFault::WrongHost, "it is a " + ClassName(Ident[EI_CLASS]) + " ELF object, this host loads " +
                                                      ClassName(HostClass) + " ones");
        if (Ident[EI_DATA] != HostData)
            return Fail(TPackageFault::WrongHost, "it is " + DataName(Ident[EI_DATA]) + ", this host is " + DataName(HostData));
        if (FSize < sizeof(Ehdr)) return Fail(TPackageFault::Damaged, PastEnd("its ELF header", 0, sizeof(Ehdr)));
        if (!FSrc.Read(0, &FHeader, sizeof FHeader)) return Fail(TPackageFault::Unreadable, "it cannot be read");
        if (Ident[EI_VERSION] != EV_CURRENT || FHeader.e_version != EV_CURRENT)
            return Fail(TPackageFault::Damaged, "its ELF version is " + std::to_string(FHeader.e_version) + ", not " +
                                                    std::to_string(EV_CURRENT));
        if (FHeader.e_machine != HostMachine)
            return Fail(TPackageFault::WrongHost, "it is built for " + MachineName(FHeader.e_machine) + ", this host is " +
                                                      MachineName(HostMachine));
        switch (FHeader.e_type) {
            case ET_DYN: break;
            case ET_EXEC: return Fail(TPackageFault::NotSharedObject, "it is an executable, not a shared object");
            case ET_REL: return Fail(TPackageFault::NotSharedObject, "it is a relocatable object, not a shared object");
            case ET_CORE: return Fail(TPackageFault::NotSharedObject, "it is a core file, not a shared object");
            default:
                return Fail(TPackageFault::NotSharedObject,
                            "its ELF type is " + std::to_string(FHeader.e_type) + ", not a shared object");
        }
        if (FHeader.e_phentsize != sizeof(Phdr))
            return Fail(TPackageFault::Damaged, "its program header size is " + std::to_string(FHeader.e_phentsize) +
                                                    ", not " + std::to_string(sizeof(Phdr)));
        if (FHeader.e_shoff != 0 && FHeader.e_shentsize != sizeof(Shdr))
            return Fail(TPackageFault::Damaged, "its section header size is " + std::to_string(FHeader.e_shentsize) +
                                                    ", not " + std::to_string(sizeof(Shdr)));
        return true;
    }

    // The table sizes; section header 0 holds the counts that do not fit the ELF header.
    bool Counts() {
        FSectionCount = FHeader.e_shnum;
        FSegmentCount = FHeader.e_phnum;
        FNameTable = FHeader.e_shstrndx;
        const bool Extended = FHeader.e_phnum == PN_XNUM || FHeader.e_shstrndx == SHN_XINDEX ||
                              (FHeader.e_shnum == 0 && FHeader.e_shoff != 0);
        if (Extended) {
            if (FHeader.e_shoff == 0) return Fail(TPackageFault::Damaged, "its extended counts have no section header 0");
            std::vector<Shdr> First;
            if (!ReadTable(FHeader.e_shoff, 1, First, "its section header table")) return false;
            if (FHeader.e_shnum == 0) FSectionCount = First[0].sh_size;
            if (FHeader.e_phnum == PN_XNUM) FSegmentCount = First[0].sh_info;
            if (FHeader.e_shstrndx == SHN_XINDEX) FNameTable = First[0].sh_link;
        }
        return ReadTable(FHeader.e_phoff, FSegmentCount, FSegments, "its program header table");
    }

    bool SectionTable() {
        if (FHeader.e_shoff == 0) return Fail(TPackageFault::NoEntry, "it has no section headers, so no dynamic symbols");
        if (FSectionCount == 0) return Fail(TPackageFault::Damaged, "its section header table is empty");
        return ReadTable(FHeader.e_shoff, FSectionCount, FSections, "its section header table");
    }

    bool Segments() {
        bool Loadable = false;
        for (size_t I = 0; I < FSegments.size(); ++I) {
            const Phdr& P = FSegments[I];
            if (P.p_type != PT_LOAD) continue;
            Loadable = true;
            if (!Inside(P.p_offset, P.p_filesz))
                return Fail(TPackageFault::Damaged, PastEnd("its loadable segment " + std::to_string(I), P.p_offset, P.p_filesz));
        }
        if (!Loadable) return Fail(TPackageFault::Damaged, "it has no loadable segment");
        return true;
    }

    bool Sections() {
        uint64_t NamesSize = 0;
        if (FNameTable != SHN_UNDEF) {
            if (FNameTable >= FSections.size() || FSections[FNameTable].sh_type != SHT_STRTAB)
                return Fail(TPackageFault::Damaged, "its section-name table index " + std::to_string(FNameTable) +
                                                        " is not a string table");
            NamesSize = FSections[FNameTable].sh_size;
        }
        for (size_t I = 1; I < FSections.size(); ++I) {
            const Shdr& S = FSections[I];
            if (S.sh_type != SHT_NOBITS && !Inside(S.sh_offset, S.sh_size))
                return Fail(TPackageFault::Damaged, PastEnd("its section " + std::to_string(I), S.sh_offset, S.sh_size));
            if (FNameTable != SHN_UNDEF && S.sh_name >= NamesSize)
                return Fail(TPackageFault::Damaged, "the name of its section " + std::to_string(I) +
                                                        " lies outside the section-name table");
        }
        return true;
    }

    // The bytes of a section already known to lie inside the file.
    bool SectionBytes(size_t Index, std::vector<char>& Out, const std::string& What) {
        return ReadTable(FSections[Index].sh_offset, FSections[Index].sh_size, Out, What);
    }

    bool Entry() {
        size_t DynSym = 0;
        for (size_t I = 1; I < FSections.size() && !DynSym; ++I)
            if (FSections[I].sh_type == SHT_DYNSYM) DynSym = I;
        if (!DynSym) return Fail(TPackageFault::NoEntry, "it has no dynamic symbols, so no registration entry QIV_Register");
        const Shdr& Table = FSections[DynSym];
        if (Table.sh_entsize != sizeof(Sym) || Table.sh_size % sizeof(Sym) != 0)
            return Fail(TPackageFault::Damaged, "its dynamic symbol table has entries of " + std::to_string(Table.sh_entsize) +
                                                    " bytes in " + std::to_string(Table.sh_size) + ", not of " +
                                                    std::to_string(sizeof(Sym)));
        if (Table.sh_link == 0 || Table.sh_link >= FSections.size() || FSections[Table.sh_link].sh_type != SHT_STRTAB)
            return Fail(TPackageFault::Damaged, "its dynamic symbol table links to no string table");
        std::vector<char> Names;
        if (!SectionBytes(Table.sh_link, Names, "its dynamic string table")) return false;
        // Terminated at its end, every name read at an offset inside it stops inside it.
        if (Names.empty() || Names.back() != '\0')
            return Fail(TPackageFault::Damaged, "its dynamic string table does not end in a NUL");
        std::vector<Sym> Symbols;
        if (!ReadTable(Table.sh_offset, Table.sh_size / sizeof(Sym), Symbols, "its dynamic symbol table")) return false;

        const Sym* Found = nullptr;
        for (size_t I = 0; I < Symbols.size(); ++I) {
            const Sym& S = Symbols[I];
            if (S.st_name >= Names.size())
                return Fail(TPackageFault::Damaged, "the name of its dynamic symbol " + std::to_string(I) +
                                                        " lies outside the dynamic string table");
            // A reference to another library's entry is not this library's own.
            if (!Found && S.st_shndx != SHN_UNDEF && std::string_view(Names.data() + S.st_name) == EntryName) Found = &S;
        }
        if (!Found) return Fail(TPackageFault::NoEntry, "it has no registration entry QIV_Register");
        return EntryIsAFunction(*Found);
    }

    bool EntryIsAFunction(const Sym& S) {
        const std::string Entry = std::string("its registration entry ") + EntryName;
        switch (SymType(S.st_info)) {
            case STT_FUNC: break;
            case STT_OBJECT: return Fail(TPackageFault::BadEntry, Entry + " is a data object, not a function");
            default:
                return Fail(TPackageFault::BadEntry,
                            Entry + " is not a function (symbol type " + std::to_string(SymType(S.st_info)) + ")");
        }
        const unsigned char Bind = SymBind(S.st_info);
        if (Bind != STB_GLOBAL && Bind != STB_WEAK) return Fail(TPackageFault::BadEntry, Entry + " is local, not exported");
        const unsigned char Vis = SymVisibility(S.st_other);
        if (Vis != STV_DEFAULT && Vis != STV_PROTECTED) return Fail(TPackageFault::BadEntry, Entry + " is hidden, not exported");
        if (S.st_shndx >= SHN_LORESERVE || S.st_shndx >= FSections.size())
            return Fail(TPackageFault::BadEntry, Entry + " lies in no section of the file");
        const Shdr& Code = FSections[S.st_shndx];
        if (!(Code.sh_flags & SHF_EXECINSTR) || !(Code.sh_flags & SHF_ALLOC) || S.st_value < Code.sh_addr ||
            S.st_value - Code.sh_addr >= Code.sh_size)
            return Fail(TPackageFault::BadEntry, Entry + " does not lie in code");
        return true;
    }
};

}  // namespace

// ---- entry points ----
TPackageCheck CheckPackageImage(const void* Data, size_t Size, const std::string& Name) {
    return TParser(TBytes(Data, Size), Name).Run();
}

TPackageCheck CheckPackageFile(const std::string& Path, const std::string& Shown) {
    const std::string& Name = Shown.empty() ? Path : Shown;
    auto Refuse = [&](const std::string& Why) { return TPackageCheck{TPackageFault::Unreadable, Why}; };
    struct stat St {};
    if (stat(Path.c_str(), &St) != 0) return Refuse(Name + ": " + std::strerror(errno));
    // A FIFO or device would block or never end; only a plain file is opened at all.
    if (!S_ISREG(St.st_mode)) return Refuse(Name + " is not a regular file");
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return Refuse(Name + ": " + std::strerror(errno));
    TPackageCheck R;
    if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))
        R = Refuse(Name + " is not a regular file");
    else
        R = TParser(TFile(Fd, uint64_t(St.st_size)), Name).Run();
    close(Fd);
    return R;
}

}  // namespace Vcl
