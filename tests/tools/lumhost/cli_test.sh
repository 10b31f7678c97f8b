#!/usr/bin/env bash
# lumhost as people and collectors run it: exit status, records on standard
# output, messages on standard error. One case per run:
#   cli_test.sh CASE BUILD_DIR SOURCE_DIR
# BUILD_DIR holds lumhost, the driver and translator-sim. Runs in the current
# directory (the station's init file lands there). Cases that talk to the
# simulator each run one station (ColdStart pauses about 8 s, EndLum 3 s).
set -u

case_name=$1
build=$2
source=$3
lumhost="$build/lumhost"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# run COMMAND...: $out, $err and $status of one run; standard input closed
# unless the caller redirects it.
run() {
  "$@" >out.txt 2>err.txt
  status=$?
  out=$(cat out.txt)
  err=$(cat err.txt)
}
expect_status() {  # expect_status WANTED WHAT
  if [ "$status" -ne "$1" ]; then
    fail "$2: exit status $status, expected $1"
    echo "--- stdout"; head -c 3000 out.txt; echo "--- stderr"; head -c 3000 err.txt; echo "---"
  fi
}
expect_out() {  # expect_out REGEX WHAT
  grep -Eq -- "$1" out.txt || fail "$2: no line matching '$1' on standard output"
}
expect_err() {  # expect_err REGEX WHAT
  grep -Eq -- "$1" err.txt || fail "$2: no line matching '$1' on standard error"
}
lines() { grep -c '' "$1"; }
have_python() { command -v python3 >/dev/null 2>&1 && python3 -c 'import json' 2>/dev/null; }
# Checks that every line of out.txt is one JSON object; runs PY_CHECK on the
# list of them (as `records`) when python3 is at hand.
check_json_lines() {  # check_json_lines WHAT [PYTHON]
  if have_python; then
    python3 - "$2" <<'PY' || fail "$1: standard output is not one valid JSON object per line"
import json, sys
records = [json.loads(line) for line in open("out.txt")]
assert all(isinstance(r, dict) for r in records)
exec(sys.argv[1] or "")
PY
  else
    [ "$(grep -cv '^{.*}$' out.txt)" -eq 0 ] || fail "$1: a line is not a JSON object"
  fi
}
no_progress_without_terminal() {
  if grep -q $'\r' err.txt; then fail "$1: a progress line was drawn although standard error is no terminal"; fi
}

case "$case_name" in
usage)
  # Usage errors: 64 and one message with a hint, before any driver is loaded.
  for arguments in "bogus" "read" "write C109" "read M101 --interval 5" "poll M101 --count 0" \
                   "read M101 --baud 115200" "read M101 --device COM1 --simulate" "read M101 --parity weird" \
                   "parse M101 --format influx" "demo --device COM1" "poll M101 --device COM1 --interval 0" \
                   "read M101 --format json" "write C109 45" "poll M101 --device COM1 --sim-option=--units=2" \
                   "read M101 --device COM1 --baud 12345" "read M101 --device COM1 --stop-bits 1.5"; do
    # shellcheck disable=SC2086
    run "$lumhost" $arguments
    expect_status 64 "lumhost $arguments"
    expect_err "^lumhost: " "lumhost $arguments"
    [ "$(lines err.txt)" -eq 1 ] || fail "lumhost $arguments: the usage error is not one line"
    [ -s out.txt ] && fail "lumhost $arguments: wrote to standard output"
  done
  # Help for every command, with examples; the overview lists the exit codes.
  for command in info parse read poll write demo; do
    run "$lumhost" "$command" --help
    expect_status 0 "$command --help"
    expect_out "^usage: lumhost $command" "$command --help"
    expect_out "^examples?:" "$command --help"
  done
  run "$lumhost" --help
  expect_status 0 "--help"
  for code in 0 1 2 3 4 5 64; do expect_out "^  $code +[a-z]" "--help names exit status $code"; done
  run "$lumhost" help poll
  expect_out "--stdin-trigger" "help poll"
  # Help and usage errors name the program as it was started, once.
  ln -sfn "$lumhost" ./chiller-host
  run ./chiller-host bogus
  expect_status 64 "a renamed lumhost"
  [ "$err" = "chiller-host: unknown command 'bogus' (commands: info, parse, read, poll, write, demo, help) (see chiller-host --help)" ] ||
    fail "a renamed lumhost's usage error: '$err'"
  run ./chiller-host read --help
  expect_out "^usage: chiller-host read ADDRESS" "a renamed lumhost's help"
  grep -q "lumhost" out.txt && fail "a renamed lumhost's help still says lumhost: $(grep lumhost out.txt | head -3)"
  run "$lumhost" --version
  expect_status 0 "lumhost --version"
  expect_out "^lumhost [0-9]+\.[0-9]+" "lumhost --version"
  run "$build/translator-sim" --version
  expect_status 0 "translator-sim --version"
  expect_out "^translator-sim [0-9]+\.[0-9]+" "translator-sim --version"
  ;;

