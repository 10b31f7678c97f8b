#!/usr/bin/env bash
# Installs what building and testing vorev needs on a Debian machine, when it
# is missing. Needs root for apt-get; prints what it installs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh"

install_packages deps cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev clang-tidy cppcheck \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 libcli11-dev nlohmann-json3-dev libtomlplusplus-dev \
  help2man pkg-config man-db dpkg-dev lintian ser2net socat \
  libmodbus-dev python3-pymodbus python3-serial-asyncio
