#!/usr/bin/env bash
# a11y_test.sh APP: the accessibility client (a11y_client.py) against APP in a private D-Bus
# session, with the accessibility bus the client starts itself. Exits 77 (skipped) with the reason
# when a piece is missing, so that a machine without them passes.
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
[ -n "${DISPLAY:-}" ] || skip "no X display (Debian xvfb)"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session (Debian dbus)"
command -v xdotool >/dev/null || skip "no xdotool (Debian xdotool)"
launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher=$l && break
done
[ -n "$launcher" ] || skip "no at-spi-bus-launcher (Debian at-spi2-core)"
python=
for p in /usr/bin/python3 python3; do
  "$p" -c 'import pyatspi' 2>/dev/null && python=$p && break
done
[ -n "$python" ] || skip "no pyatspi (Debian python3-pyatspi)"
# Orca --replace ends every Orca of this user, whatever its session: runs of this test from two
# checkouts at once take turns.
exec flock "/tmp/qiv-a11y-test-$(id -u).lock" dbus-run-session -- "$python" "$here/a11y_client.py" "$app" "$launcher"
