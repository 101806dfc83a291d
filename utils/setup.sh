#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs the Debian packages that building, testing and running the
# console need, and the locales its tests run under. Does nothing when they
# are all there already.
#   utils/setup.sh           everything that building and testing need (make, make test, CI)
#   utils/setup.sh PART...   only these parts:
#     console   the console and the simulated node (make console, make run)
#     avr       that, the AVR toolchain and simavr (make run NODE=avr)
#     fuzz      that and clang with libFuzzer (utils/fuzz.sh)
#     deb       that and what make deb builds the packages with
#     lint      the console, the AVR parts and the style checkers (make lint)
#     bridge    the console, ostrel-bridge and a Mosquitto broker to try it with
#     windows   the console and the MinGW-w64 cross compiler, Wine, and Qt for
#               Windows built once into a cache (make windows, the Wine tests)
#     bench     everything, and what make bench compares with and profiles with
set -euo pipefail

# libgtest-dev, libbenchmark-dev: configuring the tree at all; fonts-liberation:
# the window's fonts; scdoc, python3: the man pages; librsvg2-bin: the icon's
# sizes; libxcb1-dev: the console asks the X server whether it answers before
# Qt does; qt6-wayland: the console on a Wayland desktop; nlohmann-json3-dev:
# ostrel-port's JSON, and its tests reading it.
console=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 libxcb1-dev qt6-wayland
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  fonts-liberation
  scdoc python3 librsvg2-bin
)
# gcc-avr, avr-libc, binutils-avr: the node firmware; simavr and its
# libraries, libelf-dev: ostrel-avrbus.
avr=(gcc-avr avr-libc binutils-avr simavr libsimavr-dev libsimavrparts1 libelf-dev)
# libmosquitto-dev: ostrel-bridge, the bus on MQTT.
bridge=(libmosquitto-dev)
# mosquitto (with mosquitto_passwd), mosquitto-clients: a broker and its
# tools, to try the bridge with, and for its tests and the README's recipe.
broker=(mosquitto mosquitto-clients)
# clang-14, libclang-rt-14-dev: utils/fuzz.sh.
fuzz=(clang-14 libclang-rt-14-dev)
# xvfb, xdotool: the black-box tests; imagemagick: utils/screenshot.sh;
# xauth: xvfb-run, which the console suggests when it finds no display;
# locales: the number formats below; tshark: the tap's tests read its
# captures with the Wireshark dissector; ser2net, socat: the remote bus's
# test serves a line over TCP and back; weston: the Wayland tests' compositor;
# dbus-daemon, at-spi2-core, python3-pyatspi: their session bus, the
# accessibility bus and registry, and the screen reader's client (the
# library Orca reads programs through); wireshark, libx11-dev: the README's
# test runs its wireshark line and closes the windows of what it starts;
# openssl: the bridge's tests make the broker's TLS certificates.
test=(xvfb xauth xdotool imagemagick locales tshark ser2net socat weston dbus-daemon at-spi2-core python3-pyatspi
  wireshark libx11-dev openssl)
# dpkg-dev, debhelper, fakeroot: make deb, which needs the avr part as well.
deb=(dpkg-dev debhelper fakeroot)
# The package tests: lintian; desktop-file-validate; appstreamcli;
# update-mime-database, and xdg-mime with mimetype to ask the database;
# xmllint; reuse lint; man to render the pages; xclip to read a box's
# details.
package_test=(
  lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  libxml2-utils reuse man-db xclip
)
# clang-format, clang-tidy (with run-clang-tidy), shellcheck: make lint.
lint=(clang-format clang-tidy shellcheck)
# g++-mingw-w64-x86-64-posix: the console for Windows and its Qt
# (utils/windows/qt.sh); dpkg-dev: dpkg-source unpacks Qt's Debian
# sources; curl: Qt's sources from the snapshot archive when the archive
# does not serve them; icoutils: the exe's icon; wine64 and wine: the Wine
# tests run the zip's ostrel.exe.
windows=(g++-mingw-w64-x86-64-posix dpkg-dev curl icoutils wine64 wine)
# wireshark: the dissector's screenshot in the README; socat: the peer of
# bench/tap_bench.py.
bench=(gtkterm cutecom linux-perf python3 python3-xlib wireshark socat)
# "+1" is tested under each of these number formats as well.
locales=(de_DE sv_SE fa_IR)

packages=()
with_locales=false
with_windows_qt=false
add_everything() {
  packages+=("${console[@]}" "${avr[@]}" "${bridge[@]}" "${broker[@]}" "${fuzz[@]}" "${test[@]}" "${deb[@]}"
    "${package_test[@]}" "${lint[@]}" "${windows[@]}")
  with_locales=true
  with_windows_qt=true
}
[ $# -gt 0 ] || add_everything
for part in "$@"; do
  case $part in
    console) packages+=("${console[@]}") ;;
    avr) packages+=("${console[@]}" "${avr[@]}") ;;
    fuzz) packages+=("${console[@]}" "${fuzz[@]}") ;;
    deb) packages+=("${console[@]}" "${avr[@]}" "${bridge[@]}" "${deb[@]}") ;;
    lint) packages+=("${console[@]}" "${avr[@]}" "${bridge[@]}" "${lint[@]}") ;;
    bridge) packages+=("${console[@]}" "${bridge[@]}" "${broker[@]}") ;;
    windows) packages+=("${console[@]}" "${windows[@]}"); with_windows_qt=true ;;
    bench) add_everything; packages+=("${bench[@]}") ;;
    *) echo "setup.sh: no part \"$part\"; the parts are console, avr, fuzz, deb, lint, bridge, windows and bench" >&2
      exit 2 ;;
  esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing: ${missing[*]}"
  # Another apt (an unattended upgrade, a second set-up) may hold dpkg's
  # lock for a while; wait for it rather than fail.
  wait_for_lock=(-o DPkg::Lock::Timeout=900)
  "${as_root[@]}" apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# Once per machine, then taken from its cache (utils/windows/qt.sh); as
# the user who runs this, not as root.
if $with_windows_qt && ! bash "$(dirname "$0")/windows/qt.sh" --where >/dev/null; then
  bash "$(dirname "$0")/windows/qt.sh" >/dev/null
fi

$with_locales || exit 0
for l in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -qx "$l.utf8" && continue
  echo "Generating the locale $l.UTF-8"
  # localedef fails on warnings it was told to pass over (-c); what counts
  # is whether the locale is there afterwards.
  "${as_root[@]}" localedef -i "$l" -c -f UTF-8 "$l.UTF-8" || true
  locale -a 2>/dev/null | grep -qx "$l.utf8" ||
    echo "setup.sh: could not generate $l.UTF-8; the tests under it will be skipped" >&2
done
