#!/usr/bin/env bash
# Runs one test program of the sanitizer build (KORVADA_SANITIZE). Address and
# leak reports, the program's own and those of every child it starts (the
# korvada tool), are written into a folder of this run: any report fails the
# test, whatever the test made of a child's exit status or error output.
# UBSan ignores log_path; its reports stop the program (-fno-sanitize-recover)
# with the exit code scripts/sanitize.sh sets, and go to the error output.
#   run-test.sh PROGRAM [ARGS...]
set -u
logs="$(mktemp -d /tmp/korvada-asan.XXXXXX)"
trap 'rm -rf "$logs"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$logs/report"
"$@"
status=$?
shopt -s nullglob
reports=("$logs"/report.*)
if [ "${#reports[@]}" -gt 0 ]; then
  echo "sanitizer reports (${#reports[@]} processes):" >&2
  cat "${reports[@]}" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
