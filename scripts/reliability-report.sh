#!/usr/bin/env bash
# Runs the reliability tests and writes docs/reliability.md from what they
# report: the fault matrix and the flooded lines, the sixteen stations (plain
# and, unless --no-tsan, under ThreadSanitizer), the soak and the vanishing
# device, and the fuzz targets when scripts/fuzz.sh is there. The tests print
# "RELIABILITY <part> key=value ..." lines; this script gathers them through
# VOREV_RELIABILITY_LOG and turns them into tables. The document is never
# edited by hand.
#
#   scripts/reliability-report.sh [--soak ITERATIONS] [--timing-soak ITERATIONS] [--fuzz SECONDS]
#                                 [--no-tsan] [--no-fuzz]
#
#   --soak ITERATIONS  run the long soak (scripts/soak.sh) instead of the short one
#   --timing-soak ITERATIONS  also run the long soak under timing faults only
#                      (scripts/soak.sh --timing): reads that must never move a value
#   --fuzz SECONDS     run scripts/fuzz.sh for SECONDS per target; without it the
#                      outputs of its last run are read from build-fuzz
#   --no-tsan, --no-fuzz  leave those parts out
# Exits non-zero when a part failed; the document is written in any case.
set -uo pipefail

usage() {
  echo "usage: scripts/reliability-report.sh [--soak ITERATIONS] [--timing-soak ITERATIONS] [--fuzz SECONDS] [--no-tsan] [--no-fuzz]" >&2
  exit 2
}
soak=0
timing_soak=0
fuzz_seconds=0
fuzz_given=0
run_tsan=1
run_fuzz=1
while [ $# -gt 0 ]; do
  case "$1" in
    --soak) [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; soak=$2; shift 2 ;;
    --timing-soak) [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; timing_soak=$2; shift 2 ;;
    --fuzz) [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; fuzz_seconds=$2; fuzz_given=1; shift 2 ;;
    --no-tsan) run_tsan=0; shift ;;
    --no-fuzz) run_fuzz=0; shift ;;
    *) usage ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build="$root/build-rel"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VOREV_RELIABILITY_LOG="$work/summary.log"
: >"$VOREV_RELIABILITY_LOG"
status_file="$work/status"
: >"$status_file"
overall=0

# Runs one part: NAME COMMAND...; records its outcome and wall time.
part() {
  local name=$1
  shift
  local started
  started=$(date +%s)
  echo "=== $name"
  if "$@" >"$work/$name.out" 2>&1; then
    echo "$name passed $(( $(date +%s) - started ))" >>"$status_file"
  else
    echo "$name FAILED $(( $(date +%s) - started ))" >>"$status_file"
    overall=1
    tail -n 40 "$work/$name.out"
  fi
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$work/build.out" 2>&1; then
  tail -n 40 "$work/build.out"
  echo "reliability-report: the build failed" >&2
  exit 1
fi

part matrix ctest --test-dir "$build" -j "$jobs" -R '^reliability\.(Matrix|Flood|FaultMatrixTable)'
part stations ctest --test-dir "$build" -R '^reliability\.ManyStations'
if [ "$soak" -gt 0 ]; then
  part soak bash scripts/soak.sh "$soak"
  part vanish ctest --test-dir "$build" -j "$jobs" -R '^reliability\.Vanish'
else
  part soak ctest --test-dir "$build" -j "$jobs" -R '^reliability\.(Soak|Vanish)'
fi
if [ "$timing_soak" -gt 0 ]; then
  part timing-soak bash scripts/soak.sh --timing "$timing_soak"
fi
if [ "$run_tsan" -eq 1 ]; then
  part tsan bash scripts/tsan.sh
else
  echo "tsan skipped 0" >>"$status_file"
fi
# The fuzz targets: run for --fuzz SECONDS, or else the outputs of the last
# scripts/fuzz.sh run read from build-fuzz.
: >"$work/fuzz.lines"
fuzz_runs="$root/build-fuzz/fuzz-runs"
if [ ! -f scripts/fuzz.sh ]; then
  echo "fuzz absent 0" >>"$status_file"
elif [ "$run_fuzz" -eq 1 ] && [ "$fuzz_given" -eq 1 ]; then
  part fuzz bash scripts/fuzz.sh "$fuzz_seconds"
  grep -E '^fuzz_[a-z_]+ +(passed|FAILED)' "$work/fuzz.out" | sed 's/$/ (this run)/' >"$work/fuzz.lines" || true
elif [ "$run_fuzz" -eq 1 ] && ls "$fuzz_runs"/*/log >/dev/null 2>&1; then
  for log in "$fuzz_runs"/*/log; do
    target=$(basename "$(dirname "$log")")
    done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1)
    executions=$(echo "$done_line" | sed -n 's/^Done \([0-9]*\) runs.*/\1/p')
    seconds=$(echo "$done_line" | sed -n 's/.* in \([0-9]*\) second.*/\1/p')
    when=$(date -u -r "$log" '+%Y-%m-%d %H:%M UTC')
    if [ -n "$done_line" ] && [ -z "$(ls -A "$root/build-fuzz/findings/$target" 2>/dev/null)" ]; then
      echo "$target passed: ${executions} executions in ${seconds} s (the last run, $when)" >>"$work/fuzz.lines"
    else
      echo "$target FAILED or unfinished: ${executions:-?} executions; see $log ($when)" >>"$work/fuzz.lines"
    fi
  done
  echo "fuzz read 0" >>"$status_file"
