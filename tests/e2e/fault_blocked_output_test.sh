#!/usr/bin/env bash
# Output that is not taken: a pipe nobody reads and a terminal stopped with Ctrl-S. A stop
# request still ends the run (files written out, the process ended by the signal) without
# waiting for a reader. A non-blocking pipe or terminal (O_NONBLOCK left on it by another
# program) loses no byte: the run waits until it takes them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

work=$(new_case_dir)
# Far more progress text than a pipe holds (64 KiB), in many small areas.
fault_listing "$work/many.lst" 3000x2

# A pipe whose reader reads nothing: the run fills it and waits; SIGTERM must still end it.
dir=$(new_case_dir)
cp "$work/many.lst" "$dir/MANY.LST"
mkfifo "$E2E_DIR/fifo"
(exec sleep 300 <"$E2E_DIR/fifo") &
reader=$!
(cd "$dir" && exec "$SNIPLIST_BIN" MANY.LST >"$E2E_DIR/fifo" 2>"$E2E_DIR/err") &
pid=$!
check "unread pipe: the run waits for it" wait_until process_state blocked "$pid" "$E2E_DIR/fifo"
kill -TERM "$pid"
start=$SECONDS
status=0
for i in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  fail "unread pipe: SIGTERM did not end the run within 60 s"
  kill -KILL "$pid" 2>/dev/null || true
fi
{ wait "$pid"; } 2>/dev/null || status=$?
kill "$reader" 2>/dev/null || true
expect_status "unread pipe, SIGTERM" 143
result=$(fault_check lines "$dir" "$dir/MANY.LST") && pass || fail "unread pipe: area files ($result)"
echo "unread pipe: stopped with $result area files after $((SECONDS - start)) s"

# The same with a socket nobody reads, which the run writes through descriptor 1 itself.
dir=$(new_case_dir)
cp "$work/many.lst" "$dir/MANY.LST"
status=0
(cd "$dir" && "$E2E_PYTHON" -S -c 'import select, signal, socket, subprocess, sys, time
ours, theirs = socket.socketpair()
run = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=ours,
                       stderr=subprocess.DEVNULL)
# Blocked: the socket takes no more and the run sleeps, on three polls in a row (at most 120 s).
poller = select.poll()
poller.register(ours, select.POLLOUT)
def blocked():
    try:
        with open("/proc/%d/stat" % run.pid) as stat:
            sleeping = stat.read().rsplit(")", 1)[1].split()[0] == "S"
    except OSError:
        return False
    return sleeping and not poller.poll(0)
seen = 0
for i in range(2400):
    seen = seen + 1 if blocked() else 0
    if seen == 3:
        break
    time.sleep(0.05)
ours.close()
run.send_signal(signal.SIGTERM)
try:
    sys.exit(-run.wait(timeout=60))
except subprocess.TimeoutExpired:
    run.kill()
    sys.exit(99)' "$SNIPLIST_BIN" MANY.LST) || status=$?
expect_status "unread socket, SIGTERM (the signal's number, 99 when it did not end)" 15
result=$(fault_check lines "$dir" "$dir/MANY.LST") && pass || fail "unread socket: area files ($result)"

# A non-blocking pipe to a slow reader: every byte arrives, as from a plain run.
dir=$(new_case_dir)
cp "$work/many.lst" "$dir/MANY.LST"
(cd "$dir" && "$SNIPLIST_BIN" MANY.LST </dev/null >"$E2E_DIR/plain" 2>/dev/null)
rm -f "$dir"/AREA*.TXT
slow_reader='import sys, time
out = open(sys.argv[1], "wb")
while True:
    block = sys.stdin.buffer.read1(1024)
    if not block:
        break
    out.write(block)
    time.sleep(0.002)'
nonblocking='import fcntl, os, sys
flags = fcntl.fcntl(1, fcntl.F_GETFL)
fcntl.fcntl(1, fcntl.F_SETFL, flags | os.O_NONBLOCK)
os.execv(sys.argv[1], sys.argv[1:])'
(cd "$dir" && "$E2E_PYTHON" -S -c "$nonblocking" "$SNIPLIST_BIN" MANY.LST </dev/null \
  2>"$E2E_DIR/err" | "$E2E_PYTHON" -S -c "$slow_reader" "$E2E_DIR/slow")
