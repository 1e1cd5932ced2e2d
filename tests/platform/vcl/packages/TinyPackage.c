/* The smallest package: a registration entry that registers nothing. */
void QIV_Register(void) {}
