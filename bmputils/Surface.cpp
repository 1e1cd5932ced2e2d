#include "bmputils/QIVBmpUtils_p.h"
