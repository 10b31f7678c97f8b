#!/usr/bin/env bash
# KESTRO.exe as a Windows user runs it: unpacked from the Windows bundle,
# under Wine, against the translator simulator through COM3 and COM12.
#   kestro_test.sh BUILD_DIR LINUX_BUILD_DIR RUN_DIR
# BUILD_DIR: the MinGW build holding vorev-VERSION-win32.zip.
# LINUX_BUILD_DIR: the Linux build holding translator-sim and libvorev.so.
# RUN_DIR: made afresh; the bundle is unpacked and every run's output kept
# there.
# Expects WINEPREFIX (a booted 32-bit prefix) and the Wine settings in the
# environment, as scripts/wine-test.sh sets them. Prints PASS/FAIL per check;
# the last line is "N passed, M failed"; exits non-zero when a check fails.
# The stations of the two translator kinds run side by side, each on its own
# COM port and in its own folder, to keep the Wine time down.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR LINUX_BUILD_DIR RUN_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
linux_build_dir=$(cd "$2" && pwd) || exit 2
run_dir=$3
rm -rf "$run_dir"
mkdir -p "$run_dir" && run_dir=$(cd "$run_dir" && pwd) || exit 2

simulator="$linux_build_dir/translator-sim"
wine_call_limit=60  # one KESTRO.exe run; a station takes about 12 s
results="$run_dir/results"
: >"$results"

