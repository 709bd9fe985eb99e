#!/usr/bin/env bash
# The whole fault sweep: every system call the program makes on its files and on standard
# output, failing in turn at every position of a clean run, with each errno that can happen, on
# a file and on a terminal, and another program acting in the run directory during the run; then
# address-space limits in steps of 8 KiB across the windows where the run's memory and the helper
# threads' stacks and buffers start to fit, and limits of open files, on the listing and on one
# with areas of 1.5 MB (tests/e2e/fault_sweep.py says what is checked after each trial).
# Builds the test configuration (sanitizers on) unless a binary is given, and for the
# address-space limits a build without the sanitizers unless one is given.
#   scripts/fault_sweep.sh [--bin BINARY] [--unsanitized-bin BINARY] [--listing FILE]
#                          [fault_sweep.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=""
unsanitized=""
listing=examples/sample.lst
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --unsanitized-bin) unsanitized=$2; shift 2 ;;
    --listing) listing=$2; shift 2 ;;
    *) break ;;
  esac
done
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
command -v prlimit >/dev/null || { echo "prlimit is not installed" >&2; exit 1; }
if [ -z "$bin" ]; then
  cmake --preset test >/dev/null
  cmake --build build/test -j "$(nproc 2>/dev/null || echo 2)" --target sniplist
  bin=build/test/sniplist
fi
if [ -z "$unsanitized" ]; then
  bash tests/e2e/build_unsanitized.sh . build/unsanitized
  unsanitized=build/unsanitized/sniplist
fi
big=$(mktemp -d)
trap 'rm -rf "$big"' EXIT
python3 bench/make_listing.py --areas 2 --size 3M --seed 11 "$big/big.lst"
status=0
python3 -S tests/e2e/fault_sweep.py "$bin" "$listing" "$@" || status=1
for each in "$listing" "$big/big.lst"; do
  python3 -S tests/e2e/fault_sweep.py "$unsanitized" "$each" --address-space "$@" || status=1
done
exit $status
