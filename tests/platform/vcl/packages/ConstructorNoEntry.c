/* A library without the registration entry whose load-time constructor leaves a mark in the
   environment: if the mark is there, the library was loaded. */
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void) { setenv("QIVTEST_CONSTRUCTOR_RAN", "1", 1); }

int qivtest_plain_function(void) { return 1; }
