#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Start-up of the console under Wine beside the Linux build's, in the same
# run: the time from starting the program until its window is mapped
# (xdotool), against the simulated node on COM1, each started RUNS times in
# turn on one private Xvfb; the Wine server is left running between starts,
# as it is on a desktop that ran a Windows program before. Prints each time
# and the medians.
#   bench/windows_startup.sh BUILD ZIP [RUNS]
set -euo pipefail

build=$(cd "$1" && pwd)
zip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
runs=${3:-5}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

cleanup() {
  wineserver --kill 2>/dev/null || true
  kill "${node:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb=$!
until [ -s "$work/display" ]; do sleep 0.1; done
DISPLAY=:$(head -1 "$work/display")
export DISPLAY
(cd "$work" && cmake -E tar xf "$zip")
exe=$(echo "$work"/ostrel-*/ostrel.exe)
wineboot --init >/dev/null 2>&1

mkdir "$work/bus"
cd "$work/bus"
"$build/ostrel-node" --link ./COM1 >/dev/null 2>&1 &
node=$!
until [ -e COM1 ]; do sleep 0.1; done
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$(readlink -f COM1)" /f >/dev/null 2>&1
wineserver --kill
printf "' the simulated node\r\nCOM1 9600,N,8,1\r\n" >ostrel.INT

# Seconds from the start until the window is mapped; the program then ends.
started() {
  local start end pid
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name '^Quorin Ostrel I$' >/dev/null
  end=$(date +%s.%N)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.2f\n", end - start }'
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

wine "$exe" >/dev/null 2>&1 &  # the first start of a new prefix sets it up; not counted
xdotool search --sync --onlyvisible --name '^Quorin Ostrel I$' >/dev/null
kill $! 2>/dev/null
linux=() windows=()
for _ in $(seq "$runs"); do
  linux+=("$(started env QT_QPA_PLATFORM=xcb "$build/ostrel")")
  windows+=("$(started wine "$exe")")
done
echo "Linux: ${linux[*]} s; median $(printf '%s\n' "${linux[@]}" | median) s"
echo "Wine:  ${windows[*]} s; median $(printf '%s\n' "${windows[@]}" | median) s"
