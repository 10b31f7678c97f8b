#!/usr/bin/env bash
# Runs the 32-bit driver vorev.dll under Wine, loaded by the test host
# KESTRO.exe, against the Linux translator simulator on a pseudo-terminal that
# the Wine prefix maps as COM7; then the user-facing KESTRO.exe of the Windows
# bundle as a user runs it, through COM3 and COM12
# (tests/tools/kestro/kestro_test.sh).
#   scripts/wine-test.sh BUILD_DIR LINUX_BUILD_DIR
# BUILD_DIR: the MinGW i686 build (BUILD_DIR/wine/KESTRO.exe and vorev.dll,
# and the bundle vorev-VERSION-win32.zip).
# LINUX_BUILD_DIR: the Linux build that holds translator-sim and libvorev.so.
# Installs Debian's wine and wine32:i386 when they are missing (needs root).
# Prints PASS/FAIL/SKIP per check; the last line is "N passed, M failed".
# Exits non-zero when a check fails or the run does not finish within
# VOREV_WINE_TIME_LIMIT seconds (default 420; the package install has its own
# bound and is not counted).
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR LINUX_BUILD_DIR" >&2
    exit 2
fi

time_limit="${VOREV_WINE_TIME_LIMIT:-420}"
wine_call_limit=90   # one KESTRO.exe run; the slowest takes about 20 s
boot_limit=180       # first-time prefix creation

# The package install runs once, before the bounded part.
if [ -z "${VOREV_WINE_TEST_BOUNDED:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh"
    if ! install_packages wine-test wine wine32:i386; then
        echo "FAIL wine is installed"
        echo "0 passed, 1 failed"
        exit 1
    fi
    export VOREV_WINE_TEST_BOUNDED=1
    # timeout runs the checks in a process group of their own and ends the
    # whole group (simulator and Wine included) when the bound is reached;
    # an interrupt here is passed on to it.
    timeout --kill-after=10 "$time_limit" bash "$0" "$@" &
    bounded=$!
    trap 'kill -TERM "$bounded" 2>/dev/null' INT TERM HUP
    status=0
    wait "$bounded" || status=$?
    while kill -0 "$bounded" 2>/dev/null; do
        status=0
        wait "$bounded" || status=$?
    done
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        echo "FAIL the Wine checks finish within ${time_limit} s: stopped by the time bound"
        echo "0 passed, 1 failed"
    fi
    exit $status
fi

build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "wine-test: no build directory $1" >&2; exit 2; }
linux_build_dir=$(cd "$2" 2>/dev/null && pwd) || { echo "wine-test: no build directory $2" >&2; exit 2; }
host_dir="$build_dir/wine"
host_exe="$host_dir/KESTRO.exe"
simulator="$linux_build_dir/translator-sim"
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"

export WINEPREFIX="$build_dir/wine-prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko: the prefix needs neither, and their installers want a display.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

run_dir="$build_dir/wine-run"
rm -rf "$run_dir"
mkdir -p "$run_dir"

passed=0
failed=0
skipped=0
failures=()

pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); failures+=("$1"); }

simulator_pid=""
simulator_hold=""

