#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them with
# repetitions. Each family of benchmarks writes its results as JSON under
# bench/ and prints a short table of medians.
#
#   scripts/bench.sh              every family
#   scripts/bench.sh cpu          only the named families
#
# BENCH_REPETITIONS (default 5) and BENCH_MIN_TIME (seconds per repetition,
# default 0.5) tune the runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build-bench"
repetitions=${BENCH_REPETITIONS:-5}
min_time=${BENCH_MIN_TIME:-0.5}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

build() {
  # The tests are not needed for the numbers; leaving them out keeps the build short.
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVOREV_BENCH=ON -DVOREV_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target vorev_bench
}

# Prints, from Google Benchmark's console output on standard input, each
# benchmark's median CPU time, its coefficient of variation over the
# repetitions, and its allocation counters per request.
print_table() {
  awk '
    function base(name) { sub(/_(median|cv)$/, "", name); return name }
    $1 ~ /_median$/ {
      name = base($1); order[++count] = name
      time[name] = $4 " " $5; allocs[name] = "-"; line[name] = "-"
      for (i = 6; i <= NF; i++) {
        if ($i ~ /^allocs=/) allocs[name] = substr($i, 8)
        if ($i ~ /^line_allocs=/) line[name] = substr($i, 13)
      }
    }
    $1 ~ /_cv$/ { cv[base($1)] = $4 " %" }
    /ERROR OCCURRED/ { failed[++failures] = $0 }
    END {
      printf "%-36s %14s %9s %8s %12s\n", "benchmark", "CPU (median)", "cv", "allocs", "line_allocs"
      for (i = 1; i <= count; i++) {
        n = order[i]
        printf "%-36s %14s %9s %8s %12s\n", n, time[n], cv[n], allocs[n], line[n]
      }
      for (i = 1; i <= failures; i++) print "FAILED: " failed[i]
    }
  '
}

# The driver's CPU paths: tag parsing, page decoding, trace, and whole
# requests through LumMain against the scripted line.
run_cpu() {
  local out="$root/bench/results-cpu.json"
  local console
  console=$(mktemp)
  local status=0
  "$build_dir/vorev_bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" \
    --benchmark_out="$out" --benchmark_out_format=json \
    --benchmark_counters_tabular=false >"$console" || status=$?
  print_table <"$console"
  rm -f "$console"
  echo "results: ${out#"$root"/}"
  return "$status"
}

families=("$@")
[ ${#families[@]} -eq 0 ] && families=(cpu)

build
for family in "${families[@]}"; do
  if ! declare -F "run_$family" >/dev/null; then
    echo "bench: no benchmark family '$family'" >&2
    exit 2
  fi
  printf '\n=== %s\n' "$family"
  "run_$family"
done
