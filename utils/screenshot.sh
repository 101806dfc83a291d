#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes docs/screenshot.png again: the console on a private Xvfb against the
# simulated node, after R00, a row written with T00, Scan ON and Service.
# Usage: utils/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(realpath "${1:-build}")
root=$(realpath "$(dirname "$0")/..")
out="$root/docs/screenshot.png"
# shellcheck source=utils/screenshot_session.sh
source "$root/utils/screenshot_session.sh"

start_xvfb 1280x1024

cd "$work"
printf "' Station 1 on the simulated node's line\r\nCOM1 9600,N,8,1\r\n" > ostrel.INT
"$build/ostrel-node" --link ./COM1 --scan-rate 5 > node.log 2>&1 &
pids+=($!)
wait_for grep -q '^ostrel-node: node' node.log

QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$build/ostrel" > console.log 2>&1 &
pids+=($!)
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quorin Ostrel I$' | head -n1) ||
  { echo "screenshot.sh: the console's window did not show; its output:" >&2; cat console.log >&2; exit 1; }

# Control centres in pixels: the design's twips divided by 15.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
type_into() { xdotool mousemove --window "$window" "$1" "$2" click 1 windowfocus --sync "$window" key ctrl+a type "$3"; }

click 212 225                                     # R00
x=72
for value in 12 34 56 78; do                      # T1(0)..T4(0)
  type_into "$x" 225 "$value"
  x=$((x + 32))
done
click 36 225                                      # T00
click 324 60                                      # Scan ON
click 324 28                                      # Service
xdotool mousemove 0 0

# One scan round fills rows 4..15 at 5 telegrams a second.
wait_for test "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')" -gt 373
sleep 3

mkdir -p "$root/docs"
import -window "$window" -strip "$out"
echo "Wrote $out"
