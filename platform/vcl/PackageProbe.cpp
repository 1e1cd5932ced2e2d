// qivpkgprobe_d<version>: loads a package in a process of its own for the host that is about to
// load it (platform/vcl/Packages_Probe.cpp), so that a package that crashes takes only this down.
//   qivpkgprobe_d<version> <report descriptor> <library>... <package>
// It is started by the class library, not by hand.
#include "platform/vcl/Packages_p.h"

int main(int Argc, char** Argv) { return Vcl::Packages_p::ProbeMain(Argc, Argv); }
