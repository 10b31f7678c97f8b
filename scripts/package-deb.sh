#!/usr/bin/env bash
# Makes the Debian package from a build tree and checks it with lintian:
#   scripts/package-deb.sh [BUILD_DIR] [OUTPUT_DIR]
# BUILD_DIR defaults to build/ (configured and built as README says; CPack
# brings it up to date first), OUTPUT_DIR to BUILD_DIR/package. Prints the
# package's path and lintian's findings; exits non-zero when lintian reports
# an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=${2:-$build/package}
source "$root/scripts/install-packages.sh"
install_packages package-deb help2man dpkg-dev lintian

[ -f "$build/CPackConfig.cmake" ] || { echo "package-deb: $build is no configured build tree" >&2; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$output" >/dev/null
deb=$(ls -t "$output"/*.deb | head -n 1)
echo "$deb"
findings=$(lintian --tag-display-limit 0 "$deb" || true)
[ -n "$findings" ] && echo "$findings"
if grep -q '^E: ' <<<"$findings"; then
  echo "package-deb: lintian reports errors" >&2
  exit 1
fi
