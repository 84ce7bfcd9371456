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
# The four run interleaved (a c b d, BENCH_RUNS times) so a busy machine slows them alike;
# the figures are medians. Besides the wall and CPU ratios a/c and b/d it prints the peak
# memory of (a) and (b), the size of (a)'s archive against one zip -9 of the same files (each
# entry one deflate stream), and the fsync/fdatasync calls of one more run of (a) and of (b)
# under strace (when installed). For (b) it also prints the marking's time (median) and the
# longest time without yielding to the window system, in the whole run and in the marking
# (largest of the runs), as velomar-bench-manual reports them.
# Targets: wall a/c <= 0.6, CPU a/c <= 1.1, wall b/d <= 0.8, peak memory under 100 MB and flat
# from the smaller size to the larger, archive at most 1% larger than zip -9.
#
#   BENCH_SIZES      articles per database, smallest first (default "100000 500000")
#   BENCH_RUNS       runs per measure (default 3)
#   BENCH_BUILD_DIR  Release build folder (default <repo>/build-bench)
#   BENCH_OTHER_DIR  optional folder holding another build's velomar and velomar-bench-manual
#                    (say, of the previous commit): measured in the same rounds as (a2) and
#                    (b2), for a before/after on the same machine load
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
sizes=${BENCH_SIZES:-"100000 500000"}
runs=${BENCH_RUNS:-3}
other=${BENCH_OTHER_DIR:-}

for tool in sqlite3 zip unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 2; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target velomar velomar-gendb velomar-bench-manual -j 3 >/dev/null
velomar=$build/export/velomar
manual=$build/bench/velomar-bench-manual
gendb=$build/tools/velomar-gendb
if [ -n "$other" ]; then
  for f in velomar velomar-bench-manual; do
    [ -x "$other/$f" ] || { echo "missing $other/$f" >&2; exit 2; }
  done
fi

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
fresh() { rm -rf "$1" && mkdir "$1"; }
# syncs <command...>: the fsync and fdatasync calls of one run, or "-" without strace.
syncs() {
  command -v strace >/dev/null || { echo -; return; }
  strace -f -c -e trace=fsync,fdatasync -o "$work/strace" "$@" >/dev/null 2>&1 || true
  awk '$NF == "fsync" || $NF == "fdatasync" {n += $4} END {print n + 0}' "$work/strace"
}

