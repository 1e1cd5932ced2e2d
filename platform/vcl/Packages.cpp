#include "platform/vcl/Packages.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/Packages_p.h"
#include "platform/vcl/SysUtils.h"

namespace Vcl {

namespace {

// Names are unique without regard to case: RegisterResource replaces the bytes of a match instead
// of adding a second entry.
struct TResource {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

struct TPaletteState {
    std::vector<TResource> Resources;
    std::vector<TPalettePage> Pages;
    // While a package's QIV_Register runs: the module, so its entries can be taken off again.
    HMODULE Loading = nullptr;
    // One record per palette entry added while Loading was set, so a class placed on two pages has
    // two. Classes registered by the host itself have none.
    std::vector<std::pair<HMODULE, std::string>> Owners;  // class name -> package that put it there
    std::vector<std::string> Folders;                     // real paths; empty: any folder
    int HostVersion = QIV_HOST_VERSION;
};

// A function-local static is built on first use, so registrations made from static initializers
// elsewhere find it ready whatever the initialization order.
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
    // Growing the vector may move its elements, so a pointer obtained from FindResource must not
    // be kept across a registration.
    R.push_back({Name, std::move(Bytes)});
}

// An unknown name is a no-op. Palette entries are unaffected, because they hold their own copy of
// the bitmap bytes.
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
    // A page is created on first mention and matched without regard to case afterwards, keeping
    // the spelling of its first registration.
    auto& S = State();
    auto It = std::find_if(S.Pages.begin(), S.Pages.end(), [&](const TPalettePage& P) { return SameText(P.Name, Page); });
    if (It == S.Pages.end()) {
        S.Pages.push_back({Page, {}});
        // push_back may have reallocated the pages and left It dangling, so it is taken again from
        // the end.
        It = S.Pages.end() - 1;
    }
    for (const TComponentClass& C : Classes) {
        // The class is registered even when the page already shows it. The duplicate test below
        // guards just the palette entry, and it looks at this page alone.
        RegisterComponentClass(C.Name, *C.Type, C.Create);
        auto Same = [&](const TPaletteEntry& E) { return SameText(E.Class.Name, C.Name); };
        if (std::any_of(It->Entries.begin(), It->Entries.end(), Same)) continue;
        // The bitmap is the resource named like the class in upper case; without one the entry
        // gets empty bytes.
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

// With a class on several pages, the first page in registration order wins. The pointer is good
// until the palette changes.
const TPaletteEntry* FindPaletteEntry(const std::string& ClassName) {
    for (auto& P : State().Pages)
        for (auto& E : P.Entries)
            if (SameText(E.Class.Name, ClassName)) return &E;
    return nullptr;
}

// Owners go together with the pages, as their records describe entries that no longer exist.
void ClearPalette() {
    State().Pages.clear();
    State().Owners.clear();
}

// ---- packages ----
namespace {

[[noreturn]] void CannotLoad(const std::string& Path, const std::string& Why) {
    throw EPackageError(Format(SCannotLoadPackage, {Path, Why}));
}

// An empty result means failure, with errno in Error; on success Error is left untouched, so
// callers test the string.
std::string RealPath(const std::string& Path, int& Error) {
    // With a null buffer realpath allocates the result itself, which is why it is copied and then
    // freed.
    char* R = realpath(Path.c_str(), nullptr);
    if (!R) {
        Error = errno;
        return {};
    }
    std::string S(R);
    std::free(R);
    return S;
}

// An empty name means the current folder. Resolving here lets LoadPackage compare folders as plain
// strings, free of symlinks, dots and trailing slashes.
std::string ResolvedFolder(const std::string& Folder) {
    int Error = 0;
    std::string Real = RealPath(Folder.empty() ? "." : Folder, Error);
    if (Real.empty()) throw EPackageError(Format(SPackageFolder, {Folder, std::strerror(Error)}));
    // realpath also succeeds for a regular file, so being a folder needs its own test.
    struct stat St {};
    if (stat(Real.c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
        throw EPackageError(Format(SPackageFolder, {Folder, "not a folder"}));
    return Real;
}

// Expects an absolute path. "/a.so" has its slash at 0 and gives "/" rather than an empty string;
// "/opt/p/a.so" gives "/opt/p".
std::string FolderOf(const std::string& RealFile) {
    const size_t Slash = RealFile.rfind('/');
    return Slash == 0 ? "/" : RealFile.substr(0, Slash);
}

}  // namespace

void SetPackageFolders(const std::vector<std::string>& Folders) {
    // The new list is built aside, so a folder that fails to resolve throws with the previous list
    // intact. An empty argument lifts the restriction.
    std::vector<std::string> Resolved;
    for (const std::string& F : Folders) {
        std::string R = ResolvedFolder(F);
        if (std::find(Resolved.begin(), Resolved.end(), R) == Resolved.end()) Resolved.push_back(std::move(R));
    }
    State().Folders = std::move(Resolved);
}

// Adding the first folder to an empty list turns the restriction on: from then on packages
// elsewhere are refused.
void AddPackageFolder(const std::string& Folder) {
    std::string R = ResolvedFolder(Folder);
    auto& F = State().Folders;
    if (std::find(F.begin(), F.end(), R) == F.end()) F.push_back(std::move(R));
}

const std::vector<std::string>& PackageFolders() { return State().Folders; }

void SetHostVersion(int Version) {
    if (Version < 4 || Version > 7) throw EPackageError(Format(SHostVersion, {std::to_string(Version)}));
    State().HostVersion = Version;
}

int HostVersion() { return State().HostVersion; }

namespace {

bool IsFile(const std::string& Path) {
    struct stat St {};
    return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The libraries this host loaded through their descriptors, by the name the loader knows them
// by (/proc/self/fd/<n>), which says nothing once the descriptor is closed.
struct TLoadedFile {
    std::string Name, File;  // File: its real path
    dev_t Device;
    ino_t Inode;
};

std::vector<TLoadedFile>& LoadedThroughDescriptors() {
    static std::vector<TLoadedFile> L;
    return L;
}

void RememberFile(const std::string& Name, const TPackageFile& Checked, const std::string& File) {
    auto& L = LoadedThroughDescriptors();
    std::erase_if(L, [&](const TLoadedFile& E) { return E.Name == Name; });
    L.push_back({Name, File, Checked.Status().st_dev, Checked.Status().st_ino});
}

const TLoadedFile* LoadedThroughDescriptor(const std::string& Name) {
    for (const TLoadedFile& E : LoadedThroughDescriptors())
        if (E.Name == Name) return &E;
    return nullptr;
}

// The file of a library of that name already in this process, which the loader would reuse.
std::string LoadedLibrary(const std::string& Needed) {
    void* H = dlopen(Needed.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!H) return {};
    link_map* Map = nullptr;
    std::string File;
    if (dlinfo(H, RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name) {
        File = Map->l_name;
        if (const TLoadedFile* E = LoadedThroughDescriptor(File)) File = E->File;
    }
    dlclose(H);
    return File;
}

// The names of the libraries loaded now, each with the file it was loaded from.
template <class F>
void ForEachLoaded(F&& Each) {
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void* Data) {
            if (Info->dlpi_name && *Info->dlpi_name) (*static_cast<F*>(Data))(std::string(Info->dlpi_name));
            return 0;
        },
        &Each);
}

std::string ExpandOrigin(std::string Folder, const std::string& Origin) {
    // The search resumes after the inserted text, so an origin that itself contains the token
    // cannot loop forever. With origin "/opt/app", "$ORIGIN/../lib" becomes "/opt/app/../lib".
    for (const char* Token : {"${ORIGIN}", "$ORIGIN"})
        for (size_t At = Folder.find(Token); At != std::string::npos; At = Folder.find(Token, At + Origin.size()))
            Folder.replace(At, std::strlen(Token), Origin);
    return Folder;
}

// The name without its host-version suffix "_d<digits>": the same package of another version.
std::string_view Family(std::string_view Name) {
    // "grid_d7" gives "grid", while "my_data" and "grid_d" come back whole, since what follows the
    // last "_d" must be one or more digits.
    const size_t D = Name.rfind("_d");
    if (D == std::string_view::npos || D + 2 == Name.size()) return Name;
    for (size_t I = D + 2; I < Name.size(); ++I)
        if (Name[I] < '0' || Name[I] > '9') return Name;
    return Name.substr(0, D);
}

struct TLocated {
    std::string File;     // empty: in none of the folders
    bool Loaded = false;  // a library of this process
};

TLocated LocateLibrary(const std::string& Needed, const std::string& Requirer, const TLibraryLinks& Links) {
    if (Needed.empty()) return {};  // the loader would take it for the program itself
    if (Needed.find('/') != std::string::npos) return {IsFile(Needed) ? Needed : std::string()};
    if (std::string L = LoadedLibrary(Needed); !L.empty()) return {L, true};
    const std::string Origin = FolderOf(Requirer);
    std::vector<std::string> Folders;
    if (Links.RunPath.empty())
        for (const std::string& F : Links.RPath) Folders.push_back(ExpandOrigin(F, Origin));
    if (const char* Env = getenv("LD_LIBRARY_PATH"))
        for (std::string_view Rest = Env; !Rest.empty();) {
            const size_t Sep = std::min(Rest.find_first_of(":;"), Rest.size());
            if (Sep) Folders.emplace_back(Rest.substr(0, Sep));
            Rest.remove_prefix(std::min(Sep + 1, Rest.size()));
        }
    for (const std::string& F : Links.RunPath) Folders.push_back(ExpandOrigin(F, Origin));
    Folders.push_back(Origin);
    for (const std::string& F : State().Folders) Folders.push_back(F);
    for (const std::string& F : Folders)
        if (const std::string P = F + "/" + Needed; IsFile(P)) return {P};
    return {};
}

struct TFoundLibrary {
    std::string File;                   // real path
    bool Loaded = false;                // in this process already
    TPackageFile Open;                  // a package's file, held open from its check to its load
    TPackageCheck Check;                // its descriptor, or why it has none
    std::vector<size_t> Links;          // the found libraries it links
    std::vector<std::string> NotFound;  // what it links that is nowhere a package could be
};

std::string List(const std::vector<std::string>& Items) {
    std::string Out;
    for (const std::string& I : Items) Out += (Out.empty() ? "" : ", ") + I;
    return Out;
}

// The libraries the loader would map for the package (Found[0], open and checked), followed
// through described libraries only: one without a descriptor is no package, and what it links in
// turn is the loader's business. Each package among them that is not loaded yet is opened once,
// checked and kept open, to be loaded through its descriptor before what links it, so the loader
// finds it loaded under the name it is linked by (its soname) and looks for no other file. The
// reason one cannot be loaded so; empty when all can.
std::string FindLibraries(std::vector<TFoundLibrary>& Found) {
    constexpr size_t Limit = 256;
    for (size_t Q = 0; Q < Found.size(); ++Q) {
        if (!Found[Q].Check) continue;
        const std::string Requirer = Found[Q].File;
        const TLibraryLinks Links = Found[Q].Check.Links;
        for (const std::string& Needed : Links.Needed) {
            const TLocated At = LocateLibrary(Needed, Requirer, Links);
            TFoundLibrary Lib;
            Lib.Loaded = At.Loaded;
            int Error = 0;
            if (At.File.empty() || At.Loaded)
                Lib.File = At.File.empty() ? std::string() : RealPath(At.File, Error);
            else if (Lib.Open.Open(At.File, At.File))
                Lib.File = Lib.Open.RealPath();
            if (Lib.File.empty()) {
                Found[Q].NotFound.push_back(Needed);
                continue;
            }
            size_t I = std::find_if(Found.begin(), Found.end(), [&](const TFoundLibrary& F) { return F.File == Lib.File; }) -
                       Found.begin();
            if (I == Found.size()) {
                if (Found.size() >= Limit) continue;
                Lib.Check = Lib.Loaded ? ReadPackageDescriptor(Lib.File) : ReadPackageDescriptor(Lib.Open, Lib.File);
                if (!Lib.Loaded && Lib.Check) {
                    if (std::string Why = Lib.Open.OthersMayWrite(Lib.File); !Why.empty()) return Why;
                } else {
                    Lib.Open = {};  // no package: loaded by its path, unchecked, as the loader would
                }
                Found.push_back(std::move(Lib));
            }
            const TFoundLibrary& Dep = Found[I];
            if (Dep.Open.Fd() >= 0 && Dep.Check.Links.SoName != Needed)
                return Dep.File + ", which " + Requirer + " links as " + Needed + ", " +
                       (Dep.Check.Links.SoName.empty() ? "names itself nothing" : "names itself " + Dep.Check.Links.SoName) +
                       " (DT_SONAME): the loader would look for " + Needed + " again rather than take the file checked";
            Found[Q].Links.push_back(I);
        }
    }
    return {};
}

// Each package the loaded one requires, and each package those require, by descriptor: the
// reason for the first that is missing or of another version; empty when all are there.
std::string RequiredPackagesFault(const std::vector<TFoundLibrary>& Found) {
    for (const TFoundLibrary& F : Found) {
        if (!F.Check) continue;
        const TPackageDescriptor& D = F.Check.Descriptor;
        for (const std::string& Want : D.Requires) {
            const TFoundLibrary* Same = nullptr;
            const TFoundLibrary* Kin = nullptr;
            for (const TFoundLibrary& G : Found) {
                if (&G == &F || !G.Check) continue;
                if (G.Check.Descriptor.Name == Want && !Same) Same = &G;
                if (Family(G.Check.Descriptor.Name) == Family(Want) && !Kin) Kin = &G;
            }
            const std::string Head = D.Name + " requires the package " + Want;
            if (Same && Same->Check.Descriptor.HostVersion == D.HostVersion) continue;
            if (Same)
                return Head + " for host version " + std::to_string(D.HostVersion) + ", but " + Same->File +
                       " is one for host version " + std::to_string(Same->Check.Descriptor.HostVersion);
            if (Kin)
                return Head + ", but " + Kin->File + " is the package " + Kin->Check.Descriptor.Name + " (host version " +
                       std::to_string(Kin->Check.Descriptor.HostVersion) + ")";
            std::string Why = Head + ", which is missing: no library it loads is that package";
            if (!F.NotFound.empty()) Why += "; not found: " + List(F.NotFound);
            std::vector<std::string> Damaged;
            for (const TFoundLibrary& G : Found)
                if (G.Check.Fault != TPackageFault::None && G.Check.Fault != TPackageFault::NoDescriptor)
                    Damaged.push_back(G.Check.Reason);
            if (!Damaged.empty()) Why += "; " + List(Damaged);
            return Why;
        }
    }
    return {};
}

// The found libraries in the order the loader must meet them, each after those it links and the
// package last, into Steps; the reason when packages not loaded yet link each other in a circle,
// where one of them would be looked for by name before it is loaded.
std::string OrderSteps(const std::vector<TFoundLibrary>& Found, const std::string& Path,
                       std::vector<Packages_p::TLoadStep>& Steps) {
    enum { Unseen, Visiting, Done };
    std::vector<int> Mark(Found.size(), Unseen);
    std::string Why;
    auto Visit = [&](auto&& Self, size_t I) -> bool {
        if (Mark[I] == Done) return true;
        if (Mark[I] == Visiting) {
            Why = Found[I].File + " links itself through the libraries it links";
            return false;
        }
        Mark[I] = Visiting;
        // What a loaded library links is loaded with it.
        if (!Found[I].Loaded)
            for (size_t J : Found[I].Links)
                if (!Self(Self, J)) return false;
        Mark[I] = Done;
        const TFoundLibrary& F = Found[I];
        Steps.push_back({I == 0 ? Path : F.File, F.File, F.Open.Fd() >= 0 ? &F.Open : nullptr, F.Loaded});
        return true;
    };
    Visit(Visit, 0);
    return Why;
}

}  // namespace

namespace Packages_p {

std::string LoaderMessage(std::string Why, const std::vector<TLoadStep>& Steps,
                          std::vector<std::pair<std::string, std::string>> Names) {
    for (const auto& S : Steps)
        if (S.Checked) Names.emplace_back(S.Checked->LoaderPath(), S.Shown);
    // /proc/self/fd/12 before /proc/self/fd/1
    std::sort(Names.begin(), Names.end(), [](const auto& A, const auto& B) { return A.first.size() > B.first.size(); });
    for (const auto& [From, To] : Names)
        for (size_t At = Why.find(From); At != std::string::npos; At = Why.find(From, At + To.size()))
            Why.replace(At, From.size(), To);
    return Why;
}

namespace {

// The name the loader is to open the checked file by. A file loaded already is opened by the
// name it carries: through a new name the loader would find it by its inode and add that name to
// it, and hand it out later for whatever file a descriptor of that number holds then. Another is
// opened as /proc/self/fd/<n> for a descriptor of it whose name no library carries; the
// descriptors taken on the way stay in Held until the loader has opened it. Empty when no
// descriptor is to be had.
std::string LoaderName(const TPackageFile& File, std::vector<int>& Held) {
    std::string Same;
    std::vector<std::string> Taken;
    ForEachLoaded([&](const std::string& Name) {
        Taken.push_back(Name);
        struct stat St {};
        const TLoadedFile* E = LoadedThroughDescriptor(Name);
        const bool Stated = E || stat(Name.c_str(), &St) == 0;
        if (Stated && Same.empty() && (E ? E->Device : St.st_dev) == File.Status().st_dev &&
            (E ? E->Inode : St.st_ino) == File.Status().st_ino)
            Same = Name;
    });
    if (!Same.empty()) return Same;
    std::string Name = File.LoaderPath();
    for (int Fd = File.Fd(); std::find(Taken.begin(), Taken.end(), Name) != Taken.end();
         Name = "/proc/self/fd/" + std::to_string(Fd)) {
        Fd = fcntl(File.Fd(), F_DUPFD_CLOEXEC, Fd + 1);
        if (Fd < 0) return {};
        Held.push_back(Fd);
    }
    return Name;
}

}  // namespace

HMODULE OpenSteps(const std::vector<TLoadStep>& Steps, bool InProbe, std::string& Error) {
    std::vector<HMODULE> Opened;
    std::vector<int> Held;
    std::vector<std::pair<std::string, std::string>> Names;
    auto CloseAll = [&] {
        for (auto It = Opened.rbegin(); It != Opened.rend(); ++It) dlclose(*It);
        for (int Fd : Held) close(Fd);
    };
    for (const TLoadStep& S : Steps) {
        if (S.Loaded && !InProbe) continue;
        dlerror();
        const std::string Name = S.Checked ? LoaderName(*S.Checked, Held) : S.File;
        if (S.Checked) Names.emplace_back(Name, S.Shown);
        HMODULE H = Name.empty() ? nullptr : dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!H) {
            const char* Why = dlerror();
            Error = Name.empty() ? S.Shown + ": " + std::strerror(errno) : LoaderMessage(Why ? Why : "unknown error", Steps, Names);
            CloseAll();
            return nullptr;
        }
        if (S.Checked && Name.rfind("/proc/self/fd/", 0) == 0) RememberFile(Name, *S.Checked, S.File);
        Opened.push_back(H);
    }
    // The package holds what it links.
    HMODULE Package = Opened.back();
    Opened.pop_back();
    CloseAll();
    return Package;
}

HMODULE RegisterPackage(HMODULE M, const std::string& Path) {
    auto& S = State();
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

}  // namespace Packages_p

HMODULE LoadPackage(const std::string& Path) {
    auto& S = State();
    std::vector<TFoundLibrary> Found(1);
    {
        // The package is opened once; every step after reads that open file, never the path.
        TFoundLibrary& P = Found[0];
        if (!P.Open.Open(Path, Path)) CannotLoad(Path, P.Open.Reason());
        if (const std::string Why = P.Open.OthersMayWrite(Path); !Why.empty()) CannotLoad(Path, Why);
        // The file the loader will map, symlinks resolved: the one the folders and the check judge.
        P.File = P.Open.RealPath();
        if (!S.Folders.empty() && std::find(S.Folders.begin(), S.Folders.end(), FolderOf(P.File)) == S.Folders.end())
            CannotLoad(Path, Path + " is not in a package folder: its file " + P.File + " lies outside " + List(S.Folders));
        P.Check = CheckPackageFile(P.Open, Path);
        if (!P.Check) CannotLoad(Path, P.Check.Reason);
        const TPackageDescriptor& D = P.Check.Descriptor;
        if (int(D.HostVersion) != S.HostVersion)
            CannotLoad(Path, Path + " is the package " + D.Name + " for host version " + std::to_string(D.HostVersion) +
                                 "; this host is version " + std::to_string(S.HostVersion));
    }
    if (const std::string Why = FindLibraries(Found); !Why.empty()) CannotLoad(Path, Why);
    if (const std::string Why = RequiredPackagesFault(Found); !Why.empty()) CannotLoad(Path, Why);
    std::vector<Packages_p::TLoadStep> Steps;
    if (const std::string Why = OrderSteps(Found, Path, Steps); !Why.empty()) CannotLoad(Path, Why);
    if (const std::string Why = Packages_p::FirstLoadFault(Steps, Path); !Why.empty()) CannotLoad(Path, Why);
    for (const auto& Step : Steps)
        if (Step.Checked && !Step.Checked->Unchanged()) CannotLoad(Path, Step.Shown + " changed while it was being checked");
    std::string Error;
    HMODULE M = Packages_p::OpenSteps(Steps, false, Error);
    if (!M) CannotLoad(Path, Error);
    return Packages_p::RegisterPackage(M, Path);
}

std::string FindRequiredLibrary(const std::string& Needed, const std::string& Requirer, const TLibraryLinks& Links) {
    return LocateLibrary(Needed, Requirer, Links).File;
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
    // Done after the loop, since erasing inside it would invalidate the iteration.
    std::erase_if(S.Owners, [&](const auto& O) { return O.first == Module; });
    dlclose(Module);
}

}  // namespace Vcl
