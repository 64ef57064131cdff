#!/usr/bin/env bash
# Takes the README's pictures under Xvfb: both view modes, the edit menu and the copy dialog,
# on a fresh demo database of its own (the user's demo database and alias file stay as they
# are). Writes docs/by-user.png, docs/by-relation.png, docs/edit-menu.png, docs/copy-dialog.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARON_BENCHMARKS=ON > /dev/null
cmake --build "$root/build" --target screenshots -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
"$root/scripts/make-demo-db.sh" > /dev/null

# A white root window: the parts of the pictures beside the windows stay plain.
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24 -wr" \
  "$root/build/tests/screenshots" "$root/docs" KELVARON_DEMO
