#!/usr/bin/env bash
# The Debian packages as a host developer and an office administrator meet
# them: cpack's libkorvada0, libkorvada-dev and korvada unpacked into one root,
# the README's host built there through find_package(Korvada) and through
# pkg-config and run, the installed headers exactly the public ones, the
# library exporting the public classes only, and lintian finding no error or
# warning.
#   package_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
src="$1"
bin="$2"
work="$(mktemp -d /tmp/korvada-package.XXXXXX)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The README shows docs/examples/host/main.cpp as it stands.
python3 - "$src" <<'PY' || fail "the README's host example differs from docs/examples/host/main.cpp"
import sys
src = sys.argv[1]
readme = open(src + "/README.md", encoding="utf-8").read()
code = open(src + "/docs/examples/host/main.cpp", encoding="utf-8").read()
sys.exit(0 if "```cpp\n" + code + "```" in readme else 1)
PY

# The three packages, as the README builds them.
(cd "$bin" && cpack -B "$work/deb" >/dev/null) || fail "cpack failed"
multiarch="$(gcc -print-multiarch)"
root="$work/root"
declare -A deb
for p in libkorvada0 libkorvada-dev korvada; do
  deb[$p]=$(ls "$work"/deb/"$p"_*.deb 2>/dev/null) || fail "cpack made no $p package"
  dpkg -x "${deb[$p]}" "$root"
done
libdir="$root/usr/lib/$multiarch"

# Which package holds what; dpkg would refuse a file that two of them hold.
holds() {
  local p="$1" contents
  shift
  contents=$(dpkg-deb -c "${deb[$p]}")
  for f; do
    grep -qF -- "$f" <<<"$contents" || fail "$p lacks $f"
  done
}
holds libkorvada0 "./usr/lib/$multiarch/libkorvada.so.0" ./usr/share/doc/libkorvada0/copyright
holds libkorvada-dev "./usr/lib/$multiarch/libkorvada.so -> " ./usr/include/korvada/CPreview.h \
  "./usr/lib/$multiarch/cmake/Korvada/KorvadaConfig.cmake" "/cmake/Korvada/KorvadaConfigVersion.cmake" \
  "./usr/lib/$multiarch/pkgconfig/korvada.pc" ./usr/share/doc/libkorvada-dev/copyright
holds korvada ./usr/bin/korvada ./usr/share/man/man1/korvada.1.gz ./usr/share/bash-completion/completions/korvada \
  ./usr/share/applications/korvada.desktop ./usr/share/icons/hicolor/scalable/apps/korvada.svg \
  ./usr/share/doc/korvada/copyright \
  ./usr/share/korvada/host-schema.sql ./usr/share/korvada/host-schema.pg.sql
shared=$(for p in "${!deb[@]}"; do dpkg-deb -c "${deb[$p]}" | grep -v '^d' | awk '{print $6}'; done | sort | uniq -d)
[ -z "$shared" ] || fail "files in more than one package: $shared"

# Only the public headers are installed, and each compiles on its own with
# what pkg-config gives a host.
headers=$(cd "$root/usr/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./korvada/CPreview.h ./korvada/Connection.h ./korvada/Error.h ./korvada/Export.h ./korvada/Recordset.h " ] \
  || fail "the installed headers are not exactly the public ones: $headers"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pc_text=$(pkg-config --cflags --libs korvada) || fail "pkg-config does not read korvada.pc"
read -r -a pc_flags <<<"$pc_text"
for h in $headers; do
  echo "#include <${h#./}>" | g++ -std=c++20 -fPIC -fsyntax-only -x c++ - "${pc_flags[@]}" \
    || fail "$h does not compile on its own"
done

# The library: its SONAME, no debugging information, and the public classes
# the only ones of ours it exports.
so="$libdir/libkorvada.so.0"
soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libkorvada.so.0 ] || fail "libkorvada's SONAME is '$soname'"
for f in "$so" "$root/usr/bin/korvada"; do
  ! readelf -S "$f" | grep -q '\.debug_info' || fail "$(basename "$f") keeps its debugging information"
done
exported=$(nm -D --defined-only -C "$so")
grep -q 'korvada::CPreview::Opendata' <<<"$exported" || fail "libkorvada does not export CPreview"
grep -q 'typeinfo for korvada::Error' <<<"$exported" || fail "libkorvada does not export korvada::Error's type"
internal=$(sed -E 's/korvada::(CPreview|Connection|Recordset|Error)//g' <<<"$exported" | grep 'korvada::' || true)
[ -z "$internal" ] || fail "libkorvada exports internal symbols: $(head -5 <<<"$internal")"

