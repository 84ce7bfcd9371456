#!/usr/bin/env bash
# The transmission against what a user would otherwise script, on one generated database per
# size (not a test; prints figures):
#   (a) the unattended transmission: velomar with @ParametroAdicional=AUTO (29 tables, no marks)
#   (b) a manual transmission that marks every row, through the engine (velomar-bench-manual;
#       every TRANSMISION is set back to 0 before each run, untimed)
#   (c) baseline for (a): the sqlite3 command exporting the same 29 tables to tab-separated
#       files, then zip -9 of them
#   (d) baseline for (b): the same for the 27 tables, plus one set-based UPDATE of TRANSMISION
#       per table, in one transaction
# Prints the ratios a/c and b/d (medians of BENCH_RUNS runs), the peak memory of (a) and (b)
# at each size, and the fsync/fdatasync calls of one more run of (a) under strace (when installed). Targets: a/c <= 1.5, b/d <= 2.0, peak memory under 200 MB at the larger size.
#
#   BENCH_SIZES      articles per database, smallest first (default "20000 200000")
#   BENCH_RUNS       runs per measure (default 5)
#   BENCH_BUILD_DIR  Release build folder (default <repo>/build-bench)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
sizes=${BENCH_SIZES:-"20000 200000"}
runs=${BENCH_RUNS:-5}

for tool in sqlite3 zip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 2; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target velomar velomar-gendb velomar-bench-manual -j 3 >/dev/null
velomar=$build/export/velomar
manual=$build/bench/velomar-bench-manual
gendb=$build/tools/velomar-gendb

masters=(V_TA_UNIDAD V_TA_RUBROS V_TA_TIPOARTICULO V_TA_POLITICAPRECIOS V_TA_PERCEPCION
         V_TA_FAMILIAS V_TA_TARIFAFLETE TA_ESTADOS TA_PAISES TA_TIPODOCUMENTO TA_CONDIVA
         V_TA_CPRA_VTA V_TA_CATEGORIA V_TA_VENDEDORES V_TA_MOTIVOCPRA V_TA_MOTIVOVTA
         V_TA_DEPOSITO V_TA_TECNICOS MA_CUENTAS MA_CUENTASADIC V_TA_TAREAS V_MA_INSUMOS
         V_MA_INSUMOSTAREAS V_MA_ARTICULOS S_TA_EQUIV V_MA_PRECIOSCAB V_MA_PRECIOS)
unattended=("${masters[@]}" B_CODIGOS B_ALIAS)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work TMPDIR=$work
unset DISPLAY WAYLAND_DISPLAY VELOMAR_REGIONAL VELOMAR_INI

# sqlite3 scripts: export tables to <folder>/<T>.dat [and mark them with a number].
export_sql() {  # folder number-or-empty tables...
  local dir=$1 number=$2; shift 2
  echo ".mode tabs"
  echo ".headers off"
  for t in "$@"; do
    echo ".output $dir/$t.dat"
    echo "SELECT * FROM $t;"
  done
  echo ".output stdout"
  if [ -n "$number" ]; then
    echo "BEGIN;"
    for t in "$@"; do echo "UPDATE $t SET TRANSMISION = $number;"; done
    echo "COMMIT;"
  fi
}
reset_sql() {
  echo "BEGIN;"
  for t in "${masters[@]}"; do echo "UPDATE $t SET TRANSMISION = 0;"; done
  echo "UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 0;"
  echo "COMMIT;"
}

