#!/usr/bin/env bash
# check_install.sh BUILD_DIR SUFFIX SOURCE CXX [EDIT_SOURCE]
# SUFFIX is the host version's package suffix, e.g. _d7. The outside programs are built with
# pkg-config and again with the installed CMake package.
set -euo pipefail
build=$1 sfx=$2 src=$3 cxx=$4 edit_src=${5:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name "pack_TQIVBmpUtils$sfx.pc" | head -n 1)")/..
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs "pack_TQIVBmpUtils$sfx")
# Private headers stay out of the installed tree.
if find "$prefix" -name '*_p.h' | grep -q .; then echo "private headers were installed" >&2; exit 1; fi
# Every installed library and .pc file carries the suffix, and the packages require the
# platform's packages of the same version: versions 4 and 5 have no separate run-time ones.
unsuffixed=$(find "$prefix" \( -name 'lib*.so*' -o -name '*.pc' \) | grep -v -- "$sfx\\.\\(so\\|pc\\)" || true)
[ -z "$unsuffixed" ] || { echo "installed without the suffix $sfx: $unsuffixed" >&2; exit 1; }
case $sfx in
  _d4|_d5) want_edit="pack_TQIVBmpUtils qivplat_vcl qivplat_vcldb" want_utils="qivplat_vcl" ;;
  *) want_edit="pack_TQIVBmpUtils qivplat_vcl qivplat_vcldb qivplat_rtl qivplat_dbrtl" want_utils="qivplat_vcl qivplat_rtl" ;;
esac
check_requires() {  # package wanted-names...
  local got want
  got=$(pkg-config --print-requires "$1$sfx" | awk '{ print $1 }' | sort | tr '\n' ' ')
  want=$(for n in $2; do echo "$n$sfx"; done | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || { echo "$1$sfx requires '$got', wanted '$want'" >&2; exit 1; }
}
check_requires pack_TOrvixEdit "$want_edit"
check_requires pack_TQIVBmpUtils "$want_utils"
# shellcheck disable=SC2086
# The .pc files give the program a run path to the prefix: it starts without LD_LIBRARY_PATH.
"$cxx" -o "$prefix/outside" "$src" $flags
env -u LD_LIBRARY_PATH "$prefix/outside"
if [ -n "$edit_src" ]; then
  # shellcheck disable=SC2046
  "$cxx" -o "$prefix/outside_edit" "$edit_src" $(pkg-config --cflags --libs "pack_TOrvixEdit$sfx")
  env -u LD_LIBRARY_PATH "$prefix/outside_edit"
fi

# The same programs through find_package(QIVEdit CONFIG); the imported targets alone carry the
# include path, the host-version definition and the libraries (no LD_LIBRARY_PATH: the build
# tree's run path comes from the imported locations).
[ -n "$edit_src" ] || exit 0
version=${sfx#_d}
cmake -S "$(dirname "$0")/cmake" -B "$prefix/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DOUTSIDE_SOURCE="$src" -DOUTSIDE_EDIT_SOURCE="$edit_src" >/dev/null
cmake --build "$prefix/cmake-build" >/dev/null
[ "$(cat "$prefix/cmake-build/host_version.txt")" = "$version" ] ||
  { echo "find_package found host version $(cat "$prefix/cmake-build/host_version.txt"), wanted $version" >&2; exit 1; }
"$prefix/cmake-build/outside"
"$prefix/cmake-build/outside_edit"
# Asking for a version that is not installed fails at configure time and says so.
other=$(( version == 7 ? 6 : version + 1 ))
if out=$(cmake -S "$(dirname "$0")/cmake" -B "$prefix/cmake-other" -DCMAKE_PREFIX_PATH="$prefix" \
           -DQIVEdit_HOST_VERSION=$other -DCMAKE_CXX_COMPILER="$cxx" -DOUTSIDE_SOURCE="$src" \
           -DOUTSIDE_EDIT_SOURCE="$edit_src" 2>&1); then
  echo "find_package accepted host version $other, which is not installed" >&2; exit 1
fi
grep -q "host version $other is not installed" <<<"$out" ||
  { echo "find_package of a missing version said: $out" >&2; exit 1; }
echo "CMake package OK (host version $version)"
