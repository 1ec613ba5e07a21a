#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p demo
build/src/app/korvada demo-db demo/demo.sqlite --overwrite
if build/src/app/korvada help | grep '^  list' >/dev/null; then
  build/src/app/korvada list --db demo/demo.sqlite --from 2026-11-01 --to 2026-11-30 | tail -n 5
else
  build/src/app/korvada count --db demo/demo.sqlite
fi
