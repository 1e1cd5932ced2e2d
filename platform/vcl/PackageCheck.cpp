// Sections: the host's ELF flavour · sources (file, bytes) · the parser · entry points · open files.
//
// The parser reads the file in one pass of steps, each on what the earlier ones proved: the ELF
// header, the section header table (its entry 0 may carry the real counts), the program headers
// and segments, the sections, the dynamic symbols, the dynamic section, the tables the loader
// reads through it, then the package descriptor, each read through the same bounded tables.
#include "platform/vcl/PackageCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/Utf8.h"

namespace Vcl {

namespace {

// ---- the host's ELF flavour ----
#if UINTPTR_MAX == UINT64_MAX
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
using Dyn = Elf64_Dyn;
using Rel = Elf64_Rel;
using Rela = Elf64_Rela;
using Verdef = Elf64_Verdef;
using Verneed = Elf64_Verneed;
using Vernaux = Elf64_Vernaux;
constexpr uint64_t RelSym(uint64_t Info) { return ELF64_R_SYM(Info); }
constexpr uint64_t RelType(uint64_t Info) { return ELF64_R_TYPE(Info); }
constexpr unsigned char HostClass = ELFCLASS64;
constexpr unsigned char SymType(unsigned char Info) { return ELF64_ST_TYPE(Info); }
constexpr unsigned char SymBind(unsigned char Info) { return ELF64_ST_BIND(Info); }
constexpr unsigned char SymVisibility(unsigned char Other) { return ELF64_ST_VISIBILITY(Other); }
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
using Dyn = Elf32_Dyn;
using Rel = Elf32_Rel;
using Rela = Elf32_Rela;
using Verdef = Elf32_Verdef;
using Verneed = Elf32_Verneed;
using Vernaux = Elf32_Vernaux;
constexpr uint64_t RelSym(uint64_t Info) { return ELF32_R_SYM(Info); }
constexpr uint64_t RelType(uint64_t Info) { return ELF32_R_TYPE(Info); }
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

constexpr const char* DescriptorSection = ".qiv_package";
constexpr char DescriptorMagic[8] = {'Q', 'I', 'V', '_', 'P', 'K', 'G', '\0'};
constexpr uint32_t DescriptorFormat = 1;
constexpr uint64_t DescriptorHeader = 56;
constexpr uint64_t DescriptorLimit = 64 * 1024;
constexpr size_t NameLimit = 255;
constexpr uint32_t DescriptionLimit = 4096;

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
uint32_t Word(const std::vector<char>& B, uint64_t Offset) {
    uint32_t V;
    std::memcpy(&V, B.data() + Offset, sizeof V);
    return V;
}

bool ValidName(std::string_view N) {
    if (N.empty() || N.size() > NameLimit) return false;
    for (char C : N)
        if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '.' ||
              C == '+' || C == '-'))
            return false;
    return true;
}

std::vector<std::string> SplitPath(std::string_view P) {
    std::vector<std::string> Out;
    size_t Start = 0;
    while (Start <= P.size()) {
        const size_t Colon = std::min(P.find(':', Start), P.size());
        if (Colon > Start) Out.emplace_back(P.substr(Start, Colon - Start));
        Start = Colon + 1;
    }
    return Out;
}

class TParser {
public:
    TParser(const TSource& Src, const std::string& Name, bool NeedsEntry)
        : FSrc(Src), FName(Name), FSize(Src.Size()), FNeedsEntry(NeedsEntry) {}

    TPackageCheck Run() {
        if (Header() && Counts() && Segments() && SectionTable() && Sections() && (!FNeedsEntry || Entry()) && Links() &&
            LoaderTables() && Descriptor())
            FResult = {};
        FResult.Descriptor = std::move(FDescriptor);
        FResult.Links = std::move(FLinks);
        return std::move(FResult);
    }

private:
    const TSource& FSrc;
    const std::string& FName;
    const uint64_t FSize;
    const bool FNeedsEntry;
    TPackageDescriptor FDescriptor;
    TLibraryLinks FLinks;
    TPackageCheck FResult;

