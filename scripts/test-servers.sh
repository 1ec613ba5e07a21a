# Sourced from the source folder by scripts/test.sh and scripts/sanitize.sh:
# the offline T-SQL parser, a private CUPS scheduler and a private PostgreSQL
# server for the test suites, stopped when the sourcing script exits.

# The offline T-SQL parser that checks every statement the tests generate; here it
# must run, so a missing parser fails those tests instead of skipping them.
if [ -f tools/tsql-gate/package.json ]; then
  (cd tools/tsql-gate && npm install --no-audit --no-fund --silent)
  export KORVADA_REQUIRE_TSQL_GATE=1
fi
root="$PWD"
stops=()
trap 'for s in "${stops[@]}"; do eval "$s"; done' EXIT
# A private cupsd on a unix socket; the tests print to its PDF queue.
export KORVADA_CUPS_DIR="${KORVADA_CUPS_DIR:-$(mktemp -d /tmp/korvada-cups.XXXXXX)}"
if [ -x scripts/cups-test-server.sh ]; then
  scripts/cups-test-server.sh start "$KORVADA_CUPS_DIR"
  stops+=('"$root/scripts/cups-test-server.sh" stop "$KORVADA_CUPS_DIR"')
  export CUPS_SERVER="$KORVADA_CUPS_DIR/run/cups.sock"
fi
# A private PostgreSQL server on a unix socket: the database suites also run
# on it, and here they must (a missing server fails them instead of skipping).
if [ -x scripts/pg-test-server.sh ]; then
  export KORVADA_PG_DIR="${KORVADA_PG_DIR:-$(mktemp -d /tmp/korvada-pg.XXXXXX)}"
  KORVADA_PG="$(scripts/pg-test-server.sh start "$KORVADA_PG_DIR")"
  export KORVADA_PG
  stops+=('"$root/scripts/pg-test-server.sh" stop "$KORVADA_PG_DIR"')
  export KORVADA_REQUIRE_PG=1
fi
