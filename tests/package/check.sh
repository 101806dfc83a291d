#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The checks of the built packages, one a call:
#   check.sh CHECK SOURCE-FOLDER BUILD-FOLDER VERSION
# CHECK is lintian, apt, hardening, desktop, mime, man or versions; each unpacks the
# packages afresh where it needs their files, and fails with what it found.
set -euo pipefail

check=$1
source=$2
build=$3
version=$4
console_deb=$(echo "$build"/ostrel_"$version"-1_*.deb)
tools_deb=$(echo "$build"/ostrel-tools_"$version"-1_*.deb)
for deb in "$console_deb" "$tools_deb"; do
  [ -f "$deb" ] || { echo "no package $deb: the test that builds them failed" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
launcher=/usr/libexec/ostrel/ostrel-launch

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

unpack() {
  dpkg-deb -x "$console_deb" "$root"
  dpkg-deb -x "$tools_deb" "$root"
}

# No error and no warning; and each override says why, in the comment
# right above it.
check_lintian() {
  lintian --fail-on error,warning "$console_deb" "$tools_deb"
  for overrides in "$source"/debian/*.lintian-overrides; do
    awk -v file="$overrides" '
      /^#/ { reason = 1; next }
      NF && !reason { print file ": an override without a reason above it: " $0; bad = 1 }
      !NF || !/^#/ { reason = 0 }
      END { exit bad }' "$overrides" || fail "an override without its reason"
  done
}

# Both resolve on this system; the console does not need simavr, the tools
# do.
check_apt() {
  apt-get install --simulate "$console_deb" "$tools_deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log"; fail "apt-get install --simulate does not resolve the packages"; }
  local console_depends tools_depends
  console_depends=$(dpkg-deb --field "$console_deb" Depends)
  tools_depends=$(dpkg-deb --field "$tools_deb" Depends)
  echo "ostrel depends on: $console_depends"
  echo "ostrel-tools depends on: $tools_depends"
  case $console_depends in *simavr*) fail "the console's package depends on simavr" ;; esac
  case $console_depends in *libqt6widgets6*) ;; *) fail "the console's package does not depend on Qt Widgets" ;; esac
  case $tools_depends in *libsimavr*) ;; *) fail "ostrel-tools does not depend on simavr's library" ;; esac
}

# Every installed program is built with Debian's hardening flags and
# stripped: PIE, -z relro and -z now, the stack protector and
# _FORTIFY_SOURCE's checked functions.
check_hardening() {
  unpack
  for program in "$root"/usr/bin/*; do
    local name=${program##*/} dynamic headers symbols
    dynamic=$(readelf --dynamic "$program")
    headers=$(readelf --program-headers "$program")
    symbols=$(nm --dynamic "$program")
    grep -q 'Flags: NOW PIE' <<<"$dynamic" || fail "$name is not PIE with -z now"
    grep -q GNU_RELRO <<<"$headers" || fail "$name has no RELRO"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$name has no stack protector"
    grep -Eq ' __[a-z]+_chk@' <<<"$symbols" || fail "$name calls none of _FORTIFY_SOURCE's checked functions"
    [[ $(file --brief "$program") == *", stripped"* ]] || fail "$name is not stripped"
  done
}

