#!/usr/bin/env bash
# Record and replay with the real driver: lumhost reads a station from the
# simulator (with a scenario) while the simulator writes a transcript; a
# second simulator answers from that transcript alone, and lumhost reads the
# same values from it.
#   replay_lumhost_test.sh BUILD_DIR SOURCE_DIR
# Runs in the current directory (the station's init file lands there).
set -u

build=$1
source=$2
sim="$build/translator-sim"
lumhost="$build/lumhost"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
rm -f ./*.log ./*.csv ./*.out ctl ttyR ttyP

# start_sim NAME ARGS...: the simulator on a link ./NAME, ended by closing fd 3.
start_sim() {
  local name=$1
  shift
  rm -f ctl
  mkfifo ctl
  "$sim" --link "./$name" --exit-on-stdin-eof "$@" <ctl >"$name.out" 2>"$name.err" &
  sim_pid=$!
  exec 3>ctl
  for _ in $(seq 50); do
    grep -q '^link: ' "$name.out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the simulator did not start: $(cat "$name.err")"
  return 1
}
stop_sim() {
  exec 3>&-
  wait "$sim_pid" || fail "the simulator ended with status $?"
}
# The values of a CSV record: without the time and how long the read took.
values() { cut -d, -f2-6,8- "$1"; }

start_sim ttyR --scenario "$source/docs/translator-sim-scenario.toml" --seed 3 --transcript record.log || exit 1
"$lumhost" read M101 --device ./ttyR --translator 0 --format csv >record.csv 2>record.err ||
  fail "lumhost against the simulator: status $? ($(cat record.err))"
stop_sim

start_sim ttyP --replay record.log --transcript replay.log || exit 1
"$lumhost" read M101 --device ./ttyP --translator 0 --format csv >replay.csv 2>replay.err ||
  fail "lumhost against the replay: status $? ($(cat replay.err))"
stop_sim

grep -q ',ok,0,' replay.csv || fail "the replayed read is not ok: $(cat replay.csv)"
[ "$(values record.csv)" = "$(values replay.csv)" ] ||
  fail "the replay gave other values:"$'\n'"$(values record.csv)"$'\n'"$(values replay.csv)"
# The driver decoded the scenario's values: P01 (field p01, a sine from 43.5 to
# 46.5) and P65 (field p65, constant 91.3).
field() {  # field FILE NAME: the named column of the record
  awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) column = i } NR == 2 { print $column }' "$1"
}
awk -v v="$(field record.csv p01)" 'BEGIN { exit !(v != "" && v >= 43.5 && v <= 46.5) }' ||
  fail "P01 read as '$(field record.csv p01)', not within the scenario's sine"
[ "$(field record.csv p65)" = "91.3" ] || fail "P65 read as '$(field record.csv p65)', not the scenario's 91.3"
if grep -q 'does not match' replay.log; then fail "the driver's telegrams differed: $(grep 'does not match' replay.log)"; fi
# Every reply on the line was the recorded one, in the order recorded.
[ "$(grep -c ' DCE ' record.log)" -eq "$(grep -c ' DCE ' replay.log)" ] || fail "the number of replies differs"
diff <(grep -o ' D[TC]E .*' record.log) <(grep -o ' D[TC]E .*' replay.log) >/dev/null ||
  fail "the bytes on the line differ between record and replay"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "record and replay give the driver the same values"
