#include "platform/vcl/Packages.h"

#include <dlfcn.h>

#include <algorithm>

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
HMODULE LoadPackage(const std::string& Path) {
    auto& S = State();
    // A bare name would make dlopen search the library path; a package is given by its file.
    std::string File = Path.find('/') == std::string::npos ? "./" + Path : Path;
    dlerror();
    HMODULE M = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!M) {
        const char* Why = dlerror();
        throw EPackageError(Format(SCannotLoadPackage, {Path, Why ? Why : "unknown error"}));
    }
    if (auto Register = reinterpret_cast<void (*)()>(dlsym(M, "QIV_Register"))) {
        HMODULE Outer = S.Loading;
        S.Loading = M;
        try {
            Register();
        } catch (...) {
            S.Loading = Outer;
            throw;
        }
        S.Loading = Outer;
    }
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
