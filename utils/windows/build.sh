#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# make windows: the console cross-built for 64-bit Windows with Debian's
# MinGW-w64 and the Qt that utils/windows/qt.sh built (it is built first
# when it is not there yet), packed as BUILD/ostrel-VERSION-windows-x86_64.zip.
# The compiler's warnings are errors here: the Linux build shows none, and
# one that only Windows' half shows must not pass unseen. Built as the Linux
# build is (-O2 -g; stripped in the zip).
#   utils/windows/build.sh SOURCE BUILD [JOBS [configure]]
# With "configure" the folder is configured only (for make lint).
set -euo pipefail

source=$(cd "$1" && pwd)
build=$2
jobs=${3:-$(nproc)}
only=${4:-}

qt=$(JOBS=$jobs bash "$source/utils/windows/qt.sh" | tail -1)
# Qt's toolchain file loads the compiler's from where Qt was built, another
# clone perhaps, since gone; this tree's is the same file (the cache's name
# holds its digest).
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$source/utils/windows/mingw-toolchain.cmake" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
[ "$only" = configure ] && exit 0
cmake --build "$build" -j "$jobs" --target zip
