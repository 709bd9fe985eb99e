#!/usr/bin/env bash
# The whole fault sweep: every system call the program makes on its files and on standard
# output, failing in turn at every position of a clean run, with each errno that can happen, on
# a file and on a terminal (tests/e2e/fault_sweep.py says what is checked after each trial).
# Builds the test configuration (sanitizers on) unless a binary is given.
#   scripts/fault_sweep.sh [--bin BINARY] [--listing FILE] [fault_sweep.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=""
listing=examples/sample.lst
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --listing) listing=$2; shift 2 ;;
    *) break ;;
  esac
done
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
if [ -z "$bin" ]; then
  cmake --preset test >/dev/null
  cmake --build build/test -j "$(nproc 2>/dev/null || echo 2)" --target sniplist
  bin=build/test/sniplist
fi
exec python3 -S tests/e2e/fault_sweep.py "$bin" "$listing" "$@"
