#!/usr/bin/env bash
# Installs what is missing, builds, starts a private CUPS scheduler and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
scripts/build.sh
# The offline T-SQL parser that checks every statement the tests generate; here it
# must run, so a missing parser fails those tests instead of skipping them.
if [ -f tools/tsql-gate/package.json ]; then
  (cd tools/tsql-gate && npm install --no-audit --no-fund --silent)
  export KORVADA_REQUIRE_TSQL_GATE=1
fi
# A private cupsd on a unix socket; the tests print to its PDF queue.
export KORVADA_CUPS_DIR="${KORVADA_CUPS_DIR:-$(mktemp -d /tmp/korvada-cups.XXXXXX)}"
if [ -x scripts/cups-test-server.sh ]; then
  scripts/cups-test-server.sh start "$KORVADA_CUPS_DIR"
  root="$PWD"
  trap '"$root/scripts/cups-test-server.sh" stop "$KORVADA_CUPS_DIR"' EXIT
  export CUPS_SERVER="$KORVADA_CUPS_DIR/run/cups.sock"
fi
cd build
ctest --output-on-failure -j2
