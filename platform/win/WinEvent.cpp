// Accessibility events: the hooks SetWinEventHook sets and NotifyWinEvent calls.
#include "platform/win/WinEvent.h"

#include <algorithm>
#include <vector>

#include "platform/win/User_p.h"

namespace Windows {
namespace {

struct THook {
    uintptr_t Id;
    DWORD Min, Max;
    WINEVENTPROC Proc;
};

// Kept for the life of the process: windows may raise events while statics are destroyed.
std::vector<THook>& Hooks() {
    static auto* V = new std::vector<THook>;
    return *V;
}
uintptr_t NextId = 1;

}  // namespace

HWINEVENTHOOK SetWinEventHook(DWORD EventMin, DWORD EventMax, HANDLE, WINEVENTPROC Proc, DWORD, DWORD, DWORD Flags) {
    if (!Proc || EventMin > EventMax || (Flags & (WINEVENT_SKIPOWNTHREAD | WINEVENT_SKIPOWNPROCESS))) return nullptr;
    const uintptr_t Id = NextId++;
    Hooks().push_back({Id, EventMin, EventMax, Proc});
    return reinterpret_cast<HWINEVENTHOOK>(Id);
}

BOOL UnhookWinEvent(HWINEVENTHOOK Hook) {
    auto& V = Hooks();
    const auto It = std::find_if(V.begin(), V.end(), [&](const THook& H) { return H.Id == uintptr_t(Hook); });
    if (It == V.end()) return FALSE;
    V.erase(It);
    return TRUE;
}

void NotifyWinEvent(DWORD Event, HWND Wnd, LONG IdObject, LONG IdChild) {
    auto& V = Hooks();
    if (V.empty()) return;
    // A hook may set or remove hooks: each one set now is called unless it is gone by its turn.
    const std::vector<THook> Now = V;
    for (const THook& H : Now) {
        if (Event < H.Min || Event > H.Max) continue;
        if (std::none_of(V.begin(), V.end(), [&](const THook& K) { return K.Id == H.Id; })) continue;
        H.Proc(reinterpret_cast<HWINEVENTHOOK>(H.Id), Event, Wnd, IdObject, IdChild, 1, detail::TimerClock());
    }
}

}  // namespace Windows