else
  echo "fuzz skipped 0" >>"$status_file"
fi

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?")
dirty=$(git -C "$root" status --porcelain 2>/dev/null | grep -q . && echo ", with uncommitted changes" || true)
mkdir -p docs
cat >"$work/report.awk" <<'AWK'
function field(line, key,    n, parts, i, kv) {
  n = split(line, parts, " ")
  for (i = 1; i <= n; i++) {
    if (index(parts[i], key "=") == 1) return substr(parts[i], length(key) + 2)
  }
  return ""
}
function held(name) { return (name in state) ? state[name] : "not run" }
function secs(name) { return (name in wall) ? wall[name] " s" : "" }
FILENAME == ARGV[1] { state[$1] = $2; wall[$1] = $3; if ($2 == "FAILED") failed_parts = failed_parts " " $1; next }
FILENAME == ARGV[3] { fuzzline[++fuzzlines] = $0; next }
$1 != "RELIABILITY" { next }
$2 == "matrix-cell" {
  t = field($0, "target"); f = field($0, "fault"); k = field($0, "kind")
  if (!(t in seen_target)) {
    seen_target[t] = 1; ntargets++; command[t] = field($0, "command")
    targets[field($0, "row") + 0] = t; if (field($0, "row") + 0 > maxrow) maxrow = field($0, "row") + 0
  }
  if (!(f in seen_fault)) { seen_fault[f] = 1; faults[++nfaults] = f }
  rc[t, f, k] = field($0, "rc"); ok[t, f, k] = field($0, "ok"); values[t, f, k] = field($0, "values")
  ms = field($0, "ms") + 0
  if (ms > maxms[t]) maxms[t] = ms
  cells++; if (field($0, "ok") == "1") cells_ok++
  if (field($0, "values") == "shifted") shifted++
  next
}
$2 == "moved-cell" {
  t = field($0, "target"); k = field($0, "kind")
  if (!(t in moved_seen)) { moved_seen[t] = 1; moved_targets[++nmoved] = t }
  moved_rule[t, k] = field($0, "rule"); moved_rc[t, k] = field($0, "rc"); moved_values[t, k] = field($0, "values")
  moved_slots[t, k] = field($0, "slots"); moved_ok[t, k] = field($0, "ok")
  moved_cells++; if (field($0, "ok") == "1") moved_cells_ok++
  next
}
$2 == "matrix" {
  mwall = field($0, "wall_ms") + 0; if (mwall > matrix_wall) matrix_wall = mwall
  if (field($0, "fd_before") != field($0, "fd_after")) fd_leaks++
  next
}
$2 == "flood" { flood[++nflood] = $0; next }
$2 == "stations" { if (field($0, "tsan") == "1") stations_tsan = $0; else stations_plain = $0; next }
$2 == "soak" { soakline[++nsoak] = $0; next }
$2 == "vanish" { vanish[++nvanish] = $0; next }
END {
  print "# Reliability"
  print ""
  print "Generated by `scripts/reliability-report.sh` on " date " (commit " commit "; " host ")."
  print "Do not edit by hand: run the script again."
  print ""
  print "All runs drive the real `libvorev.so` through `LumMain` over pseudo-terminals against"
  print "`translator-sim`, with a read time-out of 200 ms (500 ms for the sixteen stations)."
  print ""
  print "## What was tried and what held"
  print ""
  print "| Part | Tried | Held | Time |"
  print "|---|---|---|---|"
  printf "| Fault matrix (with the flooded lines) | %d cells: %d targets (a command and the exchange its faults hit) x %d faults x 2 translator kinds, each on its own station and simulator | %s: %d of %d cells as expected; descriptor counts equal before and after in %s | %s |\n", \
    cells, ntargets, nfaults, held("matrix"), cells_ok, cells, (fd_leaks ? fd_leaks " targets NOT" : "every target"), secs("matrix")
  for (i = 1; i <= nflood; i++) {
    l = flood[i]
    printf "| Flooded line, kind %s | ColdStart, BlockRead, both writes, WarmStart, EndLum on a line that never falls quiet (%s bytes of noise) | %s of %s commands as expected, longest %s ms; descriptors %s before, %s after | |\n", \
      field(l, "kind"), field(l, "bytes"), field(l, "passed"), field(l, "commands"), field(l, "max_ms"), field(l, "fd_before"), field(l, "fd_after")
  }
  if (stations_plain != "") {
    l = stations_plain
    printf "| Many stations | %s stations on %s lines and simulators, one thread each, %s rounds: %s block reads, %s writes, %s parses | %s: %s failed checks (own unit, own setpoint, own run contact); longest call %s ms; descriptors %s before, %s after | %s |\n", \
      field(l, "stations"), field(l, "stations"), field(l, "rounds"), field(l, "reads"), field(l, "writes"), field(l, "parses"), \
      held("stations"), field(l, "failures"), field(l, "max_call_ms"), field(l, "fd_before"), field(l, "fd_after"), secs("stations")
  } else {
    printf "| Many stations | | %s | %s |\n", held("stations"), secs("stations")
  }
  if (stations_tsan != "") {
    l = stations_tsan
    printf "| Many stations under ThreadSanitizer | the same, built with VOREV_TSAN (`scripts/tsan.sh`, with the cheap unit and integration tests) | %s: %s failed checks, no report (a report fails the run) | %s |\n", \
      held("tsan"), field(l, "failures"), secs("tsan")
  } else {
    printf "| Many stations under ThreadSanitizer | `scripts/tsan.sh` | %s | %s |\n", held("tsan"), secs("tsan")
  }
  if (moved_cells > 0) {
    printf "| Reads that could move values | %d cells: %d fixed faults of the simulator (each way a read could carry values in other slots) x 2 translator kinds, beside a reference read | %s: %d of %d cells as expected (see below) | |\n", \
      moved_cells, nmoved, held("matrix"), moved_cells_ok, moved_cells
  }
  for (i = 1; i <= nsoak; i++) {
    l = soakline[i]
    timing = field(l, "timing_only") == "1"
    printf "| Soak (%s%s), kind %s, seed %s | %s requests (%s block reads, %s writes, %s parses) over %s simulator runs with %s random %sfault rules; %s reconnections; lines gone for good (the simulator exited): %s | results 0/1/2: %s/%s/%s; reads under faults %s, under timing faults %s; successful reads with the exact values %s, with values in other slots %s; descriptor growth %s, resident memory growth %s KiB after warm-up; longest call %s ms | %d s |\n", \
      (timing || soak_long > 0 ? "long" : "short"), (timing ? ", timing faults only" : ""), field(l, "kind"), field(l, "seed"), \
      field(l, "operations"), field(l, "reads"), field(l, "writes"), \
      field(l, "parses"), field(l, "runs"), field(l, "fault_rules"), (timing ? "timing " : ""), field(l, "recoveries"), field(l, "vanished"), field(l, "rc0"), \
      field(l, "rc1"), field(l, "rc2"), field(l, "faulty_reads"), field(l, "timing_reads"), field(l, "exact_reads"), field(l, "moved_reads"), field(l, "fd_growth"), \
      field(l, "rss_growth_kib"), field(l, "max_call_ms"), field(l, "wall_ms") / 1000
    if (timing) { timing_reads += field(l, "timing_reads"); timing_moved += field(l, "moved_reads") }
  }
  if (nsoak == 0) printf "| Soak | | %s | %s |\n", held("soak"), secs("soak")
  for (i = 1; i <= nvanish; i++) {
    l = vanish[i]
    printf "| Vanishing device, kind %s | hang-up in a block read, the device back 200 ms later: %s | %s |  |\n", \
      field(l, "kind"), field(l, "procedure"), (field(l, "ok") == "1" ? "usable again, values as before, no descriptor left" : "FAILED")
  }
  if (fuzzlines > 0) {
    for (i = 1; i <= fuzzlines; i++) {
      l = fuzzline[i]; name = l; sub(/ .*/, "", name); rest = l; sub(/^[^ ]+ +/, "", rest)
      printf "| Fuzzing `%s` | `scripts/fuzz.sh` | %s | |\n", name, rest
    }
  } else {
    printf "| Fuzzing | %s | %s | |\n", "`scripts/fuzz.sh`", (held("fuzz") == "absent" ? "not run: the script is not there" : "not run")
  }
  print ""
  print (failed_parts == "" ? "Every part that ran passed." : "FAILED:" failed_parts ".")
  if (timing_reads > 0) {
    print ""
    printf "Under timing faults only: %d reads, %d of them succeeded with a value in a slot other than its own.\n", timing_reads, timing_moved
  }
  print ""
  print "## Fault matrix"
  print ""
  print "Result code of each cell, YORK TALK comms TRANSLATOR / TRANSLATOR XL (`-`: the kind has no such"
  print "exchange). A cell marked `!` did not hold (result, logon flags, bound, host's values, close); `~`:"
  print "the read succeeded with values in other slots, which the table allows only where noise can come"
  print "before a list reply. Each cell also checks the logon flags, that a failed read leaves the"
  print "host's 83 values untouched, that a successful one delivers them exactly, that the command ends"
  print "below three times the protocol's worst case, and that the station closes afterwards."
  print ""
  header = "| Target | Command |"; rule = "|---|---|"
  for (j = 1; j <= nfaults; j++) { header = header " " faults[j] " |"; rule = rule "---|" }
  print header " longest ms |"
  print rule "---|"
  for (i = 0; i <= maxrow; i++) {
    if (!(i in targets)) continue
    t = targets[i]; line = "| " t " | " command[t] " |"
    for (j = 1; j <= nfaults; j++) {
      f = faults[j]; cell = ""
      for (k = 0; k <= 1; k++) {
        if ((t, f, k) in rc) {
          c = rc[t, f, k]
          if (values[t, f, k] == "shifted") c = c "~"
          if (ok[t, f, k] != "1") c = c "!"
        } else c = "-"
        cell = cell (k == 0 ? "" : "/") c
      }
      line = line " " cell " |"
    }
    print line " " maxms[t] " |"
  }
  print ""
  print "Faults (the simulator's `--fault`, on every telegram of the target's kind unless the target says"
  print "once): none; silent (no reply); short (one byte fewer); letter (first byte replaced); zero (a zero"
  print "byte in the middle); extra (8 bytes more); slow (50 ms late, within the time-out); late (2.5 s"
  print "late, after every attempt); babble (noise after the reply at about 1000 bytes/s until the next"
  print "telegram); flood (the same at about 92000 bytes/s, 921600-baud pacing); hangup (the simulator"
  print "drops the line instead of replying, and exits); cut (the reply trickles in at 40 ms a byte and"
  print "the simulator is ended in the middle of it). Lifecycle targets leave the cold start's own close"
  print "and logoff alone (`after=1`). Where timing decides between two sound results (a flood before"
  print "the pages: no end mark in the page buffer, 1, or a page found behind the noise, 0), the table"
  print "allows both."
  if (nmoved > 0) {
    print ""
    print "## Reads that could move values"
    print ""
    print "Each case is one fixed fault of the simulator on a block read, read time-out 200 ms; result"
    print "code and the host's values, YORK TALK comms TRANSLATOR / TRANSLATOR XL: `same` (every slot as"
    print "the reference read), `moved` (slots differ, listed) or `untouched` (a failed read). `!`: the"
    print "case did not hold. How each comes about, byte by byte, is told below the table."
    print ""
    print "| Case | Simulator fault | Result | Values | Slots that differ |"
    print "|---|---|---|---|---|"
    for (i = 1; i <= nmoved; i++) {
      t = moved_targets[i]
      res = ""; val = ""; sl = ""
      for (k = 0; k <= 1; k++) {
        sep = (k == 0 ? "" : " / ")
        res = res sep moved_rc[t, k] (moved_ok[t, k] == "1" ? "" : "!")
        v = moved_values[t, k]; if (v == "shifted") v = "moved"
        val = val sep v
        s2 = moved_slots[t, k]; if (length(s2) > 60) { n = split(s2, parts, ","); s2 = parts[1] "," parts[2] ",... (" n " slots)" }
        sl = sl sep s2
      }
      printf "| %s | `%s` | %s | %s | %s |\n", t, moved_rule[t, 0], res, val, sl
    }
  }
}
AWK
awk -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" -v commit="$commit$dirty" -v host="$(uname -srm), $(nproc) cores" \
    -v soak_long="$soak" \
    -f "$work/report.awk" "$status_file" "$VOREV_RELIABILITY_LOG" "$work/fuzz.lines" >docs/reliability.md

