#!/usr/bin/env bash
# Memory errors and leaks outside the sanitizers: a build without them (optimised, with debug
# information) splits the sample under valgrind memcheck, and also ends a run with a failure
# report; valgrind must find no error and no leak of any kind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

if ! command -v valgrind >/dev/null; then
  echo "SKIPPED: valgrind is not installed: the memory check needs it"
  exit 77
fi
# Built once for the suite (SNIPLIST_UNSANITIZED_BIN), else here.
binary=${SNIPLIST_UNSANITIZED_BIN:-$SNIPLIST_SOURCE/build/unsanitized/sniplist}
if [ -z "${SNIPLIST_UNSANITIZED_BIN:-}" ]; then
  bash "$E2E_HERE/build_unsanitized.sh" "$SNIPLIST_SOURCE" "$(dirname "$binary")"
fi

# memcheck LABEL STATUS DIR ARGS...: the run under valgrind ends with exit status STATUS,
# standard output to $E2E_DIR/out.
memcheck() {
  local label=$1 want=$2 dir=$3
  shift 3
  status=0
  (cd "$dir" && exec valgrind --quiet --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=all --errors-for-leak-kinds=all --track-fds=no \
    --log-file="$E2E_DIR/valgrind.log" "$binary" "$@" </dev/null >"$E2E_DIR/out") || status=$?
  if [ "$status" = "$want" ] && [ ! -s "$E2E_DIR/valgrind.log" ]; then
    pass
  else
    fail "$label: valgrind (status $status): $(head -c 1500 "$E2E_DIR/valgrind.log")"
  fi
}

dir=$(new_case_dir)
cp "$SNIPLIST_SOURCE/examples/sample.lst" "$dir/SAMPLE.LST"
memcheck "sample split" 0 "$dir" SAMPLE.LST
expect_areas "sample split" "$dir" "$dir/SAMPLE.LST"

dir=$(new_case_dir)
fault_listing "$dir/MANY.LST" 150x20
memcheck "150 areas" 0 "$dir" MANY.LST
check "150 areas: every file whole" fault_check whole "$dir" "$dir/MANY.LST" >/dev/null

dir=$(new_case_dir)
printf 'one\r\ntwo\r\nthree\r\n' >"$dir/SHORT.LST"
memcheck "failure report" 1 "$dir" SHORT.LST
check "failure report shown" grep -qa "Input past end of file" "$E2E_DIR/out"

dir=$(new_case_dir)
memcheck "usage screen" 2 "$dir"

finish
