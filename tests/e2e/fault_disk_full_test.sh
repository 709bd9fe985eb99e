#!/usr/bin/env bash
# A full disk at many points of a split (a file size limit: a write past the limit stores what
# fits and then fails): "Disk full", every earlier area file whole, the failing one holding
# exactly what was stored before, the listing unchanged, the terminal given back.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

# Areas from a few hundred bytes to beyond the write buffer, so the limit falls inside a
# buffered line, at a buffer flush and at the clean-up's close of the last area.
work=$(new_case_dir)
fault_listing "$work/sweep.lst" 2 40 400 3 12000 2
cp "$work/sweep.lst" "$E2E_DIR/sweep.orig"

limits="0 3 4 5 6 100 170 1000 4096 4097 20000 23456 30000 65536 524287 524288 524289 800000 900000 2000000"
for limit in $limits; do
  label="file size limit $limit"
  dir=$(new_case_dir)
  cp "$work/sweep.lst" "$dir/SWEEP.LST"
  # Standard output through a pipe: a file there would be held to the limit as well.
  set +e
  (cd "$dir" && fault_exec --fsize "$limit" -- "$SNIPLIST_BIN" SWEEP.LST </dev/null \
    2>"$E2E_DIR/out.stderr") | cat >"$E2E_DIR/out"
  status=${PIPESTATUS[0]}
  set -e
  result=$(fault_check limit "$dir" "$dir/SWEEP.LST" "$limit") && pass ||
    fail "$label: area files ($result)"
  if [[ "$result" == *full ]]; then
    expect_status "$label" 1
    check "$label: Disk full reported" grep -qa "Disk full in module SNIPLIST at address " "$E2E_DIR/out"
  else
    expect_status "$label" 0
    expect_no_stderr "$label" "$E2E_DIR/out"
    check "$label: no failure" eval '! grep -qa "in module SNIPLIST" "$E2E_DIR/out"'
    check "$label: area files whole" fault_check whole "$dir" "$dir/SWEEP.LST" >/dev/null
  fi
  echo "$label: $result area files"
  check "$label: listing unchanged" cmp -s "$dir/SWEEP.LST" "$E2E_DIR/sweep.orig"
done

# The last area the first too big, but smaller than the write buffer: the limit is met when the
# split writes it out at the listing's end, so the report comes and no completion report.
dir=$(new_case_dir)
fault_listing "$dir/LAST.LST" 10 100 3000
cp "$dir/LAST.LST" "$E2E_DIR/last.orig"
set +e
(cd "$dir" && fault_exec --fsize 50000 -- "$SNIPLIST_BIN" LAST.LST </dev/null 2>/dev/null) |
  cat >"$E2E_DIR/out"
status=${PIPESTATUS[0]}
set -e
expect_status "last area" 1
result=$(fault_check limit "$dir" "$dir/LAST.LST" 50000) && pass || fail "last area: area files ($result)"
check "last area: Disk full reported" grep -qa "Disk full in module SNIPLIST at address " "$E2E_DIR/out"
check "last area: no completion report" eval '! grep -qa "areas in the file" "$E2E_DIR/out"'
check "last area: listing unchanged" cmp -s "$dir/LAST.LST" "$E2E_DIR/last.orig"

# A limit set the usual way, SIGXFSZ left at its default action: the run still ends with the
# report and status 1, not killed by the signal, and the area files keep what was stored.
dir=$(new_case_dir)
fault_listing "$dir/ULIMIT.LST" 3 100 3000
status=0
(cd "$dir" && ulimit -f 64 && exec "$SNIPLIST_BIN" ULIMIT.LST </dev/null >"$E2E_DIR/out" \
  2>/dev/null) || status=$?
expect_status "ulimit -f" 1
result=$(fault_check limit "$dir" "$dir/ULIMIT.LST" 65536) && pass || fail "ulimit -f: area files ($result)"
check "ulimit -f: Disk full reported" grep -qa "Disk full in module SNIPLIST at address " "$E2E_DIR/out"

# On a terminal: the report, the key prompt, and the terminal as it was.
require_tmux
dir=$(new_case_dir)
cp "$work/sweep.lst" "$dir/SWEEP.LST"
# The pane's shell runs the launcher, which sets the limit for the program only.
launcher="$E2E_DIR/limited"
cat >"$launcher" <<SH
#!/bin/sh
exec "$E2E_PYTHON" -S -c 'import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (30000, 30000))
os.execv(sys.argv[1], sys.argv[1:])' "$SNIPLIST_BIN" "\$@"
SH
chmod +x "$launcher"
SNIPLIST_BIN="$launcher" tmux_start "$dir" 80 25 SWEEP.LST
tmux_wait_prompt && pass
check "tmux: Disk full shown" eval 'tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -q "Disk full in module SNIPLIST"'
tmux_keys x
tmux_wait_end && expect_status "tmux: exit status" 1
expect_terminal_back "tmux disk full"
check "tmux: area files" fault_check limit "$dir" "$dir/SWEEP.LST" 30000 >/dev/null
check "tmux: listing unchanged" cmp -s "$dir/SWEEP.LST" "$E2E_DIR/sweep.orig"

echo "limits tried: $limits"
finish
