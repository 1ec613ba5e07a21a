#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the demo and the tests need.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libqt6sql6-psql libgl-dev
  libsqlite3-dev sqlite3 libcups2-dev libqpdf-dev
  fonts-arphic-uming adwaita-icon-theme
  cups cups-client cups-filters cups-bsd
  tdsodbc unixodbc
  poppler-utils
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(nodejs npm xvfb xauth)
  # the PDF structure checks (qpdf --check, qpdf --json)
  packages+=(qpdf)
  # the package test: cpack's DEB generator, shared-library dependencies, lintian
  packages+=(dpkg-dev file lintian)
  # the private PostgreSQL server of the per-backend database tests
  packages+=(postgresql)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node/npm may come from outside Debian on some images; only ask apt when absent.
if [ "${1:-}" = "--tests" ] && command -v node >/dev/null && command -v npm >/dev/null; then
  keep=(); for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || keep+=("$p"); done
  missing=("${keep[@]}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
