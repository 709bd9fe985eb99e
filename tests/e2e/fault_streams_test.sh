#!/usr/bin/env bash
# Standard streams that go away or are odd: a pipe reader that quits (SIGPIPE), standard output
# or input closed, standard input from /dev/null, and a terminal resized during a run. Each
# still writes every area file byte for byte.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

work=$(new_case_dir)
fault_listing "$work/list.lst" 40x200

# fresh_case: a directory holding the listing as LIST.LST; sets $dir.
fresh_case() {
  dir=$(new_case_dir)
  cp "$work/list.lst" "$dir/LIST.LST"
}

# `sniplist x | head -c 10`: the reader is gone after ten bytes; the split goes on.
fresh_case
status=0
(cd "$dir" && fault_exec -- "$SNIPLIST_BIN" LIST.LST </dev/null 2>"$E2E_DIR/err" | head -c 10 \
  >"$E2E_DIR/head") || status=$?
check "SIGPIPE: head got ten bytes" test "$(stat -c %s "$E2E_DIR/head")" = 10
check "SIGPIPE: every area file" fault_check whole "$dir" "$dir/LIST.LST" >/dev/null
expect_status "SIGPIPE: the pipeline" 0
check "SIGPIPE: nothing on standard error" test ! -s "$E2E_DIR/err"
# The program's own status, not head's.
fresh_case
(cd "$dir" && fault_exec -- "$SNIPLIST_BIN" LIST.LST </dev/null 2>/dev/null | head -c 1 >/dev/null)
check "SIGPIPE: program status 0" test "${PIPESTATUS[0]}" = 0
check "SIGPIPE, one byte: every area file" fault_check whole "$dir" "$dir/LIST.LST" >/dev/null

# Standard output closed: nothing can be shown, everything is still written.
fresh_case
status=0
(cd "$dir" && exec "$SNIPLIST_BIN" LIST.LST </dev/null >&- 2>"$E2E_DIR/err") || status=$?
expect_status "stdout closed" 0
check "stdout closed: every area file" fault_check whole "$dir" "$dir/LIST.LST" >/dev/null
check "stdout closed: nothing on standard error" test ! -s "$E2E_DIR/err"
# ... and a failure report with nowhere to go ends the run the same way, without a prompt.
dir=$(new_case_dir)
printf 'one\r\ntwo\r\n' >"$dir/SHORT.LST"
status=0
(cd "$dir" && exec timeout 120 "$SNIPLIST_BIN" SHORT.LST </dev/null >&- 2>"$E2E_DIR/err") || status=$?
expect_status "stdout closed, failure" 1

# Standard input and output (and error) all closed: the listing and the area files must not get
# their numbers, or the screen text and the report would be written into them.
for closed in "<&- >&-" "<&- >&- 2>&-"; do
  fresh_case
  status=0
  (cd "$dir" && eval "exec \"\$SNIPLIST_BIN\" LIST.LST $closed") || status=$?
  expect_status "closed $closed" 0
  check "closed $closed: every area file" fault_check whole "$dir" "$dir/LIST.LST" >/dev/null
  check "closed $closed: listing unchanged" cmp -s "$dir/LIST.LST" "$work/list.lst"
  # A failure report in the middle of the split goes nowhere either.
  dir=$(new_case_dir)
  cp "$work/list.lst" "$dir/CUT.LST"
  printf -- '----------\r\ntitle\r\n' >>"$dir/CUT.LST"  # ends after a title line
  cp "$dir/CUT.LST" "$E2E_DIR/cut.orig"
  (cd "$dir" && eval "exec \"\$SNIPLIST_BIN\" CUT.LST $closed") || true
  check "closed $closed, failure: area files" fault_check lines "$dir" "$dir/CUT.LST" >/dev/null
  check "closed $closed, failure: no report in a file" \
    eval '! grep -rlaq "in module SNIPLIST" "$dir"'
  check "closed $closed, failure: listing unchanged" cmp -s "$dir/CUT.LST" "$E2E_DIR/cut.orig"
done

