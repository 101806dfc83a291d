#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# How much faster than real time ostrel-avrbus could run its bus under load:
# N nodes (default 4) all scanning, and the console sending to each in turn
# as fast as the line takes it, for S seconds (default 10). Prints the bus's
# summary; its last figure is the ratio of simulated time to the time the
# simulation was busy.
#
#   bash bench/avrbus_speed.sh build [nodes] [seconds] [baud]
set -euo pipefail

build=$(realpath "${1:-build}")
nodes=${2:-4}
seconds=${3:-10}
baud=${4:-9600}
work=$(mktemp -d)
trap 'kill "$writer" 2>/dev/null || true; rm -rf "$work"' EXIT

firmware="$build/ostrel-firmware.elf"
[ "$baud" = 9600 ] || firmware="$build/ostrel-firmware-$baud.elf"
addresses=$(seq -s, 4 $((3 + nodes)))

# One telegram as printf escapes: 55 dest 01 cmd 00 00 00 00 checksum.
telegram() {
  printf '\\x55\\x%02x\\x01\\x%02x\\x00\\x00\\x00\\x00\\x%02x' "$1" "$2" $((0x55 ^ $1 ^ 1 ^ $2))
}
for a in ${addresses//,/ }; do printf %b "$(telegram "$a" 255)"; done > "$work/scan-on"
# Many telegrams a file, so that the writer is never what holds the line back.
for _ in $(seq 64); do
  for a in ${addresses//,/ }; do printf %b "$(telegram "$a" 100)"; done
done > "$work/load"

cd "$work"
"$build/ostrel-avrbus" --quiet --firmware "$firmware" --baud "$baud" --address "$addresses" \
  --seconds "$seconds" > bus.log &
bus=$!
until grep -q '^ostrel-avrbus: node' bus.log 2>/dev/null; do sleep 0.05; done
stty -F COM1 raw -echo
( cat scan-on; while :; do cat load; done ) > COM1 2>/dev/null &
writer=$!
wait "$bus"
cat bus.log
