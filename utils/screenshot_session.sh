# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
#
# What the screenshot scripts share, sourced by them: a temporary folder,
# the processes they start, stopped last first on the way out, waiting for a
# condition, and a private Xvfb of a given size.

work=$(mktemp -d)
pids=()

stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT

# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "screenshot: gave up waiting for: $*" >&2
  return 1
}

# Starts Xvfb with a screen of WIDTHxHEIGHT and exports its DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for grep -q . "$work/display"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}
