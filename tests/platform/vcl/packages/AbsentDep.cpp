// Stands for a required library that is not installed: linked against, never found at load.
extern "C" int qivtest_absent_dep() { return 42; }
