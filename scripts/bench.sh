#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench), runs them and writes
# bench/results.md: the machine, the date and every figure with its target.
#
#   scripts/bench.sh              every family: cpu line stations modes
#   scripts/bench.sh cpu line     only the named families
#
# Families:
#   cpu       Google Benchmark: CPU time and heap allocations per request of
#             the driver's paths against a scripted line (vorev_bench)
#   line      the real libvorev.so over pseudo-terminals against the
#             simulator paced at 9600, 19200 and 57600 Bd: wall time of block
#             reads and writes against the line-time limit, read time-out
#             precision, CPU per block read beside a plain pyserial client
#             (bench/line/baseline_client.py) and the line's floor
#   stations  many stations served from one process at 9600 Bd: CPU share
#             of one core
#   modes     block reads at 9600, 19200 and 57600 Bd for both translator
#             kinds with the simulator in each delivery mode (byte by byte,
#             UART FIFO bursts, USB adapter packets, varying pages), beside a
#             floor reader of the same line: one table per mode
#
# Each family writes its section under build-bench/results/; bench/results.md
# is put together from the sections there, so a family run alone replaces
# only its own section (each section carries its date and machine load).
#
# BENCH_REPETITIONS (default 5) and BENCH_MIN_TIME (seconds per repetition,
# default 0.5) tune the cpu family; BENCH_READS (default 8) the timed block
# reads per line station, BENCH_STATIONS (default 16,32,64) and
# BENCH_STATION_SECONDS (default 20) the stations family, BENCH_MODES (default
# byte,uart,usb,byte+vary) and BENCH_MODE_READS (default 5 block reads of the
# driver and of the floor reader per mode, rate and kind: about 2 minutes a
# mode) the modes family. BENCH_QUIET_WAIT
# (seconds, default 0) waits up to that long before each family for the
# machine's one-minute load to fall below 1: CPU figures taken beside other
# work are worth little.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/install-packages.sh"
build_dir="$root/build-bench"
sections="$build_dir/results"
results="$root/bench/results.md"
repetitions=${BENCH_REPETITIONS:-5}
min_time=${BENCH_MIN_TIME:-0.5}
reads=${BENCH_READS:-8}
stations=${BENCH_STATIONS:-16,32,64}
station_seconds=${BENCH_STATION_SECONDS:-20}
modes=${BENCH_MODES:-byte,uart,usb,byte+vary}
mode_reads=${BENCH_MODE_READS:-5}
quiet_wait=${BENCH_QUIET_WAIT:-0}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

build() {
  # The tests are not needed for the numbers; leaving them out keeps the build short.
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVOREV_BENCH=ON -DVOREV_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target vorev_bench vorev_line_bench
}

# The baseline client runs on Debian's Python with Debian's pyserial.
ensure_pyserial() {
  install_packages bench python3-serial
}

load_average() {
  cut -d ' ' -f 1 /proc/loadavg
}

# Waits (bounded by BENCH_QUIET_WAIT) for the one-minute load to fall below 1.
wait_for_quiet() {
  local waited=0
  while [ "$waited" -lt "$quiet_wait" ] && awk -v l="$(load_average)" 'BEGIN { exit !(l >= 1) }'; do
    [ "$waited" -eq 0 ] && echo "bench: load $(load_average), waiting up to ${quiet_wait}s for a quiet machine"
    sleep 10
    waited=$((waited + 10))
  done
}

# The heading of a section: its title, date and the load it ran beside.
section_heading() {
  printf '## %s\n\n%s, one-minute load at start %s\n\n' "$1" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(load_average)"
}

