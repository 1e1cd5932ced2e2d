// Accessibility events of the USER stand-in: windows raise them with NotifyWinEvent, hooks set
// with SetWinEventHook receive them.
//
// Hooks are called at once, on the thread that raised the event, in the order they were set
// (WINEVENT_OUTOFCONTEXT is accepted and behaves the same: there is one process). A hook may
// set or remove hooks, and may send messages to the window, which exists while it runs.
// Without a hook NotifyWinEvent costs one test of an empty list.
#pragma once

#include <cstdint>

#include "platform/win/WinTypes.h"

namespace Windows {

// Events, as the platform numbers them.
constexpr DWORD EVENT_MIN = 0x00000001;
constexpr DWORD EVENT_MAX = 0x7FFFFFFF;
// The window that has the keyboard changed: the top-level window now holding it, or nil when it
// went to a window of another program.
constexpr DWORD EVENT_SYSTEM_FOREGROUND = 0x0003;
constexpr DWORD EVENT_OBJECT_CREATE = 0x8000;
constexpr DWORD EVENT_OBJECT_DESTROY = 0x8001;
constexpr DWORD EVENT_OBJECT_SHOW = 0x8002;
constexpr DWORD EVENT_OBJECT_HIDE = 0x8003;
constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
constexpr DWORD EVENT_OBJECT_STATECHANGE = 0x800A;
constexpr DWORD EVENT_OBJECT_LOCATIONCHANGE = 0x800B;
constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
constexpr DWORD EVENT_OBJECT_VALUECHANGE = 0x800E;
constexpr DWORD EVENT_OBJECT_TEXTSELECTIONCHANGED = 0x8014;
// The selection among a control's items changed (a list box's rows).
constexpr DWORD EVENT_OBJECT_SELECTIONWITHIN = 0x8009;

// The part of the window an event concerns.
constexpr LONG OBJID_WINDOW = 0;
constexpr LONG OBJID_CARET = -8;
constexpr LONG OBJID_CLIENT = -4;
constexpr LONG CHILDID_SELF = 0;

constexpr DWORD WINEVENT_OUTOFCONTEXT = 0x0000;
constexpr DWORD WINEVENT_SKIPOWNTHREAD = 0x0001;
constexpr DWORD WINEVENT_SKIPOWNPROCESS = 0x0002;
constexpr DWORD WINEVENT_INCONTEXT = 0x0004;

struct HWINEVENTHOOK__;
using HWINEVENTHOOK = HWINEVENTHOOK__*;

using WINEVENTPROC = void (*)(HWINEVENTHOOK Hook, DWORD Event, HWND Wnd, LONG IdObject, LONG IdChild,
                              DWORD IdEventThread, DWORD EventTime);

// Calls Proc for every event from EventMin to EventMax raised from now on; nil when Proc is nil
// or the range is empty. The module, process and thread filters are accepted and ignored, but
// the SKIPOWN flags, which leave out every event here, are refused (nil).
HWINEVENTHOOK SetWinEventHook(DWORD EventMin, DWORD EventMax, HANDLE Module, WINEVENTPROC Proc, DWORD IdProcess,
                              DWORD IdThread, DWORD Flags);
// FALSE for a hook that is not set (any more).
BOOL UnhookWinEvent(HWINEVENTHOOK Hook);
void NotifyWinEvent(DWORD Event, HWND Wnd, LONG IdObject, LONG IdChild);

}  // namespace Windows