# measure <name> <command...>: appends "<wall ms> <peak KB> <cpu ms>" to $work/<name>.
measure() {
  local name=$1; shift
  local t0=$EPOCHREALTIME
  if ! /usr/bin/time -f '%M %U %S' -o "$work/mem" "$@" >"$work/out" 2>"$work/err"; then
    echo "$name failed:" >&2
    tail -n 20 "$work/err" >&2
    exit 1
  fi
  local t1=$EPOCHREALTIME
  local ms=$(( (${t1/./} - ${t0/./}) / 1000 ))
  read -r kb user sys < <(tail -n 1 "$work/mem")
  echo "$ms $kb $(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%d", (u + s) * 1000}')" >>"$work/$name"
}
median() { cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maxof() { cut -d' ' -f"$2" "$work/$1" | sort -n | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
next_number() {
  sqlite3 "$db" "SELECT ifnull(MAX(TRANSMISION), 0) + 1 FROM MV_TRANSMISIONES NOT INDEXED"
}

report=()
for size in $sizes; do
  db=$work/bench-$size.db
  home=$work/home-$size
  mkdir -p "$home"
  echo "== $size articles: generating..." >&2
  "$gendb" "$db" --articles "$size" >&2
  rows=$(sqlite3 "$db" "SELECT $(printf "(SELECT COUNT(*) FROM %s NOT INDEXED)+" "${unattended[@]}")0")
  line="@Server=sqlite;@DbName=$db;@Usuario=ADMIN;@Password=;@UsuarioLogeado=ADMIN;@Caja=1;@Menu=TRANSMAE;"
  export VELOMAR_HOME=$home VELOMAR_ENVIAR=$work/out-warm
  # One unattended run first: it adds the TRANSMISION column a table lacks and warms the cache.
  "$velomar" "$line@ParametroAdicional=AUTO;" >/dev/null 2>&1
  rm -f "$work"/{a,b,c,d}
  for ((i = 1; i <= runs; i++)); do
    echo "   run $i/$runs" >&2
    rm -rf "$work/out-a" && mkdir "$work/out-a"
    VELOMAR_ENVIAR=$work/out-a measure a "$velomar" "$line@ParametroAdicional=AUTO;"

    rm -rf "$work/out-c" && mkdir "$work/out-c"
    export_sql "$work/out-c" "" "${unattended[@]}" >"$work/c.sql"
    measure c bash -c 'sqlite3 -batch "$1" <"$2" && zip -9 -q -j "$3/Archivos.zip" "$3"/*.dat' _ \
      "$db" "$work/c.sql" "$work/out-c"

    reset_sql | sqlite3 "$db"
    rm -rf "$work/out-b" && mkdir "$work/out-b"
    measure b "$manual" "$line" "$(next_number)" "$work/out-b"

    reset_sql | sqlite3 "$db"
    rm -rf "$work/out-d" && mkdir "$work/out-d"
    export_sql "$work/out-d" "$(next_number)" "${masters[@]}" >"$work/d.sql"
    measure d bash -c 'sqlite3 -batch "$1" <"$2" && zip -9 -q -j "$3/Archivos.zip" "$3"/*.dat' _ \
      "$db" "$work/d.sql" "$work/out-d"
  done
  syncs=-
  if command -v strace >/dev/null; then
    rm -rf "$work/out-s" && mkdir "$work/out-s"
    VELOMAR_ENVIAR=$work/out-s strace -f -c -e trace=fsync,fdatasync -o "$work/strace" \
      "$velomar" "$line@ParametroAdicional=AUTO;" >/dev/null 2>&1 || true
    syncs=$(awk '$NF == "fsync" || $NF == "fdatasync" {n += $4} END {print n + 0}' "$work/strace")
  fi
  a=$(median a 1) b=$(median b 1) c=$(median c 1) d=$(median d 1)
  report+=("$(printf '%8s %9s  %7s %7s %7s %7s   %5s %5s   %7s %7s   %7s %7s   %8s' "$size" "$rows" "$a" "$b" "$c" "$d" \
    "$(ratio "$a" "$c")" "$(ratio "$b" "$d")" "$(( $(maxof a 2) / 1024 ))" "$(( $(maxof b 2) / 1024 ))" \
    "$(ratio "$(median a 3)" "$(median c 3)")" "$(ratio "$(median b 3)" "$(median d 3)")" "$syncs")")
  rm -f "$db"
done

echo
echo "median of $runs runs; wall times in ms; peak resident memory in MB; the last two columns are the"
echo "same ratios in CPU time (user + system), steadier on a busy machine"
echo "(targets: a/c <= 1.5, b/d <= 2.0, memory < 200 MB at the larger size)"
printf '%8s %9s  %7s %7s %7s %7s   %5s %5s   %7s %7s   %7s %7s   %8s\n' articles rows a b c d a/c b/d "mem(a)" "mem(b)" \
  "cpu a/c" "cpu b/d" "fsync(a)"
printf '%s\n' "${report[@]}"
