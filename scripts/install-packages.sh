#!/usr/bin/env bash
# Installs Debian packages that are missing; every script that needs a
# package goes through here.
#
#   source scripts/install-packages.sh
#   install_packages WHO PACKAGE...      (WHO names the caller in messages)
#
# or, as a command: bash scripts/install-packages.sh WHO PACKAGE...
#
# A package named NAME:i386 adds the i386 architecture first. Needs root only
# when something is missing; apt-get is bounded in time (update 10 min,
# install 15 min), so a hanging mirror cannot hold a test run. Returns
# non-zero, with a message on standard error, when anything cannot be
# installed.

install_packages() {
  local who=$1
  shift
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "$who: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "$who: these packages are missing and installing them needs root: ${missing[*]}" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  for package in "${missing[@]}"; do
    if [[ "$package" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386 || { echo "$who: cannot add the i386 architecture" >&2; return 1; }
    fi
  done
  if ! timeout 600 apt-get update -qq ||
     ! timeout 900 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "$who: installing ${missing[*]} failed" >&2
    return 1
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  [ $# -ge 2 ] || { echo "usage: $0 WHO PACKAGE..." >&2; exit 2; }
  install_packages "$@"
fi
