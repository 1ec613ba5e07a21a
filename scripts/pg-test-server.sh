#!/usr/bin/env bash
# A private PostgreSQL server for the database tests: a cluster in DIR/data,
# listening on the unix socket in DIR/run only (no TCP), with the empty
# database "korvada". As root the server runs as user postgres.
#   scripts/pg-test-server.sh start DIR   then export KORVADA_PG="host=DIR/run dbname=korvada user=postgres"
#   scripts/pg-test-server.sh stop DIR
#   scripts/pg-test-server.sh resume DIR   starts the stopped cluster again, its data kept
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  [ -f "$dir/data/postmaster.pid" ] || return 0
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
}

start() {
  [ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (Debian package postgresql)" >&2; exit 1; }
  stop
  rm -rf "$dir/data" "$dir/run"
  mkdir -p "$dir/data" "$dir/run"
  chmod 0755 "$dir"
  if [ "$(id -u)" = 0 ]; then
    chown postgres: "$dir/data" "$dir/run"
  fi
  as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w \
    -o "-k $dir/run -c listen_addresses='' -c fsync=off -c max_connections=40" start >/dev/null \
    || { cat "$dir/data/server.log" >&2; exit 1; }
  as_owner "$bin/createdb" -h "$dir/run" -U postgres korvada
  echo "host=$dir/run dbname=korvada user=postgres"
}

resume() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w \
    -o "-k $dir/run -c listen_addresses='' -c fsync=off -c max_connections=40" start >/dev/null \
    || { cat "$dir/data/server.log" >&2; exit 1; }
}

case "$cmd" in
  start) start ;;
  resume) resume ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop|resume DIR" >&2; exit 2 ;;
esac
