#!/usr/bin/env bash
# Runs the suite again on Firebird's own prebuilt engines, embedded: 3.0.14, 4.0.7 and 5.0.4.
# Each runtime comes from the Python package index (package firebird-embedded) at a pinned
# version, is checked against its pinned SHA-256 before anything of it is used, and is unpacked
# under the build tree. The programs then load that runtime's client in place of the system's:
#   LD_LIBRARY_PATH=<runtime>:<compat> FIREBIRD=<runtime>
# where <compat> holds the older names of two system libraries the runtimes were built against
# (libtommath.so.0, libncurses.so.5), pointing at the system's current ones.
# Usage: test-engines.sh [build folder] (the one scripts/test.sh built; default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
engines="$build/engines"

# version, SHA-256 of its manylinux x86_64 wheel
pinned=(
  "3.0.14.4 c60514b834578f0fb035f57750e49fa5b9f73edabca02ff0e3852cc2ea4ae85c"
  "4.0.7.4 84f9102547e9a605ba15dfe3b5d2b7fed9edc8042ebddb68b8624a2cce0ef8a0"
  "5.0.4.4 4112cf5c25cea05d39d4f51c8ac54e0341d341b2099e8b2592a65e80a00463e4"
)

# The runtimes carry no server binary: the tests on a server on loopback run on Debian's engine
# only (scripts/test.sh), and the package test does not depend on the engine.
skipped='debian_package|private_server|test_server'
echo "Firebird's own runtimes hold no server binary: test_server and the private server run on Debian's engine only"

mkdir -p "$engines/wheels" "$engines/compat"
ln -sf "$(ls /usr/lib/x86_64-linux-gnu/libtommath.so.1* | head -1)" "$engines/compat/libtommath.so.0"
ln -sf "$(ls /usr/lib/x86_64-linux-gnu/libncurses.so.6* | head -1)" "$engines/compat/libncurses.so.5"

summary=()
status=0
for entry in "${pinned[@]}"; do
  read -r version sha <<< "$entry"
  wheel="$engines/wheels/firebird_embedded-$version-py3-none-manylinux_2_17_x86_64.whl"
  dir="$engines/$version"
  if [ ! -f "$dir/unpacked" ]; then
    if [ ! -f "$wheel" ]; then
      python3 -m pip download --quiet --no-deps --only-binary=:all: --platform manylinux_2_17_x86_64 \
        --python-version 3.11 "firebird-embedded==$version" -d "$engines/wheels"
    fi
    echo "$sha  $wheel" | sha256sum --check --quiet || { echo "firebird-embedded $version: checksum differs" >&2; exit 1; }
    rm -rf "$dir"
    python3 -m zipfile -e "$wheel" "$dir"
    touch "$dir/unpacked"
  fi
  runtime="$dir/firebird/embedded/runtime"
  echo "=== Firebird $version, embedded ($runtime)"
  start=$(date +%s)
  if (cd "$build" && LD_LIBRARY_PATH="$runtime:$engines/compat" FIREBIRD="$runtime" QT_QPA_PLATFORM=offscreen \
        ctest --output-on-failure -j"$(nproc)" -E "$skipped"); then
    result=passed
  else
    result=FAILED
    status=1
  fi
  summary+=("Firebird $version: $result in $(($(date +%s) - start)) s")
done
printf '%s\n' "${summary[@]}"
exit "$status"
