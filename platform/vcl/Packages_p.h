// Class-library stand-in, internal: the steps LoadPackage has the loader take, shared by the host
// (Packages.cpp) and the probe that tries a package's first load in a child process
// (Packages_Probe.cpp, run by the program qivpkgprobe_d<version> beside the class library).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/Packages.h"

namespace Vcl::Packages_p {

// One library to load, in the loader's order: each after the libraries it links, the package last.
struct TLoadStep {
    std::string Shown;                      // its name in messages: the path given for the package
    std::string File;                       // its real path
    const TPackageFile* Checked = nullptr;  // checked and loaded through its descriptor; null: by File
    bool Loaded = false;                    // in this process already: only the probe loads it
};

// Has the loader open the steps in order (RTLD_NOW | RTLD_LOCAL), skipping those already loaded
// unless InProbe. The package's handle, which keeps what it links loaded; null when the loader
// refused one, with the loader's reason in Error.
HMODULE OpenSteps(const std::vector<TLoadStep>& Steps, bool InProbe, std::string& Error);
// The loader's message, with the names of the files it knows as /proc/self/fd/<n> put back:
// the steps' own and those in Names (the name the loader knows, the name to show).
std::string LoaderMessage(std::string Why, const std::vector<TLoadStep>& Steps,
                          std::vector<std::pair<std::string, std::string>> Names = {});
// Calls the loaded package's QIV_Register, its palette entries marked as its own.
HMODULE RegisterPackage(HMODULE Module, const std::string& Path);

// Empty when the steps are known to load cleanly (the cache holds them) or did so in a child
// process just now; else why the package is refused: the loader refused it there, or it
// crashed, hung or ended while loading. A registration that raised there is left to the host,
// which meets the same exception.
std::string FirstLoadFault(const std::vector<TLoadStep>& Steps, const std::string& Shown);

// The probe program's work: argv[1] the descriptor to report on, then the files to load in order.
int ProbeMain(int Argc, char** Argv);

}  // namespace Vcl::Packages_p
