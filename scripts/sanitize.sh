#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-sanitize (KORVADA_SANITIZE) and runs every test suite there with the
# private CUPS and PostgreSQL servers. Any report (memory error, leak, undefined
# behaviour), in a test program or in a korvada tool it starts, fails the suite;
# only third-party leaks are suppressed (tests/sanitizer/lsan.supp).
# Extra arguments go to ctest (e.g. -R tst_previewwindow).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVADA_SANITIZE=ON -DKORVADA_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-sanitize -j"$(nproc)"
. scripts/test-servers.sh
# The children the suites start inherit these. A distinct exit code makes a
# report in a child fail a test that expects the tool to fail with 1 or 2.
supp="$PWD/tests/sanitizer"
export ASAN_OPTIONS="halt_on_error=1:exitcode=86:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
cd build-sanitize
ctest --output-on-failure -j2 "$@"
