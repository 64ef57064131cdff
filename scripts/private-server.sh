#!/usr/bin/env bash
# A private Firebird server on loopback for the tests, without touching the machine's own:
#   private-server.sh start DIR   starts it, writes DIR/port (SYSDBA's password: masterkey)
#   private-server.sh stop DIR    stops it, and returns once it has ended
# Start first stops any server still running for DIR.
set -euo pipefail
cmd="${1:?start or stop}"
dir="$(mkdir -p "${2:?folder}" && cd "$2" && pwd)"
fbroot="$dir/root"
# The machine's own Firebird release (3.0 on Debian 12, 4.0 on Debian 13), its security database
# named after its major version.
lib="$(ls -d /usr/lib/x86_64-linux-gnu/firebird/[0-9]* | sort -V | tail -1)"
release="$(basename "$lib")"
security="security${release%%.*}.fdb"
# The server and isql binaries themselves: Debian 13 keeps them in /usr/lib/firebird/4.0/bin,
# /usr/sbin/firebird and /usr/bin/isql-fb (and the release folder's bin/) being wrappers there
# that set FIREBIRD to the machine's own root; Debian 12 keeps them in /usr/sbin and /usr/bin.
server="/usr/lib/firebird/$release/bin/firebird"
[ -x "$server" ] || server=/usr/sbin/firebird
isql="/usr/lib/firebird/$release/bin/isql-fb"
[ -x "$isql" ] || isql=isql-fb

# Seconds a server is given to end on SIGTERM before SIGKILL ends it.
stop_wait="${KELVARON_SERVER_STOP_WAIT:-10}"

# Whether a process runs (a zombie has ended).
alive() {
  local state
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Whether a process is a Firebird server started for this folder.
ours() {
  [ "/proc/$1/exe" -ef "$server" ] \
    && tr '\0' '\n' < "/proc/$1/environ" 2>/dev/null | grep -qxF "FIREBIRD=$fbroot"
}

# The servers of this folder: the recorded one, and any other that still runs on this
# folder's root (its pid file lost).
servers() {
  local p pid
  if [ -f "$dir/server.pid" ]; then
    pid="$(cat "$dir/server.pid")"
    if [[ "$pid" =~ ^[0-9]+$ ]] && ours "$pid"; then echo "$pid"; fi
  fi
  for p in /proc/[0-9]*; do
    pid="${p#/proc/}"
    if ours "$pid"; then echo "$pid"; fi
  done
}

# Ends one server: SIGTERM, a bounded wait, then SIGKILL; returns once it is gone.
end_server() {
  local pid="$1" i
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < stop_wait * 10; i++)); do
    alive "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    alive "$pid" || return 0
    sleep 0.1
  done
  echo "the private server (process $pid) did not end" >&2
  return 1
}

stop() {
  local pid status=0
  for pid in $(servers | sort -u); do
    end_server "$pid" || status=1
  done
  [ "$status" = 0 ] && rm -f "$dir/server.pid"
  return "$status"
}

case "$cmd" in
stop)
  stop
  ;;
start)
  stop
  rm -rf "$fbroot"
  mkdir -p "$fbroot" "$dir/lock"
  for f in "$lib"/*; do
    name="$(basename "$f")"
    # Its own configuration, and a security database copied below (4.0's folder links the
    # machine's own there).
    case "$name" in firebird.conf|databases.conf|service-port.conf|security*.fdb|plugins) continue ;; esac
    ln -s "$f" "$fbroot/$name"
  done
  # Firebird 4 loads a plugin only from the path it asked for, not through a linked folder.
  cp -r "$lib/plugins" "$fbroot/plugins"
  cp "/var/lib/firebird/$release/system/$security" "$fbroot/$security"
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
SecurityDatabase = $fbroot/$security
AuthServer = Srp
UserManager = Srp
CONF
  export FIREBIRD="$fbroot" FIREBIRD_LOCK="$dir/lock"
  echo "create or alter user SYSDBA password 'masterkey' using plugin Srp; commit;" \
    | "$isql" -q -user SYSDBA "$fbroot/$security" > /dev/null
  setsid "$server" < /dev/null > "$dir/server.log" 2>&1 &
  pid=$!
  echo "$pid" > "$dir/server.pid"
  for _ in $(seq 1 100); do
    alive "$pid" || break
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
