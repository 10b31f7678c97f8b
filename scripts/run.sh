#!/usr/bin/env bash
# Builds what is missing and runs the driver through the command-line host.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 2 --target lumhost vorev >/dev/null
exec build/lumhost "${@:-info}"
