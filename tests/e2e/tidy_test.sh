#!/usr/bin/env bash
# The program's own sources pass the checks of the project's .clang-tidy, read with the compile
# commands of the build under test.
set -euo pipefail
build=$(cd "$(dirname "${SNIPLIST_BIN:?}")" && pwd)
cd "${SNIPLIST_SOURCE:?}"
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "SKIPPED: clang-tidy is not installed: the checks of .clang-tidy need it"
  exit 77
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "SKIPPED: no compile_commands.json in $build: the checks need it"
  exit 77
fi
mapfile -t sources < <(ls app/*.cpp console/*.cpp failure/*.cpp files/*.cpp format/*.cpp host/*.cpp splitter/*.cpp)
jobs=$(nproc 2>/dev/null || echo 2)
if printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet; then
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
  exit 1
fi
