#!/usr/bin/env bash
# Creates the demo database for the embedded engine and the engine's alias file, each only
# when absent. Prints where they are.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/kelvaron"
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/kelvaron"
db="$data_dir/demo.fdb"
aliases="$config_dir/aliases.conf"
mkdir -p "$data_dir" "$config_dir"

if [ ! -f "$db" ]; then
  tmp="$(mktemp)"
  {
    echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;"
    cat "$here/demo.sql"
  } > "$tmp"
  isql-fb -q -bail -i "$tmp"
  rm -f "$tmp"
  echo "demo database created: $db"
fi

if [ ! -f "$aliases" ]; then
  cat > "$aliases" <<CONF
; The database engine's aliases: one section each, in the order the alias list shows them.
; TYPE is the driver type (Kelvaron lists INTRBASE aliases only); SERVER NAME is a Firebird
; connection string: a file path for the embedded engine, host[/port]:path for a server.

[DBDEMOS]
TYPE=PARADOX
PATH=$data_dir/paradox

[KELVARON_DEMO]
TYPE=INTRBASE
SERVER NAME=$db
USER NAME=SYSDBA

[CSV_IMPORT]
TYPE=ASCIIDRV
PATH=$data_dir/csv

[DEMO_SERVER]
TYPE=INTRBASE
SERVER NAME=localhost/3050:$db
USER NAME=SYSDBA

[DBASE_ARCHIVE]
TYPE=DBASE
PATH=$data_dir/dbase
CONF
  echo "alias file written: $aliases"
fi
