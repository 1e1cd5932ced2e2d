#!/usr/bin/env bash
# check_commands.sh SOURCE_DIR DOC...
# Every command the documents show runs from the project root as written: the programs they name
# exist (in build/release, or in the tree another preset builds alike), ctest lines name their
# build folder and fail when they match nothing, no placeholder stands where a value must. The
# quick ones run: a test program of build/release named alone, and each ctest line as a listing
# that must find at least one test. The long runs (./run, soaks, loops) are only checked.
set -uo pipefail
root=$1; shift
cd "$root" || exit 2
failures=0 ran=0 listed=0 checked=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL ($doc): $*"; failures=$((failures + 1)); }

# The commands of one document, one a line: every line of an indented code block that starts a
# command, and every backtick span that starts one (in the command column of a table, a span
# that does not is an error of its own: a reader will paste it).
commands() {
  awk '
    function starts(s) { return s ~ /^([A-Z_]+=[^ ]+ +)*(\.\/run|build\/|ctest|tests\/|bench\/|seq |for |cmake |cmp )/ }
    /^\|/ && /\\\|/ { print "PIPE-IN-TABLE " $0; next }
    /^\|/ {
      n = split($0, cell, /\|/); last = cell[n - 1]
      if (header == "") { header = last; next }
      if (last ~ /^-+$/ || last ~ /^ *-+ *$/) next
      while (match(last, /`[^`]+`/)) {
        span = substr(last, RSTART + 1, RLENGTH - 2); last = substr(last, RSTART + RLENGTH)
        if (header ~ /command/ && !starts(span)) print "NOT-A-COMMAND " span; else if (starts(span)) print span
      }
      next
    }
    { header = "" }
    /^    / && prev_blank_or_code {
      line = substr($0, 5)
      if (cont != "") { line = cont " " line; cont = "" }
      if (line ~ /\\$/) { sub(/ *\\$/, "", line); cont = line; next }
      if (starts(line)) print line
      next
    }
    { prev_blank_or_code = ($0 == ""); line = $0
      while (match(line, /`[^`]+`/)) {
        span = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH)
        if (starts(span)) print span
      }
    }
    /^$/ { prev_blank_or_code = 1 }
  ' "$1"
}

# The file a build/<preset>/... path names, checked against the release tree of the same layout;
# the fuzz build's programs against the list of fuzz targets.
check_program() {
  local p=$1 preset rest
  preset=${p#build/}; preset=${preset%%/*}; rest=${p#build/"$preset"/}
  case $preset in
    fuzz)
      local name=${rest#tests/fuzz/fuzz_}
      [ "$name" != "$rest" ] && grep -q "^$name " tests/fuzz/targets ||
        fail "$p is no fuzz target of tests/fuzz/targets" ;;
    release|asan|debug|v4|v5|v6)
      case $rest in
        # Benchmarks are built by ./run bench (some only with their peers installed): the target
        # must exist, the program need not.
        bench/*) grep -q "add_executable(${rest#bench/} " bench/CMakeLists.txt || fail "$p: no benchmark ${rest#bench/} in bench/CMakeLists.txt" ;;
        *) [ -x "build/release/$rest" ] || fail "$p: no program build/release/$rest" ;;
      esac ;;
    *) fail "$p: no build folder build/$preset" ;;
  esac
}

check_ctest() {
  local c=$1
  [[ $c == *"--test-dir build/"* ]] || { fail "ctest without --test-dir build/<preset> finds no tests from the root: $c"; return; }
  [[ $c == *"--no-tests=error"* ]] || { fail "ctest without --no-tests=error passes when it matches nothing: $c"; return; }
  [[ $c == *"--test-dir build/release"* ]] || return 0
  local out n
  out=$(bash -c "$c -N" 2>&1)
  n=$(grep -Eo '^Total Tests: [0-9]+' <<<"$out" | grep -Eo '[0-9]+$')
  if [ "${n:-0}" -eq 0 ]; then fail "matches no test: $c"; else listed=$((listed + 1)); fi
}

for doc in "$@"; do
  [ -f "$doc" ] || { echo "FAIL: no document $doc"; failures=$((failures + 1)); continue; }
  while IFS= read -r c; do
    checked=$((checked + 1))
    case $c in
      NOT-A-COMMAND\ *) fail "'${c#NOT-A-COMMAND }' in a command column does not run from the project root"; continue ;;
      PIPE-IN-TABLE\ *) fail "a table row whose command holds \\| (copied from the source it stays \\|): ${c#PIPE-IN-TABLE }"; continue ;;
    esac
    [[ $c == *'<'*'>'* || $c == *'…'* ]] && { fail "a placeholder where a value must stand: $c"; continue; }
    # Every program path in it, whether alone, after variables, in a loop or a pipeline.
    for p in $(grep -Eo '(^|[ ;(|'"'"'"])build/[A-Za-z0-9_./-]+' <<<"$c" | sed -E 's/^[ ;(|'"'"'"]//'); do
      case $p in build/*/tests/*|build/*/bench/*|build/*/apps/*) check_program "$p" ;; esac
    done
    if grep -Eq '(^|[ ;|(])ctest( |$)' <<<"$c"; then check_ctest "$c"; continue; fi
    case $c in
      ./run\ *)
        sub=${c#./run }; sub=${sub%% *}
        grep -Eq "^#   \./run $sub( |$)" run || fail "./run has no command $sub: $c" ;;
      build/release/tests/*)
        # A test program named alone (with its options) is quick: run it.
        [[ $c == *[\;\|\&]* ]] && continue
        # A temporary folder of its own: the suite may run the same program at the same time.
        if out=$(TMPDIR=$scratch TEST_TMPDIR=$scratch/ timeout 300 bash -c "$c" 2>&1); then ran=$((ran + 1)); else fail "exited non-zero: $c"$'\n'"$(tail -n 15 <<<"$out")"; fi ;;
    esac
  done < <(commands "$doc")
done
echo "documents: $checked commands checked, $ran test programs run, $listed ctest lines listed"
echo "$((checked - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