# run_a / run_b <velomar-or-manual> <result name>
run_a() {
  fresh "$work/out-$2"
  VELOMAR_ENVIAR=$work/out-$2 measure "$2" "$1" "$line@ParametroAdicional=AUTO;"
}
run_b() {
  reset_sql | sqlite3 "$db"
  fresh "$work/out-$2"
  measure "$2" "$1" "$line" "$(next_number)" "$work/out-$2"
  # "marcado <ms> pausa <ms> pausa-marcado <ms> cpu-marcado <ms>"
  awk '$1 == "marcado" {print $2, $4, $6, $8}' "$work/err" >>"$work/$2-marcado"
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
  rm -f "$work"/{a,b,c,d,a2,b2} "$work"/{b,b2}-marcado
  for ((i = 1; i <= runs; i++)); do
    echo "   run $i/$runs" >&2
    run_a "$velomar" a
    [ -z "$other" ] || run_a "$other/velomar" a2

    fresh "$work/out-c"
    export_sql "$work/out-c" "" "${unattended[@]}" >"$work/c.sql"
    measure c bash -c 'sqlite3 -batch "$1" <"$2" && zip -9 -q -j "$3/Archivos.zip" "$3"/*.dat' _ \
      "$db" "$work/c.sql" "$work/out-c"

    run_b "$manual" b
    [ -z "$other" ] || run_b "$other/velomar-bench-manual" b2

    reset_sql | sqlite3 "$db"
    fresh "$work/out-d"
    export_sql "$work/out-d" "$(next_number)" "${masters[@]}" >"$work/d.sql"
    measure d bash -c 'sqlite3 -batch "$1" <"$2" && zip -9 -q -j "$3/Archivos.zip" "$3"/*.dat' _ \
      "$db" "$work/d.sql" "$work/out-d"
  done

  # The archive of (a) against zip -9 of the very files it holds.
  fresh "$work/unzipped"
  unzip -q "$work/out-a/Archivos.zip" -d "$work/unzipped"
  (cd "$work/unzipped" && zip -9 -q -X "$work/ref.zip" ./*)
  ours=$(stat -c %s "$work/out-a/Archivos.zip") ref=$(stat -c %s "$work/ref.zip")
  rm -f "$work/ref.zip"

  fresh "$work/out-s"
  sa=$(VELOMAR_ENVIAR=$work/out-s syncs "$velomar" "$line@ParametroAdicional=AUTO;")
  reset_sql | sqlite3 "$db"
  fresh "$work/out-s"
  sb=$(syncs "$manual" "$line" "$(next_number)" "$work/out-s")

  a=$(median a 1) b=$(median b 1) c=$(median c 1) d=$(median d 1)
  report+=("$(printf '%8s %9s  %7s %7s %7s %7s   %5s %5s   %5s %5s   %6s %6s   %6s %6s' "$size" "$rows" \
    "$a" "$b" "$c" "$d" "$(ratio "$a" "$c")" "$(ratio "$b" "$d")" \
    "$(ratio "$(median a 3)" "$(median c 3)")" "$(ratio "$(median b 3)" "$(median d 3)")" \
    "$(( $(maxof a 2) / 1024 ))" "$(( $(maxof b 2) / 1024 ))" "$sa" "$sb")")
  report+=("$(printf '%8s %9s  archive %s bytes, zip -9 of its files %s bytes: %+.2f%%' "" "" "$ours" "$ref" \
    "$(awk -v o="$ours" -v r="$ref" 'BEGIN {print (o - r) * 100 / r}')")")
  report+=("$(printf '%8s %9s  marking (b): %s ms (cpu %s ms); longest without yielding: %s ms in the run, %s ms while marking' \
    "" "" "$(median b-marcado 1)" "$(median b-marcado 4)" "$(maxof b-marcado 2)" "$(maxof b-marcado 3)")")
  if [ -n "$other" ]; then
    [ ! -s "$work/b2-marcado" ] ||
      report+=("$(printf '%8s %9s  marking (b2): %s ms (cpu %s ms); longest without yielding: %s ms in the run, %s ms while marking' \
        "" "" "$(median b2-marcado 1)" "$(median b2-marcado 4)" "$(maxof b2-marcado 2)" "$(maxof b2-marcado 3)")")
    a2=$(median a2 1) b2=$(median b2 1)
    report+=("$(printf '%8s %9s  other build: a2 %s ms (cpu %s ms, %s MB), b2 %s ms (cpu %s ms, %s MB); a/a2 %s, b/b2 %s' \
      "" "" "$a2" "$(median a2 3)" "$(( $(maxof a2 2) / 1024 ))" "$b2" "$(median b2 3)" "$(( $(maxof b2 2) / 1024 ))" \
      "$(ratio "$a" "$a2")" "$(ratio "$b" "$b2")")")
  fi
  rm -f "$db"
done

echo
echo "median of $runs interleaved runs; wall times in ms; peak resident memory in MB; fsync counts"
echo "(fsync + fdatasync) of one run each"
echo "(targets: wall a/c <= 0.6, cpu a/c <= 1.1, wall b/d <= 0.8, memory < 100 MB and flat, archive <= +1%)"
printf '%8s %9s  %7s %7s %7s %7s   %5s %5s   %5s %5s   %6s %6s   %6s %6s\n' articles rows a b c d a/c b/d \
  "cpu" "cpu" "mem" "mem" fsync fsync
printf '%8s %9s  %7s %7s %7s %7s   %5s %5s   %5s %5s   %6s %6s   %6s %6s\n' "" "" "" "" "" "" "" "" a/c b/d \
  "(a)" "(b)" "(a)" "(b)"
printf '%s\n' "${report[@]}"
