#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Starts the console against a simulated bus node on a pseudo-terminal:
# the node answers as node 4, the console is station 1 on COM1. Ctrl-C or
# kill stops both, the console first, with status 0. DEMO_DIR names the folder (default demo/).
# With "avr" as second argument (make run NODE=avr) the node is the node
# firmware in simavr on ostrel-avrbus instead of the host simulator.
set -euo pipefail

build=$(realpath "${1:-build}")
demo=${DEMO_DIR:-$(realpath "$(dirname "$0")/..")/demo}
mkdir -p "$demo"
cd "$demo"

# One demo per folder: a second one would take over COM1 and node.log.
exec 9>demo.lock
if ! flock -n 9; then
  echo "demo.sh: a demo is already running in $demo (process $(cat demo.pid 2>/dev/null)); close its window first" >&2
  exit 1
fi
echo $$ > demo.pid

cat > ostrel.INT <<'INT'
' Demo: COM1 is a link to the simulated node's pseudo-terminal.
COM1 9600,N,8,1
INT

# Ctrl-C in the terminal reaches every process of the job at once; a node
# that ended with it could go before the console, which would then tell of
# a lost port. In a session of its own the node hears no Ctrl-C: it is
# stopped below, after the console.
if [ "${2:-host}" = avr ]; then
  setsid "$build/ostrel-avrbus" --link ./COM1 --address 4 > node.log 2>&1 9>&- &
  ready='^ostrel-avrbus: node'
else
  setsid "$build/ostrel-node" --link ./COM1 --address 4 --baud 9600 > node.log 2>&1 9>&- &
  ready='^ostrel-node: node'
fi
node=$!
console=
# The console first, then the node, each waited for.
stop() {
  for p in $console $node; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
trap stop EXIT
trap 'stop; exit 0' TERM INT HUP

for _ in $(seq 100); do
  grep -q "$ready" node.log 2>/dev/null && break
  kill -0 "$node" 2>/dev/null || { cat node.log >&2; exit 1; }
  sleep 0.05
done
echo "Simulated node running; its log is $demo/node.log"

"$build/ostrel" 9>&- &
console=$!
wait "$console"
