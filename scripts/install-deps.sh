#!/usr/bin/env bash
# Installs what Kelvaron needs to build, run and test, skipping what is already there, and any
# further packages named as arguments. Non-interactive; run as root on Debian 12.
set -euo pipefail

packages=(
  cmake g++ make qt6-base-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  firebird3.0-server   # the server binary for the tests' private server on loopback
  xvfb xauth fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream   # building and checking the Debian package
  clang-format   # the layout check of the sources in CI
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