    Ehdr FHeader{};
    std::vector<Phdr> FSegments;
    std::vector<Shdr> FSections;
    uint64_t FSegmentCount = 0;
    uint64_t FSectionCount = 0;
    uint64_t FNameTable = SHN_UNDEF;  // index of the section-name table
    std::vector<Dyn> FDynamic;        // the dynamic section's entries up to DT_NULL

    bool Fail(TPackageFault Fault, const std::string& Why) {
        FResult.Fault = Fault;
        switch (Fault) {
            case TPackageFault::Damaged: FResult.Reason = FName + " is truncated or damaged: " + Why; break;
            case TPackageFault::WrongHost: FResult.Reason = FName + " is not a package for this host: " + Why; break;
            case TPackageFault::Unreadable: FResult.Reason = FName + " cannot be checked: " + Why; break;
            case TPackageFault::BadDescriptor: FResult.Reason = FName + " has a damaged package descriptor: " + Why; break;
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

    // The first section of the type, 0 when there is none.
    size_t SectionOfType(uint32_t Type) const {
        for (size_t I = 1; I < FSections.size(); ++I)
            if (FSections[I].sh_type == Type) return I;
        return 0;
    }

    // A string table's bytes, ending in a NUL so every name read at an offset inside stops inside.
    bool StringTable(size_t Index, std::vector<char>& Out, const std::string& What) {
        if (Index == 0 || Index >= FSections.size() || FSections[Index].sh_type != SHT_STRTAB)
            return Fail(TPackageFault::Damaged, What + " is not a string table");
        if (!SectionBytes(Index, Out, What)) return false;
        if (Out.empty() || Out.back() != '\0') return Fail(TPackageFault::Damaged, What + " does not end in a NUL");
        return true;
    }

    // DT_NEEDED, DT_RPATH, DT_RUNPATH and DT_SONAME from the dynamic section; none without one.
    bool Links() {
        const size_t Index = SectionOfType(SHT_DYNAMIC);
        if (!Index) return true;
        const Shdr& Table = FSections[Index];
        if (Table.sh_entsize != sizeof(Dyn) || Table.sh_size % sizeof(Dyn) != 0)
            return Fail(TPackageFault::Damaged, "its dynamic section has entries of " + std::to_string(Table.sh_entsize) +
                                                    " bytes in " + std::to_string(Table.sh_size) + ", not of " +
                                                    std::to_string(sizeof(Dyn)));
        std::vector<char> Names;
        if (!StringTable(Table.sh_link, Names, "the string table of its dynamic section")) return false;
        std::vector<Dyn> Entries;
        if (!ReadTable(Table.sh_offset, Table.sh_size / sizeof(Dyn), Entries, "its dynamic section")) return false;
        for (size_t I = 0; I < Entries.size() && Entries[I].d_tag != DT_NULL; ++I) {
            const Dyn& D = Entries[I];
            FDynamic.push_back(D);
            if (D.d_tag != DT_NEEDED && D.d_tag != DT_RPATH && D.d_tag != DT_RUNPATH && D.d_tag != DT_SONAME) continue;
            if (D.d_un.d_val >= Names.size())
                return Fail(TPackageFault::Damaged, "the string of its dynamic entry " + std::to_string(I) +
                                                        " lies outside its string table");
            const std::string_view V(Names.data() + D.d_un.d_val);
            if (D.d_tag == DT_NEEDED)
                FLinks.Needed.emplace_back(V);
            else if (D.d_tag == DT_SONAME)
                FLinks.SoName = V;
            else
                for (std::string& F : SplitPath(V)) (D.d_tag == DT_RPATH ? FLinks.RPath : FLinks.RunPath).push_back(std::move(F));
        }
        return true;
    }

    // ---- what the loader reads through the dynamic section ----
    // The loader trusts these tables without bounds: a version index past the versions the library
    // defines, a relocation naming a symbol past its table or writing outside its writable memory
    // make it read or write wherever that leads, which may crash one process and spare another.

    // The file offset of Len bytes at Address of the loaded image, when a segment maps them from the file.
    bool FileBytesAt(uint64_t Address, uint64_t Len, uint64_t& Offset) const {
        for (const Phdr& P : FSegments)
            if (P.p_type == PT_LOAD && Address >= P.p_vaddr && Address - P.p_vaddr <= P.p_filesz &&
                Len <= P.p_filesz - (Address - P.p_vaddr)) {
                Offset = P.p_offset + (Address - P.p_vaddr);
                return true;
            }
        return false;
    }

    bool Relocatable(uint64_t Address, bool TextRel) const {
        for (const Phdr& P : FSegments)
            if (P.p_type == PT_LOAD && (TextRel || (P.p_flags & PF_W)) && Address >= P.p_vaddr &&
                Address - P.p_vaddr <= P.p_memsz && sizeof(uintptr_t) <= P.p_memsz - (Address - P.p_vaddr))
                return true;
        return false;
    }

    bool DynamicValue(int64_t Tag, uint64_t& V) const {
        for (const Dyn& D : FDynamic)
            if (D.d_tag == Tag) {
                V = D.d_un.d_val;
                return true;
            }
        return false;
    }

    // One table the dynamic section names: Count entries of T at Address, from the file.
    template <class T>
    bool LoaderTable(uint64_t Address, uint64_t Count, std::vector<T>& Out, const std::string& What) {
        uint64_t Offset = 0;
        if (Count > UINT64_MAX / sizeof(T) || !FileBytesAt(Address, Count * sizeof(T), Offset))
            return Fail(TPackageFault::Damaged, What + " lies outside its loadable segments");
        return ReadTable(Offset, Count, Out, What);
    }

    bool LoaderTables() {
        const Phdr* Segment = nullptr;
        for (const Phdr& P : FSegments)
            if (P.p_type == PT_DYNAMIC) Segment = &P;
        if (!Segment) return true;  // the loader refuses such a library by itself
        const size_t Index = SectionOfType(SHT_DYNAMIC);
        uint64_t Offset = 0;
        if (!Index || FSections[Index].sh_addr != Segment->p_vaddr || !FileBytesAt(Segment->p_vaddr, sizeof(Dyn), Offset) ||
            Offset != FSections[Index].sh_offset)
            return Fail(TPackageFault::Damaged, "its dynamic segment is not its dynamic section");
        const size_t DynSym = SectionOfType(SHT_DYNSYM);
        const uint64_t Symbols = DynSym ? FSections[DynSym].sh_size / sizeof(Sym) : 0;
        uint64_t A = 0;
        if (DynamicValue(DT_SYMTAB, A) && (!DynSym || A != FSections[DynSym].sh_addr))
            return Fail(TPackageFault::Damaged, "the symbol table its dynamic section names is not its dynamic symbol table");
        if (DynamicValue(DT_STRTAB, A) &&
            (FSections[Index].sh_link >= FSections.size() || A != FSections[FSections[Index].sh_link].sh_addr))
            return Fail(TPackageFault::Damaged, "the string table its dynamic section names is not the one it links to");
        uint64_t Versions = 0;
        if (!VersionCount(Versions)) return false;
        if (DynamicValue(DT_VERSYM, A)) {
            std::vector<uint16_t> Index;
            if (!LoaderTable(A, Symbols, Index, "its symbol versions")) return false;
            for (size_t I = 0; I < Index.size(); ++I)
                if ((Index[I] & 0x7fff) > Versions || Versions == 0)
                    return Fail(TPackageFault::Damaged, "the version " + std::to_string(Index[I] & 0x7fff) +
                                                            " of its dynamic symbol " + std::to_string(I) +
                                                            " is none it defines or needs (" + std::to_string(Versions) + ")");
        }
        uint64_t Flags = 0, Size = 0, Kind = DT_RELA;
        DynamicValue(DT_FLAGS, Flags);
        const bool TextRel = DynamicValue(DT_TEXTREL, A) || (Flags & DF_TEXTREL);
        if (DynamicValue(DT_RELA, A) && DynamicValue(DT_RELASZ, Size) &&
            !Relocations<Rela>(A, Size, "its relocations", Symbols, TextRel))
            return false;
        if (DynamicValue(DT_REL, A) && DynamicValue(DT_RELSZ, Size) &&
            !Relocations<Rel>(A, Size, "its relocations", Symbols, TextRel))
            return false;
        if (DynamicValue(DT_JMPREL, A) && DynamicValue(DT_PLTRELSZ, Size)) {
            DynamicValue(DT_PLTREL, Kind);
            if (Kind == DT_RELA ? !Relocations<Rela>(A, Size, "its function relocations", Symbols, TextRel)
                                : !Relocations<Rel>(A, Size, "its function relocations", Symbols, TextRel))
                return false;
        }
        return true;
    }

    template <class R>
    bool Relocations(uint64_t Address, uint64_t Size, const std::string& What, uint64_t Symbols, bool TextRel) {
        if (Size % sizeof(R) != 0)
            return Fail(TPackageFault::Damaged, What + " take " + std::to_string(Size) + " bytes, not a multiple of " +
                                                    std::to_string(sizeof(R)));
        std::vector<R> Table;
        if (!LoaderTable(Address, Size / sizeof(R), Table, What)) return false;
        for (size_t I = 0; I < Table.size(); ++I) {
            const R& E = Table[I];
            if (RelSym(E.r_info) >= std::max<uint64_t>(Symbols, 1))
                return Fail(TPackageFault::Damaged, "the relocation " + std::to_string(I) + " of " + What + " names symbol " +
                                                        std::to_string(RelSym(E.r_info)) + ", past its " +
                                                        std::to_string(Symbols) + " dynamic symbols");
            // Type 0 is "none" on every machine: it writes nothing.
            if (RelType(E.r_info) != 0 && !Relocatable(E.r_offset, TextRel))
                return Fail(TPackageFault::Damaged, "the relocation " + std::to_string(I) + " of " + What +
                                                        " writes outside its writable segments");
        }
        return true;
    }

    // The highest version index the library defines or needs (0: none), the chains walked as the
    // loader walks them.
    bool VersionCount(uint64_t& Max) {
        uint64_t A = 0, N = 0;
        Max = 0;
        if (DynamicValue(DT_VERDEF, A)) {
            DynamicValue(DT_VERDEFNUM, N);
            for (uint64_t I = 0; I < N && I < FSize; ++I) {
                std::vector<Verdef> D;
                if (!LoaderTable(A, 1, D, "its version definitions")) return false;
                Max = std::max<uint64_t>(Max, D[0].vd_ndx & 0x7fff);
                if (!D[0].vd_next) break;
                A += D[0].vd_next;
            }
        }
        if (DynamicValue(DT_VERNEED, A)) {
            DynamicValue(DT_VERNEEDNUM, N);
            for (uint64_t I = 0; I < N && I < FSize; ++I) {
                std::vector<Verneed> V;
                if (!LoaderTable(A, 1, V, "its needed versions")) return false;
                uint64_t B = A + V[0].vn_aux;
                for (uint64_t J = 0; J < V[0].vn_cnt && J < FSize; ++J) {
                    std::vector<Vernaux> X;
                    if (!LoaderTable(B, 1, X, "its needed versions")) return false;
                    Max = std::max<uint64_t>(Max, X[0].vna_other & 0x7fff);
                    if (!X[0].vna_next) break;
                    B += X[0].vna_next;
                }
                if (!V[0].vn_next) break;
                A += V[0].vn_next;
            }
        }
        return true;
    }

    bool Descriptor() {
        size_t Found = 0;
        if (FNameTable != SHN_UNDEF) {
            std::vector<char> Names;
            if (!SectionBytes(FNameTable, Names, "its section-name table")) return false;
            for (size_t I = 1; I < FSections.size(); ++I) {
                const char* Start = Names.data() + FSections[I].sh_name;  // inside: Sections() proved it
                const std::string_view N(Start, strnlen(Start, Names.size() - FSections[I].sh_name));
                if (N != DescriptorSection) continue;
                if (Found)
                    return Fail(TPackageFault::BadDescriptor, std::string("it has more than one section ") + DescriptorSection);
                Found = I;
            }
        }
        if (!Found)
            return Fail(TPackageFault::NoDescriptor,
                        std::string("it has no package descriptor (section ") + DescriptorSection + ")");
        const Shdr& S = FSections[Found];
        if (S.sh_type == SHT_NOBITS) return Fail(TPackageFault::BadDescriptor, "its section holds no bytes in the file");
        if (S.sh_size > DescriptorLimit)
            return Fail(TPackageFault::BadDescriptor, "its section takes " + std::to_string(S.sh_size) +
                                                          " bytes, more than a descriptor may (" +
                                                          std::to_string(DescriptorLimit) + ")");
        std::vector<char> B;
        if (!SectionBytes(Found, B, "its package descriptor")) return false;
        return ParseDescriptor(B);
    }

    bool Bad(const std::string& Why) { return Fail(TPackageFault::BadDescriptor, Why); }

    bool ParseDescriptor(const std::vector<char>& B) {
        if (B.size() < DescriptorHeader)
            return Bad("its section holds " + std::to_string(B.size()) + " bytes, less than the " +
                       std::to_string(DescriptorHeader) + "-byte header");
        if (std::memcmp(B.data(), DescriptorMagic, sizeof DescriptorMagic) != 0) return Bad("it does not start with QIV_PKG");
        const uint32_t Size = Word(B, 8), Format = Word(B, 12);
        if (Format != DescriptorFormat)
            return Bad("its format is " + std::to_string(Format) + ", this host reads " + std::to_string(DescriptorFormat));
        if (Size < DescriptorHeader || Size > B.size())
            return Bad("it claims " + std::to_string(Size) + " bytes, its section holds " + std::to_string(B.size()));
        TPackageDescriptor& D = FDescriptor;
        D.HostVersion = Word(B, 16);
        D.Kind = Word(B, 20);
        std::memcpy(D.FileVersion, B.data() + 24, sizeof D.FileVersion);
        const uint32_t Units = Word(B, 32), Requires = Word(B, 36);
        const uint64_t StrOff = Word(B, 40), StrSize = Word(B, 44), TextOff = Word(B, 48), TextLen = Word(B, 52);
        if (D.Kind == 0 || (D.Kind & ~uint32_t(pkDesignTime | pkRunTime)))
            return Bad("its kind " + std::to_string(D.Kind) + " is neither design time nor run time");
        if (StrOff < DescriptorHeader || StrOff > Size || StrSize > Size - StrOff)
            return Bad("its names (" + std::to_string(StrSize) + " bytes at " + std::to_string(StrOff) +
                       ") lie outside its " + std::to_string(Size) + " bytes");
        if (TextLen > DescriptionLimit)
            return Bad("its description takes " + std::to_string(TextLen) + " code units, more than " +
                       std::to_string(DescriptionLimit));
        if (TextOff < DescriptorHeader || TextOff > Size || TextLen * 2 > Size - TextOff)
            return Bad("its description (" + std::to_string(TextLen) + " code units at " + std::to_string(TextOff) +
                       ") lies outside its " + std::to_string(Size) + " bytes");
        // Name, units, requires: exactly that many names, each ended by a NUL, nothing after.
        const uint64_t Want = uint64_t(Units) + Requires + 1;
        std::vector<std::string> Names;
        uint64_t At = StrOff;
        const uint64_t End = StrOff + StrSize;
        while (At < End) {
            if (Names.size() == Want) return Bad("its names hold more than the " + std::to_string(Want) + " it counts");
            const char* Start = B.data() + At;
            const size_t Len = strnlen(Start, End - At);
            if (At + Len == End) return Bad("its last name does not end in a NUL");
            const std::string_view N(Start, Len);
            if (!ValidName(N)) return Bad("its name " + std::to_string(Names.size()) + " is empty, too long or holds characters no name may");
            Names.emplace_back(N);
            At += Len + 1;
        }
        if (Names.size() != Want)
            return Bad("it counts " + std::to_string(Want) + " names, its names hold " + std::to_string(Names.size()));
        if (Units == 0) return Bad("it lists no units");
        D.Name = Names[0];
        D.Units.assign(Names.begin() + 1, Names.begin() + 1 + Units);
        D.Requires.assign(Names.begin() + 1 + Units, Names.end());
        D.Description.resize(size_t(TextLen));
        if (TextLen) std::memcpy(D.Description.data(), B.data() + TextOff, size_t(TextLen) * 2);
        for (size_t I = 0; I < D.Description.size(); ++I) {
            const char16_t C = D.Description[I];
            if (C == 0) return Bad("its description holds a NUL at code unit " + std::to_string(I));
            if (C >= 0xDC00 && C <= 0xDFFF)
                return Bad("its description is not UTF-16: a lone low surrogate at code unit " + std::to_string(I));
            if (C >= 0xD800 && C <= 0xDBFF) {
                if (I + 1 == D.Description.size() || D.Description[I + 1] < 0xDC00 || D.Description[I + 1] > 0xDFFF)
                    return Bad("its description is not UTF-16: a lone high surrogate at code unit " + std::to_string(I));
                ++I;
            }
        }
        return true;
    }
};

}  // namespace

// ---- entry points ----
std::string TPackageDescriptor::KindText() const {
    if ((Kind & pkDesignTime) && (Kind & pkRunTime)) return "design and run time";
    if (Kind & pkDesignTime) return "design time";
    if (Kind & pkRunTime) return "run time";
    return "none";
}

std::string TPackageDescriptor::FileVersionText() const {
    return std::to_string(FileVersion[0]) + "." + std::to_string(FileVersion[1]) + "." + std::to_string(FileVersion[2]) +
           "." + std::to_string(FileVersion[3]);
}

std::string TPackageDescriptor::DescriptionUtf8() const {
    std::string Out;
    for (size_t I = 0; I < Description.size(); ++I) {
        uint32_t C = Description[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Description.size() && Description[I + 1] >= 0xDC00 &&
            Description[I + 1] <= 0xDFFF)
            C = 0x10000 + ((C - 0xD800) << 10) + (Description[++I] - 0xDC00);
        Windows::AppendUtf8(Out, C);  // a lone surrogate (a text built by hand) becomes U+FFFD
    }
    return Out;
}

namespace {

TPackageCheck CheckOpen(const TPackageFile& File, const std::string& Shown, bool NeedsEntry) {
    return TParser(TFile(File.Fd(), File.Size()), Shown, NeedsEntry).Run();
}

TPackageCheck CheckFile(const std::string& Path, const std::string& Shown, bool NeedsEntry) {
    TPackageFile File;
    if (!File.Open(Path, Shown.empty() ? Path : Shown)) {
        TPackageCheck R;
        R.Fault = TPackageFault::Unreadable;
        R.Reason = File.Reason();
        return R;
    }
    return CheckOpen(File, Shown.empty() ? Path : Shown, NeedsEntry);
}

}  // namespace

TPackageCheck CheckPackageImage(const void* Data, size_t Size, const std::string& Name) {
    return TParser(TBytes(Data, Size), Name, true).Run();
}

TPackageCheck CheckPackageFile(const std::string& Path, const std::string& Shown) { return CheckFile(Path, Shown, true); }

TPackageCheck CheckPackageFile(const TPackageFile& File, const std::string& Shown) { return CheckOpen(File, Shown, true); }

TPackageCheck ReadPackageDescriptorImage(const void* Data, size_t Size, const std::string& Name) {
    return TParser(TBytes(Data, Size), Name, false).Run();
}

TPackageCheck ReadPackageDescriptor(const std::string& Path, const std::string& Shown) {
    return CheckFile(Path, Shown, false);
}

TPackageCheck ReadPackageDescriptor(const TPackageFile& File, const std::string& Shown) {
    return CheckOpen(File, Shown, false);
}

// ---- open files ----
int AboveStandardStreams(int Fd) {
    if (Fd < 0 || Fd > 2) return Fd;
    const int Moved = fcntl(Fd, F_DUPFD_CLOEXEC, 3);
    close(Fd);
    return Moved;
}

TPackageFile::TPackageFile(TPackageFile&& Other) noexcept { *this = std::move(Other); }

TPackageFile& TPackageFile::operator=(TPackageFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        FFd = std::exchange(Other.FFd, -1);
        FStatus = Other.FStatus;
        FReal = std::move(Other.FReal);
        FReason = std::move(Other.FReason);
    }
    return *this;
}

