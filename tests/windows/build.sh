#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The test windows.build: the zip as make windows makes it, when there is a
# MinGW Qt to build it with; without one, a line that says so, and nothing.
#   tests/windows/build.sh SOURCE BUILD JOBS
set -euo pipefail
if ! qt=$(bash "$1/utils/windows/qt.sh" --where); then
  echo "windows.build: no MinGW Qt in $qt (utils/setup.sh windows builds it); no zip, the Wine tests skip"
  rm -rf "$2"
  exit 0
fi
exec bash "$1/utils/windows/build.sh" "$@"
