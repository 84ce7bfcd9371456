#!/usr/bin/env bash
# The demo: installs what is missing, builds, creates the demo company's database when it is
# missing, and transmits its master data unattended, as the family's scheduled task does.
# Ends by printing where the archive is, how many rows of how many tables travelled and the
# transmission's number. Each run is the next transmission.
#
# Settings (all optional):
#   VELOMAR_HOME       program folder of the demo (default: <repo>/demo); the database,
#                      consultas.vqx and the default export folder live there
#   VELOMAR_ENVIAR     export folder (default: $VELOMAR_HOME/ENVIAR)
#   VELOMAR_BUILD_DIR  build folder (default: <repo>/build, reused when configured)
#   DEMO_ARTICLES      articles of a newly created demo database (default: 300)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build=${VELOMAR_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target velomar velomar-gendb -j "$(nproc)"
velomar=$build/export/velomar
gendb=$build/tools/velomar-gendb

home=${VELOMAR_HOME:-$root/demo}
mkdir -p "$home"
home=$(cd "$home" && pwd)
export VELOMAR_HOME=$home
export VELOMAR_ENVIAR=${VELOMAR_ENVIAR:-$home/ENVIAR}
db=$home/demo.db
if [ ! -f "$db" ]; then
  "$gendb" "$db" --articles "${DEMO_ARTICLES:-300}"
fi

# The family's command line. The embedded engine takes no password; a real server's line
# carries the user and password of the database login instead.
line="@Server=sqlite;@DbName=$db;@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@Menu=TRANSMAE;@ParametroAdicional=AUTO;"
# The transmission log's last row before the run: the run's own row comes after it.
last_id() {
  sqlite3 "$db" "SELECT ifnull(MAX(ID), 0) FROM MV_TRANSMISIONES NOT INDEXED" 2>/dev/null || echo 0
}
before=$(last_id)
echo "== velomar $line"
set +e
"$velomar" "$line"
code=$?
set -e

# The transmission's own record, read back from the database.
row=$(sqlite3 -separator '|' "$db" \
  "SELECT TRANSMISION, registros_enviados, ifnull(LOG, ''), FECHAFIN IS NOT NULL FROM MV_TRANSMISIONES NOT INDEXED
   WHERE ID > ${before:-0} AND upper(trim(TIPO)) = 'M' ORDER BY ID DESC LIMIT 1" 2>/dev/null || true)
IFS='|' read -r number rows log closed <<<"$row"
number=$(echo "${number:-}" | tr -d ' ')
tables=0
[ -n "${log:-}" ] && tables=$(awk -F, '{print NF}' <<<"$log")
archive=$VELOMAR_ENVIAR/Archivos.zip

echo
if [ "$code" -ne 0 ] || [ "${closed:-0}" != 1 ] || [ ! -f "$archive" ]; then
  echo "The transmission failed (exit code $code)." >&2
  if [ -n "$number" ]; then
    echo "Transmission $number is left open; tables exported so far: ${log:-none}." >&2
  fi
  echo "The messages above are also in the error log KZERR.LOG of the temporary folder" \
       "(${TEMP:-${TMPDIR:-/tmp}/velomar-$(id -u)})." >&2
  [ "$code" -ne 0 ] && exit "$code"
  exit 1
fi
echo "Transmission number: $number"
echo "Rows sent:           $rows rows of $tables tables"
echo "Archive:             $archive"
echo "Entries:             $(unzip -Z1 "$archive" | wc -l) (the control file ControlMA.dat and one .dat per table)"