TPackageFile::~TPackageFile() { Close(); }

void TPackageFile::Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
}

bool TPackageFile::Open(const std::string& Path, const std::string& Shown) {
    Close();
    FReal.clear();
    auto Refuse = [&](const std::string& Why) {
        Close();
        FReason = Why;
        return false;
    };
    struct stat St {};
    if (stat(Path.c_str(), &St) != 0) return Refuse(Shown + ": " + std::strerror(errno));
    // A FIFO or device would block or never end; only a plain file is opened at all.
    if (!S_ISREG(St.st_mode)) return Refuse(Shown + " is not a regular file");
    FFd = AboveStandardStreams(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (FFd < 0) return Refuse(Shown + ": " + std::strerror(errno));
    if (fstat(FFd, &FStatus) != 0 || !S_ISREG(FStatus.st_mode)) return Refuse(Shown + " is not a regular file");
    char Buf[PATH_MAX];
    const ssize_t N = readlink(LoaderPath().c_str(), Buf, sizeof Buf);
    if (N > 0 && size_t(N) < sizeof Buf) FReal.assign(Buf, size_t(N));
    // The kernel marks the name of a file no longer under it (proc(5)); its folder stays the one
    // it was opened in, and the file held open is still the one checked and loaded.
    const std::string Gone = " (deleted)";
    struct stat Now {};
    const bool There = stat(FReal.c_str(), &Now) == 0 && Now.st_dev == FStatus.st_dev && Now.st_ino == FStatus.st_ino;
    if (!There && FReal.size() > Gone.size() && FReal.compare(FReal.size() - Gone.size(), Gone.size(), Gone) == 0)
        FReal.resize(FReal.size() - Gone.size());
    FReason.clear();
    return true;
}

std::string TPackageFile::LoaderPath() const { return "/proc/self/fd/" + std::to_string(FFd); }

bool TPackageFile::Unchanged() const {
    struct stat St {};
    // Not its change time: a new link to the file (a rename over its path) moves that too.
    return fstat(FFd, &St) == 0 && St.st_size == FStatus.st_size && St.st_mtim.tv_sec == FStatus.st_mtim.tv_sec &&
           St.st_mtim.tv_nsec == FStatus.st_mtim.tv_nsec;
}

bool TPackageFile::Digest(TSha256::TDigest& Out) const {
    TSha256 Sha;
    std::vector<char> Buf(size_t(1) << 18);
    const TFile Src(FFd, Size());
    for (uint64_t At = 0; At < Size();) {
        const size_t Len = size_t(std::min<uint64_t>(Buf.size(), Size() - At));
        if (!Src.Read(At, Buf.data(), Len)) return false;
        Sha.Update(Buf.data(), Len);
        At += Len;
    }
    Out = Sha.Final();
    return true;
}

namespace {

// What is wrong with the owner or mode of a file or folder that only its owner may change.
std::string WritableByOthers(const struct stat& St) {
    const uid_t Me = geteuid();
    if (St.st_uid != Me && St.st_uid != 0)
        return "belongs to user " + std::to_string(St.st_uid) + ", neither to this user (" + std::to_string(Me) +
               ") nor to root";
    if (St.st_mode & (S_IWGRP | S_IWOTH)) {
        char Mode[8];
        std::snprintf(Mode, sizeof Mode, "%04o", unsigned(St.st_mode & 07777));
        return std::string("may be written by others than its owner (mode ") + Mode + ")";
    }
    return {};
}

}  // namespace

std::string TPackageFile::OthersMayWrite(const std::string& Shown) const {
    if (const std::string Why = WritableByOthers(FStatus); !Why.empty()) return Shown + " " + Why;
    const size_t Slash = FReal.rfind('/');
    const std::string Folder = Slash == 0 || Slash == std::string::npos ? "/" : FReal.substr(0, Slash);
    struct stat St {};
    if (stat(Folder.c_str(), &St) != 0) return Shown + " lies in " + Folder + ": " + std::strerror(errno);
    if (const std::string Why = WritableByOthers(St); !Why.empty()) return Shown + " lies in " + Folder + ", which " + Why;
    return {};
}

}  // namespace Vcl
