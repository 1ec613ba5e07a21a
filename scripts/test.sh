#!/usr/bin/env bash
# Installs what is missing, builds, starts a private CUPS scheduler and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
scripts/build.sh
. scripts/test-servers.sh
cd build
ctest --output-on-failure -j2
