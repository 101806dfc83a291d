#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Qt for 64-bit Windows, built once per machine from Debian's own source
# packages of the Qt the host has (qt6-base, qt6-serialport) with Debian's
# MinGW-w64 compiler, configured for what the console needs and nothing
# else. The result is kept in a cache folder whose name holds Qt's version,
# the compiler's and a digest of the configure line; while those stay, it is
# used again as it is.
#   utils/windows/qt.sh          builds it unless it is there; prints its folder
#   utils/windows/qt.sh --where  prints its folder; status 1 when it is not built
# OSTREL_QT_CACHE is the cache folder (default ~/.cache/ostrel), JOBS the
# number of compile jobs (default: every core).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/mingw-toolchain.cmake
jobs=${JOBS:-$(nproc)}

# The sources must be the host Qt's own: the cross build runs the host's
# moc, rcc and uic (-qt-host-path).
base_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
serialport_version=$(dpkg-query -W -f='${Version}' libqt6serialport6)
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

# Everything the console does not use is left out, to keep the build short:
# D-Bus, OpenGL and Vulkan, ICU (Windows has its own collation), the modules
# other than Core, Gui and Widgets, widgets and text formats it never shows,
# the image formats other than PNG, FreeType and HarfBuzz (the windows
# platform plugin draws text with DirectWrite). Debian's tarball lacks
# 3rdparty/wintab, so no tablet events; DirectWrite 3 needs Direct2D.
features_off=(
  tabletevent direct2d directwrite3 vulkan
  network sql xml testlib concurrent printsupport androiddeployqt
  imageformatplugin harfbuzz movie pdf picture raster-fp systemtrayicon
  textmarkdownreader textmarkdownwriter textodfwriter imageformat_ppm imageformat_xbm
  graphicsview graphicseffect calendarwidget colordialog filedialog fontdialog fontcombobox
  wizard mdiarea dockwidget toolbox undoview undocommand undostack undogroup lcdnumber dial
  splashscreen syntaxhighlighter textbrowser columnview datawidgetmapper keysequenceedit
  fscompleter filesystemmodel datetimeedit commandlinkbutton progressdialog
  errormessage treewidget tablewidget listwidget scroller style-stylesheet
)
configure=(
  -release -shared -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests -nomake benchmarks
  -no-opengl -no-dbus -no-icu -no-glib -no-zstd -no-libjpeg -no-gif -no-freetype
  -qt-zlib -qt-pcre -qt-libpng -qt-doubleconversion
)
for feature in "${features_off[@]}"; do configure+=("-no-feature-$feature"); done

key=$( (printf '%s\n' "$base_version" "$serialport_version" "$compiler_version" "${configure[*]}"; cat "$toolchain") |
  sha256sum | cut -c1-12)
cache=${OSTREL_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostrel}
prefix=$cache/qt-${base_version%%+*}-mingw-gcc-${compiler_version%%-*}-$key

if [ "${1:-}" = --where ]; then
  echo "$prefix"
  [ -f "$prefix/.complete" ]
  exit
fi

mkdir -p "$cache"
# One build at a time; a second run waits and then finds it done.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# apt with a sources list and a state of its own: the machine's apt
# configuration is neither read for sources nor changed. apt checks the
# Sources index's signature against Debian's archive keyring (gpgv) and
# every downloaded file against the index's SHA-256; dpkg-source checks the
# tarballs against the .dsc once more as it unpacks.
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main" >"$work/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State=$work/apt" -o "Dir::Cache=$work/apt" -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -qq update

# A file the archive did not serve (it happened to qt6-serialport's
# tarball once) is taken from the snapshot archive's copy of the same
# release, and must have the SHA-256 that the signed index gives.
snapshot=http://snapshot.debian.org/archive/debian/20250520T000000Z
fetch_source() {
  local package=$1 version=$2
  (cd "$work/src" && apt-get "${apt_private[@]}" -qq source --download-only "$package=$version") && return 0
  echo "qt.sh: the archive did not serve all of $package $version; trying the snapshot archive" >&2
  local uri name hash
  while read -r uri name _ hash; do
    [ -f "$work/src/$name" ] && continue
    uri=${uri//\'/}
    curl -fsSL --retry 3 -o "$work/src/$name" "$snapshot/${uri#*/debian/}"
    echo "${hash#SHA256:}  $work/src/$name" | sha256sum --check --quiet
  done < <(apt-get "${apt_private[@]}" -qq source --print-uris "$package=$version" | grep "^'")
}
fetch_source qt6-base "$base_version"
fetch_source qt6-serialport "$serialport_version"
# The uploader's signature on the .dsc is not what vouches for it here (that
# needs debian-keyring): the archive's signed index does, as above.
unpack() {
  dpkg-source -x "$1" "$2" >"$work/unpack.log" 2>&1 || { cat "$work/unpack.log" >&2; exit 1; }
}
unpack "$work/src/qt6-base_$base_version.dsc" "$work/src/qtbase"
unpack "$work/src/qt6-serialport_$serialport_version.dsc" "$work/src/qtserialport"

# Standard output is for the folder's name alone; the build talks on
# standard error.
mkdir -p "$work/qtbase" "$work/qtserialport"
echo "qt.sh: building Qt $base_version for Windows into $prefix, $jobs jobs at a time" >&2
(cd "$work/qtbase" && "$work/src/qtbase/configure" -prefix "$prefix" "${configure[@]}" -- \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >configure.log 2>&1) ||
  { tail -50 "$work/qtbase/configure.log" >&2; exit 1; }
cmake --build "$work/qtbase" --parallel "$jobs" >&2
cmake --install "$work/qtbase" >/dev/null
(cd "$work/qtserialport" && "$prefix/bin/qt-configure-module" "$work/src/qtserialport" >configure.log 2>&1) ||
  { tail -50 "$work/qtserialport/configure.log" >&2; exit 1; }
cmake --build "$work/qtserialport" --parallel "$jobs" >&2
cmake --install "$work/qtserialport" >/dev/null

# Qt's licences, and where its sources are, for the console's zip.
mkdir -p "$prefix/licenses"
# qtserialport's licences are among qtbase's.
cp "$work/src/qtbase/LICENSES/"*.txt "$prefix/licenses/"
cat >"$prefix/licenses/SOURCES.txt" <<EOT
This Qt was built from Debian's source packages
  qt6-base $base_version
  qt6-serialport $serialport_version
of Debian 12 (bookworm), as they are in the Debian archive and its
snapshots (https://snapshot.debian.org/package/qt6-base/$base_version/,
https://snapshot.debian.org/package/qt6-serialport/$serialport_version/);
"apt-get source qt6-base=$base_version" fetches them on Debian. It was
configured with
  ${configure[*]}
and compiled with Debian's MinGW-w64 GCC $compiler_version
(x86_64-w64-mingw32-g++-posix). Qt is under the GNU Lesser General Public
License, version 3 (LGPL-3.0-only.txt beside this file); the third-party
code inside it is under the other licences here, as its sources say.
EOT
touch "$prefix/.complete"
echo "$prefix"