# libkorvada-dev depends on the library of its own version and on every
# package that korvada.pc's Requires and the CMake package's find_dependency reach.
version=$(dpkg-deb -f "${deb[korvada]}" Version)
dev_depends=$(dpkg-deb -f "${deb[libkorvada-dev]}" Depends)
grep -qF "libkorvada0 (= $version)" <<<"$dev_depends" || fail "libkorvada-dev does not depend on libkorvada0 (= $version): $dev_depends"
reached=$(sed -n 's/^Requires: //p' "$libdir/pkgconfig/korvada.pc" | tr ',' ' ' | xargs -n1 | sed "s|^|/usr/lib/$multiarch/pkgconfig/|; s|$|.pc|")
for c in $(sed -n 's/^find_dependency(Qt6 COMPONENTS \(.*\))$/\1/p' "$libdir/cmake/Korvada/KorvadaConfig.cmake"); do
  reached+=" /usr/lib/$multiarch/cmake/Qt6$c/Qt6${c}Config.cmake"
done
for f in $reached; do
  owner=$(dpkg -S "$f" 2>/dev/null | cut -d: -f1) || fail "no installed package holds $f"
  grep -qw -- "$owner" <<<"$dev_depends" || fail "libkorvada-dev does not depend on $owner, which holds $f"
done
for p in libkorvada0 korvada; do
  grep -q libqt6gui6 <<<"$(dpkg-deb -f "${deb[$p]}" Depends)" || fail "$p's dependencies were not taken from its shared libraries"
done

# The README's host, built against the unpacked root through find_package(Korvada) and through pkg-config.
cmake -S "$src/docs/examples/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/host" -j2 >/dev/null || fail "the README's host does not build through find_package(Korvada)"
g++ -std=c++20 -fPIC "$src/docs/examples/host/main.cpp" -o "$work/pc-host" "${pc_flags[@]}" \
  || fail "the README's host does not build through pkg-config"
readelf -d "$work/pc-host" | grep -q 'NEEDED.*\[libkorvada\.so\.0\]' || fail "the pkg-config host does not link libkorvada.so.0"
export LD_LIBRARY_PATH="$libdir"
# A korvada::Error thrown inside the library is caught by the host's handler.
for host in "$work/host/host" "$work/pc-host"; do
  status=0
  message=$(KORVADA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$host" "$work/missing.sqlite" 2>&1) || status=$?
  [ "$status" = 1 ] && [[ "$message" == host:* ]] \
    || fail "$(basename "$host") did not catch the library's korvada::Error (exit $status): $message"
done
# The installed tool carries its own English and speaks Chinese under a Chinese locale;
# Qt's Chinese for its dialogs is recommended.
grep -qw qt6-translations-l10n <<<"$(dpkg-deb -f "${deb[korvada]}" Recommends)" \
  || fail "korvada does not recommend qt6-translations-l10n"
KORVADA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$root/usr/bin/korvada" demo-db "$work/words.sqlite" --count 3 >/dev/null
sqlite3 "$work/words.sqlite" "delete from Language"   # the English must be the tool's own
for case in "C.UTF-8|No matching records were found. Please check!" "zh_CN.UTF-8|没有找到匹配的记录,请检查!"; do
  said=$(LANGUAGE= LC_ALL= LC_MESSAGES= LANG="${case%%|*}" KORVADA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/korvada" list --db "$work/words.sqlite" --from 2027-01-01 --to 2027-01-02 2>&1 || true)
  grep -qF "${case#*|}" <<<"$said" || fail "the installed tool under LANG=${case%%|*} said: $said"
done
if [ -n "${CUPS_SERVER:-}" ]; then
  "$root/usr/bin/korvada" demo-db "$work/demo.sqlite" --count 30 >/dev/null
  day_vouchers=$(sqlite3 "$work/demo.sqlite" "select count(*) from [05凭证相关内容] where substr(凭证录入日期,1,10)='2026-11-01'")
  for host in "$work/host/host" "$work/pc-host"; do
    cp "$work/demo.sqlite" "$work/day.sqlite"
    KORVADA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen "$host" "$work/day.sqlite" 2026-11-01 >/dev/null \
      || fail "the README's host ($(basename "$host")) failed"
    marked=$(sqlite3 "$work/day.sqlite" "select count(*) from [05凭证相关内容] where substr(凭证录入日期,1,10)='2026-11-01' and 是否打印=-1")
    [ "$marked" = "$day_vouchers" ] || fail "$(basename "$host") printed $day_vouchers vouchers but $marked are marked"
  done
  echo "README host: both builds printed and marked $marked vouchers of 2026-11-01"
else
  echo "README host: both builds ran (no CUPS_SERVER, so nothing printed)"
fi

command -v lintian >/dev/null || fail "lintian is not installed"
report=$(lintian --no-tag-display-limit "${deb[@]}" 2>&1 || true)
if grep -qE '^[EW]:' <<<"$report"; then
  echo "$report" >&2
  fail "lintian reports errors or warnings"
fi
echo "packages: $(cd "$work/deb" && ls ./*.deb | xargs -n1 basename | tr '\n' ' ')lintian: no errors or warnings"
