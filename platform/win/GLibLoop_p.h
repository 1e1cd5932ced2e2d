#pragma once
// The one GLib main context that the desktop services (input methods, accessibility) run on,
// dispatched from the message loop: the displays sleep in one poll over their own descriptors,
// this context's and the next timer, never in a busy loop. Nothing of GLib runs until a service
// joins it.

#include <poll.h>

#include <vector>

typedef struct _GMainContext GMainContext;

namespace Windows::detail {

// The context the services attach their sources to (GLib's default one, owned by the thread that
// runs the message loop from then on). Idempotent.
GMainContext* JoinGLibMainContext();
bool GLibJoined();

// One wait of the message loop: polls Own (the display's descriptors, revents filled in) together
// with the joined context's descriptors for at most TimeoutMs (negative: no limit; the context's
// own timeouts shorten it), then dispatches whatever of the context became ready. Returns poll's
// count for Own alone (0 on a timeout or when only GLib had something), -1 on an error.
int PollWithGLib(pollfd* Own, nfds_t OwnCount, int TimeoutMs);

// Dispatches what of the joined context is ready now without sleeping; true when anything ran.
bool DispatchGLibPending();

}  // namespace Windows::detail
