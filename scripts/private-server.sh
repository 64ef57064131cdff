#!/usr/bin/env bash
# A private Firebird server on loopback for the tests, without touching the machine's own:
#   private-server.sh start DIR   starts it, writes DIR/port (SYSDBA's password: masterkey)
#   private-server.sh stop DIR    stops it
set -euo pipefail
cmd="${1:?start or stop}"
dir="$(mkdir -p "${2:?folder}" && cd "$2" && pwd)"
fbroot="$dir/root"
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0

stop() {
  if [ -f "$dir/server.pid" ]; then
    kill "$(cat "$dir/server.pid")" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
}

case "$cmd" in
stop)
  stop
  exit 0
  ;;
start)
  stop
  rm -rf "$fbroot"
  mkdir -p "$fbroot" "$dir/lock"
  for f in "$lib"/*; do
    name="$(basename "$f")"
    case "$name" in firebird.conf|databases.conf) continue ;; esac
    ln -s "$f" "$fbroot/$name"
  done
  cp /var/lib/firebird/3.0/system/security3.fdb "$fbroot/security3.fdb"
  : > "$fbroot/databases.conf"

  # A free port on loopback.
  port=""
  for candidate in $(seq 30500 30600); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      port="$candidate"
      break
    fi
  done
  [ -n "$port" ] || { echo "no free port" >&2; exit 1; }

  cat > "$fbroot/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $fbroot/security3.fdb
AuthServer = Srp
UserManager = Srp
CONF
  export FIREBIRD="$fbroot" FIREBIRD_LOCK="$dir/lock"
  echo "create or alter user SYSDBA password 'masterkey' using plugin Srp; commit;" \
    | isql-fb -q -user SYSDBA "$fbroot/security3.fdb" > /dev/null
  setsid /usr/sbin/firebird < /dev/null > "$dir/server.log" 2>&1 &
  echo $! > "$dir/server.pid"
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port" > "$dir/port"
      echo "private Firebird server on 127.0.0.1:$port"
      exit 0
    fi
    sleep 0.1
  done
  echo "the private server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
  ;;
esac