info-parse)
  run "$lumhost" info
  expect_status 0 "info"
  expect_out "^equipment: +YORK INTERNATIONAL" "info"
  expect_out "station block: +3060 bytes" "info"
  run "$lumhost" info --library ./no-such-library.so
  expect_status 4 "info with a missing library"
  expect_err "cannot load the driver library" "info with a missing library"

  rm -f vorEV01.int vorEV05.int
  run "$lumhost" parse M101
  expect_status 0 "parse M101"
  expect_out "^SingleParse +valid +1 +M 77 +1" "parse M101 shows the unit as a number"
  expect_out "^BlockParse +valid .*block tag" "parse M101"
  expect_err "no init file .*vorEV01.int" "parse M101 says there is no init file"
  run "$lumhost" parse M101 --translator 1 --station 5 --format json
  expect_status 0 "parse M101 on an XL"
  expect_err "wrote .*vorEV05.int \(Plc Address = 1\)" "parse --translator 1 says which file it wrote"
  [ "$(cat vorEV05.int)" = "Plc Address = 1" ] || fail "vorEV05.int does not select the TRANSLATOR XL"
  check_json_lines "parse --format json" \
    'r = records[0]; assert r["translator"] == 1 and r["single"]["unit"] == 10 and r["single"]["point_number"] == 1 and r["block_tag"]'
  run "$lumhost" parse M101 --station 5
  expect_err "init file .*vorEV05.int: TRANSLATOR XL" "parse uses the existing init file"
  run "$lumhost" parse M102 --format json
  expect_status 0 "parse M102: valid, not a block tag"
  check_json_lines "parse M102" 'assert records[0]["single"]["valid"] and not records[0]["block_tag"] and records[0]["single"]["unit"] == 1'
  mkdir -p inits && rm -f inits/vorEV07.int vorEV07.int
  run "$lumhost" parse M0101 --station 7 --translator 1 --init-dir inits
  expect_status 0 "parse with --init-dir"
  [ "$(cat inits/vorEV07.int 2>/dev/null)" = "Plc Address = 1" ] || fail "--init-dir: vorEV07.int not written in inits/"
  [ -e vorEV07.int ] && fail "--init-dir: vorEV07.int written in the working directory"
  expect_err "wrote .*/inits/vorEV07.int" "--init-dir: says where the file is"
  run "$lumhost" parse M0101 --init-dir no-such-dir
  expect_status 64 "--init-dir that does not exist"
  # A station file that cannot be read or written is an I/O failure with its reason, not a usage error.
  mkdir -p blocked/vorEV08.int
  run "$lumhost" parse M0101 --station 8 --translator 1 --init-dir blocked
  expect_status 74 "an init file that cannot be read or written"
  expect_err "vorEV08.int.*: [Ii]s a directory" "the init file's failure gives the system's reason"
  printf 'Plc Address = 5\n' >inits/vorEV09.int
  run "$lumhost" parse M101 --station 9 --init-dir inits
  expect_err "^lumhost: warning: .*vorEV09.int line 1 .*" "a Plc Address other than 0 and 1 is warned about"
  run "$lumhost" parse X101
  expect_status 1 "parse X101"
  expect_out "^SingleParse +refused +- +- +-" "parse X101 leaves the fields untouched"
  expect_err "refused the address" "parse X101"
  ;;

refusals)
  # Refused addresses end before the station opens a device.
  run "$lumhost" read C101 --format json --device /dev/nope0
  expect_status 1 "read C101"
  check_json_lines "read C101" 'assert records[0]["status"] == "refused" and records[0]["values"] is None'
  expect_err "refused C101 as a block tag" "read C101"
  run "$lumhost" write M101 5 --device /dev/nope0
  expect_status 1 "write M101"
  expect_err "only control points" "write M101"
  # A device that is not there: the device failure code, and a record.
  run "$lumhost" poll M101 --device /dev/nope0 --format influx --count 1
  expect_status 3 "poll on a missing device"
  expect_out '^chiller,address=M101,station=1,unit=1 status="device_failure",result=2i' "missing device record"
  expect_err "cannot open /dev/nope0: check the device name" "missing device"
  # A long name that cannot be followed to a short one.
  run "$lumhost" read M101 --device /dev/serial/by-id/usb-lumhost-test-adapter-if00-port0
  expect_status 3 "read on a long missing device name"
  expect_err "has [0-9]+ characters; the driver holds 11" "long device name"
  ;;

run-sh)
  # The README's first command, as it runs after the build.
  run env VOREV_BUILD_DIR="$build" VOREV_SKIP_BUILD=1 bash "$source/scripts/run.sh"
  expect_status 0 "scripts/run.sh"
  expect_out "^== ColdStart on " "run.sh: cold start"
  expect_out "^  01 +44\.2  P01 LVG CHW TEMP 44\.2 F$" "run.sh: first table"
  expect_out "^== SingleWrite C109 = 45\.5" "run.sh: setpoint write"
  expect_out "^  41 +45\.5  \* P38 LCHW SETPOINT 45\.5 F$" "run.sh: the new setpoint, marked, in the second table"
  expect_out "^== EndLum" "run.sh: end"
  expect_out "^demo done$" "run.sh: done"
  [ "$(grep -c '^slot ' out.txt)" -eq 2 ] || fail "run.sh: expected two tables"
  no_progress_without_terminal "run.sh"
  ;;

