#!/usr/bin/env bash
# with_xvfb.sh SCREEN PROGRAM [ARGS...]: runs PROGRAM with DISPLAY naming an Xvfb of its own,
# SCREEN like 1280x1024x24. The server picks a free display number itself (-displayfd), so
# tests started at the same moment never land on one server (xvfb-run -a can). Without Xvfb
# the program runs as it is and decides itself what to skip. -noreset: a server that resets when
# its last client leaves refuses the next one for a moment.
set -euo pipefail
screen=$1; shift
command -v Xvfb >/dev/null || exec "$@"
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
# The number is written once the server accepts connections.
for _ in $(seq 1 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "with_xvfb: Xvfb did not start:" >&2; cat "$dir/log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "with_xvfb: Xvfb gave no display in 30 s" >&2; exit 1; }
# In the background with a trap, so that a stop signal ends the program too and not only after it.
DISPLAY=:$(head -n 1 "$dir/display") "$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' INT TERM HUP
status=0
wait "$child" || status=$?
# A trapped signal ends the first wait early; the second collects the program's own status.
kill -0 "$child" 2>/dev/null && { wait "$child" || status=$?; }
exit "$status"
