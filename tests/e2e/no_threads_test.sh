#!/usr/bin/env bash
# With no thread to be had (a process limit that this run alone fills), a large split still runs
# to its end, in stream mode and on a terminal: the pass reads, writes and draws for itself, and
# the area files are the ones a run with its helper threads makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if ! command -v prlimit >/dev/null; then
  skip "prlimit is not installed"
fi
nobody_binary 2>"$E2E_DIR/why" || skip "$(cat "$E2E_DIR/why")"
# As nobody, who runs nothing else, with room for one process: this one. LeakSanitizer needs a
# thread of its own at the end of a sanitized build's run; its other checks still run.
limited=$E2E_DIR/nobody/limited.sh
printf '#!/bin/sh\nASAN_OPTIONS=%q exec %s prlimit --nproc=1 %q "$@"\n' \
  "${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$NOBODY_RUN" "$NOBODY_BIN" >"$limited"
chmod 0755 "$limited"
# Three areas of 1 MB: read ahead and written behind when threads can be had.
listing=$E2E_DIR/big.lst
"$E2E_PYTHON" "$SNIPLIST_SOURCE/bench/make_listing.py" --areas 3 --size 3M --seed 7 "$listing"

want=$(new_case_dir)
cp "$listing" "$want/BIG.LST"
(cd "$want" && "$SNIPLIST_BIN" BIG.LST </dev/null >/dev/null)

# fresh_dir: a directory nobody may write, holding the listing.
fresh_dir() {
  local dir
  dir=$(new_case_dir)
  cp "$listing" "$dir/BIG.LST"
  chmod 0777 "$dir"
  chmod 0666 "$dir/BIG.LST"
  echo "$dir"
}

dir=$(fresh_dir)
status=0
(cd "$dir" && "$limited" BIG.LST </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
expect_status "stream mode without threads" 0
check "stream mode without threads: the same area files" diff -r "$want" "$dir"
check "stream mode without threads: nothing on standard error" test ! -s "$E2E_DIR/out.stderr"

require_tmux
dir=$(fresh_dir)
SNIPLIST_BIN=$limited tmux_start "$dir" 80 25 BIG.LST
tmux_wait_end
expect_status "display mode without threads" 0
check "display mode without threads: the same area files" diff -r "$want" "$dir"
tmux_capture "$E2E_DIR/screen"
check "display mode without threads: the completion report is on the screen" \
  grep -q "There are  3  areas in the file" "$E2E_DIR/screen"

# A small listing, on a terminal: only the frame pacing would take a thread.
dir=$(new_case_dir)
cp "$SNIPLIST_SOURCE/examples/sample.lst" "$dir/SAMPLE.LST"
chmod 0777 "$dir"
chmod 0666 "$dir/SAMPLE.LST"
SNIPLIST_BIN=$limited tmux_start "$dir" 80 25 SAMPLE.LST
tmux_wait_end
expect_status "display mode of a small listing without threads" 0
tmux_capture "$E2E_DIR/screen"
check "display mode of a small listing without threads: the completion report is on the screen" \
  grep -q "There are .* areas in the file" "$E2E_DIR/screen"
finish
