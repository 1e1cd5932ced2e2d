// The GDI/USER/kernel stand-in as one include.
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiText.h"
#include "platform/win/Kernel.h"
#include "platform/win/Menu.h"
#include "platform/win/User.h"
#include "platform/win/Button.h"
#include "platform/win/WinEvent.h"