poll-json)
  run "$lumhost" poll M101 --simulate --count 2 --interval 0.2 --format json
  expect_status 0 "poll --count 2"
  [ "$(lines out.txt)" -eq 2 ] || fail "poll --count 2: $(lines out.txt) records, expected 2"
  check_json_lines "poll --format json" '
assert [r["status"] for r in records] == ["ok", "ok"]
for r in records:
    assert len(r["values"]) == 83 and len(r["labels"]) == 83
    assert r["values"][0] is None and abs(r["values"][1] - 44.2) < 1e-4 and r["values"][41] == 44.0
    assert r["labels"][1].startswith("P01 ") and r["unit"] == 1 and r["station"] == 1
assert records[1]["time_ns"] > records[0]["time_ns"]'
  expect_err "poll M101: 2 reads, 0 failed \(0\.0 %\), mean read time [0-9.]+ s" "poll statistics"
  no_progress_without_terminal "poll"
  ;;

moved)
  # Thirty bytes of noise ahead of the list reply push its tail into the
  # pages: the driver's read succeeds with the lines one or more slots off,
  # which only the host can see, against the unit's page structure.
  run "$lumhost" poll M101 --simulate --sim-option=--fault=list:noise:30:once --count 2 --interval 0.2 --format json
  expect_status 2 "poll with a moved read"
  [ "$(lines out.txt)" -eq 2 ] || fail "poll with a moved read: $(lines out.txt) records, expected 2"
  check_json_lines "poll with a moved read" '
assert [r["status"] for r in records] == ["moved", "ok"], [r["status"] for r in records]
moved = records[0]
assert moved["result"] == 0 and moved["values"] is None and moved["labels"] is None
assert moved["message"].startswith("reading M101: monitor lines moved in slot"), moved["message"]
assert abs(records[1]["values"][1] - 44.2) < 1e-4 and records[1]["values"][41] == 44.0'
  expect_err "reading M101: monitor lines moved in slots? [0-9]" "the moved slots on standard error"
  expect_err "poll M101: 2 reads, 1 failed \(50\.0 %; 1 moved\)" "poll counts the moved read"

  # Pages that change length from list to list, bytes delivered in USB
  # frames, values changing: never moved.
  run "$lumhost" poll M0101 --simulate 1 --sim-option=--vary-pages --sim-option=--delivery=usb:2 --count 4 \
    --interval 0.2 --format csv
  expect_status 0 "poll of varying pages"
  [ "$(grep -c ',ok,0,' out.txt)" -eq 4 ] || fail "varying pages: not 4 ok records: $(cut -c1-80 out.txt)"
  expect_err "poll M0101: 4 reads, 0 failed \(0\.0 %\)" "varying pages: no read moved"
  ;;

stdin-influx)
  # Telegraf execd's STDIN signal: one sample per input line, end at EOF.
  rm -f vorEV01.int  # written afresh: the test shows that --simulate 1 writes it
  printf 'sample\nsample\n' >in.txt
  run "$lumhost" poll M0101 --simulate 1 --stdin-trigger --format influx <in.txt
  expect_status 0 "poll --stdin-trigger"
  [ "$(lines out.txt)" -eq 2 ] || fail "poll --stdin-trigger: $(lines out.txt) records for two input lines"
  influx='^chiller,address=M0101,station=1,unit=1 status="ok",result=0i,read_seconds=[0-9]+\.[0-9]{3}(,p[0-9]{2}=-?[0-9.e+]+)+ [0-9]{19}$'
  [ "$(grep -cE "$influx" out.txt)" -eq 2 ] || fail "influx lines do not have the expected shape: $(head -c 400 out.txt)"
  grep -q ',p01=44.2,' out.txt || fail "influx: p01 is not the leaving water temperature"
  grep -q ',p38=44,' out.txt || fail "influx: p38 is not the setpoint"
  grep -q ',p00=' out.txt && fail "influx: p00 (the MONITOR UNIT line) has no value and must be left out"
  expect_err "wrote .*vorEV01.int \(Plc Address = 1\): TRANSLATOR XL" "--simulate 1 sets up the station"
  expect_err "2 reads, 0 failed" "stdin trigger statistics"
  ;;