# The installed menu entry and metainfo, as the desktop reads them.
check_desktop() {
  unpack
  local entry metainfo
  entry=$(echo "$root"/usr/share/applications/*.desktop)
  metainfo=$(echo "$root"/usr/share/metainfo/*.metainfo.xml)
  desktop-file-validate "$entry"
  appstreamcli validate --no-net "$metainfo"
  grep -q "^Exec=$launcher %f\$" "$entry" || fail "the menu entry does not start the launcher"
  [ -x "$root$launcher" ] || fail "the launcher is not installed"
  for size in 16 22 24 32 48 64 128 256; do
    local png=$root/usr/share/icons/hicolor/${size}x${size}/apps/ostrel.png
    [ "$(file -b "$png" | grep -o "$size x $size")" = "$size x $size" ] || fail "$png is not $size x $size"
  done
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/ostrel.svg" ] || fail "no scalable icon"
}

# The installed file type, put into a database of its own and asked about
# files by their names: ostrel.INT is one, a differently spelt name not.
check_mime() {
  unpack
  local data=$scratch/data
  xmllint --noout "$root"/usr/share/mime/packages/ostrel.xml
  mkdir -p "$data/mime/packages"
  cp "$root"/usr/share/mime/packages/ostrel.xml "$data/mime/packages/"
  cp /usr/share/mime/packages/freedesktop.org.xml "$data/mime/packages/"
  XDG_DATA_HOME=$data XDG_DATA_DIRS=$data update-mime-database "$data/mime" 2>&1 | tee "$scratch/mime.log"
  [ ! -s "$scratch/mime.log" ] || fail "update-mime-database complained"
  local type
  type=$(sed -n 's/.*mime-type type="\([^"]*\)".*/\1/p' "$root"/usr/share/mime/packages/ostrel.xml)
  grep -qx "MimeType=$type;" "$root"/usr/share/applications/*.desktop || fail "the menu entry does not handle $type"
  mkdir -p "$scratch/bus" && printf "COM1 9600,N,8,1\r\n" >"$scratch/bus/ostrel.INT"
  printf "COM1 9600,N,8,1\r\n" >"$scratch/bus/ostrel.int"
  local found
  found=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data XDG_CURRENT_DESKTOP=X-Generic xdg-mime query filetype "$scratch/bus/ostrel.INT")
  [ "$found" = "$type" ] || fail "xdg-mime calls ostrel.INT \"$found\", not $type"
  found=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data XDG_CURRENT_DESKTOP=X-Generic xdg-mime query filetype "$scratch/bus/ostrel.int")
  [ "$found" != "$type" ] || fail "xdg-mime calls ostrel.int $type too"
}

# Every program has its page and ostrel.INT its own; every installed page
# renders without a warning and carries the version.
check_man() {
  unpack
  for program in "$root"/usr/bin/*; do
    [ -f "$root/usr/share/man/man1/${program##*/}.1.gz" ] || fail "${program##*/} has no man page"
  done
  [ -f "$root/usr/share/man/man5/ostrel.INT.5.gz" ] || fail "ostrel.INT has no man page"
  local pages=("$root"/usr/share/man/man*/*)
  for page in "${pages[@]}"; do
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$scratch/page.txt")
    [ -z "$warnings" ] || fail "$page: $warnings"
    grep -q "ostrel $version" "$scratch/page.txt" || fail "$page does not name version $version"
  done
  MANWIDTH=200 man -l "$root/usr/share/man/man1/ostrel.1.gz" >"$scratch/page.txt" 2>/dev/null
  grep -q "^ *${launcher} \[" "$scratch/page.txt" || fail "ostrel(1) does not name the launcher $launcher"
  see_also_everything man1/ostrel.1.gz
  see_also_everything man5/ostrel.INT.5.gz
}

# A page of the console, in its SEE ALSO, leads on to every other page the
# packages install.
see_also_everything() {
  MANWIDTH=200 man -l "$root/usr/share/man/$1" 2>/dev/null | sed -n '/^SEE ALSO/,$p' >"$scratch/see_also.txt"
  local page name
  for page in "$root"/usr/share/man/man*/*; do
    name=${page##*/}
    name=${name%.gz}
    [ "${page#"$root/usr/share/man/"}" = "$1" ] ||
      grep -qF "${name%.*}(${name##*.})" "$scratch/see_also.txt" || fail "$1: SEE ALSO leaves out ${name%.*}(${name##*.})"
  done
}

# The one version reached the packages, the metainfo and the changelog.
check_versions() {
  unpack
  for deb in "$console_deb" "$tools_deb"; do
    [ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] || fail "$deb is not version $version-1"
  done
  grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo's release is not $version"
  grep -q "^## $version " "$source/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"
  [ "$(grep -m1 '^## ' "$source/CHANGELOG.md")" = "$(grep -m1 "^## $version " "$source/CHANGELOG.md")" ] ||
    fail "the first entry of CHANGELOG.md is not $version"
}

"check_$check"
echo "$check: good"
