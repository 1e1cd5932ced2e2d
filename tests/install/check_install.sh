#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE CXX [EDIT_SOURCE]
set -euo pipefail
build=$1 src=$2 cxx=$3 edit_src=${4:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'pack_TQIVBmpUtils.pc' | head -n 1)")/..
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs pack_TQIVBmpUtils)
# Private headers stay out of the installed tree.
if find "$prefix" -name '*_p.h' | grep -q .; then echo "private headers were installed" >&2; exit 1; fi
# shellcheck disable=SC2086
"$cxx" -o "$prefix/outside" "$src" $flags
LD_LIBRARY_PATH="$libdir" "$prefix/outside"
if [ -n "$edit_src" ]; then
  # shellcheck disable=SC2046
  "$cxx" -o "$prefix/outside_edit" "$edit_src" $(pkg-config --cflags --libs pack_TOrvixEdit)
  LD_LIBRARY_PATH="$libdir" "$prefix/outside_edit"
fi
