#include "platform/win/Gdi_p.h"
