#!/usr/bin/env bash
# The installed tree and the Debian package as a host developer and an office
# administrator meet them: the README's host program built against the CMake
# package and run, a host built through pkg-config, and `cpack -G DEB` giving a
# package with every piece that lintian finds no error in.
#   package_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"
work="$(mktemp -d /tmp/korvada-package.XXXXXX)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$bin" --prefix "$work/prefix" >/dev/null

# The README shows docs/examples/host/main.cpp as it stands.
python3 - "$src" <<'PY' || fail "the README's host example differs from docs/examples/host/main.cpp"
import sys
src = sys.argv[1]
readme = open(src + "/README.md", encoding="utf-8").read()
code = open(src + "/docs/examples/host/main.cpp", encoding="utf-8").read()
sys.exit(0 if "```cpp\n" + code + "```" in readme else 1)
PY

# The README's host through find_package(Korvada).
cmake -S "$src/docs/examples/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" -j2 >/dev/null || fail "the README's host example does not build"
"$bin/src/app/korvada" demo-db "$work/demo.sqlite" --count 30 >/dev/null
if [ -n "${CUPS_SERVER:-}" ]; then
  day_vouchers=$(sqlite3 "$work/demo.sqlite" "select count(*) from [05凭证相关内容] where substr(凭证录入日期,1,10)='2026-11-01'")
  KORVADA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$work/host/host" "$work/demo.sqlite" 2026-11-01 \
    || fail "the README's host example failed"
  marked=$(sqlite3 "$work/demo.sqlite" "select count(*) from [05凭证相关内容] where substr(凭证录入日期,1,10)='2026-11-01' and 是否打印=-1")
  [ "$marked" = "$day_vouchers" ] || fail "host printed $day_vouchers vouchers but $marked are marked"
  echo "README host: printed and marked $marked vouchers of 2026-11-01"
else
  echo "README host: built (no CUPS_SERVER, so not run)"
fi

# A host that does not use CMake: pkg-config alone.
cat > "$work/pc-host.cpp" <<'CPP'
#include <facade/CPreview.h>
#include <QGuiApplication>
#include <cstdio>
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    korvada::CPreview preview;
    std::puts("ready");
    return 0;
}
CPP
export PKG_CONFIG_PATH="$(dirname "$(find "$work/prefix" -name korvada.pc)")"
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC "$work/pc-host.cpp" -o "$work/pc-host" $(pkg-config --cflags --libs korvada) \
  || fail "a host does not compile and link through pkg-config"
QT_QPA_PLATFORM=offscreen KORVADA_SETTINGS_DIR="$work/settings" "$work/pc-host" >/dev/null \
  || fail "the pkg-config host does not run"
echo "pkg-config host: built and ran"

# The Debian package.
(cd "$bin" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/deb/korvada_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/korvada ./usr/share/man/man1/korvada.1.gz ./usr/share/bash-completion/completions/korvada \
         ./usr/share/applications/korvada.desktop ./usr/include/korvada/facade/CPreview.h \
         /pkgconfig/korvada.pc /cmake/Korvada/KorvadaConfig.cmake /libkorvada_facade.a \
         ./usr/share/doc/korvada/copyright ./usr/share/korvada/host-schema.sql ./usr/share/korvada/host-schema.pg.sql; do
  grep -qF -- "$f" <<<"$contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6gui6 <<<"$depends" || fail "package dependencies were not taken from the shared libraries: '$depends'"
echo "package: $(basename "$deb"), Depends: $depends"
if command -v lintian >/dev/null; then
  report=$(lintian --no-tag-display-limit "$deb" 2>&1 || true)
  if grep -q '^E:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian reports errors"
  fi
  echo "lintian: no errors ($(grep -c '^W:' <<<"$report" || true) warnings)"
else
  fail "lintian is not installed"
fi