long-device-csv)
  # A device name longer than the driver's field, followed to the device.
  coproc SIM { exec "$build/translator-sim" --exit-on-stdin-eof; }
  read -r -t 10 announce <&"${SIM[0]}" || announce=""
  device=${announce#device: }
  [ -n "$device" ] || { fail "the simulator named no device"; exit 1; }
  link="$PWD/a-link-to-the-simulator-with-a-long-name"
  ln -sfn "$device" "$link"
  run "$lumhost" read M101 --device "$link" --format csv --timeout-ms 500
  expect_status 0 "read through a long device name"
  expect_err "$link is $device" "the long name is followed"
  [ "$(lines out.txt)" -eq 2 ] || fail "csv: expected a header and one record"
  head -n 1 out.txt | grep -q '^time,station,address,unit,status,result,read_seconds,p00,p01,' || fail "csv header"
  [ "$(tail -n 1 out.txt | tr -cd ',' | wc -c)" -eq 106 ] || fail "csv: a record has 107 columns (p00-p99)"
  tail -n 1 out.txt | grep -Eq '^[0-9T:.-]+Z,1,M101,1,ok,0,[0-9.]+,,44\.2,' || fail "csv record: $(tail -n 1 out.txt | head -c 200)"
  rm -f "$link"
  eval "exec ${SIM[1]}>&-"
  wait "$SIM_PID" 2>/dev/null
  ;;

line-failure)
  # The translator answers the logon but never the list telegram: line
  # failure, status 2; the line works, so the unit and the kind are to check.
  run "$lumhost" read M101 --simulate --sim-option=--fault=list:silent --timeout-ms 100 --format json
  expect_status 2 "read with a silent translator"
  check_json_lines "line failure record" \
    'r = records[0]; assert r["status"] == "line_failure" and r["result"] == 2 and "no answer to the list telegram" in r["message"]'
  expect_err "driver log of BlockRead M101:" "the failed call shows its driver log"
  expect_err "rc 2" "the driver's own failure line"
  expect_err "no answer to the list telegram for unit 1 .*check the unit number and the translator kind .*--timeout-ms" \
    "what to check"
  ;;

write-refused)
  # A write the point or the translator cannot carry out as asked is refused
  # before the station starts: no simulator, no ColdStart with a device.
  refusals=(
    "0|C109 123456|refused to write 123456 to C109: .*values above -10000 and below 100000 \(nothing was sent\)"
    "0|C109 -10000|refused to write -10000 to C109: "
    "0|C104 2|C104 is a contact \(on/off\) on a YORK TALK comms TRANSLATOR: it takes on, off, 1 or 0, not '2'"
    "0|C104 0.5|C104 is a contact .* not '0\.5'"
    "0|C201 off|C201 names unit 2: .*write telegram always addresses unit 1"
    "0|C910 45|C910 names unit 9: "
    "1|C109 45.5|C109 is a contact \(on/off\) on a TRANSLATOR XL: .* not '45\.5'"
    "1|C06501 123456|refused to write 123456 to C06501: "
  )
  for refusal in "${refusals[@]}"; do
    IFS='|' read -r kind arguments message <<<"$refusal"
    # shellcheck disable=SC2086
    run "$lumhost" write $arguments --simulate "$kind"
    expect_status 1 "write $arguments (kind $kind)"
    expect_err "^lumhost: $message" "write $arguments (kind $kind)"
    grep -q "translator simulator" err.txt && fail "write $arguments (kind $kind): the station started"
    [ -s out.txt ] && fail "write $arguments (kind $kind): wrote to standard output"
  done
  # What is written is confirmed as it was sent; the XL's point 9 is a contact.
  run "$lumhost" write C109 45.12 --simulate 0
  expect_status 0 "write C109 45.12"
  [ "$out" = 'C109 = 45.12 sent as "45.12"' ] || fail "setpoint confirmation: '$out'"
  run "$lumhost" write C109 ON --simulate 1
  expect_status 0 "write C109 ON on an XL"
  [ "$out" = 'C109 (contact 9) = on' ] || fail "contact confirmation: '$out'"
  ;;

closed-output)
  # Standard output closed: the simulator's pipes and the device must not
  # take its place; the record cannot be written, and the station still ends.
  "$lumhost" read M101 --simulate --format json >&- 2>err.txt
  status=$?
  expect_status 74 "read with standard output closed"
  expect_err "standard output is closed: ending the station" "read with standard output closed"
  # A pipe closed early ends with 74 (or 0 when all was written before), never by SIGPIPE.
  "$lumhost" info | head -c 1 >/dev/null
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || [ "$status" -eq 74 ] || fail "info into a pipe closed early: exit status $status"
  ;;

