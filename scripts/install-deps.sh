#!/usr/bin/env bash
# Installs what Kelvaron needs to build, run and test, skipping what is already there, and any
# further packages named as arguments. Non-interactive; run as root on Debian 12 or 13.
set -euo pipefail

# The Firebird release the machine's apt sources offer (3.0 on Debian 12; 3.0 and 4.0 on Debian 13,
# which gives 4.0): the newest firebirdX.Y-server-core apt knows, read from its lists (fetched
# first on a fresh machine).
firebird_release() {
  apt-cache pkgnames firebird 2>/dev/null | sed -n 's/^firebird\([0-9][0-9.]*\)-server-core$/\1/p' | sort -V | tail -1
}
fb="$(firebird_release)"
if [ -z "$fb" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  fb="$(firebird_release)"
fi
[ -n "$fb" ] || { echo "apt offers no Firebird server package (firebirdX.Y-server-core)" >&2; exit 1; }

packages=(
  cmake g++ make qt6-base-dev
  "firebird$fb-server-core" "firebird$fb-utils" firebird-dev libfbclient2
  "firebird$fb-server"   # the server binary for the tests' private server on loopback
  python3 python3-pip   # fetching Firebird's own engines for the tests on each version
  xvfb xauth fonts-dejavu-core
  dpkg-dev file desktop-file-utils appstream   # building and checking the Debian package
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
