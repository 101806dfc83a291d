#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The house style over the whole tree: clang-format (.clang-format) on every
# C and C++ file, clang-tidy (.clang-tidy, every finding an error) on every
# translation unit of the build in parallel, shellcheck on every shell
# script. Every check runs; the status is 1 if any of them found something.
# The build folder must be configured: clang-tidy takes each file's flags
# from its compile_commands.json. A configured Windows build folder as well
# (make windows's) has clang-tidy run on the console's translation units as
# they are built for Windows, with the MinGW-w64 target.
#
#   utils/lint.sh [BUILD [JOBS [WINDOWS_BUILD]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
windows_build=${3:-}
root=$(pwd)

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint.sh: $build/compile_commands.json is missing; configure first (make lint does)" >&2
  exit 2
fi

# The files of the tree, tracked or new, without what .gitignore leaves out
# (the build folders), the fuzz corpus and the build folder given.
files() {
  git ls-files --cached --others --exclude-standard -- "$@" ':!:fuzz/corpus/**' ":!:$build/**" |
    sort -u | while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done
}

status=0

mapfile -t sources < <(files '*.c' '*.h' '*.cpp')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || status=1

# Only the sources of the tree: the build's own generated files are not ours
# to style.
echo "clang-tidy: the translation units of $build, $jobs at a time"
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
if ! run-clang-tidy -p "$build" -j "$jobs" -quiet "^$root/(src|tools|tests|bench|fuzz|firmware)/" >"$tidy_log" 2>&1; then
  status=1
fi
# clang does not find GCC's C++ library and MinGW-w64's headers in the
# folders Debian gives them: they are named as the compiler has them, but
# for GCC's own intrinsics headers, which are clang's own business.
if [ -n "$windows_build" ]; then
  echo "clang-tidy: the translation units of $windows_build for Windows, $jobs at a time"
  windows_tidy=(-extra-arg=--target=x86_64-w64-mingw32)
  while IFS= read -r dir; do
    windows_tidy+=("-extra-arg=-isystem$dir")
  done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list/{s/^ //p}' | grep -E '/c\+\+|mingw32/include$')
  if ! run-clang-tidy -p "$windows_build" -j "$jobs" -quiet "${windows_tidy[@]}" "^$root/src/" >>"$tidy_log" 2>&1; then
    status=1
  fi
fi
# Its progress lines and clang's counts of warnings it was told to pass over
# say nothing; the findings stay, without the colours it always asks for.
sed -E 's/\x1b\[[0-9;]*m//g' "$tidy_log" |
  grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|Suppressed [0-9]+ warnings|Use -header-filter=)' ||
  true

# Shell scripts: by their name, or by the shell their first line names.
shebang='^#!.*[/ ](ba|da)?sh( |$)'
mapfile -t scripts < <(
  files | while IFS= read -r f; do
    first=
    [[ $f == *.sh ]] || IFS= read -r first <"$f" 2>/dev/null || true
    if [[ $f == *.sh || $first =~ $shebang ]]; then printf '%s\n' "$f"; fi
  done
)
echo "shellcheck: ${scripts[*]}"
shellcheck "${scripts[@]}" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
