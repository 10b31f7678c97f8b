#!/usr/bin/env bash
# The driver at work in one command, no hardware needed: builds what is
# missing, then runs a whole commissioning session in one station against
# the translator simulator (lumhost demo: ColdStart, a block read shown as a
# table, a setpoint write, a second read showing the new setpoint, EndLum).
#
#   scripts/run.sh                     the demo
#   scripts/run.sh ARGUMENTS...        lumhost with these arguments instead,
#                                      e.g. read M101 --device /dev/ttyUSB0
#
# VOREV_BUILD_DIR names the build directory (default: build);
# VOREV_SKIP_BUILD=1 takes it as it is (the test suite runs this script so).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VOREV_BUILD_DIR:-$root/build}

if [ -z "${VOREV_SKIP_BUILD:-}" ]; then
  bash "$root/scripts/deps.sh"
  mkdir -p "$build"
  log="$build/run-build.log"
  echo "run: building the driver, lumhost and the translator simulator in $build" >&2
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
         cmake --build "$build" -j 2 --target vorev lumhost translator-sim; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run: the build failed (log: $log)" >&2
    exit 1
  fi
fi

if [ $# -eq 0 ]; then
  # The demo writes the station's init file where it runs: in the build tree.
  cd "$build"
  exec ./lumhost demo
fi
exec "$build/lumhost" "$@"
