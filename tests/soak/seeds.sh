#!/usr/bin/env bash
# seeds.sh FIRST LAST STEPS [BUILD]: the soak once for each seed FIRST to LAST, STEPS steps each
# (or, written like 300s, that many seconds each), several at a time, with the program of BUILD
# (default build/release); prints each seed's figures and fails when any seed fails, naming it.
set -uo pipefail
first=${1:?first seed} last=${2:?last seed} steps=${3:?steps} build=${4:-build/release}
cd "$(dirname "$0")/../.."
soak=$build/tests/soak/test_soak
[ -x "$soak" ] || { echo "seeds: no $soak (build it first)" >&2; exit 2; }
case $steps in
  *s) length="QIV_SOAK_SECONDS=${steps%s}" ;;
  *) length="QIV_SOAK_STEPS=$steps" ;;
esac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
par=$(( $(nproc 2>/dev/null || echo 2) / 2 )); [ "$par" -ge 1 ] || par=1
seq "$first" "$last" | xargs -P "$par" -I{} sh -c \
  "QIV_SOAK_SEED={} $length '$soak' >'$out/{}.log' 2>&1; echo \$? >'$out/{}.rc'"
passed=0 failed=0
for s in $(seq "$first" "$last"); do
  grep -h '^soak: seed [0-9]*, ' "$out/$s.log" | cut -d';' -f1-2
  if [ "$(cat "$out/$s.rc" 2>/dev/null)" = 0 ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "seed $s FAILED:"; grep -A3 'Failure' "$out/$s.log" | head -n 8
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