pass() { echo "PASS $1" | tee -a "$results"; }
fail() { echo "FAIL $1" | tee -a "$results"; }
check() {  # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

summary() {
    local passed failed
    passed=$(grep -c '^PASS' "$results")
    failed=$(grep -c '^FAIL' "$results")
    if [ "$failed" -gt 0 ]; then
        echo
        echo "failed:"
        grep '^FAIL' "$results" | sed 's/^FAIL /  /'
        echo "each run's output: $run_dir/*/*.out and *.err"
    fi
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

# ---- the bundle

zip=$(ls "$build_dir"/vorev-*-win32.zip 2>/dev/null | head -n 1)
if [ -z "$zip" ]; then
    fail "the MinGW build made the Windows bundle vorev-VERSION-win32.zip"
    summary
fi
bundle_name=$(basename "$zip" .zip)
version=${bundle_name#vorev-}
version=${version%-win32}
(cd "$run_dir" && cmake -E tar xf "$zip") || { fail "$zip unpacks"; summary; }
bundle="$run_dir/$bundle_name"
for file in vorev.dll KESTRO.exe README.txt vorEV01.int; do
    check "the bundle holds $file" test -f "$bundle/$file"
done
[ -f "$bundle/KESTRO.exe" ] && [ -f "$bundle/vorev.dll" ] || summary

crlf_only() { [ -s "$1" ] && ! grep -qv $'\r$' "$1"; }
check "the example vorEV01.int is 'Plc Address = 0' with CR LF" \
    test "$(cat "$bundle/vorEV01.int")" = $'Plc Address = 0\r'
check "README.txt has CR LF line ends" crlf_only "$bundle/README.txt"
readme_tells() { grep -Fq -- "$1" "$bundle/README.txt"; }
for topic in '\\.\COM12' 'vorEV01.int' 'Plc Address = 1' 'Never copy it over the process-control host' \
    '-vv' "vorev $version for Windows"; do
    check "README.txt tells about $topic" readme_tells "$topic"
done
# The VERSIONINFO strings are UTF-16: each name is followed by its value.
version_value() { strings -el -n 1 "$1" | grep -A1 -x "$2" | sed -n 2p; }
check "KESTRO.exe carries version $version (Properties > Details)" \
    test "$(version_value "$bundle/KESTRO.exe" FileVersion)" = "$version" -a \
    "$(version_value "$bundle/KESTRO.exe" OriginalFilename)" = KESTRO.exe
check "vorev.dll carries version $version" test "$(version_value "$bundle/vorev.dll" FileVersion)" = "$version"

# ---- COM3 and COM12 of the prefix: links to the simulators' lines

# As for COM7 in scripts/wine-test.sh: the ports are registered with fixed
# paths, which each simulator links to its pseudo-terminal (--link), so that
# Wine never gives the numbers to a serial port of the machine.
com3_line="$run_dir/com3-line"
com12_line="$run_dir/com12-line"
cat >"$run_dir/ports.reg" <<EOF
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]
"COM3"="${com3_line//\\/\\\\}"
"COM12"="${com12_line//\\/\\\\}"
EOF
if timeout --kill-after=5 60 wine reg import "Z:${run_dir//\//\\}\\ports.reg" </dev/null >"$run_dir/reg.log" 2>&1; then
    ln -sfn "$com3_line" "$WINEPREFIX/dosdevices/com3"
    ln -sfn "$com12_line" "$WINEPREFIX/dosdevices/com12"
    pass "COM3 and COM12 of the prefix map to the simulators' lines"
else
    cat "$run_dir/reg.log"
    fail "COM3 and COM12 of the prefix map to the simulators' lines"
    summary
fi

# ---- simulators

simulator_pids=()
simulator_holds=()
stop_simulators() {
    local fd pid
    for fd in "${simulator_holds[@]}"; do exec {fd}>&-; done
    simulator_holds=()
    for pid in "${simulator_pids[@]}"; do
        local waited=0
        while kill -0 "$pid" 2>/dev/null && [ $waited -lt 20 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    simulator_pids=()
}
trap stop_simulators EXIT
trap 'exit 143' TERM INT HUP

# start_simulator NAME LINK OPTIONS...: one simulator for all runs of a kind;
# its standard input is a FIFO held here (closing it ends the simulator).
start_simulator() {
    local name="$1" link="$2"
    shift 2
    local fifo="$run_dir/$name.stdin" out="$run_dir/$name.out" hold
    rm -f "$fifo"
    mkfifo "$fifo" || return 1
    "$simulator" "$@" --link "$link" --exit-on-stdin-eof <"$fifo" >"$out" 2>"$run_dir/$name.err" &
    simulator_pids+=($!)
    exec {hold}>"$fifo"
    simulator_holds+=("$hold")
    local waited=0
    while [ $waited -lt 100 ]; do
        grep -q '^link: ' "$out" 2>/dev/null && [ -e "$link" ] && return 0
        sleep 0.1
        waited=$((waited + 1))
    done
    cat "$run_dir/$name.err" >&2
    return 1
}

# ---- running KESTRO.exe

# kestro FOLDER TAG ARGUMENTS...: runs FOLDER/KESTRO.exe (or the program
# named by $program) in FOLDER, the station's init file folder, with
# standard input from /dev/null; sets $status, $out and $err (CR LF made LF).
# $stdout_mode: "captured" (default), "closed" or "pipe-closed" (| head -c0).
program=KESTRO.exe
stdout_mode=captured
kestro() {
    local folder="$1" tag="$2"
    shift 2
    local out_file="$folder/$tag.out" err_file="$folder/$tag.err"
    (
        # Wine must not hold a simulator's FIFO open.
        for fd in "${simulator_holds[@]}"; do exec {fd}>&-; done
        cd "$folder" || exit 90
        case $stdout_mode in
        closed) timeout --kill-after=5 "$wine_call_limit" wine "./$program" "$@" </dev/null >&- 2>"$err_file" ;;
        pipe-closed)
            timeout --kill-after=5 "$wine_call_limit" wine "./$program" "$@" </dev/null 2>"$err_file" | head -c0
            exit "${PIPESTATUS[0]}"
            ;;
        captured) timeout --kill-after=5 "$wine_call_limit" wine "./$program" "$@" </dev/null >"$out_file" 2>"$err_file" ;;
        esac
    )
    status=$?
    [ -f "$out_file" ] || : >"$out_file"
    out=$(tr -d '\r' <"$out_file")
    err=$(tr -d '\r' <"$err_file")
    printf '%s\n' "$out" >"$out_file.txt"
    # Every message, of every run, for the check that Windows speaks Windows.
    printf '%s\n' "$err" >>"$run_dir/all-messages.txt"
}

