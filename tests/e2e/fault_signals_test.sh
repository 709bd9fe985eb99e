#!/usr/bin/env bash
# Signals during a run. SIGTERM and SIGHUP at many points of a long split: the process ends by
# that signal, every area file holds every line handed to it (whole areas before the last,
# whole lines in the last) and TEMP.$$$ is gone; on a terminal the cursor and the settings are
# back. SIGINT and
# SIGQUIT storms change nothing: the split runs to its normal end, and the key prompt still
# waits for a key.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

work=$(new_case_dir)
fault_listing "$work/long.lst" 1500x300
cp "$work/long.lst" "$E2E_DIR/long.orig"

# The long split itself, whole.
(cd "$work" && "$SNIPLIST_BIN" long.lst </dev/null >/dev/null 2>&1)
check "the long split itself" fault_check whole "$work" "$work/long.lst" >/dev/null

# stop_at SIGNAL AREA: starts a split, sends SIGNAL as soon as the file of area AREA appears
# (so the stop falls inside the run however fast or loaded the machine is), and checks how it
# ended.
stopped_mid_run=0
stop_at() {
  local signal=$1 area=$2 label="SIG$1 at area $2" dir pid
  dir=$(new_case_dir)
  cp "$work/long.lst" "$dir/LONG.LST"
  (cd "$dir" && exec "$E2E_PYTHON" -S -c 'import os, signal, sys
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(s, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$SNIPLIST_BIN" LONG.LST </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") &
  pid=$!
  while [ ! -e "$dir/AREA$area.TXT" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
  kill -s "$signal" "$pid" 2>/dev/null || true
  status=0
  { wait "$pid"; } 2>/dev/null || status=$?  # the shell's own "Terminated" notice is noise
  local want
  want=$((128 + $(kill -l "$signal")))
  if [ "$status" = 0 ]; then
    # The run was over before the signal came: then it must be whole.
    check "$label: ended before the signal, whole" fault_check whole "$dir" "$dir/LONG.LST" >/dev/null
  else
    stopped_mid_run=$((stopped_mid_run + 1))
    expect_status "$label" "$want"
    result=$(fault_check lines "$dir" "$dir/LONG.LST") && pass || fail "$label: area files ($result)"
    echo "$label: stopped with $result area files"
    check "$label: TEMP.\$\$\$ removed" test ! -e "$dir/TEMP.\$\$\$"
  fi
  expect_no_stderr "$label" "$E2E_DIR/out"
  check "$label: listing unchanged" cmp -s "$dir/LONG.LST" "$E2E_DIR/long.orig"
}
for area in 1 20 60 120 200 300 400 550 700 850 1000 1150 1300 1450; do stop_at TERM "$area"; done
for area in 2 150 500 750 1100 1400; do stop_at HUP "$area"; done
if [ "$stopped_mid_run" -ge 10 ]; then pass; else fail "only $stopped_mid_run stops fell inside a run"; fi

# A storm of SIGINT and SIGQUIT through a whole split: nothing changes.
dir=$(new_case_dir)
cp "$work/long.lst" "$dir/LONG.LST"
rm -f "$E2E_DIR/out"  # an earlier run's output would look like this one's start
(cd "$dir" && exec "$E2E_PYTHON" -S -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
signal.signal(signal.SIGQUIT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$SNIPLIST_BIN" LONG.LST </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") &
pid=$!
# From the first output on, the program holds its signals; before that a SIGINT would end the
# process start-up itself.
for i in $(seq 1 12000); do [ -s "$E2E_DIR/out" ] && break; sleep 0.01; done
sent=0
while kill -0 "$pid" 2>/dev/null; do
  kill -s INT "$pid" 2>/dev/null || true
  kill -s QUIT "$pid" 2>/dev/null || true
  sent=$((sent + 2))
  sleep 0.01
done
status=0
wait "$pid" || status=$?
expect_status "SIGINT storm ($sent signals)" 0
check "SIGINT storm: every area whole" fault_check whole "$dir" "$dir/LONG.LST" >/dev/null
check "SIGINT storm: completion report" grep -qa " areas in the file." "$E2E_DIR/out"
expect_no_stderr "SIGINT storm" "$E2E_DIR/out"
echo "SIGINT storm: $sent signals during the split"

# On a terminal.
require_tmux

# SIGTERM and SIGHUP in the middle of a split: the cursor is shown and the settings are back.
for signal in TERM HUP; do
  dir=$(new_case_dir)
  cp "$work/long.lst" "$dir/LONG.LST"
  tmux_case="tmux SIG$signal" tmux_start "$dir" 80 25 LONG.LST
  pid=$(tmux_pid)
  tmux_wait_file "$dir/AREA20.TXT" || true
  kill -s "$signal" "$pid" || fail "tmux SIG$signal: the run ended before the signal"
  tmux_wait_end && expect_status "tmux SIG$signal" $((128 + $(kill -l "$signal")))
  expect_terminal_back "tmux SIG$signal"
  result=$(fault_check lines "$dir" "$dir/LONG.LST") && pass || fail "tmux SIG$signal: area files ($result)"
  echo "tmux SIG$signal: stopped with $result area files"
  check "tmux SIG$signal: TEMP.\$\$\$ removed" test ! -e "$dir/TEMP.\$\$\$"
done

# A SIGINT storm while the key prompt waits: it keeps waiting; a key then ends the run.
dir=$(new_case_dir)
printf 'one\r\ntwo\r\nthree\r\n' >"$dir/SHORT.LST"
tmux_start "$dir" 80 25 SHORT.LST
pid=$(tmux_pid)
tmux_wait_prompt
for i in $(seq 1 50); do
  kill -s INT "$pid" 2>/dev/null || true
  kill -s QUIT "$pid" 2>/dev/null || true
done
wait_idle "$pid" || true
check "prompt: still waiting after 100 signals" tmux_running
tmux_keys C-c  # a key like any other at the prompt
tmux_wait_end && expect_status "prompt: Ctrl-C answers" 1
expect_terminal_back "prompt after a SIGINT storm"

finish
