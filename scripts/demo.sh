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
# The main job: every page of every voucher of the month printed to one PDF
# (the run keeps its settings in demo/settings, away from the user's own).
KORVADA_SETTINGS_DIR="$PWD/demo/settings" build/src/app/korvada print --db demo/demo.sqlite \
  --from 2026-11-01 --to 2026-11-30 --pdf demo/vouchers.pdf
expected=$(sqlite3 demo/demo.sqlite "select sum((分录条数+4)/5) from [05凭证相关内容] \
  where 凭证录入日期 >= '2026-11-01' and 凭证录入日期 <= '2026-11-30 23:59:59'")
pages=$(pdfinfo demo/vouchers.pdf | awk '/^Pages:/ {print $2}')
echo "demo/vouchers.pdf: $pages pages; the vouchers need $expected (five entry lines a page)"
# The preview window on the same month, when there is a screen to show it on.
preview=(build/src/app/korvada preview --db demo/demo.sqlite --from 2026-11-01 --to 2026-11-30)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  KORVADA_SETTINGS_DIR="$PWD/demo/settings" "${preview[@]}"
else
  echo "no display: with one, this opens the preview window: ${preview[*]}"
fi
