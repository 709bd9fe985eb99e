#!/usr/bin/env bash
# Builds the release binary and splits the shipped sample listing in ./scratch.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -rf scratch && mkdir scratch && cd scratch
../build/release/sniplist ../examples/sample.lst
ls -l
