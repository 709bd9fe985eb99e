#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then runs each for a number of seconds:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 30 s; all four targets)
# Each target starts from its seeds in fuzz/corpus/<target> and keeps what it learns in
# build/fuzz/corpus/<target>. A target that breaks a property or crashes leaves its input as
# build/fuzz/<target>-crash-* and the script ends with status 1. SNIPLIST_FUZZ_BUILD overrides
# the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(line_reader name_rules console split)
build=${SNIPLIST_FUZZ_BUILD:-build/fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

cxx=$(command -v clang++) || { echo "clang++ is not installed" >&2; exit 2; }
# The compiler by its path: CMake throws away the cache of a build tree whose compiler changed,
# and with it this script's options. A tree made with another clang++ is configured afresh
# (its corpus kept).
cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$cached" ] && [ "$cached" != "$cxx" ]; then
  echo "fuzz.sh: $build was configured with $cached; configuring it afresh for $cxx" >&2
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSNIPLIST_FUZZ=ON -DSNIPLIST_TESTS=OFF -DSNIPLIST_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

found=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    found=1
    echo "$target: FOUND A FAULT after ${runs:-?} executions (exit $status); see $log" >&2
    grep -E "property violated|ERROR|SUMMARY|artifact" "$log" >&2 || true
  else
    echo "$target: ${seconds} s, ${runs:-?} executions, nothing found"
  fi
done
exit "$found"
