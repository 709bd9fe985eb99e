#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each briefly (SNIPLIST_FUZZ_SECONDS, default 30 s):
# any property broken or crash fails the test. Skipped (77) without clang and libFuzzer.
set -euo pipefail
source="${SNIPLIST_SOURCE:?SNIPLIST_SOURCE must name the source tree}"

if ! command -v clang++ >/dev/null; then
  echo "SKIPPED: clang++ is not installed: the fuzz smoke run needs it"
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "SKIPPED: clang++ has no libFuzzer (libclang-rt-dev): the fuzz smoke run needs it"
  exit 77
fi

SNIPLIST_FUZZ_BUILD="$source/build/fuzz-smoke" "$source/scripts/fuzz.sh" "${SNIPLIST_FUZZ_SECONDS:-30}"