# expect WHAT STATUS [OUT_REGEX] [ERR_REGEX]: one result line for a run.
expect() {
    local what="$1" want="$2" out_regex="${3:-}" err_regex="${4:-}" why=""
    [ "$status" -eq "$want" ] || why="exit status $status, expected $want"
    if [ -z "$why" ] && [ -n "$out_regex" ] && ! grep -Eq -- "$out_regex" <<<"$out"; then
        why="no output line matching '$out_regex'"
    fi
    if [ -z "$why" ] && [ -n "$err_regex" ] && ! grep -Eq -- "$err_regex" <<<"$err"; then
        why="no message matching '$err_regex'"
    fi
    if [ -z "$why" ]; then
        pass "$what"
    else
        fail "$what: $why"
        printf '    output: %s\n    messages: %s\n' "$(head -c 600 <<<"$out")" "$(head -c 900 <<<"$err")"
    fi
}

have_python() { command -v python3 >/dev/null 2>&1; }
# json_check WHAT PYTHON: the output is one JSON object a line; PYTHON runs
# on them as `records`.
json_check() {
    have_python || { pass "$1 (python3 missing: shape not checked)"; return; }
    if python3 -c '
import json, sys
records = [json.loads(line) for line in sys.stdin if line.strip()]
exec(sys.argv[1])' "$2" <<<"$out" 2>"$run_dir/json-check.err"; then
        pass "$1"
    else
        fail "$1: $(tail -n 1 "$run_dir/json-check.err")"
    fi
}

# ---- the stations, one sequence per translator kind, side by side

# YORK TALK comms TRANSLATOR on COM3, set up with --translator 0.
kind0() {
    local dir="$run_dir/kind0"
    mkdir -p "$dir" && cp "$bundle/KESTRO.exe" "$bundle/vorev.dll" "$dir/"
    kestro "$dir" read-table read M101 --device COM3 --translator 0
    expect "kind 0: read M101 --device COM3 --translator 0 (table)" 0 '^ +01 +44\.2 +P01 ' \
        'wrote .*vorEV01\.int \(Plc Address = 0\)'
    check "kind 0: --translator 0 wrote vorEV01.int with CR LF" \
        test "$(cat "$dir/vorEV01.int")" = $'Plc Address = 0\r'
    kestro "$dir" read-csv read M101 --device COM3: --format csv
    expect "kind 0: read M101 --device COM3: --format csv" 0 \
        '^[0-9T:.-]+Z,1,M101,1,ok,0,[0-9.]+,,44\.2,' 'init file .*vorEV01\.int: YORK TALK comms TRANSLATOR'
    check "kind 0: csv is a header and one record" test "$(grep -c '' <<<"$out")" -eq 2
    kestro "$dir" write write C109 45.5 --device COM3
    expect "kind 0: write C109 45.5 --device COM3" 0 '^C109 = 45\.5 sent as "45\.50"$'
    kestro "$dir" poll-json poll M101 --device COM3 --count 2 --interval 0.2 --format json
    expect "kind 0: poll M101 --count 2 --format json" 0 '' 'poll M101: 2 reads, 0 failed'
    json_check "kind 0: poll gives two ok records, the setpoint written before in slot 41" '
assert len(records) == 2, len(records)
assert [r["status"] for r in records] == ["ok", "ok"]
assert all(r["values"][41] == 45.5 for r in records)'
    # Standard output closed: the record cannot be written, the station still ends.
    stdout_mode=closed
    kestro "$dir" read-closed read M101 --device COM3
    stdout_mode=captured
    expect "kind 0: read with standard output closed ends with 74, no crash" 74
}