cat >>docs/reliability.md <<'EOF'

## What a host must do when a line dies

A station whose line hung up or whose adapter was pulled fails its reads with 2 at once, on a dead
handle. The host closes the device with `CloseCom` (it gives 0 on a dead line too) or leaves that
to `ReOpenCom`, which closes a device still open before it opens again; calls `ReOpenCom` until it
gives 0 (the device may need a moment to come back); then runs `WarmStart`, because the translator
lost its logon with the line while the station still counts itself logged on (and on a TRANSLATOR
XL the link open): without it every read fails with 2. `ReOpenCom` does not apply the station's
read time-out: until the next write drains the line, each reply may take 1 s to fail.
`ChangeLumParams` with the same name applies it at once. The soak runs this procedure whenever
three line commands in a row fail (clearing the two logon flags itself instead of waiting out
`WarmStart`'s two 3 s pauses); the vanishing-device test runs it with the real `WarmStart`.

## How a read could move values

A slot has a fixed meaning for the host, and the driver fills slot k with the (k+1)-th line
after the first line of the monitor text. A line too many or too few before a value moves it,
and every value after it, into another slot, while the read still gives 0. The simulator's
monitor text for a unit: the list reply of 430 bytes, `<Lf><Cr>`, the header line `MONITOR UNIT
02  hh:mm:ss`, P01 to P11, each 32 characters and `<Lf><Cr>`, then the prompt `       PRESS
<enter>` without a line end (page 1's leading `<Lf><Cr>` ends it); pages 1 to 4 with 13 points
each and the prompt, page 5 with P64 to P76, `END OF MONITOR DATA UNIT 02<Lf><Cr>*`. So slot 0
holds the header line, Pn slot n plus the prompts before it (prompts in slots 12, 26, 40, 54,
68), slot 82 the closing line. The cases of the table above, with a read time-out T of 200 ms:

- **A reply that comes after its read gave up** (`list:delay:300:once`). DTE `list f02,s02<Cr>`;
  nothing for 200 ms, the attempt fails (2). The retry's `list f02,s02<Cr>` used to go out at
  once; the late 430 bytes came 100 ms later and were read as the retry's reply, and the
  translator's answer to the retry, the first screen again, as page 1: slots 13 to 24 held the
  header and P01-P11 once more, P12-P63 stood 13 slots late, P64-P76 were not read. *Fixed in the
  driver*: after a failed attempt (and a failed logon, link or write attempt) the driver lets the
  line fall quiet for 2T (400 ms), swallowing what comes, before it sends anything; a retry's
  list reply may still be the late answer to an earlier attempt, so the retry also waits out the
  answer to its own telegram before it asks for page 1. `list:delay:700:once` shows the second
  wait: the late reply comes after the first wait, is taken for the retry's (the same text), and
  the retry's own answer right behind it is swallowed; the read gives 0 with every slot right
  (it used to fail with 2 and leave three late answers in front of the next request).
- **A gap inside a page** (`page:split:300:after=2:once`). Page 3 stops for 300 ms after its first
  232 bytes; the page read fails after 200 ms (1). The retry's list telegram used to go out at
  once: the rest of page 3 (the end of P44, P45-P50, the prompt) came in front of the list reply,
  the 430-byte read took it and the reply's first 198 bytes, "MONITOR UNIT" among them, and the
  reply's last 232 bytes were discarded: slots 0 to 12 held P45-P50, the header and P01-P05,
  P06-P11 were lost. *Fixed* by the same wait: the rest of the page is swallowed before the retry.
  A page that comes late as a whole (`page:delay:300:after=1:once`) fills the retry's 430-byte
  read without "MONITOR UNIT" and failed that attempt; it is now swallowed too.
- **Bytes before the list reply** (`list:noise:30`: 30 bytes `~`, then the reply). The read takes
  the 30 bytes and the reply's first 400; the prompt and the end of P11's line with its
  `<Lf><Cr>` stay behind and are discarded before page 1. P11's line runs on into page 1 and
  loses its value, the prompt's slot is gone: P12-P76 stand one slot early (slots from 11 on
  differ). Up to 20 bytes cost only the prompt (`list:noise:20`: every slot right); 200 bytes
  lose P06-P11 and put P12-P76 six slots early. Such bytes come from a line that does not fall
  quiet (babble, a flooded line: the discard before the telegram ends on its 500 ms bound and
  the noise buffered behind it is read first), from a stray reply (another reply's surplus that
  trickles in after the discard: a stray write reply brings line ends of its own and moves
  P01-P10 one slot late) or from noise on the line. *The driver cannot tell* them from the
  reply's first bytes: the reply is known by its length and "MONITOR UNIT" somewhere in it. On a
  line that delivers the reply at its baud rate, the reply's tail is still on its way when page
  1 is asked for and is read as page 1: page 5 is then never read (P64-P76 keep the host's
  values). Under a flood a read of 430 bytes of noise alone fails the attempt; the wait after it
  swallows up to 4096 bytes and the retry often reads the unit cleanly.
- **Noise that forms a carriage return** (`list:cr:100`, `page:cr:100:after=1:once`). Byte 100
  of the list reply, in P02's units column, becomes `<Cr>`: P02's line ends early (its value is
  still in it) and the rest of it, two spaces and `<Lf><Cr>`, is a line of its own: P03-P76 stand
  one slot late (slots from 3 on differ), the closing line falls out. In page 2 the same byte
  splits P27's line: P28-P76 one slot late. *The driver cannot tell*: the text has the
  translator's length and form.

The same waits guard writes: a failed write attempt is waited out, and a retry that was
accepted waits out its own answer, so that a late write reply never stands in front of the next
read's list reply (it brings line ends of its own: `P01 ACCEPTED - RELAY ENERGIZED<Lf><Cr>*`
before the list reply put P01-P10 one slot late). The waits cover a reply that comes within two
read time-outs after its read gave up (three after its telegram), and one late reply of any
delay when the translator answers the retry right behind it. A translator slower than that on
every telegram (`switch:delay:700:times=3` with T = 200 ms: the retry takes the first late
reply, the second comes 700 ms after the retry's wait began and lands in front of the next list
reply) still moves values.

