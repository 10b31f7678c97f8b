#!/usr/bin/env bash
# Builds build-tsan with ThreadSanitizer (VOREV_TSAN=ON) and runs under it the
# tests where threads meet the driver: sixteen stations at once, each on its
# own line with its own thread, and the cheap unit and integration tests.
# The fault matrix, the flooded lines, the soak and the command-line host's
# sessions are left to the plain and AddressSanitizer runs: they take minutes
# and drive no more threads than the sixteen stations do.
# Exits non-zero when a test fails or ThreadSanitizer reports anything.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREV_TSAN=ON -DVOREV_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"

# A report ends the test process with exit code 66: the test fails.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 \
  -E '^reliability\.(Matrix|Flood|Soak|Vanish|FaultMatrixTable)|^lumhost\.cli|^bench'
