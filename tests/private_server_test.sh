#!/usr/bin/env bash
# The tests' private server never outlives its folder's stop, nor a second start: even when
# its pid file was lost, and when it does not end on SIGTERM.
#   private_server_test.sh SCRIPT   SCRIPT: scripts/private-server.sh
set -euo pipefail
script="${1:?private-server.sh}"
dir="$(mktemp -d)"
export KELVARON_SERVER_STOP_WAIT=1
trap 'bash "$script" stop "$dir" || true; rm -rf "$dir"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
running() { [ -e "/proc/$1" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]; }

bash "$script" start "$dir" > /dev/null
first="$(cat "$dir/server.pid")"
running "$first" || fail "the first server is not running"

rm "$dir/server.pid"
bash "$script" start "$dir" > /dev/null
second="$(cat "$dir/server.pid")"
running "$first" && fail "a second start left the first server ($first) running"
running "$second" || fail "the second server is not running"

# A stopped process holds SIGTERM pending: the stop must end it all the same.
kill -STOP "$second"
bash "$script" stop "$dir"
running "$second" && fail "stop returned with the server ($second) still running"
[ ! -e "$dir/server.pid" ] || fail "the pid file is left behind"
echo "PASS"