# Standard input closed, or /dev/null: no key prompt after a failure, no wait.
for stdin in closed null; do
  dir=$(new_case_dir)
  printf 'one\r\ntwo\r\n' >"$dir/SHORT.LST"
  status=0
  if [ "$stdin" = closed ]; then
    (cd "$dir" && exec timeout 120 "$SNIPLIST_BIN" SHORT.LST <&- >"$E2E_DIR/out" 2>&1) || status=$?
  else
    (cd "$dir" && exec timeout 120 "$SNIPLIST_BIN" SHORT.LST </dev/null >"$E2E_DIR/out" 2>&1) || status=$?
  fi
  expect_status "stdin $stdin, failure" 1
  check "stdin $stdin: the report" grep -qa "Input past end of file in module SNIPLIST" "$E2E_DIR/out"
  check "stdin $stdin: no prompt" eval '! grep -qa "Hit any key" "$E2E_DIR/out"'
  fresh_case
  status=0
  if [ "$stdin" = closed ]; then
    (cd "$dir" && exec "$SNIPLIST_BIN" LIST.LST <&- >/dev/null 2>&1) || status=$?
  else
    (cd "$dir" && exec "$SNIPLIST_BIN" LIST.LST </dev/null >/dev/null 2>&1) || status=$?
  fi
  expect_status "stdin $stdin, split" 0
  check "stdin $stdin: every area file" fault_check whole "$dir" "$dir/LIST.LST" >/dev/null
done

require_tmux

# On a terminal with standard input from /dev/null: the report, no prompt, the terminal back.
dir=$(new_case_dir)
printf 'one\r\ntwo\r\n' >"$dir/SHORT.LST"
tmux_stdin=/dev/null
tmux_start "$dir" 80 25 SHORT.LST
tmux_wait_end && expect_status "tmux, stdin /dev/null" 1
tmux_stdin=""
check "tmux, stdin /dev/null: no prompt" eval \
  '! tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -q "Hit any key"'
expect_terminal_back "tmux, stdin /dev/null"

# Resized again and again during a long split: the run goes on, the files are whole, and the
# screen ends as the completion report on the final size. The listing comes through a pipe,
# thirty areas at a time, and each resize is made once the run has reached the last area it
# was given: it waits there for more, so every resize lands mid-run however fast or slow the
# machine, and the run then goes on at the new size.
dir=$(new_case_dir)
fault_listing "$E2E_DIR/big.lst" 2000x20  # far more areas than the resizes take
# Where each area's separator line starts.
mapfile -t starts < <("$E2E_PYTHON" -S -c 'import sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"-" * 40)
while at >= 0:
    print(at)
    at = data.find(b"\r\n" + b"-" * 40, at)
    at = at + 2 if at >= 0 else at' "$E2E_DIR/big.lst")
# feed FROM TO: the listing's bytes from offset FROM up to TO (or to its end) into the pipe;
# at most 120 s, for a run that has stopped reading.
feed() {
  if [ -n "${2:-}" ]; then
    timeout 120 dd if="$E2E_DIR/big.lst" iflag=skip_bytes,count_bytes skip="$1" \
      count=$(($2 - $1)) status=none >&5
  else
    timeout 120 dd if="$E2E_DIR/big.lst" iflag=skip_bytes skip="$1" status=none >&5
  fi
}
# The pipe has its writer before the run opens it: the run opens a FIFO without waiting for
# one, and would read an empty listing. tmux and the run do not get it, or the pipe would not
# end when this script closes it.
mkfifo "$dir/BIG.LST"
exec 5<>"$dir/BIG.LST"
tmux_start "$dir" 80 25 BIG.LST 5>&-
given=0  # bytes given so far
area=0
resizes=0
for size in "60 20" "100 40" "80 24" "40 10" "132 50" "80 25" "20 5" "80 25"; do
  # shellcheck disable=SC2086
  set -- $size
  area=$((area + 30))
  feed "$given" "${starts[$area]}"  # up to the separator of the area after
  given=${starts[$area]}
  if ! tmux_wait_file "$dir/AREA$area.TXT"; then
    fail "resized run: the run never reached area $area"
    break
  fi
  tmux -L "$E2E_TMUX_SOCKET" resize-window -x "$1" -y "$2" >/dev/null 2>&1 || true
  resizes=$((resizes + 1))
done
feed "$given"
exec 5>&-
tmux_wait_end && expect_status "resized run" 0
check "resized run: every area file" fault_check whole "$dir" "$E2E_DIR/big.lst" >/dev/null
tmux -L "$E2E_TMUX_SOCKET" resize-window -x 80 -y 25 >/dev/null 2>&1 || true
check "resized run: the report on screen" tmux_wait_text "areas in the file."
expect_terminal_back "resized run"
echo "resized $resizes times during the split"

finish
