#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Start-up of the console under Wine beside the Linux build's, in the same
# run: the time from starting the program until its window is mapped
# (xdotool), against the simulated node on COM1, each started RUNS times in
# turn on one private Xvfb: under Wine with its server left running between
# starts (a desktop that ran a Windows program before) and with the server
# started anew (the first Windows program). Prints each time and the
# medians.
#   bench/windows_startup.sh BUILD ZIP [RUNS]
set -euo pipefail

build=$(cd "$1" && pwd)
zip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
runs=${3:-5}
work=$(mktemp -d)
# No Mono, Gecko or menu entries; Wine writes nothing outside the folder.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' HOME=$work

cleanup() {
  wineserver --kill 2>/dev/null || true
  kill "${nodes[@]}" "${xvfb:-}" 2>/dev/null || true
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

# A node and a bus folder for each: a terminal Wine has opened becomes the
# controlling terminal of a Wine process, which the Linux console refuses.
nodes=()
for bus in linux wine; do
  mkdir "$work/$bus"
  (cd "$work/$bus" && exec "$build/ostrel-node" --link ./COM1 >/dev/null 2>&1) &
  nodes+=($!)
  until [ -e "$work/$bus/COM1" ]; do sleep 0.1; done
  printf "' the simulated node\r\nCOM1 9600,N,8,1\r\n" >"$work/$bus/ostrel.INT"
done
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$(readlink -f "$work/wine/COM1")" /f >/dev/null 2>&1
wineserver --kill

title='^Quorin Ostrel I$'
# Ends the program and waits until its window is gone.
end() {
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
  while xdotool search --onlyvisible --name "$title" >/dev/null; do sleep 0.05; done
}

# Seconds from the start in the bus folder until the window is mapped; the
# program then ends.
started() {
  local start finish pid bus=$1
  shift
  start=$(date +%s.%N)
  (cd "$work/$bus" && exec "$@" >/dev/null 2>&1) &
  pid=$!
  # xdotool's --sync looks every half second; this every 20 ms.
  until xdotool search --onlyvisible --name "$title" >/dev/null; do sleep 0.02; done
  finish=$(date +%s.%N)
  end "$pid"
  awk -v start="$start" -v finish="$finish" 'BEGIN { printf "%.2f\n", finish - start }'
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

started wine wine "$exe" >/dev/null  # the first start in a new prefix sets it up; not counted
linux=() windows=() cold=()
for _ in $(seq "$runs"); do
  linux+=("$(started linux env QT_QPA_PLATFORM=xcb "$build/ostrel")")
  windows+=("$(started wine wine "$exe")")
  wineserver --kill
  cold+=("$(started wine wine "$exe")")
done
echo "Linux: ${linux[*]} s; median $(printf '%s\n' "${linux[@]}" | median) s"
echo "Wine, its server running: ${windows[*]} s; median $(printf '%s\n' "${windows[@]}" | median) s"
echo "Wine, its server started anew: ${cold[*]} s; median $(printf '%s\n' "${cold[@]}" | median) s"
