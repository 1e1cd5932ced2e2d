/* A library whose QIV_Register is a variable: calling it would jump into data. */
int QIV_Register = 7;