closed-streams)
  # Standard input, output or error closed: the simulator's device and
  # transcript, and the driver's device, must not take the closed descriptor,
  # or records, messages and reads would reach the line. The translator hears
  # only the driver's telegrams.
  telegram='^ +[0-9]+\.[0-9]+ DTE +[0-9]+ "(close link\\r|logoff\\r|access\\r|list f02,s01\\r|\\r)"$'
  reply='^ +[0-9]+\.[0-9]+ DCE +[0-9]+ "'
  for closed in stdout stderr stdin; do
    rm -f sim.log
    read_m101=("$lumhost" read M101 --simulate --sim-option=--transcript="$PWD/sim.log" --format json)
    case $closed in
    stdout) "${read_m101[@]}" >&- 2>err.txt; status=$? want=74 ;;
    stderr) "${read_m101[@]}" >out.txt 2>&-; status=$? want=0 ;;
    stdin) "${read_m101[@]}" >out.txt 2>err.txt <&-; status=$? want=0 ;;
    esac
    expect_status "$want" "read with standard $closed closed"
    if [ ! -s sim.log ]; then
      fail "$closed closed: the simulator wrote no transcript"
      continue
    fi
    [ "$(grep -cE "$telegram" sim.log)" -ge 5 ] || fail "$closed closed: the driver's telegrams are missing"
    strays=$(tail -n +2 sim.log | grep -vE "$telegram" | grep -vE "$reply" | grep -vE '^ +[0-9.]+ --- +standard input closed, exiting$')
    [ -z "$strays" ] && continue
    fail "$closed closed: the line carried more than telegrams: $(printf '%s' "$strays" | head -c 400)"
  done
  if [ "$failures" -eq 0 ] && [ "$(tail -n 1 out.txt | head -c 1)" != "{" ]; then fail "stdin closed: no record"; fi
  ;;

device-faults)
  # The driver only logs "Fail to open"; lumhost tries the device and says why.
  run "$lumhost" read M101 --device /dev/nope0
  expect_status 3 "read on a missing device"
  expect_err "^lumhost: /dev/nope0: no such device" "missing device"
  run "$lumhost" read M101 --device /dev/nonexistent
  expect_status 3 "read on a missing device with a long name"
  expect_err "^lumhost: /dev/nonexistent: no such device" "missing device with a long name"
  ln -sfn /etc/passwd ./pw
  run "$lumhost" read M101 --device ./pw --format json
  expect_status 3 "read on a regular file"
  check_json_lines "regular file" 'assert records[0]["status"] == "device_failure" and records[0]["result"] == 2'
  expect_err "^lumhost: cannot open \./pw: check the device name" "regular file: the driver's failure as before"
  expect_err '^lumhost: \./pw \(/etc/passwd\): not a serial device: it is a regular file$' "regular file"
  ln -sfn /dev/null ./nl
  run "$lumhost" read M101 --device ./nl
  expect_status 3 "read on /dev/null under another name"
  expect_err '^lumhost: \./nl \(/dev/null\): not a serial device: it is a character device' "/dev/null under another name"
  [ "$(grep -c '^lumhost: \./' err.txt)" -eq 1 ] || fail "the cause is told once"

  # A poll holds the simulator's device; a read of the same device is told who.
  rm -f hold.fifo && mkfifo hold.fifo
  "$lumhost" poll M101 --simulate --stdin-trigger <hold.fifo >hold.out 2>hold.err &
  holder=$!
  exec 7>hold.fifo
  device=""
  for _ in $(seq 100); do  # at most 10 s for the simulator and the open
    device=$(sed -n 's#^lumhost: translator simulator .* on \(/dev/pts/[0-9]*\)$#\1#p' hold.err)
    [ -n "$device" ] && grep -q "FLOCK .* $holder " /proc/locks && break
    sleep 0.1
  done
  if [ -z "$device" ]; then
    fail "the holding poll named no device: $(cat hold.err)"
  else
    ln -sfn "$device" ./tv
    run "$lumhost" read M101 --device ./tv
    expect_status 3 "read on a device another lumhost holds"
    expect_err "^lumhost: \./tv \($device\): busy: held by pid $holder \(lumhost\); also open in pid [0-9]+ \(translator-sim\)$" \
      "busy device"
  fi
  exec 7>&-
  wait "$holder"
  grep -q "poll M101: 0 reads" hold.err || fail "the holding poll did not end cleanly: $(cat hold.err)"
  ;;

# ---- What the translator answered, and which step failed.

translator-answers)
  # A unit the translator does not have: its own words, and the unit to check.
  run "$lumhost" read M501 --simulate --sim-option=--units=2 --timeout-ms 100 --format json
  expect_status 2 "read of a unit the translator does not have"
  check_json_lines "unit not responding" \
    'r = records[0]; assert r["status"] == "line_failure" and "UNIT 05 NOT RESPONDING" in r["message"]'
  expect_err "^lumhost: reading M501 failed \(result 2\): the translator answered the list telegram for unit 5 \(\"list f02,s05\"\) with \"UNIT 05 NOT RESPONDING\": check the unit number" \
    "unit not responding"
  expect_err "^  \[32\] VorEV: BlockRead\(\) 'List f02' Failed\. Tag 'M501' Blocksize 84 rc 2$" "the driver's own line, unchanged"
  grep -q "check the cable" err.txt && fail "unit not responding: blamed on the cable"

  # A wrong password is answered with the length of a right one; the driver
  # goes on and fails at the link. The password is the cause.
  run "$lumhost" read M0101 --simulate 1 --sim-option=--password=3 --timeout-ms 100
  expect_status 2 "read with a wrong password"
  expect_err "^lumhost: reading M0101 failed \(result 2\): the translator answered the logon password with \"INVALID PASSWORD / YOU ARE LOGGED OFF\": check .*password" \
    "wrong password"

  # Nothing at all comes back: the cable, the port, the baud rate.
  run "$lumhost" read M101 --simulate --sim-option=--fault=access:silent --timeout-ms 100
  expect_status 2 "read from a silent translator"
  expect_err "^lumhost: reading M101 failed \(result 2\): no answer at all to the logon \(\"access\"\): check the cable to .*, that it is the translator's port, and the baud rate \(9600\)$" \
    "silent translator"
  ;;

