#!/usr/bin/env bash
# Starts the console against a simulated bus node on a pseudo-terminal:
# the node answers as node 4, the console is station 1 on COM1.
set -euo pipefail

build=$(realpath "${1:-build}")
demo=$(realpath "$(dirname "$0")/..")/demo
mkdir -p "$demo"
cd "$demo"

cat > ostrel.INT <<'INT'
' Demo: COM1 is a link to the simulated node's pseudo-terminal.
COM1 9600,N,8,1
INT

"$build/ostrel-node" --link ./COM1 --address 4 --baud 9600 > node.log 2>&1 &
node=$!
trap 'kill "$node" 2>/dev/null; wait "$node" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q '^ostrel-node: node' node.log 2>/dev/null && break
  kill -0 "$node" 2>/dev/null || { cat node.log >&2; exit 1; }
  sleep 0.05
done
echo "Simulated node running; its log is $demo/node.log"

"$build/ostrel"