check "non-blocking pipe: every byte" cmp -s "$E2E_DIR/slow" "$E2E_DIR/plain"
check "non-blocking pipe: every area file" fault_check whole "$dir" "$dir/MANY.LST" >/dev/null

# A non-blocking standard error that is full when the run ends: the one line that says what
# went wrong waits for room instead of being dropped. The pipe is drained once the run has
# ended (then it dropped the line) or sleeps with the pipe still full (it waits for room).
dir=$(new_case_dir)
full_stderr='import fcntl, os, select, subprocess, sys, time
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
filled = 0
for size in (4096, 1):
    try:
        while True:
            filled += os.write(w, b"x" * size)
    except BlockingIOError:
        pass
run = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=w)
poller = select.poll()
poller.register(w, select.POLLOUT)
def waits_for_room():
    try:
        with open("/proc/%d/stat" % run.pid) as stat:
            asleep = stat.read().rsplit(")", 1)[1].split()[0] == "S"
    except OSError:
        return False
    return asleep and not poller.poll(0)
for i in range(2400):
    if run.poll() is not None or waits_for_room():
        break
    time.sleep(0.05)
os.close(w)
got = b""
while True:
    block = os.read(r, 65536)
    if not block:
        break
    got += block
sys.stdout.buffer.write(got[filled:])
sys.exit(run.wait())'
status=0
(cd "$dir" && "$E2E_PYTHON" -S -c "$full_stderr" "$SNIPLIST_BIN" nope.lst >"$E2E_DIR/err") ||
  status=$?
expect_status "full non-blocking standard error" 1
check "full non-blocking standard error: the line waits for room" \
  test "$(cat "$E2E_DIR/err")" = "sniplist: NOPE.LST: cannot find it: there is no such file"

require_tmux

# stopped_terminal LABEL: Ctrl-S on the pane once the run is under way, then waits until the
# run is held by it: the terminal takes no more and the run sleeps.
stopped_terminal() {
  tmux_wait_file "$dir/AREA20.TXT" || true
  tmux_keys C-s
  local tty
  tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
  check "$1: held by Ctrl-S" wait_until process_state blocked "$(tmux_pid)" "$tty"
}

# A terminal stopped with Ctrl-S: SIGTERM ends the run all the same, and the terminal's
# settings are given back.
dir=$(new_case_dir)
cp "$work/many.lst" "$dir/MANY.LST"
tmux_start "$dir" 80 25 MANY.LST
pid=$(tmux_pid)
stopped_terminal "Ctrl-S"
kill -TERM "$pid" 2>/dev/null || true
# The program itself, not the pane's shell: that one waits for the terminal to say "Terminated".
for i in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "Ctrl-S, SIGTERM: ended within 60 s" eval '! kill -0 "$pid" 2>/dev/null'
tmux_keys C-q
tmux_wait_end && expect_status "Ctrl-S, SIGTERM" 143
expect_settings_back "Ctrl-S, SIGTERM"
result=$(fault_check lines "$dir" "$dir/MANY.LST") && pass || fail "Ctrl-S: area files ($result)"

# The same terminal non-blocking, stopped for a while and then let go: nothing of the picture or
# of the give-back is lost.
dir=$(new_case_dir)
cp "$work/many.lst" "$dir/MANY.LST"
launcher="$E2E_DIR/nonblocking"
printf '%s\n' "$nonblocking" >"$launcher.py"
printf '#!/bin/sh\nexec "%s" -S "%s" "%s" "$@"\n' "$E2E_PYTHON" "$launcher.py" "$SNIPLIST_BIN" \
  >"$launcher"
chmod +x "$launcher"
SNIPLIST_BIN="$launcher" tmux_start "$dir" 80 25 MANY.LST
stopped_terminal "non-blocking, Ctrl-S"
tmux_keys C-q
tmux_wait_end && expect_status "non-blocking terminal" 0
check "non-blocking terminal: every area file" fault_check whole "$dir" "$dir/MANY.LST" >/dev/null
check "non-blocking terminal: the report on screen" tmux_wait_text "areas in the file."
expect_terminal_back "non-blocking terminal"

finish
