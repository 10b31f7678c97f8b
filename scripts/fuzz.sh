#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for SECONDS seconds
# on a copy of its seed corpus from tests/fuzz/corpus, so the tree is never
# changed. Inputs that fail are kept in build-fuzz/findings/<target>/.
# Exits non-zero when a target has a finding or cannot be built.
#
#   scripts/fuzz.sh SECONDS
set -euo pipefail

usage() { echo "usage: scripts/fuzz.sh SECONDS" >&2; exit 2; }
[ $# -eq 1 ] || usage
seconds=$1
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

# clang and its libFuzzer runtime.
source scripts/install-packages.sh
install_packages fuzz cmake make clang libclang-rt-14-dev libcli11-dev nlohmann-json3-dev libtomlplusplus-dev

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVOREV_FUZZ=ON -DVOREV_TESTS=OFF >/dev/null
# The targets are listed once, in tests/fuzz/CMakeLists.txt, which writes
# them to the build tree.
mapfile -t targets < "$build/fuzz-targets.txt"
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets in $build/fuzz-targets.txt" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Absolute paths throughout: fuzz_init_file changes its current directory.
runs="$build/fuzz-runs"
findings="$build/findings"
passed=0
failed=0
for target in "${targets[@]}"; do
  corpus="$runs/$target/corpus"
  log="$runs/$target/log"
  rm -rf "${runs:?}/$target" "${findings:?}/$target"
  mkdir -p "$corpus" "$findings/$target" "$runs/$target/tmp"
  cp -R "$root/tests/fuzz/corpus/$target/." "$corpus/"

  status=0
  # Temporary files (fuzz_init_file's directory) stay in the build tree.
  TMPDIR="$runs/$target/tmp" ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$target/" "$corpus" >"$log" 2>&1 || status=$?

  executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  [ -n "$executions" ] || executions=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  [ -n "$executions" ] || executions="?"
  if [ "$status" -eq 0 ] && [ -z "$(ls -A "$findings/$target")" ]; then
    passed=$((passed + 1))
    printf '%-18s passed: %s executions in %s s\n' "$target" "$executions" "$seconds"
  else
    failed=$((failed + 1))
    printf '%-18s FAILED (exit %d): %s executions; log %s, inputs in %s\n' \
      "$target" "$status" "$executions" "$log" "$findings/$target"
    grep -E 'ERROR: |SUMMARY: |fuzz finding|fuzz err|runtime error|Test unit written' "$log" | head -n 10 | sed 's/^/    /'
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
