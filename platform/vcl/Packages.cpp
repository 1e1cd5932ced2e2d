#include "platform/vcl/Packages.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/vcl/PackageCheck.h"

#include "platform/vcl/SysUtils.h"

namespace Vcl {

namespace {

struct TResource {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

struct TPaletteState {
    std::vector<TResource> Resources;
    std::vector<TPalettePage> Pages;
    // While a package's QIV_Register runs: the module, so its entries can be taken off again.
    HMODULE Loading = nullptr;
    std::vector<std::pair<HMODULE, std::string>> Owners;  // class name -> package that put it there
    std::vector<std::string> Folders;                     // real paths; empty: any folder
};

TPaletteState& State() {
    static TPaletteState S;
    return S;
}

}  // namespace

// ---- resources ----
void RegisterResource(const std::string& Name, std::vector<uint8_t> Bytes) {
    auto& R = State().Resources;
    for (auto& Res : R)
        if (SameText(Res.Name, Name)) {
            Res.Bytes = std::move(Bytes);
            return;
        }
    R.push_back({Name, std::move(Bytes)});
}

void UnregisterResource(const std::string& Name) {
    auto& R = State().Resources;
    std::erase_if(R, [&](const TResource& Res) { return SameText(Res.Name, Name); });
}

const std::vector<uint8_t>* FindResource(const std::string& Name) {
    for (auto& Res : State().Resources)
        if (SameText(Res.Name, Name)) return &Res.Bytes;
    return nullptr;
}

// ---- the palette ----
void RegisterComponents(const std::string& Page, std::initializer_list<TComponentClass> Classes) {
    auto& S = State();
    auto It = std::find_if(S.Pages.begin(), S.Pages.end(), [&](const TPalettePage& P) { return SameText(P.Name, Page); });
    if (It == S.Pages.end()) {
        S.Pages.push_back({Page, {}});
        It = S.Pages.end() - 1;
    }
    for (const TComponentClass& C : Classes) {
        RegisterComponentClass(C.Name, *C.Type, C.Create);
        auto Same = [&](const TPaletteEntry& E) { return SameText(E.Class.Name, C.Name); };
        if (std::any_of(It->Entries.begin(), It->Entries.end(), Same)) continue;
        const std::vector<uint8_t>* Bmp = FindResource(UpperCase(C.Name));
        It->Entries.push_back({C, Bmp ? *Bmp : std::vector<uint8_t>()});
        if (S.Loading) S.Owners.emplace_back(S.Loading, C.Name);
    }
}

const std::vector<TPalettePage>& PalettePages() { return State().Pages; }

const TPalettePage* FindPalettePage(const std::string& Name) {
    for (auto& P : State().Pages)
        if (SameText(P.Name, Name)) return &P;
    return nullptr;
}

const TPaletteEntry* FindPaletteEntry(const std::string& ClassName) {
    for (auto& P : State().Pages)
        for (auto& E : P.Entries)
            if (SameText(E.Class.Name, ClassName)) return &E;
    return nullptr;
}

void ClearPalette() {
    State().Pages.clear();
    State().Owners.clear();
}

// ---- packages ----
namespace {

[[noreturn]] void CannotLoad(const std::string& Path, const std::string& Why) {
    throw EPackageError(Format(SCannotLoadPackage, {Path, Why}));
}

std::string RealPath(const std::string& Path, int& Error) {
    char* R = realpath(Path.c_str(), nullptr);
    if (!R) {
        Error = errno;
        return {};
    }
    std::string S(R);
    std::free(R);
    return S;
}

std::string ResolvedFolder(const std::string& Folder) {
    int Error = 0;
    std::string Real = RealPath(Folder.empty() ? "." : Folder, Error);
    if (Real.empty()) throw EPackageError(Format(SPackageFolder, {Folder, std::strerror(Error)}));
    struct stat St {};
    if (stat(Real.c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
        throw EPackageError(Format(SPackageFolder, {Folder, "not a folder"}));
    return Real;
}

std::string FolderOf(const std::string& RealFile) {
    const size_t Slash = RealFile.rfind('/');
    return Slash == 0 ? "/" : RealFile.substr(0, Slash);
}

}  // namespace

void SetPackageFolders(const std::vector<std::string>& Folders) {
    std::vector<std::string> Resolved;
    for (const std::string& F : Folders) {
        std::string R = ResolvedFolder(F);
        if (std::find(Resolved.begin(), Resolved.end(), R) == Resolved.end()) Resolved.push_back(std::move(R));
    }
    State().Folders = std::move(Resolved);
}

void AddPackageFolder(const std::string& Folder) {
    std::string R = ResolvedFolder(Folder);
    auto& F = State().Folders;
    if (std::find(F.begin(), F.end(), R) == F.end()) F.push_back(std::move(R));
}

const std::vector<std::string>& PackageFolders() { return State().Folders; }

HMODULE LoadPackage(const std::string& Path) {
    auto& S = State();
    int Error = 0;
    // The file the loader will map, symlinks resolved: the one the folders and the check judge.
    const std::string Real = RealPath(Path, Error);
    if (Real.empty()) CannotLoad(Path, Path + ": " + std::strerror(Error));
    if (!S.Folders.empty() && std::find(S.Folders.begin(), S.Folders.end(), FolderOf(Real)) == S.Folders.end()) {
        std::string Folders;
        for (const std::string& F : S.Folders) Folders += (Folders.empty() ? "" : ", ") + F;
        CannotLoad(Path, Path + " is not in a package folder: its file " + Real + " lies outside " + Folders);
    }
    if (const TPackageCheck Check = CheckPackageFile(Real, Path); !Check) CannotLoad(Path, Check.Reason);
    dlerror();
    HMODULE M = dlopen(Real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!M) {
        const char* Why = dlerror();
        CannotLoad(Path, Why ? Why : "unknown error");
    }
    auto Register = reinterpret_cast<void (*)()>(dlsym(M, "QIV_Register"));
    if (!Register) {
        // The check found it in the file; a loader that disagrees loaded something else.
        const char* Why = dlerror();
        dlclose(M);
        CannotLoad(Path, Why ? Why : "QIV_Register cannot be found");
    }
    HMODULE Outer = S.Loading;
    S.Loading = M;
    try {
        Register();
    } catch (...) {
        S.Loading = Outer;
        throw;
    }
    S.Loading = Outer;
    return M;
}

void UnloadPackage(HMODULE Module) {
    if (!Module) throw EPackageError(SInvalidPackageHandle);
    auto& S = State();
    // Its factories live in the library: nothing of it may stay reachable once it is gone.
    for (const auto& Owner : S.Owners) {
        if (Owner.first != Module) continue;
        const std::string& Name = Owner.second;
        for (auto& P : S.Pages)
            std::erase_if(P.Entries, [&](const TPaletteEntry& E) { return SameText(E.Class.Name, Name); });
        UnRegisterClass(Name);
    }
    std::erase_if(S.Owners, [&](const auto& O) { return O.first == Module; });
    dlclose(Module);
}

}  // namespace Vcl
