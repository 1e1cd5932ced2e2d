#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/Packages.h"

namespace {

using namespace Vcl;

class TWidgetA : public TComponent {
    VCL_CLASS(TWidgetA)
public:
    using TComponent::TComponent;
};
class TWidgetB : public TComponent {
    VCL_CLASS(TWidgetB)
public:
    using TComponent::TComponent;
};
class TWidgetC : public TComponent {
    VCL_CLASS(TWidgetC)
public:
    using TComponent::TComponent;
};

class Palette : public ::testing::Test {
protected:
    void SetUp() override { ClearPalette(); }
    void TearDown() override {
        ClearPalette();
        UnregisterResource("TWIDGETA");
    }
    static std::vector<std::string> Names(const TPalettePage& P) {
        std::vector<std::string> N;
        for (auto& E : P.Entries) N.push_back(E.Class.Name);
        return N;
    }
};

TEST_F(Palette, PagesKeepTheOrderOfFirstRegistrationAndEntriesTheirOrder) {
    RegisterComponents("Second", {ComponentClass<TWidgetC>()});
    RegisterComponents("First", {ComponentClass<TWidgetB>(), ComponentClass<TWidgetA>()});
    RegisterComponents("second", {ComponentClass<TWidgetA>("TWidgetA")});  // same page, other casing
    RegisterComponents("First", {ComponentClass<TWidgetB>()});             // already there: stays put

    const auto& Pages = PalettePages();
    ASSERT_EQ(Pages.size(), 2u);
    EXPECT_EQ(Pages[0].Name, "Second");
    EXPECT_EQ(Pages[1].Name, "First");
    EXPECT_EQ(Names(Pages[0]), (std::vector<std::string>{"TWidgetC", "TWidgetA"}));
    EXPECT_EQ(Names(Pages[1]), (std::vector<std::string>{"TWidgetB", "TWidgetA"}));
    EXPECT_EQ(FindPalettePage("FIRST"), &Pages[1]);
    EXPECT_EQ(FindPalettePage("Third"), nullptr);
}

TEST_F(Palette, RegisteredClassesAreCreatableByNameWithTheirOwner) {
    RegisterComponents("First", {ComponentClass<TWidgetB>()});
    const TComponentClass* C = GetClass("twidgetb");
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(*C->Type, typeid(TWidgetB));
    TComponent Owner(nullptr);
    TComponent* W = C->Create(&Owner);
    EXPECT_STREQ(W->ClassName(), "TWidgetB");
    EXPECT_EQ(W->Owner(), &Owner);
    EXPECT_EQ(Owner.ComponentCount(), 1);
}

TEST_F(Palette, EntriesCarryTheResourceNamedAfterTheClassInUpperCase) {
    RegisterResource("TWidgetA", {9, 9});
    RegisterResource("twidgeta", {7, 8, 9});  // the same name: replaces
    RegisterComponents("First", {ComponentClass<TWidgetA>(), ComponentClass<TWidgetC>()});
    ASSERT_NE(FindPaletteEntry("TWidgetA"), nullptr);
    EXPECT_EQ(FindPaletteEntry("TWidgetA")->Bitmap, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_TRUE(FindPaletteEntry("TWidgetC")->Bitmap.empty()) << "no resource, no bitmap";
    EXPECT_EQ(FindPaletteEntry("TWidgetD"), nullptr);
}

TEST(Package, LoadingCallsRegisterAndUnloadingTakesItsEntriesOff) {
    ClearPalette();
    HMODULE M = LoadPackage(QIVTEST_SAMPLE_PKG);
    ASSERT_NE(M, nullptr);
    const TPaletteEntry* E = FindPaletteEntry("TSampleGadget");
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(FindPalettePage("Samples")->Entries.size(), 1u);
    EXPECT_EQ(E->Bitmap, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_NE(GetClass("TSampleGadget"), nullptr);

    UnloadPackage(M);
    EXPECT_EQ(FindPaletteEntry("TSampleGadget"), nullptr);
    EXPECT_EQ(GetClass("TSampleGadget"), nullptr);
    ClearPalette();
}

// Raises EPackageError framed "Can't load package <Path>.\n<reason>" and leaves the palette empty.
void ExpectRefused(const std::string& Path, const std::string& Reason) {
    ClearPalette();
    try {
        LoadPackage(Path);
        ADD_FAILURE() << "loading " << Path << " must raise";
    } catch (const EPackageError& E) {
        const std::string M = E.what();
        EXPECT_EQ(M.rfind("Can't load package " + Path + ".\n", 0), 0u) << M;
        EXPECT_NE(M.find(Reason), std::string::npos) << M;
    }
    EXPECT_TRUE(PalettePages().empty());
}

struct TLoadFailure {
    const char* Label;
    std::string Path;
    const char* Reason;  // part of the message's second line
};

TEST(Package, UnloadablePackagesRaiseWithThePathAndTheReason) {
    const TLoadFailure Cases[] = {
        {"missing file", "/nonexistent/libpack_Nothing.so", "No such file"},
        {"required library absent", QIVTEST_NEEDS_ABSENT_PKG, "libqivtest_nowhere.so.1"},
        {"not a shared library", __FILE__, " is not a package: it is not an ELF file"},
        {"a folder", "/tmp", "/tmp is not a regular file"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        ExpectRefused(C.Path, C.Reason);
    }
    EXPECT_THROW(UnloadPackage(nullptr), EPackageError);
}

// ---- files the check refuses ----

std::vector<char> ReadAll(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& Path, const std::vector<char>& Bytes) {
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    F.write(Bytes.data(), std::streamsize(Bytes.size()));
    ASSERT_TRUE(F.flush()) << Path;
}

template <class T>
T At(const std::vector<char>& B, uint64_t Offset) {
    T V;
    std::memcpy(&V, B.data() + Offset, sizeof V);
    return V;
}
template <class T>
void Put(std::vector<char>& B, uint64_t Offset, const T& V) {
    std::memcpy(B.data() + Offset, &V, sizeof V);
}

// A scratch folder, removed with everything in it.
class TScratch {
public:
    TScratch() {
        std::string T = std::filesystem::temp_directory_path() / "qivpkgXXXXXX";
        if (!mkdtemp(T.data())) throw std::runtime_error("mkdtemp");
        Dir = T;
    }
    ~TScratch() { std::filesystem::remove_all(Dir); }
    std::string operator/(const std::string& Name) const { return Dir + "/" + Name; }
    std::string Dir;
};

class PackageCheck : public ::testing::Test {
protected:
    void SetUp() override {
        Sample = ReadAll(QIVTEST_SAMPLE_PKG);
        ASSERT_GT(Sample.size(), sizeof(Elf64_Ehdr));
        Header = At<Elf64_Ehdr>(Sample, 0);
        ClearPalette();
    }
    void TearDown() override {
        SetPackageFolders({});
        ClearPalette();
    }
    // The sample package's bytes with a change, written to the scratch folder.
    std::string Copy(const std::string& Name, const std::vector<char>& Bytes) {
        const std::string P = Scratch / Name;
        WriteAll(P, Bytes);
        return P;
    }
    std::vector<char> Cut(uint64_t Size) const { return {Sample.begin(), Sample.begin() + std::ptrdiff_t(Size)}; }
    Elf64_Shdr Section(uint64_t I) const { return At<Elf64_Shdr>(Sample, Header.e_shoff + I * sizeof(Elf64_Shdr)); }
    uint64_t SectionOfType(uint32_t Type) const {
        for (uint64_t I = 1; I < Header.e_shnum; ++I)
            if (Section(I).sh_type == Type) return I;
        ADD_FAILURE() << "no section of type " << Type;
        return 0;
    }

    TScratch Scratch;
    std::vector<char> Sample;
    Elf64_Ehdr Header{};
};

struct TDamage {
    const char* Label;
    std::vector<char> Bytes;
    TPackageFault Fault;
    std::string Reason;
};

TEST_F(PackageCheck, DamagedOrForeignCopiesOfAPackageAreRefusedBeforeTheLoaderSeesThem) {
    ASSERT_EQ(Header.e_ident[EI_CLASS], ELFCLASS64) << "the cases below are written for this host's 64-bit ELF";
    uint64_t LastLoad = 0, LastLoadEnd = 0;
    for (uint64_t I = 0; I < Header.e_phnum; ++I) {
        const auto P = At<Elf64_Phdr>(Sample, Header.e_phoff + I * sizeof(Elf64_Phdr));
        if (P.p_type == PT_LOAD && P.p_filesz > 0) LastLoad = P.p_offset + P.p_filesz / 2, LastLoadEnd = P.p_offset + P.p_filesz;
    }
    ASSERT_GT(LastLoad, Header.e_phoff + Header.e_phnum * sizeof(Elf64_Phdr));
    ASSERT_LT(LastLoadEnd + 16, Header.e_shoff) << "non-loaded sections lie between the segments and the headers";

    auto Flip = [&](auto&& Change) {
        std::vector<char> B = Sample;
        Change(B);
        return B;
    };
    const uint64_t DynSym = SectionOfType(SHT_DYNSYM);
    const Elf64_Shdr Names = Section(Section(DynSym).sh_link);
    uint64_t Entry = 0;  // the file offset of QIV_Register's symbol
    for (uint64_t Off = Section(DynSym).sh_offset; Off < Section(DynSym).sh_offset + Section(DynSym).sh_size;
         Off += sizeof(Elf64_Sym))
        if (std::strcmp(Sample.data() + Names.sh_offset + At<Elf64_Sym>(Sample, Off).st_name, "QIV_Register") == 0)
            Entry = Off;
    ASSERT_NE(Entry, 0u);
    const uint64_t Versions = Section(SectionOfType(SHT_GNU_versym)).sh_offset;
    const uint64_t Relocation = Section(SectionOfType(SHT_RELA)).sh_offset;
    uint64_t DynamicSegment = 0;  // the file offset of its program header
    for (uint64_t I = 0; I < Header.e_phnum; ++I)
        if (At<Elf64_Phdr>(Sample, Header.e_phoff + I * sizeof(Elf64_Phdr)).p_type == PT_DYNAMIC)
            DynamicSegment = Header.e_phoff + I * sizeof(Elf64_Phdr);
    ASSERT_NE(DynamicSegment, 0u);
    const std::vector<TDamage> Cases = {
        {"empty", {}, TPackageFault::NotElf, "it is empty"},
        {"cut inside the magic", Cut(3), TPackageFault::NotElf, "it is not an ELF file"},
        {"cut inside the ELF header", Cut(40), TPackageFault::Damaged, "its ELF header ends at byte 64, past the end"},
        {"cut inside the program headers", Cut(Header.e_phoff + sizeof(Elf64_Phdr) + 5), TPackageFault::Damaged,
         "its program header table ends"},
        {"cut inside a segment", Cut(LastLoad), TPackageFault::Damaged, "its loadable segment"},
        {"cut between the segments and the section headers", Cut(LastLoadEnd + 16), TPackageFault::Damaged,
         "its section header table ends"},
        {"a section past the end",
         Flip([&](auto& B) {
             const uint64_t Last = Header.e_shoff + (Header.e_shnum - 1) * sizeof(Elf64_Shdr);
             Put<uint64_t>(B, Last + offsetof(Elf64_Shdr, sh_offset), B.size() - 8);
         }),
         TPackageFault::Damaged, "its section " + std::to_string(Header.e_shnum - 1) + " ends at byte"},
        {"cut before the section headers", Cut(Header.e_shoff), TPackageFault::Damaged, "its section header table ends"},
        {"cut inside the section headers", Cut(Sample.size() - 1), TPackageFault::Damaged, "its section header table ends"},
        {"not ELF", Flip([](auto& B) { B[1] = 'X'; }), TPackageFault::NotElf, "it is not an ELF file"},
        {"32-bit", Flip([](auto& B) { B[EI_CLASS] = ELFCLASS32; }), TPackageFault::WrongHost,
         "it is a 32-bit ELF object, this host loads 64-bit ones"},
        {"big-endian", Flip([](auto& B) { B[EI_DATA] = ELFDATA2MSB; }), TPackageFault::WrongHost,
         "it is big-endian, this host is little-endian"},
        {"another machine", Flip([](auto& B) { Put<uint16_t>(B, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64); }),
         TPackageFault::WrongHost, "it is built for AArch64, this host is x86-64"},
        {"an executable", Flip([](auto& B) { Put<uint16_t>(B, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }),
         TPackageFault::NotSharedObject, "it is an executable, not a shared object"},
        {"a segment past the end",
         Flip([&](auto& B) {
             Put<uint64_t>(B, Header.e_phoff + offsetof(Elf64_Phdr, p_filesz), uint64_t(1) << 62);
         }),
         TPackageFault::Damaged, "its loadable segment 0 ends"},
        {"a section-name table index out of range",
         Flip([&](auto& B) { Put<uint16_t>(B, offsetof(Elf64_Ehdr, e_shstrndx), uint16_t(Header.e_shnum + 3)); }),
         TPackageFault::Damaged, "section-name table index"},
        {"a section name outside its table",
         Flip([&](auto& B) { Put<uint32_t>(B, Header.e_shoff + sizeof(Elf64_Shdr) + offsetof(Elf64_Shdr, sh_name), 0xFFFFFFF0u); }),
         TPackageFault::Damaged, "the name of its section 1 lies outside"},
        {"a symbol name outside its table",
         Flip([&](auto& B) {
             Put<uint32_t>(B, Section(DynSym).sh_offset + sizeof(Elf64_Sym) + offsetof(Elf64_Sym, st_name), 0xFFFFFFF0u);
         }),
         TPackageFault::Damaged, "the name of its dynamic symbol 1 lies outside"},
        {"dynamic symbols with a wrong entry size",
         Flip([&](auto& B) {
             Put<uint64_t>(B, Header.e_shoff + DynSym * sizeof(Elf64_Shdr) + offsetof(Elf64_Shdr, sh_entsize), 7);
         }),
         TPackageFault::Damaged, "its dynamic symbol table has entries of 7 bytes"},
        {"dynamic names without their final NUL",
         Flip([&](auto& B) { B[Names.sh_offset + Names.sh_size - 1] = 'x'; }), TPackageFault::Damaged,
         "its dynamic string table does not end in a NUL"},
        {"the entry marked as data",
         Flip([&](auto& B) { B[Entry + offsetof(Elf64_Sym, st_info)] = ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT); }),
         TPackageFault::BadEntry, "its registration entry QIV_Register is a data object, not a function"},
        {"the entry local",
         Flip([&](auto& B) { B[Entry + offsetof(Elf64_Sym, st_info)] = ELF64_ST_INFO(STB_LOCAL, STT_FUNC); }),
         TPackageFault::BadEntry, "its registration entry QIV_Register is local, not exported"},
        {"the entry hidden", Flip([&](auto& B) { B[Entry + offsetof(Elf64_Sym, st_other)] = STV_HIDDEN; }),
         TPackageFault::BadEntry, "its registration entry QIV_Register is hidden, not exported"},
        {"the entry in a data section",
         Flip([&](auto& B) { Put<uint16_t>(B, Entry + offsetof(Elf64_Sym, st_shndx), uint16_t(DynSym)); }),
         TPackageFault::BadEntry, "its registration entry QIV_Register does not lie in code"},
        {"the entry undefined",
         Flip([&](auto& B) { Put<uint16_t>(B, Entry + offsetof(Elf64_Sym, st_shndx), uint16_t(SHN_UNDEF)); }),
         TPackageFault::NoEntry, "it has no registration entry QIV_Register"},
        // What the loader reads without bounds, where it would read or write past the library.
        {"a symbol version it neither defines nor needs", Flip([&](auto& B) { Put<uint16_t>(B, Versions + 2, 0x7ff0); }),
         TPackageFault::Damaged, "the version 32752 of its dynamic symbol 1 is none it defines or needs"},
        {"a relocation naming a symbol past the table",
         Flip([&](auto& B) {
             const auto R = At<Elf64_Rela>(B, Relocation);
             Put<uint64_t>(B, Relocation + offsetof(Elf64_Rela, r_info), ELF64_R_INFO(0xffffu, ELF64_R_TYPE(R.r_info)));
         }),
         TPackageFault::Damaged, "the relocation 0 of its relocations names symbol 65535, past its"},
        {"a relocation writing outside the library",
         Flip([&](auto& B) { Put<uint64_t>(B, Relocation + offsetof(Elf64_Rela, r_offset), 0x7fffffff); }),
         TPackageFault::Damaged, "the relocation 0 of its relocations writes outside its writable segments"},
        {"a dynamic segment elsewhere than the dynamic section",
         Flip([&](auto& B) {
             Put<uint64_t>(B, DynamicSegment + offsetof(Elf64_Phdr, p_vaddr),
                           At<Elf64_Phdr>(B, DynamicSegment).p_vaddr + sizeof(Elf64_Dyn));
         }),
         TPackageFault::Damaged, "its dynamic segment is not its dynamic section"},
    };
    for (size_t I = 0; I < Cases.size(); ++I) {
        const TDamage& C = Cases[I];
        SCOPED_TRACE(C.Label);
        const std::string P = Copy("libpack_Damaged" + std::to_string(I) + ".so", C.Bytes);
        const TPackageCheck R = CheckPackageFile(P);
        EXPECT_EQ(R.Fault, C.Fault) << R.Reason;
        EXPECT_EQ(R.Reason.rfind(P + " is ", 0), 0u) << R.Reason;
        EXPECT_NE(R.Reason.find(C.Reason), std::string::npos) << R.Reason;
        const TPackageCheck InMemory = CheckPackageImage(C.Bytes.data(), C.Bytes.size(), P);
        EXPECT_EQ(InMemory.Fault, R.Fault);
        EXPECT_EQ(InMemory.Reason, R.Reason);
        ExpectRefused(P, C.Reason);
    }
}

TEST_F(PackageCheck, ASparseFileClaimingHugeTablesIsRefusedWithoutReadingThem) {
    const uint64_t DynSym = SectionOfType(SHT_DYNSYM);
    const uint64_t Claim = (uint64_t(3) << 30) / sizeof(Elf64_Sym) * sizeof(Elf64_Sym);
    std::vector<char> B = Sample;
    const uint64_t Entry = Header.e_shoff + DynSym * sizeof(Elf64_Shdr);
    Put<uint64_t>(B, Entry + offsetof(Elf64_Shdr, sh_offset), B.size());
    Put<uint64_t>(B, Entry + offsetof(Elf64_Shdr, sh_size), Claim);
    const std::string P = Copy("libpack_Sparse.so", B);
    std::filesystem::resize_file(P, B.size() + Claim);  // holes, no blocks
    const TPackageCheck R = CheckPackageFile(P);
    EXPECT_EQ(R.Fault, TPackageFault::Unreadable) << R.Reason;
    EXPECT_EQ(R.Reason, P + " cannot be checked: its dynamic symbol table takes " + std::to_string(Claim) +
                            " bytes, more than a package's tables may (1073741824)");
}

TEST_F(PackageCheck, LibrariesWithoutAFunctionEntryAreRefusedAndNothingOfThemRuns) {
    ASSERT_EQ(getenv("QIVTEST_CONSTRUCTOR_RAN"), nullptr);
    const struct {
        const char* Label;
        std::string Path;
        TPackageFault Fault;
        const char* Reason;
    } Cases[] = {
        {"a variable as the entry", QIVTEST_DATA_ENTRY, TPackageFault::BadEntry,
         " is not a package: its registration entry QIV_Register is a data object, not a function"},
        {"a constructor and no entry", QIVTEST_CONSTRUCTOR_NO_ENTRY, TPackageFault::NoEntry,
         " is not a package: it has no registration entry QIV_Register"},
        {"the utilities package alone", QIVTEST_UTILITIES_PKG, TPackageFault::NoEntry,
         " is not a package: it has no registration entry QIV_Register"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        const TPackageCheck R = CheckPackageFile(C.Path);
        EXPECT_EQ(R.Fault, C.Fault) << R.Reason;
        EXPECT_EQ(R.Reason, C.Path + C.Reason);
        ExpectRefused(C.Path, C.Path + C.Reason);
    }
    EXPECT_EQ(getenv("QIVTEST_CONSTRUCTOR_RAN"), nullptr) << "the refused library's constructor ran";
    // The mark is real: loading the library does leave it.
    void* H = dlopen(QIVTEST_CONSTRUCTOR_NO_ENTRY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(H, nullptr) << dlerror();
    EXPECT_STREQ(getenv("QIVTEST_CONSTRUCTOR_RAN"), "1");
    dlclose(H);
    unsetenv("QIVTEST_CONSTRUCTOR_RAN");
}

TEST_F(PackageCheck, ASystemLibraryIsNoPackage) {
    void* H = dlopen("libz.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!H) GTEST_SKIP() << "no libz.so.1 on this machine";
    link_map* Map = nullptr;
    ASSERT_EQ(dlinfo(H, RTLD_DI_LINKMAP, &Map), 0);
    const std::string Path = Map->l_name;
    dlclose(H);
    const TPackageCheck R = CheckPackageFile(Path);
    EXPECT_EQ(R.Fault, TPackageFault::NoEntry) << R.Reason;
    ExpectRefused(Path, Path + " is not a package: it has no registration entry QIV_Register");
}

TEST_F(PackageCheck, PackagesPass) {
    for (const char* P : {QIVTEST_SAMPLE_PKG, QIVTEST_TINY_PKG, QIVTEST_NEEDS_ABSENT_PKG}) {
        const TPackageCheck R = CheckPackageFile(P);
        EXPECT_TRUE(R) << R.Reason;
        EXPECT_EQ(R.Reason, "");
    }
    HMODULE M = LoadPackage(QIVTEST_TINY_PKG);
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(PalettePages().empty()) << "its Register registers nothing";
    UnloadPackage(M);
}

// ---- package folders ----

TEST_F(PackageCheck, PackagesLoadOnlyFromDirectlyInsideTheGivenFolders) {
    namespace fs = std::filesystem;
    for (const char* D : {"in", "out", "in/sub"}) fs::create_directory(Scratch / D);
    const std::string Inside = Copy("in/libpack_Sample.so", Sample);
    const std::string Outside = Copy("out/libpack_Sample.so", Sample);
    const std::string Deeper = Copy("in/sub/libpack_Sample.so", Sample);
    fs::create_symlink(Outside, Scratch / "in/libpack_Link.so");
    fs::create_symlink(Inside, Scratch / "in/libpack_Alias.so");
    fs::create_directory_symlink(Scratch / "in", Scratch / "in-link");

    SetPackageFolders({Scratch / "in-link"});
    ASSERT_EQ(PackageFolders(), (std::vector<std::string>{fs::canonical(Scratch / "in")})) << "kept as its real path";
    for (const std::string& P : {Inside, Scratch / "in/libpack_Alias.so", Scratch / "in-link/libpack_Sample.so"}) {
        SCOPED_TRACE(P);
        HMODULE M = LoadPackage(P);
        EXPECT_NE(FindPaletteEntry("TSampleGadget"), nullptr);
        UnloadPackage(M);
    }
    const std::string Folder = fs::canonical(Scratch / "in");
    ExpectRefused(Outside, Outside + " is not in a package folder: its file " + fs::canonical(Outside).string() +
                               " lies outside " + Folder);
    ExpectRefused(Scratch / "in/libpack_Link.so", "its file " + fs::canonical(Outside).string() + " lies outside");
    ExpectRefused(Deeper, "its file " + fs::canonical(Deeper).string() + " lies outside");

    AddPackageFolder(Scratch / "out");
    AddPackageFolder(Scratch / "out/");  // the same folder: kept once
    EXPECT_EQ(PackageFolders().size(), 2u);
    HMODULE M = LoadPackage(Scratch / "in/libpack_Link.so");
    EXPECT_NE(FindPaletteEntry("TSampleGadget"), nullptr);
    UnloadPackage(M);

    for (const std::string& Bad : {Scratch / "none", Inside}) {
        SCOPED_TRACE(Bad);
        try {
            AddPackageFolder(Bad);
            ADD_FAILURE() << "a folder that is none must raise";
        } catch (const EPackageError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("Package folder " + Bad + ": ", 0), 0u) << E.what();
        }
    }
    EXPECT_EQ(PackageFolders().size(), 2u) << "a refused folder changes nothing";
}

}  // namespace

// ---- package descriptors ----

namespace {

std::string Suffixed(const std::string& Name, int Version = QIVTEST_HOST_VERSION) {
    return Name + "_d" + std::to_string(Version);
}

TEST(PackageDescriptor, TheBuiltPackagesDescribeThemselves) {
    const std::string S = Suffixed("");
    const std::vector<std::string> Platform =
        QIVTEST_HOST_VERSION >= 6
            ? std::vector<std::string>{"qivplat_vcl" + S, "qivplat_vcldb" + S, "qivplat_rtl" + S, "qivplat_dbrtl" + S}
            : std::vector<std::string>{"qivplat_vcl" + S, "qivplat_vcldb" + S};
    std::vector<std::string> EditRequires = {"pack_TQIVBmpUtils" + S};
    EditRequires.insert(EditRequires.end(), Platform.begin(), Platform.end());
    const std::vector<std::string> UtilsRequires = QIVTEST_HOST_VERSION >= 6
                                                       ? std::vector<std::string>{"qivplat_vcl" + S, "qivplat_rtl" + S}
                                                       : std::vector<std::string>{"qivplat_vcl" + S};
    const struct {
        const char* File;
        std::string Name;
        std::vector<std::string> Units, Requires;
        std::u16string Description;
    } Cases[] = {
        {QIVTEST_EDIT_PKG, "pack_TOrvixEdit" + S,
         {"pack_TOrvixEdit" + S, "OrvixEdit", "QIVEdit", "SysInit", "OrvixDBEdit", "QIVEdit_Reg"}, EditRequires,
         u"QIV Software edit controls – TOrvixEdit and TOrvixDBEdit"},
        {QIVTEST_UTILITIES_PKG, "pack_TQIVBmpUtils" + S, {"pack_TQIVBmpUtils" + S, "QIVBmpUtils", "SysInit"}, UtilsRequires,
         u"QIV Software bitmap utilities – ARGB surfaces, blends and anti-aliased rounded regions"},
        {QIVTEST_TINY_PKG, "pack_Tiny" + S, {"pack_Tiny" + S, "Tiny"}, {"pack_TinyDep" + S},
         u"Tiny package – \U0001D11E beyond the basic plane"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        const TPackageCheck R = ReadPackageDescriptor(C.File);
        ASSERT_TRUE(R) << R.Reason;
        const TPackageDescriptor& D = R.Descriptor;
        EXPECT_EQ(D.Name, C.Name);
        EXPECT_EQ(D.Units, C.Units);
        EXPECT_EQ(D.Requires, C.Requires);
        EXPECT_EQ(D.HostVersion, uint32_t(QIVTEST_HOST_VERSION));
        EXPECT_EQ(D.Kind, uint32_t(pkDesignTime | pkRunTime));
        EXPECT_EQ(D.KindText(), "design and run time");
        EXPECT_EQ(D.FileVersionText(), "1.0.0.0");
        EXPECT_EQ(D.Description, C.Description);
    }
    const TPackageCheck Tiny = ReadPackageDescriptor(QIVTEST_TINY_PKG);
    EXPECT_EQ(Tiny.Descriptor.DescriptionUtf8(), "Tiny package – \xF0\x9D\x84\x9E beyond the basic plane");
    EXPECT_TRUE(CheckPackageFile(QIVTEST_EDIT_PKG)) << "the edit-controls package is a package, described";
}

class RequiredPackages : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QIVTEST_TINY_RAN");
        ClearPalette();
    }
    void TearDown() override {
        SetHostVersion(QIVTEST_HOST_VERSION);
        ClearPalette();
        unsetenv("QIVTEST_TINY_RAN");
    }
    // The tiny package copied to a folder of its own, with Dep (if any) as the library it links.
    std::string Place(const std::string& Folder, const char* Dep) {
        namespace fs = std::filesystem;
        fs::create_directory(Scratch / Folder);
        const std::string P = Scratch / (Folder + "/libqivtest_tiny_pkg.so");
        fs::copy_file(QIVTEST_TINY_PKG, P);
        if (Dep) fs::copy_file(Dep, Scratch / (Folder + "/libqivtest_tinydep.so"));
        return P;
    }
    TScratch Scratch;
};

TEST_F(RequiredPackages, AMissingOrMismatchedRequiredPackageIsRefusedByNameAndNothingRuns) {
    const std::string Tiny = Suffixed("pack_Tiny"), Dep = Suffixed("pack_TinyDep");
    const std::string Other = Suffixed("pack_TinyDep", QIVTEST_OTHER_VERSION);
    const std::string Requires = Tiny + " requires the package " + Dep;
    const struct {
        const char* Label;
        const char* Dep;
        std::string Reason;  // the message's second line starts with it
        std::string Detail;  // and holds this
    } Cases[] = {
        {"missing", nullptr, Requires + ", which is missing: no library it loads is that package",
         "; not found: libqivtest_tinydep.so"},
        {"another host's build", QIVTEST_TINYDEP_OTHER, Requires + ", but ",
         "/libqivtest_tinydep.so is the package " + Other + " (host version " + std::to_string(QIVTEST_OTHER_VERSION) + ")"},
        {"the same name built for another host", QIVTEST_TINYDEP_SAME_OTHER,
         Requires + " for host version " + std::to_string(QIVTEST_HOST_VERSION) + ", but ",
         "/libqivtest_tinydep.so is one for host version " + std::to_string(QIVTEST_OTHER_VERSION)},
        {"a library without a descriptor", QIVTEST_TINYDEP_BARE, Requires + ", which is missing", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        const std::string P = Place(C.Label, C.Dep);
        ExpectRefused(P, C.Reason);
        try {
            LoadPackage(P);
        } catch (const EPackageError& E) {
            const std::string M = E.what();
            const std::string Second = M.substr(M.find('\n') + 1);
            EXPECT_EQ(Second.rfind(C.Reason, 0), 0u) << Second;
            EXPECT_NE(Second.find(C.Detail), std::string::npos) << Second;
        }
    }
    EXPECT_EQ(getenv("QIVTEST_TINY_RAN"), nullptr) << "a refused package's constructor ran";

    // The right build beside it: loaded, and its constructor does run.
    const std::string P = Place("matching", QIVTEST_TINY_DEP);
    HMODULE M = LoadPackage(P);
    EXPECT_STREQ(getenv("QIVTEST_TINY_RAN"), "1");
    UnloadPackage(M);
}

TEST_F(RequiredPackages, APackageForAnotherHostVersionIsRefused) {
    EXPECT_EQ(HostVersion(), QIVTEST_HOST_VERSION) << "the class library's version by default";
    SetHostVersion(QIVTEST_OTHER_VERSION);
    ExpectRefused(QIVTEST_TINY_PKG, std::string(QIVTEST_TINY_PKG) + " is the package " + Suffixed("pack_Tiny") +
                                        " for host version " + std::to_string(QIVTEST_HOST_VERSION) +
                                        "; this host is version " + std::to_string(QIVTEST_OTHER_VERSION));
    EXPECT_EQ(getenv("QIVTEST_TINY_RAN"), nullptr);
    for (int Bad : {3, 8, -1}) EXPECT_THROW(SetHostVersion(Bad), EPackageError) << Bad;
    EXPECT_EQ(HostVersion(), QIVTEST_OTHER_VERSION) << "a refused version changes nothing";
}

// A required package must answer to the name it is linked by (its soname): then the loader takes
// the file the host checked and loaded first, and looks for no other under that name.
TEST_F(RequiredPackages, ARequiredPackageNamedOtherwiseThanItIsLinkedIsRefused) {
    const std::string P = Place("renamed", QIVTEST_TINYDEP_SONAME);
    const std::string Dep = std::filesystem::canonical(Scratch / "renamed/libqivtest_tinydep.so");
    ExpectRefused(P, Dep + ", which " + std::filesystem::canonical(P).string() +
                         " links as libqivtest_tinydep.so, names itself libqivtest_tinydep_renamed.so (DT_SONAME)");
    EXPECT_EQ(getenv("QIVTEST_TINY_RAN"), nullptr);
}

}  // namespace

namespace {

// The sample package's descriptor damaged in place: each copy is refused with the reason.
TEST_F(PackageCheck, ADamagedOrMissingDescriptorIsRefused) {
    const Elf64_Shdr Names = Section(Header.e_shstrndx);
    uint64_t Index = 0;
    for (uint64_t I = 1; I < Header.e_shnum; ++I)
        if (std::strcmp(Sample.data() + Names.sh_offset + Section(I).sh_name, ".qiv_package") == 0) Index = I;
    ASSERT_NE(Index, 0u);
    const uint64_t Off = Section(Index).sh_offset, Size = Section(Index).sh_size;
    const uint64_t Entry = Header.e_shoff + Index * sizeof(Elf64_Shdr);
    const auto Field = [&](uint64_t Pos) { return At<uint32_t>(Sample, Off + Pos); };
    const uint64_t Text = Off + Field(48), TextLen = Field(52);
    ASSERT_GT(TextLen, 1u);
    auto Flip = [&](auto&& Change) {
        std::vector<char> B = Sample;
        Change(B);
        return B;
    };
    auto Word = [&](uint64_t Pos, uint32_t V) { return Flip([&](auto& B) { Put<uint32_t>(B, Off + Pos, V); }); };
    const std::vector<TDamage> Cases = {
        {"the section cut inside the header",
         Flip([&](auto& B) { Put<uint64_t>(B, Entry + offsetof(Elf64_Shdr, sh_size), 40); }), TPackageFault::BadDescriptor,
         "its section holds 40 bytes, less than the 56-byte header"},
        {"the section shorter than the descriptor",
         Flip([&](auto& B) { Put<uint64_t>(B, Entry + offsetof(Elf64_Shdr, sh_size), Size - 8); }),
         TPackageFault::BadDescriptor, "it claims " + std::to_string(Size) + " bytes, its section holds " + std::to_string(Size - 8)},
        {"another magic", Flip([&](auto& B) { B[Off] = 'X'; }), TPackageFault::BadDescriptor, "it does not start with QIV_PKG"},
        {"another format", Word(12, 2), TPackageFault::BadDescriptor, "its format is 2, this host reads 1"},
        {"no kind", Word(20, 0), TPackageFault::BadDescriptor, "its kind 0 is neither design time nor run time"},
        {"names past the descriptor", Word(44, 0xFFFFFF), TPackageFault::BadDescriptor, "its names (16777215 bytes at 56) lie outside"},
        {"names before the header's end", Word(40, 8), TPackageFault::BadDescriptor, "its names"},
        {"the text past the descriptor", Word(52, 4000), TPackageFault::BadDescriptor, "its description (4000 code units at"},
        {"the text too long", Word(52, 0x80000001u), TPackageFault::BadDescriptor, "its description takes 2147483649 code units"},
        {"a name more than counted", Word(36, 0), TPackageFault::BadDescriptor, "its names hold more than the 3 it counts"},
        {"a name fewer than counted", Word(32, 9), TPackageFault::BadDescriptor, "it counts 11 names, its names hold 4"},
        {"the last name unterminated",
         Flip([&](auto& B) { B[Off + Field(40) + Field(44) - 1] = 'x'; }), TPackageFault::BadDescriptor,
         "its last name does not end in a NUL"},
        {"an empty name", Flip([&](auto& B) { B[Off + Field(40)] = '\0'; }), TPackageFault::BadDescriptor, "its name 0 is empty"},
        {"a name with a slash", Flip([&](auto& B) { B[Off + Field(40)] = '/'; }), TPackageFault::BadDescriptor,
         "holds characters no name may"},
        {"a lone high surrogate", Flip([&](auto& B) { Put<uint16_t>(B, Text + 2 * (TextLen - 1), 0xD800); }),
         TPackageFault::BadDescriptor, "not UTF-16: a lone high surrogate at code unit " + std::to_string(TextLen - 1)},
        {"a lone low surrogate", Flip([&](auto& B) { Put<uint16_t>(B, Text, 0xDC00); }), TPackageFault::BadDescriptor,
         "not UTF-16: a lone low surrogate at code unit 0"},
        {"a NUL in the text", Flip([&](auto& B) { Put<uint16_t>(B, Text + 2, 0); }), TPackageFault::BadDescriptor,
         "its description holds a NUL at code unit 1"},
        {"a section without bytes",
         Flip([&](auto& B) { Put<uint32_t>(B, Entry + offsetof(Elf64_Shdr, sh_type), SHT_NOBITS); }),
         TPackageFault::BadDescriptor, "its section holds no bytes in the file"},
        {"the section renamed",
         Flip([&](auto& B) { B[Names.sh_offset + Section(Index).sh_name + 4] = 'X'; }), TPackageFault::NoDescriptor,
         " is not a package: it has no package descriptor (section .qiv_package)"},
        {"two descriptor sections",
         Flip([&](auto& B) {
             Put<uint32_t>(B, Header.e_shoff + sizeof(Elf64_Shdr) + offsetof(Elf64_Shdr, sh_name), Section(Index).sh_name);
         }),
         TPackageFault::BadDescriptor, "it has more than one section .qiv_package"},
    };
    for (size_t I = 0; I < Cases.size(); ++I) {
        const TDamage& C = Cases[I];
        SCOPED_TRACE(C.Label);
        const std::string P = Copy("libpack_Described" + std::to_string(I) + ".so", C.Bytes);
        const TPackageCheck R = CheckPackageFile(P);
        EXPECT_EQ(R.Fault, C.Fault) << R.Reason;
        if (C.Fault == TPackageFault::BadDescriptor) {
            EXPECT_EQ(R.Reason.rfind(P + " has a damaged package descriptor: ", 0), 0u) << R.Reason;
        }
        EXPECT_NE(R.Reason.find(C.Reason), std::string::npos) << R.Reason;
        const TPackageCheck Described = ReadPackageDescriptorImage(C.Bytes.data(), C.Bytes.size(), P);
        EXPECT_EQ(Described.Fault, R.Fault) << "the same verdict without the entry check";
        ExpectRefused(P, C.Reason);
    }
}

}  // namespace

// ---- loading safely: one open file, trusted folders, a child process first ----

namespace {

namespace fs = std::filesystem;

// Every test program remembers its clean loads in a cache of its own, never the user's.
class TOwnCache : public ::testing::Environment {
public:
    void SetUp() override { setenv("XDG_CACHE_HOME", Folder.Dir.c_str(), 1); }
    TScratch Folder;
};
[[maybe_unused]] const auto* OwnCache = ::testing::AddGlobalTestEnvironment(new TOwnCache);

class SafeLoad : public ::testing::Test {
protected:
    void SetUp() override { ClearPalette(); }
    void TearDown() override {
        SetPackageLoadTimeout(30000);
        SetPackageFolders({});
        ClearPalette();
        unsetenv("QIVTEST_LOAD_LOG");
    }
    // A copy of File in the folder Name of the scratch folder, made first.
    std::string Place(const std::string& Name, const std::string& File, const std::string& As = {}) {
        fs::create_directories(Scratch / Name);
        const std::string P = Scratch / (Name + "/" + (As.empty() ? fs::path(File).filename().string() : As));
        fs::copy_file(File, P, fs::copy_options::overwrite_existing);
        return P;
    }
    // Loads Path: either it loads, and Loaded holds for it, or it is refused as a package it names.
    void LoadOrRefuse(const std::string& Path, const std::function<void()>& Loaded, int& Refusals) {
        try {
            HMODULE M = LoadPackage(Path);
            Loaded();
            UnloadPackage(M);
        } catch (const EPackageError& E) {
            ++Refusals;
            EXPECT_EQ(std::string(E.what()).rfind("Can't load package " + Path + ".\n", 0), 0u) << E.what();
        }
        ClearPalette();
    }
    TScratch Scratch;
};

// Another thread renames a good and a truncated file over the path, back and forth, all along:
// whatever the host opened, it checked, and it loads that or refuses it. Loaded by its path again,
// the truncated file would fault in the loader (SIGBUS).
TEST_F(SafeLoad, AFileRenamedOverThePathWhileLoadingIsTheCheckedOneOrRefused) {
    const struct {
        const char* Label;
        std::string Package;  // loaded
        std::string Swapped;  // renamed over, again and again
        std::function<void()> Loaded;
    } Cases[] = {
        {"the package", Place("pkg", QIVTEST_SAMPLE_PKG, "libpack_Sample.so"), Scratch / "pkg/libpack_Sample.so",
         [] { EXPECT_NE(FindPaletteEntry("TSampleGadget"), nullptr) << "the sample package registered"; }},
        {"a package it requires", Place("dep", QIVTEST_TINY_PKG), Place("dep", QIVTEST_TINY_DEP), [] {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        const std::vector<char> Good = ReadAll(C.Swapped);
        std::vector<char> Bad(Good.begin(), Good.begin() + std::ptrdiff_t(Good.size() / 2));
        WriteAll(C.Swapped + ".good", Good);
        WriteAll(C.Swapped + ".bad", Bad);
        std::atomic<bool> Stop = false;
        std::thread Renamer([&] {
            for (int I = 0; !Stop; ++I) {
                const std::string Next = C.Swapped + ".next";
                if (link((C.Swapped + (I % 2 ? ".bad" : ".good")).c_str(), Next.c_str()) == 0) rename(Next.c_str(), C.Swapped.c_str());
            }
        });
        int Refusals = 0;
        for (int I = 0; I < 200; ++I) LoadOrRefuse(C.Package, C.Loaded, Refusals);
        Stop = true;
        Renamer.join();
        RecordProperty(std::string(C.Label) + " refused", Refusals);
    }
}

// Each library passes the check and then crashes, hangs or exits while loading: in the child,
// which the host outlives, refusing the package with how the child ended. Refused once, it is
// refused again: no refusal is remembered as a clean load.
TEST_F(SafeLoad, APackageThatCrashesHangsOrExitsWhileLoadingIsRefusedAndTheHostLivesOn) {
    const struct {
        const char* Label;
        const char* File;
        const char* Reason;
        int Timeout;
    } Cases[] = {
        {"a static initialiser", QIVTEST_CRASH_INIT_PKG, " crashed while loading (SIGSEGV)", 30000},
        {"its registration", QIVTEST_CRASH_REGISTER_PKG, " crashed while loading (SIGILL)", 30000},
        {"its destructor, at unload", QIVTEST_CRASH_EXIT_PKG, " crashed while loading (SIGABRT)", 30000},
        {"an exit", QIVTEST_EXIT_PKG, " ended while loading (exit status 0)", 30000},
        {"a hang", QIVTEST_HANG_PKG, " did not finish loading within 200 ms and was stopped", 200},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        ASSERT_TRUE(CheckPackageFile(C.File)) << "the file itself is a sound package";
        SetPackageLoadTimeout(C.Timeout);
        for (int Try = 0; Try < 2; ++Try) ExpectRefused(C.File, C.File + std::string(C.Reason));
    }
    SetPackageLoadTimeout(30000);
    EXPECT_THROW(SetPackageLoadTimeout(0), EPackageError);
    EXPECT_EQ(PackageLoadTimeout(), 30000);

    // A registration that raises in the child raises here too, for the caller to meet.
    for (int Try = 0; Try < 2; ++Try) {
        try {
            LoadPackage(QIVTEST_RAISING_PKG);
            ADD_FAILURE() << "the registration raises";
        } catch (const EPackageError& E) {
            ADD_FAILURE() << E.what();
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Registration failed on purpose");
        }
        EXPECT_TRUE(PalettePages().empty());
    }
}

// Each package stays loaded as the next comes: the next is its own file, not the library the
// loader holds under the /proc/self/fd name of a descriptor closed and reused since.
TEST_F(SafeLoad, PackagesLoadedOneAfterAnotherAreEachTheirOwn) {
    unsetenv("QIVTEST_TINY_RAN");
    HMODULE Sample = LoadPackage(QIVTEST_SAMPLE_PKG);
    HMODULE Tiny = LoadPackage(QIVTEST_TINY_PKG);
    EXPECT_NE(Tiny, Sample);
    EXPECT_STREQ(getenv("QIVTEST_TINY_RAN"), "1") << "the tiny package's constructor ran here";
    EXPECT_NE(FindPaletteEntry("TSampleGadget"), nullptr);
    UnloadPackage(Tiny);
    UnloadPackage(Sample);
    unsetenv("QIVTEST_TINY_RAN");
}

// A well-behaved package that logs each load (its constructor appends an L): the first load of
// its bytes runs it twice, in the child and here; the next runs it here only. Other bytes, or a
// cache that holds nothing readable, pay the child again.
TEST_F(SafeLoad, TheFirstLoadOfAFilesBytesPaysTheChildTheNextDoesNot) {
    const std::string Log = Scratch / "loads.log";
    setenv("QIVTEST_LOAD_LOG", Log.c_str(), 1);
    const std::string P = Place("logged", QIVTEST_LOGGED_PKG);
    std::vector<char> Longer = ReadAll(P);
    Longer.push_back(0);  // past the section headers: the same package, other bytes
    const std::string Other = Scratch / "logged/libother.so";
    WriteAll(Other, Longer);
    auto Load = [&](const std::string& File) {
        UnloadPackage(LoadPackage(File));
        return ReadAll(Log).size();
    };
    EXPECT_EQ(Load(P), 2u) << "the child's load and this one";
    EXPECT_EQ(Load(P), 3u) << "remembered: this one only";
    EXPECT_EQ(Load(Other), 5u) << "other bytes";
    EXPECT_EQ(Load(Other), 6u);
    const std::string Cache = PackageCacheFile();
    ASSERT_TRUE(fs::exists(Cache));
    WriteAll(Cache, {'j', 'u', 'n', 'k', '\n'});
    EXPECT_EQ(Load(P), 8u) << "a cache of junk remembers nothing";
    EXPECT_EQ(Load(P), 9u) << "and is written afresh";
}

TEST(PackageCache, LiesInXdgCacheHomeElseInHomesCacheFolder) {
    const std::string SavedXdg = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    const std::string SavedHome = getenv("HOME") ? getenv("HOME") : "";
    const struct {
        const char* Xdg;   // null: unset
        const char* Home;  // null: unset
        const char* File;
    } Cases[] = {
        {"/x/cache", "/h", "/x/cache/qivedit/package-loads"},
        {nullptr, "/h", "/h/.cache/qivedit/package-loads"},
        {"relative/cache", "/h", "/h/.cache/qivedit/package-loads"},
        {nullptr, nullptr, ""},
    };
    for (const auto& C : Cases) {
        C.Xdg ? setenv("XDG_CACHE_HOME", C.Xdg, 1) : unsetenv("XDG_CACHE_HOME");
        C.Home ? setenv("HOME", C.Home, 1) : unsetenv("HOME");
        EXPECT_EQ(PackageCacheFile(), C.File) << (C.Xdg ? C.Xdg : "(unset)") << ", " << (C.Home ? C.Home : "(unset)");
    }
    setenv("XDG_CACHE_HOME", SavedXdg.c_str(), 1);
    setenv("HOME", SavedHome.c_str(), 1);
}

// A package file, or the folder it lies in, that others than its owner may write could be
// changed behind the host's back: refused, with its mode. So is a required package's file.
TEST_F(SafeLoad, APackageOrFolderOthersMayWriteIsRefusedWithItsMode) {
    const struct {
        const char* Label;
        mode_t Folder, File;
        std::string Reason;  // empty: it loads
    } Cases[] = {
        {"0755 folder, 0644 file", 0755, 0644, ""},
        {"0700 folder, 0755 file", 0700, 0755, ""},
        {"a folder anyone may write", 0777, 0644, ", which may be written by others than its owner (mode 0777)"},
        {"a sticky folder anyone may write, like /tmp", 01777, 0644, ", which may be written by others than its owner (mode 1777)"},
        {"a folder its group may write", 0775, 0644, ", which may be written by others than its owner (mode 0775)"},
        {"a file anyone may write", 0755, 0666, " may be written by others than its owner (mode 0666)"},
        {"a file its group may write", 0755, 0664, " may be written by others than its owner (mode 0664)"},
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const auto& C = Cases[I];
        SCOPED_TRACE(C.Label);
        const std::string Folder = Scratch / ("m" + std::to_string(I));
        const std::string P = Place("m" + std::to_string(I), QIVTEST_SAMPLE_PKG);
        ASSERT_EQ(chmod(P.c_str(), C.File), 0);
        ASSERT_EQ(chmod(Folder.c_str(), C.Folder), 0);
        if (C.Reason.empty()) {
            UnloadPackage(LoadPackage(P));
            continue;
        }
        const std::string Lead = C.Reason[0] == ',' ? P + " lies in " + Folder : P;
        ExpectRefused(P, Lead + C.Reason);
    }

    const std::string Tiny = Place("dep", QIVTEST_TINY_PKG), Dep = Place("dep", QIVTEST_TINY_DEP);
    ASSERT_EQ(chmod(Dep.c_str(), 0666), 0);
    ExpectRefused(Tiny, Dep + " may be written by others than its owner (mode 0666)");

    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    const std::string Owned = Place("owner", QIVTEST_SAMPLE_PKG);
    ASSERT_EQ(chown(Owned.c_str(), 4242, 4242), 0);
    ExpectRefused(Owned, Owned + " belongs to user 4242, neither to this user (0) nor to root");
    ASSERT_EQ(chown(Owned.c_str(), 0, 0), 0);
    ASSERT_EQ(chown(fs::path(Owned).parent_path().c_str(), 4242, 4242), 0);
    ExpectRefused(Owned, Owned + " lies in " + fs::path(Owned).parent_path().string() +
                             ", which belongs to user 4242, neither to this user (0) nor to root");
}

// Copies of the edit-controls package with 1 to 8 bytes changed at random: each is refused, by
// the check or by how its load in the child ended, or loads; none takes the host down. With the
// package as built here, the seeds meet each way: the check (17, 19, 66: a relocation and a
// version index the loader would follow out of bounds), a crash in the child (1, 4, 94), an
// exit (225), a clean load (2, 3); other bytes meet them otherwise.
TEST_F(SafeLoad, ByteDamagedCopiesOfTheRealPackageNeverCrashTheHost) {
    const std::vector<char> Real = ReadAll(QIVTEST_EDIT_PKG);
    ASSERT_GT(Real.size(), 4096u);
    int Refusals = 0;
    for (unsigned Seed : {1u, 2u, 3u, 4u, 17u, 19u, 66u, 94u, 225u}) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        std::mt19937 Random(Seed);
        std::vector<char> Bytes = Real;
        for (unsigned N = 1 + Random() % 8; N; --N) Bytes[Random() % Bytes.size()] = char(Random());
        fs::create_directory(Scratch / ("d" + std::to_string(Seed)));
        const std::string P = Scratch / ("d" + std::to_string(Seed) + "/libpack_TOrvixEdit.so");
        WriteAll(P, Bytes);
        LoadOrRefuse(P, [] {}, Refusals);
    }
    RecordProperty("refused", Refusals);
}

}  // namespace
