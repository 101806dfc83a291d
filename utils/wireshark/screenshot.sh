#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes docs/wireshark.png again: a capture of ostrel-tap between
# ostrel-send and the simulated node (a row request, Scan ON and OFF, the
# node's noise and a telegram with a wrong checksum), shown in Wireshark on a
# private Xvfb with the dissector, the wrong checksum selected.
# Needs Debian's wireshark (utils/setup.sh bench).
# Usage: utils/wireshark/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(realpath "${1:-build}")
root=$(realpath "$(dirname "$0")/../..")
out="$root/docs/wireshark.png"
# shellcheck source=utils/screenshot_session.sh
source "$root/utils/screenshot_session.sh"

cd "$work"
mkdir node
printf "' Station 1, through the tap\r\nCOM1 9600,N,8,1\r\n" > ostrel.INT
"$build/ostrel-node" --link node/COM1 --scan-rate 20 --noise --seed 3 > node.log 2>&1 &
pids+=($!)
wait_for grep -q '^ostrel-node: node' node.log
"$build/ostrel-tap" --pcapng line.pcapng --link ./COM1 node/COM1 > tap.log 2>&1 &
tap=$!
wait_for grep -q ', line at ' tap.log

"$build/ostrel-send" --to 4 row-request 0 --wait 1 > /dev/null
"$build/ostrel-send" --to 4 scan-on --wait 1 > /dev/null
sleep 0.2
"$build/ostrel-send" --to 4 scan-off --wait 1 > /dev/null
# Command 128 to node 4 with its checksum one off.
python3 -c '
import os, tty
fd = os.open("COM1", os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, bytes([0x55, 4, 1, 128, 1, 2, 3, 4, 0xd4 ^ 0x01]))
os.close(fd)'
sleep 0.3
kill -INT "$tap"
wait "$tap"
wrong=$(tshark -X "lua_script:$build/wireshark/ostrel.lua" -r line.pcapng -Y ostrel.checksum.status==0 \
  -T fields -e frame.number 2>/dev/null | head -n1)

start_xvfb 1280x900

# A home of its own: no recent files, no profile, no first-start questions.
HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb wireshark -X "lua_script:$build/wireshark/ostrel.lua" \
  -o 'gui.column.format:"No.","%m","Time","%t","Direction","%Cus:frame.p2p_dir:0:R","Source","%s","Destination","%d","Length","%L","Info","%i"' \
  -r line.pcapng -g "$wrong" > wireshark.log 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'line.pcapng' | head -n1) ||
  { echo "screenshot.sh: Wireshark's window did not show; its output:" >&2; cat wireshark.log >&2; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 900
sleep 2
# The dissector's tree of the selected packet, opened: its second line in
# the details pane.
xdotool mousemove --window "$window" 60 509 click 1 key shift+Right
xdotool mousemove 0 0
sleep 1

mkdir -p "$root/docs"
import -window root -strip "$out"
echo "Wrote $out"
