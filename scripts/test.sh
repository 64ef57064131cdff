#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"
# KELVARON_WERROR=ON makes every compiler warning an error; KELVARON_BENCHMARKS=ON builds the
# benchmarks and the screenshot program too (CI sets both, and runs neither).
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARON_WERROR="${KELVARON_WERROR:-OFF}" \
  -DKELVARON_BENCHMARKS="${KELVARON_BENCHMARKS:-OFF}" > /dev/null
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
