#!/usr/bin/env bash
# Failures met by the work ahead, on areas ahead of the pass: a full disk, a medium error, a
# refused copy or link, a file size limit on an area far ahead, and stops while several areas
# are being prepared. Each run that can be repeated must end as the pass alone ends it: the
# same area files, byte for byte, the same standard output, standard error and status; a
# stopped run must leave the areas before the pass whole, the one at the pass a prefix of whole
# lines and nothing after it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

# Every area prepared ahead, however small (the test build's hook), unless a run says otherwise.
export SNIPLIST_TEST_AHEAD_FROM=0
unset SNIPLIST_NO_WORK_AHEAD

# run_in DIR MODE [LAUNCHER...]: the split of DIR/LIST.LST in DIR through LAUNCHER, with the work
# ahead (MODE ahead) or by the pass alone (MODE single); standard output and error into DIR.out
# and DIR.err beside it, the status into DIR.status.
run_in() {
  local dir=$1 mode=$2
  shift 2
  set +e
  (
    cd "$dir" || exit 99
    if [ "$mode" = single ]; then export SNIPLIST_NO_WORK_AHEAD=1; fi
    "$@" "$SNIPLIST_BIN" LIST.LST </dev/null 2>"$dir.err"
  ) | cat >"$dir.out"
  echo "${PIPESTATUS[0]}" >"$dir.status"
  set -e
}

# same_ends LABEL AHEAD SINGLE: the two runs left the same.
same_ends() {
  local label=$1 ahead=$2 single=$3
  check "$label: same status" cmp -s "$ahead.status" "$single.status"
  check "$label: same standard output" cmp -s "$ahead.out" "$single.out"
  check "$label: same standard error" cmp -s "$ahead.err" "$single.err"
  check "$label: same files" diff -r "$ahead" "$single"
}

# compare LABEL LISTING-MAKER [LAUNCHER...]: the split once with the work ahead and once by the
# pass alone, each in a fresh directory made by LISTING-MAKER DIR, and compared; the first
# directory is left in $ahead.
compare() {
  local label=$1 make=$2 single
  shift 2
  ahead=$(new_case_dir)
  single=$(new_case_dir)
  "$make" "$ahead"
  "$make" "$single"
  run_in "$ahead" ahead "$@"
  run_in "$single" single "$@"
  same_ends "$label" "$ahead" "$single"
  echo "$label: status $(cat "$ahead.status")"
}

work=$(new_case_dir)
# Twelve areas of about 120 KB each, and one of 1.2 MB in the middle.
fault_listing "$work/even.lst" 12x2000
fault_listing "$work/big_fifth.lst" 4x2000 20000 7x2000
even() { cp "$work/even.lst" "$1/LIST.LST"; }
big_fifth() { cp "$work/big_fifth.lst" "$1/LIST.LST"; }

# --- A file size limit on an area far ahead: the pass meets it there, as alone ---------------
for limit in 200000 1000000; do
  compare "size limit $limit, the fifth area beyond it" big_fifth fault_exec --fsize "$limit" --
done
check "size limit: the run failed" grep -q '^1$' "$ahead.status"

# --- Calls of the work ahead refused or failing: the pass writes those areas itself ----------
if command -v strace >/dev/null; then
  # The leak check cannot run under ptrace.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  # preadv2 and pwritev2 are the work ahead's copy alone (ENOSYS: a system without them, where
  # the C library takes preadv instead).
  for inject in preadv2:error=EIO:when=3 pwritev2:error=ENOSPC:when=2 \
    preadv2:error=ENOSYS:when=1+ pwritev2:error=EIO:when=1+ \
    pwritev2:error=EDQUOT:when=5 pwritev2:error=EFBIG:when=4 \
    linkat:error=EIO:when=2 linkat:error=EEXIST:when=3 linkat:error=ENOSPC:when=1+ \
    openat:error=ENOSPC:when=4; do
    compare "$inject" even strace -f -o /dev/null -e trace="${inject%%:*}" -e inject="$inject"
    case $inject in
      preadv2* | pwritev2* | linkat*)
        check "$inject: the split is whole" fault_check whole "$ahead" "$work/even.lst" >/dev/null
        ;;
    esac
  done
else
  echo "strace is not installed: skipping the failed calls" >&2
fi

# --- A full disk: areas ahead of the pass take room the pass has not come to -----------------
# A file system of its own, as small as the listing and a few of its areas (root only).
if [ "$(id -u)" = 0 ] && command -v mount >/dev/null; then
  for room in 5 9; do
    ahead=$(new_case_dir)
    single=$(new_case_dir)
    size=$(($(stat -c %s "$work/even.lst") * (12 + room) / 12 / 4096 * 4096))
    if mount -t tmpfs -o "size=$size" tmpfs "$ahead" 2>/dev/null &&
      mount -t tmpfs -o "size=$size" tmpfs "$single" 2>/dev/null; then
      even "$ahead"
      even "$single"
      run_in "$ahead" ahead
      run_in "$single" single
      same_ends "disk full after about $room areas" "$ahead" "$single"
      check "disk full after about $room areas: Disk full" grep -qa "Disk full" "$ahead.out"
    else
      echo "no tmpfs could be mounted: skipping the full disk" >&2
    fi
    umount "$ahead" 2>/dev/null || true
    umount "$single" 2>/dev/null || true
  done
fi

# --- Stops while several areas are being prepared --------------------------------------------
fault_listing "$work/long.lst" 60x4000
for area in 1 2 5 9 17 30 45; do
  for signal in TERM HUP; do
    label="SIG$signal at area $area"
    dir=$(new_case_dir)
    cp "$work/long.lst" "$dir/LONG.LST"
    (cd "$dir" && exec "$E2E_PYTHON" -S -c 'import os, signal, sys
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$SNIPLIST_BIN" LONG.LST </dev/null >"$dir.out" 2>"$dir.err") &
    pid=$!
    while [ ! -e "$dir/AREA$area.TXT" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    kill -s "$signal" "$pid" 2>/dev/null || true
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    if [ "$status" = 0 ]; then
      check "$label: ended before the signal, whole" fault_check whole "$dir" "$dir/LONG.LST" >/dev/null
    else
      expect_status "$label" $((128 + $(kill -l "$signal")))
      result=$(fault_check lines "$dir" "$dir/LONG.LST") && pass || fail "$label: area files ($result)"
      echo "$label: stopped with $result area files"
      check "$label: nothing but the listing and area files" \
        test -z "$(ls -A "$dir" | grep -v -e '^LONG.LST$' -e '^AREA[0-9]*\.TXT$')"
    fi
    check "$label: nothing on standard error" test ! -s "$dir.err"
  done
done

finish
