#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the
# console needs, and the locales its tests run under. Does nothing when they
# are all there already.
set -euo pipefail

# xvfb, xdotool: the black-box tests; imagemagick: tools/screenshot.sh;
# xauth: xvfb-run, which the console suggests when it finds no display;
# locales: the number formats below; gcc-avr, avr-libc, binutils-avr: the
# node firmware; simavr and its libraries, libelf-dev: ostrel-avrbus;
# clang-14, libclang-rt-14-dev: tools/fuzz.sh.
packages=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6
  libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  fonts-liberation
  xvfb xauth xdotool imagemagick
  locales
  gcc-avr avr-libc binutils-avr
  simavr libsimavr-dev libsimavrparts1 libelf-dev
)
# `setup.sh bench`: also what the whole-console benchmark compares with and
# profiles with (make bench); not needed for building or testing.
if [ "${1:-}" = bench ]; then
  packages+=(gtkterm linux-perf python3)
fi
# "+1" is tested under each of these number formats as well.
locales=(de_DE sv_SE fa_IR)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for l in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -qx "$l.utf8" && continue
  echo "Generating the locale $l.UTF-8"
  # localedef fails on warnings it was told to pass over (-c); what counts
  # is whether the locale is there afterwards.
  "${as_root[@]}" localedef -i "$l" -c -f UTF-8 "$l.UTF-8" || true
  locale -a 2>/dev/null | grep -qx "$l.utf8" ||
    echo "setup.sh: could not generate $l.UTF-8; the tests under it will be skipped" >&2
done
