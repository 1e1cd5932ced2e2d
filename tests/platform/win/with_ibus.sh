#!/usr/bin/env bash
# with_ibus.sh PROGRAM [ARGS...]: runs PROGRAM on a private D-Bus session beside an ibus-daemon of
# its own (its own home, its own address in IBUS_ADDRESS, the XIM server too when DISPLAY is set),
# so that nothing of the user's desktop takes part. Without dbus-run-session or ibus-daemon the
# program runs as it is and its tests skip.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v ibus-daemon >/dev/null; then exec "$@"; fi
if [ -z "${QIV_IBUS_SESSION:-}" ]; then QIV_IBUS_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'fd limit' >&2); fi
dir=$(mktemp -d)
export HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache IBUS_ADDRESS=unix:path=$dir/ibus
xim=()
[ -n "${DISPLAY:-}" ] && xim=(--xim)
# In a session of its own: on its way out it signals its whole process group. Engines written in
# Python (ibus-anthy) run on the distribution's Python, whatever else comes first on the PATH.
PATH=/usr/bin:/bin:$PATH setsid ibus-daemon --panel=disable --emoji-extension=disable "${xim[@]}" --address="$IBUS_ADDRESS" >"$dir/log" 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; wait "$daemon" 2>/dev/null || true; rm -rf "$dir"' EXIT
# Ready once it lists its engines; a daemon that died or never answers leaves the tests to skip.
for _ in $(seq 1 400); do
  ibus list-engine >/dev/null 2>&1 && break
  kill -0 "$daemon" 2>/dev/null || { echo "with_ibus: ibus-daemon did not start:" >&2; cat "$dir/log" >&2; break; }
  sleep 0.05
done
"$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' INT TERM HUP
status=0
wait "$child" || status=$?
kill -0 "$child" 2>/dev/null && { wait "$child" || status=$?; }
exit "$status"
