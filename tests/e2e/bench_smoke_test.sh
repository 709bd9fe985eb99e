#!/usr/bin/env bash
# The benchmark script's smoke run on small listings: it must make its listings, run every
# command, and find the area files right. Its times are not judged here.
set -euo pipefail
: "${SNIPLIST_BIN:?SNIPLIST_BIN must name the built sniplist}"
: "${SNIPLIST_SOURCE:?SNIPLIST_SOURCE must name the source tree}"

# The test build is instrumented; the smoke run only needs it to be correct, not fast.
export SNIPLIST_BIN
exec bash "$SNIPLIST_SOURCE/scripts/bench.sh" --smoke
