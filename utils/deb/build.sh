#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# make deb: the Debian packages ostrel and ostrel-tools, built from this tree
# with dpkg-buildpackage, into the build folder. The tree is copied into
# BUILD/deb/ (what git tracks and new files it does not ignore; without git,
# everything but build folders), given the changelog CMake wrote from the
# version, and built there, so the tree itself is never written to.
# DEB_BUILD_OPTIONS defaults to "nocheck parallel=<cores>": make test runs
# the tests; set it to run them inside the package build as well.
set -euo pipefail

source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
stage=$build/deb/ostrel

copy_tree() {
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [ -e "$source/$f" ] && printf '%s\0' "$f"; done |
      tar -C "$source" --null -T - -cf - | tar -C "$stage" -xf -
  else
    tar -C "$source" --exclude='./build*' --exclude=./demo --exclude=./.git -cf - . | tar -C "$stage" -xf -
  fi
}

rm -rf "$build/deb/ostrel" "$build"/deb/ostrel*_* "$build"/ostrel*_*.deb
mkdir -p "$stage"
copy_tree
cp "$build/deb/changelog" "$stage/debian/changelog"

options=${DEB_BUILD_OPTIONS-nocheck parallel=$(nproc)}
profiles=
case " $options " in *" nocheck "*) profiles=nocheck ;; esac
(cd "$stage" && DEB_BUILD_OPTIONS=$options DEB_BUILD_PROFILES=$profiles dpkg-buildpackage -b -us -uc)
mv "$build"/deb/ostrel*_*.deb "$build/"
ls "$build"/ostrel*_*.deb
