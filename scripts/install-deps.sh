#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and non-interactive.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev tdsodbc libsqliteodbc odbcinst
  libzip-dev zlib1g-dev libdeflate-dev zip unzip time strace
  libgtest-dev libgmock-dev googletest
  clang
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The SQLite and FreeTDS ODBC drivers register themselves; make sure they are known to unixODBC.
if ! odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  lib=$(ls /usr/lib/*/odbc/libsqlite3odbc.so 2>/dev/null | head -n1 || true)
  if [ -n "$lib" ]; then
    printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$lib" "$lib" > /tmp/velomar-sqlite3-odbc.ini
    odbcinst -i -d -f /tmp/velomar-sqlite3-odbc.ini >/dev/null
  fi
fi
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  lib=$(ls /usr/lib/*/odbc/libtdsodbc.so 2>/dev/null | head -n1 || true)
  if [ -n "$lib" ]; then
    printf '[FreeTDS]\nDescription=FreeTDS Driver\nDriver=%s\nSetup=%s\n' "$lib" "$lib" > /tmp/velomar-freetds-odbc.ini
    odbcinst -i -d -f /tmp/velomar-freetds-odbc.ini >/dev/null
  fi
fi
