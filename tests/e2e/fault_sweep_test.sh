#!/usr/bin/env bash
# A lean run of the fault sweep (tests/e2e/fault_sweep.py): a few hundred trials in which one
# system call of a small split fails under strace, spread over every system call, errno and
# position, on a file and on a terminal, and address-space limits across the windows where the
# helper threads start to fit, with limits of open files. Every trial of another program acting
# in the run directory while the run waits for its listing, and of listings named like the
# scratch file, runs here too. scripts/fault_sweep.sh runs every trial.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if ! command -v strace >/dev/null; then
  echo "SKIPPED: strace is not installed: the fault sweep needs it"
  exit 77
fi
if "$E2E_PYTHON" -S "$E2E_HERE/fault_sweep.py" "$SNIPLIST_BIN" \
  "$SNIPLIST_SOURCE/examples/sample.lst" --lean 400; then
  pass
else
  fail "the fault sweep found runs that did not end as promised"
fi
# Areas of 1.5 MB: the listing is read ahead and the area files are written behind, so the
# reads and writes that fail are made on the helper threads.
"$E2E_PYTHON" "$SNIPLIST_SOURCE/bench/make_listing.py" --areas 2 --size 3M --seed 11 \
  "$E2E_DIR/big.lst"
if "$E2E_PYTHON" -S "$E2E_HERE/fault_sweep.py" "$SNIPLIST_BIN" "$E2E_DIR/big.lst" --lean 300; then
  pass
else
  fail "the fault sweep of a listing read ahead and written behind found runs that did not end as promised"
fi
# Address-space limits across the windows in which the run's memory and the helper threads'
# stacks and buffers start to fit, on the build without the sanitizers: never a signal, and a
# file cut short ends with a whole line.
binary=${SNIPLIST_UNSANITIZED_BIN:-$SNIPLIST_SOURCE/build/unsanitized/sniplist}
if [ -z "${SNIPLIST_UNSANITIZED_BIN:-}" ]; then
  bash "$E2E_HERE/build_unsanitized.sh" "$SNIPLIST_SOURCE" "$(dirname "$binary")"
fi
if ! command -v prlimit >/dev/null; then
  echo "PARTIAL: prlimit is not installed: the address-space limits left out"
else
  for listing in "$E2E_DIR/big.lst" "$SNIPLIST_SOURCE/examples/sample.lst"; do
    if "$E2E_PYTHON" -S "$E2E_HERE/fault_sweep.py" "$binary" "$listing" --address-space \
      --lean 300; then
      pass
    else
      fail "address-space limits on $(basename "$listing") found runs that did not end as promised"
    fi
  done
fi
finish