# Prints, from Google Benchmark's console output on standard input, each
# benchmark's median CPU time, its coefficient of variation over the
# repetitions, and its allocation counters per request. With "markdown" as
# its argument, the same as Markdown table rows with the target of no heap
# allocation by the driver.
print_table() {
  awk -v markdown="${1:-}" '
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
      if (markdown != "") {
        print "| benchmark | CPU (median) | cv | driver allocs per request | target | met |"
        print "|---|---|---|---|---|---|"
        for (i = 1; i <= count; i++) {
          n = order[i]
          met = (allocs[n] == "0" || allocs[n] == "0/s") ? "yes" : "**no**"
          printf "| %s | %s | %s | %s | 0 | %s |\n", n, time[n], cv[n], allocs[n], met
        }
        for (i = 1; i <= failures; i++) printf "\nFAILED: %s\n", failed[i]
        exit
      }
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
# requests through LumMain against the scripted line. The full JSON stays in
# the build tree.
run_cpu() {
  local out="$build_dir/results-cpu.json"
  local console
  console=$(mktemp)
  local status=0
  local heading
  heading=$(section_heading "CPU benchmarks (vorev_bench, scripted line, no waits)")
  "$build_dir/vorev_bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" \
    --benchmark_out="$out" --benchmark_out_format=json \
    --benchmark_counters_tabular=false >"$console" || status=$?
  print_table <"$console"
  {
    echo "$heading"
    echo "CPU time per request of the driver alone (the line is a script with a virtual clock);"
    echo "heap allocations counted against the driver while it serves a request."
    echo
    print_table markdown <"$console"
  } >"$sections/1-cpu.md"
  rm -f "$console"
  echo "results: ${out#"$root"/}"
  return "$status"
}

# The line table of vorev_line_bench: the formula of the limit it printed,
# then its rows.
line_section() {
  local heading=$1 rows=$2 console=$3
  echo "$heading"
  echo '```'
  sed -n '/^  line-time limit/,/target is judged on it/p' "$console" | sed 's/^  //'
  echo '```'
  echo
  echo "| figure | value | target | met |"
  echo "|---|---|---|---|"
  cat "$rows"
}

# The real library on a line: operations against the line-time limit, read
# time-outs, CPU per block read beside the pyserial baseline and the floor.
run_line() {
  ensure_pyserial
  local rows console status=0
  rows=$(mktemp)
  console=$(mktemp)
  local heading
  heading=$(section_heading "Line benchmarks (libvorev.so over ptys against translator-sim)")
  "$build_dir/vorev_line_bench" --reads "$reads" --baseline-reads "$reads" --markdown "$rows" \
    | tee "$console" || status=$?
  line_section "$heading" "$rows" "$console" >"$sections/2-line.md"
  rm -f "$rows" "$console"
  return "$status"
}

# Many stations from one process at 9600 Bd.
run_stations() {
  local rows status=0
  rows=$(mktemp)
  local heading
  heading=$(section_heading "Stations served from one process (9600 Bd)")
  "$build_dir/vorev_line_bench" --bauds none --timeouts none --baseline-reads 0 \
    --stations "$stations" --station-seconds "$station_seconds" --markdown "$rows" || status=$?
  {
    echo "$heading"
    echo "One simulator paced at 9600 Bd per station on its own pty, one thread per station doing block"
    echo "reads back to back for ${station_seconds} s after all ColdStarts (made at once); CPU of the whole"
    echo "process (getrusage) over that window. The simulators run on the same two cores."
    echo
    echo "| figure | value | target | met |"
    echo "|---|---|---|---|"
    cat "$rows"
  } >"$sections/3-stations.md"
  rm -f "$rows"
  return "$status"
}

# Markdown rows of vorev_line_bench on standard input, one table per mode:
# each bold section row of the run starts a heading and a table of its own.
tables_per_mode() {
  awk '
    /^\| \*\*.*\*\* \| \| \| \|$/ {
      title = $0; sub(/^\| \*\*/, "", title); sub(/\*\* \| \| \| \|$/, "", title)
      printf "\n### %s\n\n| figure | value | target | met |\n|---|---|---|---|\n", title
      next
    }
    { print }
  '
}

# Block reads in every delivery mode of the simulator, beside a floor reader
# of the same line.
run_modes() {
  local rows status=0
  rows=$(mktemp)
  local heading
  heading=$(section_heading "Delivery modes (libvorev.so and a floor reader over ptys against translator-sim)")
  "$build_dir/vorev_line_bench" --reads 0 --timeouts none --baseline-reads 0 \
    --modes "$modes" --mode-reads "$mode_reads" --markdown "$rows" || status=$?
  {
    echo "$heading"
    echo "The simulator hands each reply over as the mode says (translator-sim --delivery, --vary-pages),"
    echo "never before the line time of its bytes. Per mode, baud rate and translator kind: one station"
    echo "of the driver and a floor reader (the same exchanges by hand, one poll and one read of all that"
    echo "waits per wake-up; for an XL after logon and link) on a simulator of its own in the same mode,"
    echo "taking turns, ${mode_reads} block reads each. Ratios to L_bench (the line-time limit of the bytes"
    echo "read); driver - floor is the difference of the two ratios per round. A UART FIFO holds the last"
    echo "bytes of every reply for 4 byte times: 6 x 4 T on the 2759 T of a block read add 0.0087 to any"
    echo "reader's ratio at every rate. A USB adapter holds a reply's last packet until its latency timer"
    echo "(16 ms from the packet's first byte) runs out: little at 9600 Bd, where 16 ms fill a packet of"
    echo "16 bytes, up to 11 ms a reply at 57600 Bd. A floor above 1.01 shows that the delivery alone puts"
    echo "that target out of any reader's reach."
    tables_per_mode <"$rows"
  } >"$sections/4-modes.md"
  rm -f "$rows"
  return "$status"
}

# One row per target, from the sections: the CPU benchmarks' allocation
# target as one row, and every line and station figure that has a target.
targets_at_a_glance() {
  echo "| figure | value | target | met |"
  echo "|---|---|---|---|"
  if [ -e "$sections/1-cpu.md" ]; then
    awk -F'|' '
      NF == 8 && $2 !~ /benchmark|---/ {
        count++; a = $5; gsub(/ /, "", a); if (a + 0 > worst) worst = a + 0; if ($7 !~ /yes/) missed++
      }
      END {
        if (count) printf "| driver heap allocations per request (%d CPU benchmarks) | at most %s | 0 | %s |\n",
                          count, worst + 0, missed ? "**no**" : "yes"
      }' "$sections/1-cpu.md"
  fi
  for section in "$sections/2-line.md" "$sections/3-stations.md"; do
    [ -e "$section" ] || continue
    awk -F'|' 'NF == 6 && $4 !~ /^ *$/ && $4 !~ /^ *(target|---) *$/' "$section"
  done
  # The delivery modes: per mode and target, in how many of its rates and
  # kinds it was met, and the worst figure.
  if [ -e "$sections/4-modes.md" ]; then
    awk -F'|' '
      function value(text) { sub(/^ */, "", text); split(text, word, " "); return word[1] + 0 }
      NF == 6 && $4 !~ /^ *$/ && $4 !~ /^ *(target|---) *$/ {
        split($2, name, " "); mode = name[1]
        key = mode ($2 ~ /driver - floor/ ? " driver - floor ratio" : " block read wall / L_bench")
        if (!(key in count)) { order[++keys] = key; worst[key] = -1e9; target[key] = $4 }
        count[key]++; if ($5 ~ /yes/) met[key]++
        if (value($3) > worst[key]) worst[key] = value($3)
        if ($3 ~ /above the target too/) floorAbove[key]++
      }
      END {
        for (i = 1; i <= keys; i++) {
          k = order[i]
          note = floorAbove[k] ? sprintf("; floor above the target in %d", floorAbove[k]) : ""
          printf "| mode %s (%d rates and kinds) | worst %s%s |%s| %s |\n", k, count[k],
                 (k ~ /floor/ ? sprintf("%+.4f", worst[k]) : sprintf("%.4f", worst[k])), note, target[k],
                 met[k] == count[k] ? "yes" : sprintf("**no** (met in %d)", met[k] + 0)
        }
      }' "$sections/4-modes.md"
  fi
}

# bench/results.md from the sections there are.
write_results() {
  local commit
  commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  git -C "$root" diff --quiet HEAD -- src 2>/dev/null || commit="$commit (src changed since)"
  {
    echo "# Benchmark results"
    echo
    echo "Written by scripts/bench.sh; figures below each carry their own date."
    echo
    echo "| machine | |"
    echo "|---|---|"
    echo "| CPUs (nproc) | $(nproc) |"
    echo "| CPU model | $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1) |"
    echo "| kernel | $(uname -sr) |"
    echo "| written | $(date -u '+%Y-%m-%d %H:%M UTC') |"
    echo "| driver source | $commit |"
    echo
    echo "## Targets at a glance"
    echo
    targets_at_a_glance
    echo
    echo "The line benchmarks run the real library over pseudo-terminals against translator-sim, which"
    echo "paces its replies at the baud rate one byte at a time (a byte every 1.04 ms at 9600 Bd). A"
    echo "reader that waits for each byte wakes once per byte: the \"floor\" rows measure that cost alone"
    echo "(the same exchanges by hand, one poll and one read per wake-up), and the pyserial baseline pays"
    echo "it too. The driver's Linux back end lets bytes gather while the line is delivering: a read of n"
    echo "bytes sleeps until they can have arrived, and a page read byte by byte up to its end mark"
    echo "gathers up to the lengths at which the device's last replies ended (the pages repeat their"
    echo "lengths), at most 64 byte times or 32 ms at a time, or 12 byte times past them. A repeated"
    echo "page then costs a handful of wake-ups and is seen at its last byte; a page shorter than every"
    echo "remembered length is seen late by the difference (at most one such gather). When the last"
    echo "replies' lengths differ by a few bytes (pages whose values change digits), a page read stops"
    echo "12 bytes short of each remembered length and steps two bytes at a time within 12 bytes of one,"
    echo "so a page a little shorter or longer than before is seen at most a byte time late."
    for section in "$sections"/*.md; do
      [ -e "$section" ] || continue
      echo
      cat "$section"
    done
    # The Win32 figures come from bench/wine-reads.sh, run by hand under Wine.
    echo
    cat "$root/bench/wine-results.md"
  } >"$results"
  echo "results: ${results#"$root"/}"
}

families=("$@")
[ ${#families[@]} -eq 0 ] && families=(cpu line stations modes)
for family in "${families[@]}"; do
  if ! declare -F "run_$family" >/dev/null; then
    echo "bench: no benchmark family '$family'" >&2
    exit 2
  fi
done

build
mkdir -p "$sections"
status=0
for family in "${families[@]}"; do
  wait_for_quiet
  printf '\n=== %s\n' "$family"
  "run_$family" || status=$?
done
write_results
exit "$status"
