// A package requiring a library the loader cannot find; its Register must never run.
#include <cstdlib>

extern "C" int qivtest_absent_dep();
extern "C" void QIV_Register() { std::abort(); }
extern "C" int qivtest_uses_dep() { return qivtest_absent_dep(); }
