#!/usr/bin/env bash
# Takes the README's pictures under Xvfb: both view modes, the edit menu and the copy dialog,
# on a fresh demo database of its own (the user's demo database and alias file stay as they
# are), and a cell's tooltip on Firebird's own example employee database. Writes
# docs/by-user.png, docs/by-relation.png, docs/edit-menu.png, docs/copy-dialog.png,
# docs/roles-dialog.png, docs/cells.png and docs/find.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh" firebird3.0-examples
cmake -S "$root" -B "${KELVARON_SCREENSHOTS_BUILD:-$root/build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARON_BENCHMARKS=ON > /dev/null
cmake --build "${KELVARON_SCREENSHOTS_BUILD:-$root/build}" --target screenshots -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
"$root/scripts/make-demo-db.sh" > /dev/null

# The example employee database, with a role that may update two columns of EMPLOYEE, ANNA a
# member of it, ANNA's SELECT on DEPARTMENT with the grant option, given on by her to BOB.
employee="$work/employee.fdb"
{
  echo "CREATE DATABASE '$employee' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;"
  zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz | grep -vi '^create database'
  cat <<'SQL'
CREATE ROLE HR_CLERK;
GRANT UPDATE (SALARY, DEPT_NO) ON EMPLOYEE TO HR_CLERK;
GRANT HR_CLERK TO ANNA;
GRANT SELECT ON DEPARTMENT TO ANNA WITH GRANT OPTION;
COMMIT;
SQL
} > "$work/employee.sql"
isql-fb -q -i "$work/employee.sql" > /dev/null
echo "GRANT SELECT ON DEPARTMENT TO BOB; COMMIT;" | isql-fb -q -user ANNA "$employee"
printf '\n[EMPLOYEE]\nTYPE=INTRBASE\nSERVER NAME=%s\n' "$employee" >> "$XDG_CONFIG_HOME/kelvaron/aliases.conf"

# A white root window: the parts of the pictures beside the windows stay plain.
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24 -wr" \
  "${KELVARON_SCREENSHOTS_BUILD:-$root/build}/tests/screenshots" "$root/docs" KELVARON_DEMO EMPLOYEE
