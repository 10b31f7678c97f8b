#!/usr/bin/env bash
# The long soak: ITERATIONS host requests per translator kind (default 3000;
# about a third of a second each), block reads and writes against the
# simulator with random faults over many simulator runs, both kinds at once.
# Checks that no descriptor and no memory is gained, that every call ends
# within its bound, and that the station comes back after its line dies.
#
#   scripts/soak.sh [--timing] [ITERATIONS]
#
# Every read that succeeds must deliver the unit's exact values, slot by
# slot. --timing makes every fault rule a timing fault (a late reply, a
# trickle, a reply split by a pause, noise after a reply): the proof that no
# late or split reply moves a value.
#
# VOREV_SOAK_SEED=N repeats a run (each kind prints its seed); the summary
# lines ("RELIABILITY soak ...") also go to VOREV_RELIABILITY_LOG when set.
# Exits non-zero when either kind fails.
set -euo pipefail

usage() { echo "usage: scripts/soak.sh [--timing] [ITERATIONS]" >&2; exit 2; }
export VOREV_SOAK_TIMING=0
if [ "${1:-}" = "--timing" ]; then
  VOREV_SOAK_TIMING=1
  shift
fi
[ $# -le 1 ] || usage
iterations=${1:-3000}
[[ "$iterations" =~ ^[1-9][0-9]*$ ]] || usage

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build="$root/build-rel"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$jobs" --target reliability_soak_test vorev translator-sim

# One seed for both kinds (each adds its kind), printed before the runs.
export VOREV_SOAK_SEED=${VOREV_SOAK_SEED:-$(( $(date +%s%N) % 1000000007 ))}
export VOREV_SOAK_OPERATIONS=$iterations
echo "soak: $iterations requests per translator kind, VOREV_SOAK_SEED=$VOREV_SOAK_SEED$([ "$VOREV_SOAK_TIMING" = 1 ] && echo ', timing faults only')"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
started=$(date +%s)
pids=()
for kind in YorkTalk Xl; do
  "$build/reliability_soak_test" --gtest_filter="Soak/SoakRun.*/$kind" >"$logs/$kind.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done

for kind in YorkTalk Xl; do
  grep -E '^RELIABILITY|^soak kind' "$logs/$kind.log" || true
  if ! grep -q '^\[  PASSED  \] 1 test' "$logs/$kind.log"; then
    echo "soak: $kind failed:" >&2
    grep -E 'Failure|Expected|Which is|error' "$logs/$kind.log" | head -n 40 >&2 || true
    status=1
  fi
done
echo "soak: $(( $(date +%s) - started )) s, $([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