What the driver cannot know, and a host must catch by comparing each read's lines with the
unit's earlier good reads (which P-number stands in which slot): bytes before a list reply
(noise, a flooded line, a stray reply), a carriage return formed by noise, and replies later than
three read time-outs on every telegram.

## Limits the runs show

- Replies are judged by their length (and the list reply by "MONITOR UNIT" in it). Bytes that
  come before a reply, from a line that does not fall quiet or from a stray reply, are taken as
  its first bytes: a logon or link exchange then passes on noise, and a list reply loses its last
  lines, so that a block read can succeed with every later value one or more slots off (see
  above). A reply that comes after its read gave up no longer does: the driver waits it out. The
  matrix allows moved values only where noise comes right before a list reply; the soak allows
  none.
- On a TRANSLATOR XL an accepted setpoint closes the link. When the reply was short, the retries
  go to the closed link and the write fails (1). When the close itself goes unanswered, the
  station still counts the link as open and its block reads fail with 2 until `WarmStart`.
- Start, restart and stop (`ColdStart`, `WarmStart`, `EndLum`, `CloseCom`) never fail on what the
  translator answers; only a device that cannot be opened or closed gives 2.

## How to run

    scripts/reliability-report.sh                  # everything, short soak; writes this file
    scripts/reliability-report.sh --soak 5000      # with the long soak, 5000 requests per kind
    scripts/reliability-report.sh --timing-soak 1800   # with the soak under timing faults only
    scripts/soak.sh [--timing] [ITERATIONS]        # the long soak alone (VOREV_SOAK_SEED repeats one)
    scripts/tsan.sh                                # the sixteen stations under ThreadSanitizer
EOF

echo "reliability-report: docs/reliability.md written"
while read -r name outcome seconds; do
  printf '  %-9s %s (%s s)\n' "$name" "$outcome" "$seconds"
done <"$status_file"
exit "$overall"
