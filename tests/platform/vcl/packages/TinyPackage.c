/* The smallest package: a registration entry that registers nothing, one required package, and
   a load-time constructor that leaves a mark in the environment, so a test sees whether it ran. */
#include <stdlib.h>

int qivtest_tiny_dep(void);

__attribute__((constructor)) static void LeaveMark(void) { setenv("QIVTEST_TINY_RAN", "1", 1); }

void QIV_Register(void) {}
int qivtest_tiny_uses_dep(void) { return qivtest_tiny_dep(); }
