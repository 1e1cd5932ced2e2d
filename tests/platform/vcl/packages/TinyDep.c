/* The package the tiny package requires; its descriptor says which build it is. */
int qivtest_tiny_dep(void) { return 1; }
