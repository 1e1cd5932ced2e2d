// Class-library stand-in: component packages, the component palette and named resources.
//
// Sections: errors · component classes · resources · the palette · packages.
//
// A package is a shared library, checked before it is loaded (PackageCheck.h). Loading it runs
// its static initialisers (which register its
// classes for streaming and its resources) and then its exported registration entry
//
//   extern "C" void QIV_Register();
//
// which is the designer's call of the package's Register: it puts the package's components on
// palette pages with RegisterComponents. Each palette entry carries the bitmap of the resource
// named after its class in upper case ("TORVIXEDIT").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/TypInfo.h"

namespace Vcl {

// ---- errors ----
// A package that cannot be loaded: missing, outside the package folders, not a package, damaged,
// or a required library absent.
class EPackageError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* SCannotLoadPackage = "Can't load package %s.\n%s";
inline constexpr const char* SInvalidPackageHandle = "Invalid package handle";
inline constexpr const char* SPackageFolder = "Package folder %s: %s";
inline constexpr const char* SHostVersion = "Host version %s: the host loads versions 4 to 7";
inline constexpr const char* SPackageLoadTimeout = "Package load timeout %s ms: it must be at least 1 ms";

// ---- component classes ----
// The descriptor RegisterComponents takes (name, factory with an owner, C++ type for the
// published list): ComponentClass<OrvixEdit::TOrvixEdit>("TOrvixEdit").
template <class T>
TComponentClass ComponentClass(const std::string& Name = TypInfo_p::PlainClassName(typeid(T))) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components go on the palette");
    return {Name, &typeid(T), [](TComponent* Owner) -> TComponent* { return new T(Owner); }};
}

// ---- resources ----
// Named binary resources of the loaded modules, as a package's resource file would carry them.
// Names are case-insensitive; registering a name again replaces its bytes.
void RegisterResource(const std::string& Name, std::vector<uint8_t> Bytes);
void UnregisterResource(const std::string& Name);
// nullptr when no resource has that name.
const std::vector<uint8_t>* FindResource(const std::string& Name);

// ---- the palette ----
struct TPaletteEntry {
    TComponentClass Class;
    std::vector<uint8_t> Bitmap;  // the class's palette bitmap; empty when it has no resource
};
struct TPalettePage {
    std::string Name;
    std::vector<TPaletteEntry> Entries;
};

// Adds each class to the page, creating the page at the end when it is new, and makes the class
// creatable by name for form files. A class already on the page keeps its place.
void RegisterComponents(const std::string& Page, std::initializer_list<TComponentClass> Classes);
// Pages in order of their first registration, entries in order of registration.
const std::vector<TPalettePage>& PalettePages();
// nullptr when no page has that name (case-insensitive).
const TPalettePage* FindPalettePage(const std::string& Name);
// The palette entry of a class name, nullptr when it is on no page.
const TPaletteEntry* FindPaletteEntry(const std::string& ClassName);
// Empties the palette (a designer starting afresh; tests).
void ClearPalette();

// ---- packages ----
using HMODULE = void*;
// The folders packages may be loaded from, each kept as its real path (symlinks resolved).
// With none set, which is the default, a package may come from any folder: the caller names its
// file. With some set, a package whose real path is not directly inside one of them is refused.
// Raises EPackageError when a folder does not exist or is not a folder.
void SetPackageFolders(const std::vector<std::string>& Folders);
void AddPackageFolder(const std::string& Folder);
const std::vector<std::string>& PackageFolders();
// The host version packages must be built for: this class library's (QIV_HOST_VERSION) unless
// set. Raises EPackageError for a version outside 4 to 7.
void SetHostVersion(int Version);
int HostVersion();
// Loads the shared library file (a name without a slash is a file in the current directory, not
// a search) and calls its QIV_Register. The file is opened once: its check, its digest and the
// loader read that open file (the loader through /proc/self/fd), never the path again, so a file
// renamed over the path meanwhile changes nothing. Before the loader sees it, the file must lie in
// a package folder; neither it nor its folder may be writable by others than its owner, who must
// be this user or root; and it must pass CheckPackageFile (platform/vcl/PackageCheck.h), so a
// damaged file, a library without the registration entry or without a package descriptor is
// refused and nothing of it runs. Its descriptor must be of HostVersion(), and so must every
// package it requires: each required name must be the descriptor name of a library the package
// links, directly or through other required packages, found where the loader would find it
// (FindRequiredLibrary). Each such package not loaded yet is opened, held to the same rules and
// loaded through its descriptor before what links it, under the name it is linked by (which must
// be its soname), so the loader takes it and searches for no other file. A package whose files
// (by SHA-256 of their bytes) have not loaded cleanly before is first loaded, registered and
// unloaded in a short-lived child process (the program qivpkgprobe_d<version> beside the class
// library): one that crashes there (relocation, static initialisers, QIV_Register, unloading or
// exit), hangs past PackageLoadTimeout() or ends otherwise is refused, and this process goes on.
// The good ones are remembered in PackageCacheFile(). The loader then opens it (dlopen,
// RTLD_NOW | RTLD_LOCAL) with the libraries it requires. Raises EPackageError "Can't load package
// <Path>." with the reason on a second line: the check's, the missing or mismatched package's,
// the child's end ("... crashed while loading (SIGSEGV)"), or the loader's when a required
// library cannot be loaded.
HMODULE LoadPackage(const std::string& Path);
// Where a library that Requirer (a real path) links as Needed is looked for, in the loader's
// order: a name with a slash as it stands; a library of that name already loaded in this
// process; Requirer's DT_RPATH when it has no DT_RUNPATH; LD_LIBRARY_PATH; its DT_RUNPATH
// ($ORIGIN is Requirer's folder in both); then Requirer's own folder and the package folders,
// where an installed package's companions lie. Empty when none holds it: a system library the
// loader finds in its cache is no package and needs no check. Links are Requirer's.
std::string FindRequiredLibrary(const std::string& Needed, const std::string& Requirer, const TLibraryLinks& Links);
// Takes the palette entries the package registered off the palette, then unloads it.
void UnloadPackage(HMODULE Module);
// How long a package's first load in the child process may take before the child is stopped and
// the package refused: 30 seconds unless set. Raises EPackageError for less than 1 ms.
void SetPackageLoadTimeout(int Milliseconds);
int PackageLoadTimeout();
// The file that remembers the packages that loaded cleanly in the child, one line each:
// $XDG_CACHE_HOME/qivedit/package-loads, or ~/.cache/qivedit/package-loads when XDG_CACHE_HOME
// is unset or not an absolute path; empty when neither gives a folder (nothing is remembered).
// It is replaced whole, through a file beside it renamed over it.
std::string PackageCacheFile();

}  // namespace Vcl
