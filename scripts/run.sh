#!/usr/bin/env bash
# Installs what is missing, builds Kelvaron, creates the demo database and the engine's alias
# file when absent, and starts Kelvaron from the folder that holds its documentation file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$root/build" --target Kelvaron -j"$(nproc)"
"$root/scripts/make-demo-db.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kelvaron is a desktop program and there is no display here (DISPLAY is not set)." >&2
  echo "Start it from a desktop session, or on a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

cd "$root/docs"
exec "$root/build/Kelvaron"
