#!/usr/bin/env bash
# Builds the program without the sanitizers (optimised, with debug information), for the tests
# that cannot run under them: valgrind, and address-space limits (AddressSanitizer reserves far
# more address space than any such limit leaves).
#   build_unsanitized.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNIPLIST_SANITIZE=OFF \
  -DSNIPLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target sniplist >/dev/null