stop_simulator() {
    if [ -n "$simulator_hold" ]; then
        exec {simulator_hold}>&-
        simulator_hold=""
    fi
    if [ -n "$simulator_pid" ]; then
        local waited=0
        while kill -0 "$simulator_pid" 2>/dev/null && [ $waited -lt 20 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        kill "$simulator_pid" 2>/dev/null
        wait "$simulator_pid" 2>/dev/null
        simulator_pid=""
    fi
}

cleanup() {
    stop_simulator
    if command -v wineserver >/dev/null 2>&1 && [ -d "$WINEPREFIX" ]; then
        timeout 20 wineserver -k >/dev/null 2>&1
    fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

summary() {
    if [ $failed -gt 0 ]; then
        echo
        echo "failed:"
        printf '  %s\n' "${failures[@]}"
        echo "the driver's whole log of each run: $run_dir/driver-*.log"
    fi
    echo "$passed passed, $failed failed"
    [ $failed -eq 0 ]
    exit $?
}

# COM7 of the prefix names one fixed path, the link that each simulator makes
# to its new pseudo-terminal (--link). The same path is registered as the
# prefix's own COM7, so that Wine's device manager, which lays out the com
# links again whenever Wine starts, never gives COM7 to a serial port of the
# machine (/dev/ttyS6 and the like) and keeps the link pointing here.
line_link="$run_dir/com7-line"

map_com7() {
    timeout --kill-after=5 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$line_link" /f \
        </dev/null >"$run_dir/reg.log" 2>&1 || { cat "$run_dir/reg.log"; return 1; }
    ln -sfn "$line_link" "$WINEPREFIX/dosdevices/com7"
}

# Starts the simulator with the given options on a new pseudo-terminal linked
# from $line_link; sets simulator_device. Standard input is a FIFO held open
# by this script: closing it ends the simulator (--exit-on-stdin-eof).
start_simulator() {  # start_simulator NAME OPTIONS...
    local name="$1"
    shift
    local fifo="$run_dir/$name.stdin"
    local out="$run_dir/$name.out"
    rm -f "$fifo"
    mkfifo "$fifo" || return 1
    "$simulator" "$@" --link "$line_link" --exit-on-stdin-eof <"$fifo" >"$out" 2>"$run_dir/$name.err" &
    simulator_pid=$!
    exec {simulator_hold}>"$fifo"
    simulator_device=""
    local waited=0
    while [ $waited -lt 100 ]; do
        simulator_device=$(sed -n 's/^device: //p' "$out" 2>/dev/null | head -n 1)
        [ -n "$simulator_device" ] && grep -q '^link: ' "$out" && break
        kill -0 "$simulator_pid" 2>/dev/null || break
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ -z "$simulator_device" ] || [ "$(readlink "$line_link")" != "$simulator_device" ]; then
        echo "the simulator did not start:" >&2
        cat "$run_dir/$name.err" >&2
        return 1
    fi
    if [ "$(readlink "$WINEPREFIX/dosdevices/com7")" != "$line_link" ]; then
        echo "dosdevices/com7 points to $(readlink "$WINEPREFIX/dosdevices/com7"), not $line_link" >&2
        return 1
    fi
}

# Runs KESTRO.exe with the given arguments in the run folder (the station's
# init file lands there), adds its counts, and shows its output.
run_host() {  # run_host TAG TITLE ARGUMENTS...
    local tag="$1"
    local title="$2"
    shift 2
    local log="$run_dir/$tag.host.log"
    echo
    echo "=== $title"
    # The host's stdout is text mode: its lines end in CR LF.
    local started
    started=$(date +%s)
    # Wine gets neither the script's standard input nor the simulator's FIFO
    # (a wineserver left holding it would keep the simulator from its end).
    (
        if [ -n "$simulator_hold" ]; then exec {simulator_hold}>&-; fi
        cd "$run_dir" && timeout --kill-after=5 "$wine_call_limit" wine "$host_exe" "$@" </dev/null
    ) 2>&1 | tr -d '\r' >"$log"
    local status=${PIPESTATUS[0]}
    grep -E '^(PASS|FAIL|SKIP|  )' "$log"
    local counts
    counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$counts" ]; then
        echo "--- KESTRO.exe output:"
        cat "$log"
        fail "$title: KESTRO.exe ran to its end (exit status $status$([ "$status" -eq 124 ] && echo ', timed out'))"
        return
    fi
    local p f
    p=${counts%% passed*}
    f=${counts#*passed, }
    f=${f%% failed}
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + $(grep -c '^SKIP' "$log")))
    while IFS= read -r line; do failures+=("$title: ${line#FAIL }"); done < <(grep '^FAIL' "$log")
    if [ "$f" -eq 0 ] && [ "$status" -ne 0 ]; then
        fail "$title: KESTRO.exe exit status $status with no failed check"
    elif [ "$f" -ne 0 ] && [ "$status" -eq 0 ]; then
        fail "$title: KESTRO.exe exit status 0 with failed checks"
    fi
    echo "$counts ($(($(date +%s) - started)) s)"
}