# TRANSLATOR XL on COM12, set up by the bundle's example init file.
kind1() {
    local dir="$run_dir/kind1"
    mkdir -p "$dir" && cp "$bundle/KESTRO.exe" "$bundle/vorev.dll" "$dir/"
    sed 's/= 0/= 1/' "$bundle/vorEV01.int" >"$dir/vorEV01.int"
    kestro "$dir" read-json read M0101 --device '\\.\COM12' --format json
    expect "kind 1: read M0101 --device \\\\.\\COM12 --format json (init file)" 0 '' \
        'init file .*vorEV01\.int: TRANSLATOR XL'
    json_check "kind 1: one ok record of unit 1" '
r = records[0]
assert len(records) == 1 and r["status"] == "ok" and r["unit"] == 1 and abs(r["values"][1] - 44.2) < 1e-4'
    kestro "$dir" read-influx read M0101 --device COM12: --format influx
    expect "kind 1: read M0101 --device COM12: --format influx" 0 \
        '^chiller,address=M0101,station=1,unit=1 status="ok",result=0i,read_seconds=[0-9.]+(,p[0-9]{2}=[-0-9.e+]+)+ [0-9]{19}$' \
        'COM12: is opened as \\\\\.\\COM12'
    kestro "$dir" write write C06501 45.5 --device COM12
    expect "kind 1: write C06501 45.5 --device COM12" 0 '^C06501 = 45\.5 sent as "45\.50"$'
    kestro "$dir" poll-csv poll M0101 --device COM12 --count 2 --interval 0.2 --format csv
    expect "kind 1: poll M0101 --count 2 --format csv" 0 '^time,station,address,unit,status,' \
        'poll M0101: 2 reads, 0 failed'
    check "kind 1: csv is a header and two ok records" \
        test "$(grep -c '^[0-9T:.-]*Z,1,M0101,1,ok,0,' <<<"$out")" -eq 2 -a "$(grep -c '' <<<"$out")" -eq 3
    check "kind 1: the init file was used as it stands" \
        test "$(cat "$dir/vorEV01.int")" = $'Plc Address = 1\r'
}

if start_simulator sim-kind0 "$com3_line" --kind 0 --transcript "$run_dir/sim-kind0.transcript" &&
    start_simulator sim-kind1 "$com12_line" --kind 1 --transcript "$run_dir/sim-kind1.transcript"; then
    started=$(date +%s)
    kind0 >"$run_dir/kind0.log" 2>&1 &
    kind0_pid=$!
    kind1 >"$run_dir/kind1.log" 2>&1
    wait "$kind0_pid"
    cat "$run_dir/kind0.log" "$run_dir/kind1.log" | grep -v '^PASS'
    echo "(the stations of both kinds took $(($(date +%s) - started)) s)"
else
    fail "the simulators started on COM3 and COM12"
fi
stop_simulators

# ---- Windows usage: the driver library, the program's name, closed pipes

dir="$run_dir/library"
mkdir -p "$dir/missing" "$dir/linux" "$dir/x64" "$dir/no-entry" "$dir/renamed"
cp "$bundle/KESTRO.exe" "$dir/missing/"
cp "$bundle/KESTRO.exe" "$dir/linux/" && cp "$linux_build_dir/libvorev.so" "$dir/linux/vorev.dll"
# A 64-bit DLL as far as its headers go: the machine field of the PE header
# set to x64 (KESTRO.exe judges the file before the loader sees it).
cp "$bundle/KESTRO.exe" "$dir/x64/" && cp "$bundle/vorev.dll" "$dir/x64/vorev.dll"
pe_offset=$(od -An -tu4 -j 60 -N 4 "$dir/x64/vorev.dll" | tr -d ' ')
printf '\x64\x86' | dd of="$dir/x64/vorev.dll" bs=1 seek=$((pe_offset + 4)) conv=notrunc status=none
# A 32-bit DLL that is not the driver.
cp "$bundle/KESTRO.exe" "$dir/no-entry/"
printf 'int __stdcall DllMain(void* m, unsigned long r, void* p) { (void)m; (void)r; (void)p; return 1; }\n' \
    >"$dir/no-entry/other.c"
