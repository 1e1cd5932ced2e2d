#include "platform/win/GLibLoop_p.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>

namespace Windows::detail {
namespace {

GMainContext* Joined = nullptr;

// Each wait asks the context for its descriptors again (sources come and go between waits), into
// storage kept from one wait to the next.
std::vector<GPollFD>& GLibFds() {
    static auto* V = new std::vector<GPollFD>(8);
    return *V;
}
std::vector<pollfd>& AllFds() {
    static auto* V = new std::vector<pollfd>;
    return *V;
}

}  // namespace

GMainContext* JoinGLibMainContext() {
    if (!Joined) {
        Joined = g_main_context_default();
        g_main_context_acquire(Joined);
    }
    return Joined;
}

bool GLibJoined() { return Joined != nullptr; }

int PollWithGLib(pollfd* Own, nfds_t OwnCount, int TimeoutMs) {
    if (!Joined) return poll(Own, OwnCount, TimeoutMs);
    gint Priority = 0;
    g_main_context_prepare(Joined, &Priority);
    auto& Fds = GLibFds();
    gint Timeout = -1;
    gint Count;
    while ((Count = g_main_context_query(Joined, Priority, &Timeout, Fds.data(), gint(Fds.size()))) > gint(Fds.size()))
        Fds.resize(size_t(Count));
    if (Timeout >= 0 && (TimeoutMs < 0 || Timeout < TimeoutMs)) TimeoutMs = Timeout;
    auto& All = AllFds();
    All.assign(Own, Own + OwnCount);
    for (gint I = 0; I < Count; ++I) All.push_back(pollfd{Fds[size_t(I)].fd, short(Fds[size_t(I)].events), 0});
    const int R = poll(All.data(), nfds_t(All.size()), TimeoutMs);
    const int SavedErrno = errno;
    int OwnReady = 0;
    for (nfds_t I = 0; I < OwnCount; ++I) {
        Own[I].revents = All[I].revents;
        if (All[I].revents) ++OwnReady;
    }
    for (gint I = 0; I < Count; ++I) Fds[size_t(I)].revents = gushort(R > 0 ? All[OwnCount + nfds_t(I)].revents : 0);
    if (g_main_context_check(Joined, Priority, Fds.data(), Count)) g_main_context_dispatch(Joined);
    errno = SavedErrno;
    return R < 0 ? -1 : OwnReady;
}

bool DispatchGLibPending() {
    if (!Joined) return false;
    bool Any = false;
    // Bounded: a source that is always ready must not keep the message loop from its own queue.
    for (int I = 0; I < 64 && g_main_context_iteration(Joined, FALSE); ++I) Any = true;
    return Any;
}

}  // namespace Windows::detail
