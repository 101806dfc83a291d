#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds one fuzz target with clang and libFuzzer and runs it for a while.
#   utils/fuzz.sh TARGET [SECONDS]     e.g. utils/fuzz.sh receive 300
# Targets: receive configuration settings_text conversions node_framer
# node_options send_script pcapng_reader. New inputs collect in build-fuzz/corpus/TARGET,
# beside the committed corpus fuzz/corpus/TARGET, which is only read; a
# crash is written to build-fuzz/crash-* and the run stops.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: utils/fuzz.sh TARGET [SECONDS]}
seconds=${2:-60}
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")

bash utils/setup.sh fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DOSTREL_FUZZ=ON >/dev/null
cmake --build "$build" --target "${target}_fuzzer"

work="$build/corpus/$target"
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
exec "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" "$work" "fuzz/corpus/$target"
