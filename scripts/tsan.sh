#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration (preset tsan, in build/tsan), runs the unit tests under
# it, then splits one large listing with it, in stream mode and (when `script` is there) in
# display mode, so that the read-ahead, write-behind and frame pacer threads all run. Any report
# fails the script; the split's area files are checked against the reference split.
#
#   scripts/tsan.sh [--unit-only | --split-only | --prebuilt]
#
# --prebuilt: builds nothing and uses build/tsan as it stands (exit status 77, skipped, when it
# is not there): the form ctest runs. The unit tests then run in one process, without the
# reader's equivalence scans, which run no helper thread and take two thirds of the time here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

unit=1
split=1
prebuilt=0
case ${1:-} in
  --unit-only) split=0 ;;
  --split-only) unit=0 ;;
  --prebuilt) prebuilt=1 ;;
  "") ;;
  *) echo "tsan.sh: unknown argument $1" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$prebuilt" -eq 1 ]; then
  if [ ! -x build/tsan/sniplist ] || [ ! -x build/tsan/tests/sniplist_tests ]; then
    echo "SKIPPED: no ThreadSanitizer build in build/tsan (cmake --preset tsan, then build it)"
    exit 77
  fi
else
  cmake --preset tsan >/dev/null
  cmake --build build/tsan -j "$jobs"
fi

# A report ends the process with status 66 at its exit, whatever the program's own status was.
export TSAN_OPTIONS="exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

# Some kernels lay memory out in a way this ThreadSanitizer runtime cannot start under (it says
# "unexpected memory mapping" or fails to map its shadow): that is the machine, not a report.
if ! probe=$(build/tsan/tests/sniplist_tests --gtest_list_tests 2>&1 >/dev/null); then
  echo "SKIPPED: the ThreadSanitizer runtime does not start on this machine"
  printf '%s\n' "$probe" | head -n 3 >&2
  exit 77
fi

if [ "$unit" -eq 1 ] && [ "$prebuilt" -eq 1 ]; then
  build/tsan/tests/sniplist_tests --gtest_brief=1 --gtest_filter='-Scans/ReaderEquivalenceTest.*'
  if [ -x build/tsan/tests/sniplist_no_memory_tests ]; then
    build/tsan/tests/sniplist_no_memory_tests --gtest_brief=1
  fi
elif [ "$unit" -eq 1 ]; then
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -E '^e2e\.'
fi

if [ "$split" -eq 1 ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/sniplist-tsan.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  python3 bench/make_listing.py --areas 40 --size 64M --seed 7 "$scratch/BIG.LST"
  modes=(stream)
  command -v script >/dev/null && modes+=(display)
  for mode in "${modes[@]}"; do
    dir="$scratch/$mode"
    mkdir "$dir"
    # Reports go to files of their own: in display mode standard error is the pseudo-terminal.
    status=0
    if [ "$mode" = stream ]; then
      (cd "$dir" && TSAN_OPTIONS="$TSAN_OPTIONS log_path=$scratch/report.$mode" \
        "$root/build/tsan/sniplist" ../BIG.LST </dev/null >screen.out) || status=$?
    else
      (cd "$dir" && TSAN_OPTIONS="$TSAN_OPTIONS log_path=$scratch/report.$mode" \
        TERM=xterm LC_ALL=C.UTF-8 script -qefc "$(printf '%q ../BIG.LST' "$root/build/tsan/sniplist")" \
        /dev/null </dev/null >/dev/null) || status=$?
    fi
    if compgen -G "$scratch/report.$mode*" >/dev/null; then
      cat "$scratch"/report."$mode"* >&2
      echo "tsan.sh: ThreadSanitizer reported on the $mode split" >&2
      exit 1
    fi
    if [ "$status" -ne 0 ]; then
      echo "tsan.sh: the $mode split ended with status $status" >&2
      exit 1
    fi
    rm -f "$dir/screen.out"
    python3 bench/reference_split.py --check "$dir" "$scratch/BIG.LST"
    echo "tsan.sh: $mode split of 64 MiB in 40 areas: no reports, area files as the reference"
  done
fi