translator-refuses-write)
  # The translator's own refusal of a value is told as such, not as a line fault.
  run "$lumhost" write C109 12345 --simulate 0 --timeout-ms 100
  expect_status 2 "write of a setpoint the translator refuses"
  expect_err '^lumhost: the translator refused 12345 for C109: it answered "SETPOINT VALUE OUT OF RANGE"$' \
    "setpoint out of range"
  grep -q "check the cable" err.txt && fail "setpoint out of range: blamed on the cable"
  [ -s out.txt ] && fail "setpoint out of range: a confirmation on standard output"

  # A refused link password on a TRANSLATOR XL stops the write before it is sent.
  run "$lumhost" write C101 on --simulate 1 --sim-option=--link-password=zzz --timeout-ms 100
  expect_status 2 "write with a refused link password"
  expect_err "^lumhost: writing on to C101 failed: the translator answered the chiller link's password with \"INVALID LINK PASSWORD / LINK REFUSED\"" \
    "link password refused"
  ;;

scripted-answers)
  # Bytes that are no text: the line settings differ from the translator's.
  coproc PEER { exec "$build/scripted-translator" 'access=\x80\xfe\x9f\x11\x8c\xf0\x03\xa5\x80\xfe\x9f\x11\x8c\xf0\x03\xa5\xc1\xd2\xe3\xf4'; }
  read -r -t 10 announce <&"${PEER[0]}" || announce=""
  device=${announce#device: }
  [ -n "$device" ] || { fail "the scripted translator named no device"; exit 1; }
  ln -sfn "$device" ./tp
  run "$lumhost" read M101 --device ./tp --timeout-ms 100
  expect_status 2 "read from a translator at another baud rate"
  expect_err "^lumhost: reading M101 failed \(result 2\): an unreadable answer to the logon \(\"access\"\): check the baud rate \(9600\), the data bits, the parity and the stop bits" \
    "unreadable answer"
  eval "exec ${PEER[1]}>&-"
  wait "$PEER_PID" 2>/dev/null
  ;;

simulator-start)
  # A simulator that cannot start says why, with its own exit code (5), and
  # never as a device failure. lumhost runs from a directory of its own here,
  # where each case puts a different translator-sim beside it.
  mkdir -p bin
  cp "$lumhost" bin/lumhost
  starts=(
    "none|there is no .*/bin/translator-sim \(build the target translator-sim\)"
    "not-executable|.*/bin/translator-sim is not a program this user may run"
    "not-a-program|cannot run .*/bin/translator-sim: Exec format error"
    "exits|it ended with exit status 3 before naming its device"
    "killed|it was ended by signal 9 before naming its device"
    "other-line|its first line was \"listening\", not \"device: PATH\""
    "closes-output|it closed its standard output before naming its device"
    "silent|it named no device within 10 s"
  )
  for start in "${starts[@]}"; do
    IFS='|' read -r kind message <<<"$start"
    rm -f bin/translator-sim
    case $kind in
    none) ;;
    not-executable) printf '#!/bin/sh\nexit 0\n' >bin/translator-sim ;;
    not-a-program) printf 'no program\n' >bin/translator-sim && chmod +x bin/translator-sim ;;
    exits) printf '#!/bin/sh\necho "translator-sim: no such option" >&2\nexit 3\n' >bin/translator-sim ;;
    killed) printf '#!/bin/sh\nkill -9 $$\n' >bin/translator-sim ;;
    other-line) printf '#!/bin/sh\necho listening\nwhile read -r line; do :; done\n' >bin/translator-sim ;;
    closes-output) printf '#!/bin/sh\nexec >&-\nwhile read -r line; do :; done\n' >bin/translator-sim ;;
    silent) printf '#!/bin/sh\nwhile read -r line; do :; done\n' >bin/translator-sim ;;
    esac
    case $kind in exits | killed | other-line | closes-output | silent) chmod +x bin/translator-sim ;; esac
    run bin/lumhost read M101 --simulate --library "$build/libvorev.so" --format json
    expect_status 5 "simulator that $kind"
    [ -s out.txt ] && fail "simulator that $kind: a record claims a device failure: $(cat out.txt)"
    expect_err "^lumhost: cannot start the translator simulator: $message" "simulator that $kind"
    grep -q "cannot open" err.txt && fail "simulator that $kind: told as a device failure"
    [ "$kind" = exits ] && expect_err "^translator-sim: no such option$" "the simulator's own message"
  done
  ;;

