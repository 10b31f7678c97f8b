#!/usr/bin/env bash
# Runs every test of vorev: installs what is missing, builds the Linux
# library and its tests, runs them plain and under AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the 32-bit Windows DLL, checks its
# exports and imports and runs it under Wine against the simulator, and
# fuzzes every fuzz target briefly. Exits non-zero when anything fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

step() { printf '\n=== %s\n' "$*"; }

step "dependencies"
bash scripts/deps.sh

step "static analysis: clang-tidy, cppcheck, format strings"
bash scripts/static-analysis.sh

step "Linux build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

# The reliability tests (minutes of real line time) run in the plain pass only.
step "Linux build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVOREV_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 300 -LE reliability

step "sixteen stations at once under ThreadSanitizer"
bash scripts/tsan.sh

step "Win32 DLL build and its exports and imports"
cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-mingw -j "$jobs"
bash scripts/check-dll.sh build-mingw

step "the 32-bit DLL under Wine, end to end"
bash scripts/wine-test.sh build-mingw build

step "fuzzing every target briefly"
bash scripts/fuzz.sh 10

step "all tests passed"
