#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests and benchmarks.
#   pg_test_server.sh start STATEFILE   initdb into a new temporary folder, start the server on a
#                                        Unix socket in that folder, write the folder to STATEFILE
#   pg_test_server.sh stop STATEFILE    stop that server and remove its folder and STATEFILE
# Without the server binaries, start says so in one line, writes no STATEFILE and succeeds: the
# tests then skip. The server refuses to run as root, so under root it runs as nobody.
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state file}

bindir=$(pg_config --bindir 2>/dev/null || true)
if [ ! -x "$bindir/initdb" ]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
fi
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$cmd" in
  start)
    if [ -f "$state" ]; then "$0" stop "$state"; fi  # a server a killed run left behind
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
      echo "pg_test_server: no PostgreSQL server binaries (Debian package postgresql); the PostgreSQL tests skip"
      exit 0
    fi
    # Short and private: a socket path must stay under 108 bytes; no TCP port is opened.
    dir=$(mktemp -d /tmp/qivpg.XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then chown nobody "$dir"; fi
    if ! as_server "$bindir/initdb" -D "$dir/data" -U qiv -A trust -E UTF8 --no-locale -N >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    # No durability needed: fsync off keeps start-up and the tests fast.
    if ! as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses= -F -c max_connections=200 -c full_page_writes=off" start >/dev/null; then
      cat "$dir/server.log" >&2 || true
      rm -rf "$dir"
      exit 1
    fi
    echo "$dir" >"$state"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(cat "$state")
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
      as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in /tmp/qivpg.*) rm -rf "$dir" ;; esac
    rm -f "$state"
    ;;
  *)
    echo "pg_test_server: start or stop" >&2
    exit 2
    ;;
esac
