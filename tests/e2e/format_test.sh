#!/usr/bin/env bash
# Every C++ source of the project is formatted by the project's .clang-format.
set -euo pipefail
cd "${SNIPLIST_SOURCE:?}"
if ! command -v clang-format >/dev/null; then
  echo "SKIPPED: clang-format is not installed: the format check needs it"
  exit 77
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print)
if clang-format --dry-run --Werror "${sources[@]}"; then
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
  exit 1
fi
