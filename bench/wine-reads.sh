#!/usr/bin/env bash
# The 32-bit driver under Wine against translator-sim: how many ReadFile calls
# (and ClearCommError, GetCommTimeouts calls) one block read costs, and how
# long a block read takes. KESTRO.exe (lumhost) polls a station on COM7, which
# the Wine prefix maps to the simulator's pseudo-terminal.
#   bench/wine-reads.sh MINGW_BUILD_DIR LINUX_BUILD_DIR [KIND] [READS] [BAUD]
# MINGW_BUILD_DIR holds KESTRO.exe and vorev.dll; LINUX_BUILD_DIR translator-sim.
# Calls are counted from Wine's relay trace of runs with 1 and 3 block reads
# (the difference, halved, is one block read without the cold start); the
# wall time is lumhost's mean read time over READS (default 5) reads without
# the trace.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 MINGW_BUILD_DIR LINUX_BUILD_DIR [KIND] [READS] [BAUD]" >&2
    exit 2
fi
mingw=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
kind="${3:-0}"
reads="${4:-5}"
baud="${5:-9600}"
tag=$([ "$kind" = 1 ] && echo M0101 || echo M101)

work="$mingw/wine-reads"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$mingw/wine-prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout --kill-after=10 180 wineboot -i </dev/null >"$work/wineboot.log" 2>&1
    timeout 30 wineserver -w
fi
link="$work/com7-line"
timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM7 /d "$link" /f </dev/null >/dev/null 2>&1
ln -sfn "$link" "$WINEPREFIX/dosdevices/com7"

simulator=""
stop_simulator() {
    if [ -n "$simulator" ]; then
        kill "$simulator" 2>/dev/null || true
        wait "$simulator" 2>/dev/null || true
        simulator=""
    fi
}
trap 'stop_simulator; timeout 20 wineserver -k >/dev/null 2>&1 || true' EXIT

start_simulator() {
    "$linux/translator-sim" --kind "$kind" --baud "$baud" --link "$link" </dev/null >"$work/sim.out" 2>&1 &
    simulator=$!
    for _ in $(seq 100); do
        grep -q '^link: ' "$work/sim.out" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the simulator did not start" >&2
    cat "$work/sim.out" >&2
    return 1
}

poll() {  # poll COUNT: lumhost's poll of the station, in the work folder
    (cd "$work" && timeout --kill-after=5 300 wine "$mingw/KESTRO.exe" poll "$tag" --device COM7 --baud "$baud" \
        --translator "$kind" --interval 0 --count "$1" </dev/null)
}

count_calls() {  # count_calls COUNT: relay-traced calls of the run
    start_simulator
    WINEDEBUG=+relay poll "$1" >"$work/poll-$1.out" 2>"$work/relay-$1.log" || true
    stop_simulator
    for call in ReadFile ClearCommError GetCommTimeouts; do
        printf '%s=%s ' "$call" "$(grep -c "Call KERNEL32\.$call(" "$work/relay-$1.log" || true)"
    done
}

one=$(count_calls 1)
three=$(count_calls 3)
echo "kind $kind, $baud Bd: calls with 1 block read: $one"
echo "kind $kind, $baud Bd: calls with 3 block reads: $three"
for call in ReadFile ClearCommError GetCommTimeouts; do
    a=$(sed -n "s/.*$call=\([0-9]*\).*/\1/p" <<<"$one")
    b=$(sed -n "s/.*$call=\([0-9]*\).*/\1/p" <<<"$three")
    echo "kind $kind, $baud Bd: $call per block read: $(((b - a) / 2))"
done
[ -n "${KEEP_RELAY:-}" ] || rm -f "$work"/relay-*.log

start_simulator
poll "$reads" >"$work/poll-timed.out" 2>&1 || true
stop_simulator
grep -a 'mean read time' "$work/poll-timed.out" | sed "s/^/kind $kind, $baud Bd: /"
