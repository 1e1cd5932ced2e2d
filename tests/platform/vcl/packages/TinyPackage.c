/* The smallest package: a registration entry that registers nothing, and one required package. */
int qivtest_tiny_dep(void);

void QIV_Register(void) {}
int qivtest_tiny_uses_dep(void) { return qivtest_tiny_dep(); }