device-permission)
  # A device the user may not open: the group to join, or the owner who alone
  # may. Root opens any device, so the read runs as nobody.
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! getent group dialout >/dev/null; then
    echo "SKIP: needs root, setpriv and a group dialout"
    exit 77
  fi
  coproc SIM { exec "$build/translator-sim" --exit-on-stdin-eof; }
  read -r -t 10 announce <&"${SIM[0]}" || announce=""
  device=${announce#device: }
  [ -n "$device" ] || { fail "the simulator named no device"; exit 1; }
  ln -sfn "$device" ./tv
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chgrp dialout "$device" && chmod 0660 "$device"
  run "${as_nobody[@]}" "$lumhost" read M101 --device ./tv
  expect_status 3 "read of a device of the group dialout"
  expect_err "^lumhost: \./tv \($device\): permission denied: the device belongs to the group dialout$" "group device"
  expect_err '^lumhost: add your user to the group dialout \(sudo usermod -aG dialout \$USER\), then log in again$' \
    "group device: the hint"
  chmod 0600 "$device"
  run "${as_nobody[@]}" "$lumhost" read M101 --device ./tv
  expect_status 3 "read of a device only its owner may open"
  expect_err "^lumhost: \./tv \($device\): permission denied: only its owner, root, may open it$" "owner's device"
  expect_err "^lumhost: serial devices are usually given to the group dialout: add your user to it" "owner's device: the hint"
  eval "exec ${SIM[1]}>&-"
  wait "$SIM_PID" 2>/dev/null
  ;;

endings)
  # SIGTERM ends a poll as Ctrl-C does: EndLum, statistics, exit 0, in a bounded time.
  "$lumhost" poll M101 --simulate --interval 0.5 --format json -v >poll.out 2>poll.err &
  pid=$!
  for _ in $(seq 200); do [ -s poll.out ] && break; sleep 0.1; done
  [ -s poll.out ] || fail "poll wrote no record within 20 s"
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "poll did not end within 10 s of SIGTERM"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  cp poll.err err.txt
  cp poll.out out.txt
  expect_status 0 "poll ended by SIGTERM"
  expect_err "^lumhost: interrupted: ending the station$" "poll ended by SIGTERM"
  expect_err "Exiting EndLum" "poll ended by SIGTERM calls EndLum"
  expect_err "^lumhost: poll M101: [1-9][0-9]* reads?, 0 failed" "poll ended by SIGTERM shows its statistics"
  check_json_lines "poll ended by SIGTERM" ""

  # Ctrl-C while ColdStart runs: read and write say that nothing was done.
  interrupt_during_cold_start() {  # interrupt_during_cold_start ARGUMENTS...
    "$lumhost" "$@" --simulate --sim-option=--transcript="$PWD/sim.log" >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 100); do grep -q "translator simulator" err.txt && break; sleep 0.1; done
    sleep 0.5
    kill -INT "$pid"
    wait "$pid"
    status=$?
  }
  interrupt_during_cold_start read M101
  expect_status 130 "read interrupted during ColdStart"
  expect_err "^lumhost: interrupted before M101 was read: ending the station$" "read interrupted during ColdStart"
  [ -s out.txt ] && fail "read interrupted during ColdStart: wrote a record"
  grep -q 'list f02' sim.log && fail "read interrupted during ColdStart: the list telegram went out"
  interrupt_during_cold_start write C109 45
  expect_status 130 "write interrupted during ColdStart"
  expect_err "^lumhost: interrupted before C109 was written: nothing was sent$" "write interrupted during ColdStart"
  grep -q 'f01s01p09e' sim.log && fail "write interrupted during ColdStart: the write telegram went out"
  # Ctrl-C while the write telegram waits for its answer (late, but within the
  # read time-out): the write went out.
  "$lumhost" write C109 45 --simulate --sim-option=--fault=setpoint:delay:800 -vv >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 200); do grep -q 'DTE: f01s01p09e' err.txt && break; sleep 0.1; done
  kill -INT "$pid"
  wait "$pid"
  status=$?
  expect_status 0 "write interrupted while its telegram was answered"
  expect_err "^lumhost: interrupted after the write telegram for C109 was sent$" "write interrupted after sending"
  [ "$(cat out.txt)" = 'C109 = 45 sent as "45.00"' ] || fail "write interrupted after sending: confirmation '$(cat out.txt)'"
  ;;

late-device)
  # A poll started before its device exists keeps trying, with growing pauses,
  # one record per try, and reads once the device is there.
  rm -f late
  coproc SIM { sleep 1.5; exec "$build/translator-sim" --link "$PWD/late" --exit-on-stdin-eof; }
  run "$lumhost" poll M101 --device ./late --interval 0.3 --count 6 --format json
  expect_status 3 "poll that waited for its device"
  check_json_lines "poll that waited for its device" '
