#!/usr/bin/env bash
# readme_examples.sh BUILD_DIR SOURCE_DIR SUFFIX: the README's commands for using the installed
# libraries, exactly as written, in a scratch copy of the checkout's layout whose build/release
# is this build (its first line, the build itself, is what this build already did). The README
# names the version-7 files; a build of another version has its own suffix.
set -uo pipefail
build=$1 src=$2 sfx=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build" "$tmp/out"
ln -s "$build" "$tmp/build/release"
ln -s "$src/tests" "$tmp/tests"
mapfile -t cmds < <(awk '/^## Using the libraries/ { on = 1; next } /^## / { on = 0 }
                         on && /^    (cmake --install|c\+\+ |out\/|cmake -S|cmake --build out)/ { sub(/^    /, ""); print }' "$src/README.md")
[ "${#cmds[@]}" -ge 5 ] || { echo "FAIL: the README shows ${#cmds[@]} commands for using the libraries, wanted 5"; exit 1; }
for c in "${cmds[@]}"; do
  c=${c//_d7/$sfx}
  echo "\$ $c"
  (cd "$tmp" && env -u LD_LIBRARY_PATH bash -c "$c") || { echo "FAIL: README command failed: $c"; exit 1; }
done