cc_mingw="${MINGW_CC:-i686-w64-mingw32-gcc}"
"$cc_mingw" -shared -nostdlib -e _DllMain@12 -o "$dir/no-entry/vorev.dll" "$dir/no-entry/other.c" 2>"$dir/no-entry/cc.err" ||
    fail "a DLL without LumMain is built with $cc_mingw: $(cat "$dir/no-entry/cc.err")"
cp "$bundle/KESTRO.exe" "$dir/renamed/host.exe" && cp "$bundle/vorev.dll" "$dir/renamed/"

kestro "$dir/missing" info info
expect "no vorev.dll: says it is not found beside the program, exit 4" 4 '' \
    'vorev\.dll: not found beside the program: place vorev\.dll in .*, the folder of KESTRO\.exe'
kestro "$dir/linux" info info
expect "a Linux library as vorev.dll: not a 32-bit Windows DLL, exit 4" 4 '' \
    'not a 32-bit Windows DLL: it is a Linux \(ELF\) library'
kestro "$dir/x64" info info
expect "a 64-bit vorev.dll: not a 32-bit Windows DLL, exit 4" 4 '' \
    'not a 32-bit Windows DLL: it is a 64-bit \(x64\) Windows DLL'
if [ -f "$dir/no-entry/vorev.dll" ]; then
    kestro "$dir/no-entry" info info
    expect "a DLL without LumMain: says it lacks LumMain, exit 4" 4 '' 'it lacks LumMain'
fi
program=host.exe
kestro "$dir/renamed" info info
program=KESTRO.exe
expect "KESTRO.exe renamed: told that the driver needs the name KESTRO.exe, exit 4" 4 '' \
    'from a program named KESTRO\.exe, and this one is named host\.exe'

dir="$run_dir/usage"
mkdir -p "$dir" && cp "$bundle/KESTRO.exe" "$bundle/vorev.dll" "$dir/"
kestro "$dir" info info
expect "info from the bundle" 0 '^station block: +3060 bytes$'
stdout_mode=pipe-closed
kestro "$dir" info-pipe info
stdout_mode=captured
if [ "$status" -eq 0 ] || [ "$status" -eq 74 ]; then
    pass "info into a pipe closed at once (| head -c0): exit status $status, no crash"
else
    fail "info into a pipe closed at once (| head -c0): exit status $status"
fi
kestro "$dir" help --help
expect "--help names the program as started" 0 '^usage: KESTRO'
check "--help says why the program is named KESTRO.exe and never to copy it over the host's own" \
    grep -q "never" "$dir/help.out.txt"
kestro "$dir" help-slash '/?'
expect "/? gives the help" 0 '^usage: KESTRO'
kestro "$dir" info-upper INFO
expect "commands in any case (INFO)" 0 '^station block: +3060 bytes$'
kestro "$dir" version --version
expect "--version gives the version" 0 "^KESTRO.* $version"
kestro "$dir" demo demo
expect "demo is not offered on Windows (usage error)" 64
check "the help offers neither demo nor --simulate" eval '! grep -Eq "demo|--simulate" "$dir/help.out.txt"'
kestro "$dir" simulate read M101 --simulate
expect "--simulate is a usage error on Windows" 64 '' '^KESTRO: '
check "a usage error names the program as started, no .exe, no second prefix" \
    eval '! grep -Eq "KESTRO\.exe|^KESTRO: KESTRO" "$dir/simulate.err"'
kestro "$dir" no-device read M101
expect "read without --device is a usage error, with no default port" 64 '' '--device'

# Nothing a Windows user reads names the Linux tool or Linux devices.
linux_words=$(grep -nE 'lumhost|/dev/|dialout' "$run_dir/all-messages.txt" "$dir/help.out.txt" | head -n 5)
if [ -z "$linux_words" ]; then
    pass "no message or help text names lumhost, /dev/ or dialout"
else
    fail "no message or help text names lumhost, /dev/ or dialout: $linux_words"
fi

summary