statuses = [r["status"] for r in records]
assert len(records) == 6, statuses
assert statuses[0] == "device_failure" and statuses[-1] == "ok", statuses
assert statuses == sorted(statuses, key=lambda s: s != "device_failure"), statuses
gap = (records[2]["time_ns"] - records[1]["time_ns"]) / 1e9
assert statuses[2] == "ok" or gap >= 0.55, gap'
  expect_err "^lumhost: \./late: no such device.*\(next try in 0\.6 s\)$" "the retry says when it comes"
  expect_err "^lumhost: \./late is open again$" "the device found"
  expect_err "^lumhost: poll M101: 6 reads, [1-5] failed" "statistics"
  eval "exec ${SIM[1]}>&-"
  wait "$SIM_PID" 2>/dev/null
  ;;

monitoring)
  # Several units of one station read in turn, one record each; fields by point.
  run "$lumhost" poll M101 M201 M301 --simulate --count 1 --format influx
  expect_status 0 "poll of three units"
  [ "$(lines out.txt)" -eq 3 ] || fail "poll of three units: $(lines out.txt) records"
  for unit in 1 2 3; do
    expect_out "^chiller,address=M${unit}01,station=1,unit=${unit} status=\"ok\",.*,p01=[0-9.]+,.*,p38=" "unit $unit"
  done
  expect_err "^lumhost: poll M101 M201 M301: 3 reads, 0 failed" "statistics over the units"
  # A device failure is a record in a table too; csv by slot on request.
  run "$lumhost" read M101 --device /dev/nope0
  expect_status 3 "table read on a missing device"
  expect_out "^M101  station 1  unit 1  .*  device_failure  " "table record of a device failure"
  run "$lumhost" read M101 --device /dev/nope0 --format csv --fields slots
  expect_out "^time,station,address,unit,status,result,read_seconds,v00,v01," "csv by slot"
  expect_out ",M101,1,device_failure,2," "csv record of a device failure"
  # --quiet: one line on standard error per failed read, nothing else.
  run "$lumhost" poll M101 --simulate --sim-option=--fault=list:silent --timeout-ms 100 --count 2 --interval 0.2 \
    --quiet --format json
  expect_status 2 "quiet poll with a silent translator"
  [ "$(lines out.txt)" -eq 2 ] || fail "quiet poll: $(lines out.txt) records"
  grep -v "^lumhost: poll M101: " err.txt >failed.txt
  [ "$(lines failed.txt)" -eq 2 ] || fail "quiet poll: $(lines failed.txt) lines for two failed reads: $(head -c 1500 err.txt)"
  grep -q "did not come complete\|no proper answer\|no answer.* to the list telegram" failed.txt || fail "quiet poll: the line does not say what failed"
  run "$lumhost" read M101 --device /dev/nope0 --quiet --format json
  expect_status 3 "quiet read on a missing device"
  [ "$(lines err.txt)" -eq 1 ] || fail "quiet read on a missing device: $(lines err.txt) lines: $err"
  expect_err "^lumhost: /dev/nope0: no such device" "quiet read on a missing device"
  check_json_lines "quiet read on a missing device" 'assert "no such device" in records[0]["message"]'
  ;;

progress)
  # On a terminal: Ctrl-C during ColdStart leaves no progress line and no "^C"
  # behind; the message stands on a line of its own.
  have_python || { echo "PASS: $case_name (python3 missing: not checked)"; exit 0; }
  python3 - "$lumhost" <<'PY' || fail "progress line after Ctrl-C"
import os, pty, sys, time, select
pid, master = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "read", "M101", "--simulate"])
raw = b""
def pump(seconds):
    global raw
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return False
            if not chunk:
                return False
            raw += chunk
    return True
pump(3.0)  # the simulator starts, ColdStart runs and its progress line is drawn
assert b"ColdStart" in raw, raw
os.write(master, b"\x03")  # Ctrl-C typed: the terminal echoes ^C
while pump(1.0):
    pass
_, status = os.waitpid(pid, 0)
assert os.WEXITSTATUS(status) == 130, status
# What the screen shows: carriage returns go back to the line's start.
lines, line, cursor = [], [], 0
for ch in raw.decode("utf-8", "replace").replace("\r\n", "\n"):
    if ch == "\n":
        lines.append("".join(line).rstrip()); line, cursor = [], 0
    elif ch == "\r":
        cursor = 0
    else:
        if cursor < len(line): line[cursor] = ch
        else: line.append(ch)
        cursor += 1
lines.append("".join(line).rstrip())
screen = [l for l in lines if l]
assert not any("^C" in l for l in screen), screen
assert not any("ColdStart on" in l for l in screen), screen
assert "lumhost: interrupted before M101 was read: ending the station" in screen, screen
PY
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

[ "$failures" -eq 0 ] && echo "PASS: $case_name"
[ "$failures" -eq 0 ]