echo "=== the host and the driver"
for file in "$host_exe" "$host_dir/vorev.dll" "$simulator"; do
    if [ ! -f "$file" ]; then
        fail "$file exists (build $build_dir with the MinGW toolchain and $linux_build_dir for Linux first)"
        summary
    fi
done
if command -v "$objdump" >/dev/null 2>&1; then
    host_imports=$("$objdump" -p "$host_exe" | awk '/^[[:space:]]*DLL Name:/ { print $3 }' | tr '\n' ' ')
    if printf '%s\n' $host_imports | grep -Eqi '^(libgcc|libstdc\+\+|libwinpthread)'; then
        fail "KESTRO.exe needs no MinGW runtime DLL (imports from: $host_imports)"
    else
        pass "KESTRO.exe needs no MinGW runtime DLL (imports from: $host_imports)"
    fi
    if "$objdump" -p "$host_exe" | awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && NF == 0 { t = 0 } t' |
        grep -Eq '\][[:space:]]+err$'; then
        pass "KESTRO.exe exports err"
    else
        fail "KESTRO.exe exports err"
    fi
else
    fail "$objdump is available"
fi

echo
echo "=== the Wine prefix $WINEPREFIX"
timeout 30 wine --version
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    started=$(date +%s)
    timeout --kill-after=10 "$boot_limit" wineboot -i </dev/null >"$run_dir/wineboot.log" 2>&1
    status=$?
    timeout 30 wineserver -w
    if [ $status -ne 0 ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
        cat "$run_dir/wineboot.log"
        fail "wineboot -i made the prefix (exit status $status)"
        summary
    fi
    echo "prefix made in $(($(date +%s) - started)) s"
fi
if map_com7; then
    pass "COM7 of the prefix maps to the simulator's line ($line_link)"
else
    fail "COM7 of the prefix maps to the simulator's line ($line_link)"
    summary
fi

run_host offline "no device" offline

for kind in 0 1; do
    transcript="$run_dir/station-$kind.transcript"
    if start_simulator "station-$kind" --kind "$kind" --transcript "$transcript"; then
        run_host "station-$kind" "kind $kind station on COM7 ($simulator_device)" station COM7 "$kind" "Z:$transcript"
    else
        fail "kind $kind station: the simulator started"
    fi
    stop_simulator

    # Line faults: 40 bytes of junk after the last monitor page, waiting when
    # the next list telegram is sent; from the third list telegram on no
    # reply; endless "~" after a setpoint reply.
    transcript="$run_dir/faults-$kind.transcript"
    if start_simulator "faults-$kind" --kind "$kind" --transcript "$transcript" \
        --fault page:extra:40:after=4:once --fault list:silent:after=2 \
        --fault setpoint:babble:20000:once; then
        run_host "faults-$kind" "kind $kind line faults on COM7 ($simulator_device)" faults COM7 "$kind" "Z:$transcript"
    else
        fail "kind $kind line faults: the simulator started"
    fi
    stop_simulator
done

# The user-facing KESTRO.exe, unpacked from the bundle, in the same prefix.
echo
echo "=== KESTRO.exe of the Windows bundle, as a user runs it"
kestro_log="$run_dir/kestro.log"
started=$(date +%s)
bash "$(dirname "${BASH_SOURCE[0]}")/../tests/tools/kestro/kestro_test.sh" "$build_dir" "$linux_build_dir" \
    "$run_dir/kestro" </dev/null 2>&1 | tee "$kestro_log"
kestro_counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$kestro_log" | tail -n 1)
if [ -z "$kestro_counts" ]; then
    fail "the KESTRO.exe checks ran to their end"
else
    passed=$((passed + ${kestro_counts%% passed*}))
    k_failed=${kestro_counts#*passed, }
    failed=$((failed + ${k_failed%% failed}))
    while IFS= read -r line; do failures+=("KESTRO.exe: ${line#FAIL }"); done < <(grep '^FAIL' "$kestro_log")
    echo "($(($(date +%s) - started)) s)"
fi

echo
[ $skipped -gt 0 ] && echo "$skipped cases skipped (what Wine cannot show; reasons above)"
summary
