# Shared helpers for the end-to-end scripts: a scratch directory, the binary, tmux sessions and
# the checks of screen.py. Sourced, not run. Each script sets `set -euo pipefail` itself.

: "${SNIPLIST_BIN:?SNIPLIST_BIN must name the built sniplist}"
: "${SNIPLIST_SOURCE:?SNIPLIST_SOURCE must name the source tree}"
export LC_ALL=C.UTF-8  # listings and area files hold code page 437 bytes: compare them as bytes

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCREEN_PY="$E2E_HERE/screen.py"
E2E_DIR=$(mktemp -d)
# Each tmux_start gets a server of its own: a new session on the socket of a server that is
# still shutting down fails with "server exited unexpectedly".
E2E_TMUX_RUNS=0
E2E_TMUX_SOCKET="sniplist-e2e-$$-0"
# Where tmux keeps the socket of a server named with -L; a server that is killed leaves it.
E2E_TMUX_SOCKET_DIR="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
cleanup_e2e() {
  # Only the script's own shell cleans up: a subshell killed by a signal before it has exec'd
  # its command runs this trap too, and must not remove the directory under the script.
  [ "$BASHPID" = "$$" ] || return 0
  # A lock holder left by a script that stopped early would keep ctest waiting on its output.
  if [ -n "${locker:-}" ]; then kill "$locker" 2>/dev/null || true; fi
  tmux -L "$E2E_TMUX_SOCKET" kill-server >/dev/null 2>&1 || true
  # Every socket this script's servers made, whatever name a test gave them.
  rm -f "$E2E_TMUX_SOCKET_DIR/sniplist-e2e-$$-"*
  chmod -R u+w "$E2E_DIR" 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap cleanup_e2e EXIT

# skip REASON: ends the script as skipped (77 to ctest) with one "SKIPPED: REASON" line, which
# scripts/test.sh lists under ctest's summary. partial REASON: one "PARTIAL: REASON" line for a
# part of the script left out while the rest runs, listed there too.
skip() {
  echo "SKIPPED: $*"
  exit 77
}
partial() { echo "PARTIAL: $*"; }

command -v python3 >/dev/null || skip "python3 is not installed"
# The interpreter itself rather than a version manager's shim, started without site packages:
# the checks use the standard library only, and a quick start keeps the many checks fast.
E2E_PYTHON=$(python3 -c 'import sys; print(sys.executable)')
screen_py() { "$E2E_PYTHON" -S "$SCREEN_PY" "$@"; }

failures=0
passes=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# check LABEL COMMAND...: one pass when COMMAND succeeds, one failure named LABEL otherwise.
check() {
  local label=$1
  shift
  if "$@"; then pass; else fail "$label"; fi
}

# Standard input with a-z upper-cased and every other byte kept, as the program does to names.
upper_az() { tr 'abcdefghijklmnopqrstuvwxyz' 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'; }

# A fresh, empty working directory under the scratch directory; prints its path.
new_case_dir() {
  local dir
  dir=$(mktemp -d "$E2E_DIR/case.XXXX")
  echo "$dir"
}

# write_listing FILE [--crlf|--cr|--lf] LINE...: the lines with CR LF (or the given) line ends.
write_listing() { screen_py listing "$@"; }

# A listing of eight header lines, then per area a separator line and "TITLE|UNDER|ENTRY|..."
# (its lines joined by "|", none holding a line feed; "" gives the separator alone):
# listing_of FILE AREA...
listing_of() {
  local file=$1 area
  shift
  local lines=("KELP listing" "" "Files on-line" "" "Name  Size  Date  Description" "" "" "")
  for area in "$@"; do
    lines+=("----------------------------------------")
    [ -z "$area" ] && continue
    IFS='|' read -r -a parts <<<"$area|"
    lines+=("${parts[@]}")
  done
  write_listing "$file" "${lines[@]}"
}

# Runs sniplist in stream mode: run_stream DIR OUTFILE ARGS... (stdin from /dev/null).
# Sets $status.
run_stream() {
  local dir=$1 out=$2
  shift 2
  status=0
  (cd "$dir" && exec "$SNIPLIST_BIN" "$@" </dev/null >"$out" 2>"$out.stderr") || status=$?
}

# expect_status LABEL WANT: the last run_stream (or tmux run) ended with exit status WANT.
expect_status() {
  if [ "$status" = "$2" ]; then pass; else fail "$1: exit status $status, expected $2"; fi
}

# expect_listing_status LABEL LISTING: the last run ended with the status that the reference
# derives from LISTING (0 split, 1 not split).
expect_listing_status() { expect_status "$1" "$(screen_py status "$2")"; }

# expect_stream LABEL OUTFILE TOKEN...: OUTFILE holds exactly the scene's bytes (screen.py).
expect_stream() {
  local label=$1
  shift
  check "$label: standard output" screen_py stream "$@"
}

# expect_areas LABEL DIR LISTING [--keep NAME]...: the area files and scratch file are right.
expect_areas() {
  local label=$1
  shift
  check "$label: area files" screen_py areas "$@"
}

# expect_no_stderr LABEL OUTFILE: nothing went to standard error (sanitizer reports land there).
expect_no_stderr() {
  if [ -s "$2.stderr" ]; then fail "$1: standard error: $(head -c 400 "$2.stderr")"; else pass; fi
}

# expect_diagnostic LABEL OUTFILE TEXT: the run's standard error (OUTFILE.stderr) holds exactly
# one line, "sniplist: " followed by TEXT.
expect_diagnostic() {
  local want="sniplist: $3"
  if [ "$(cat "$2.stderr")" = "$want" ] && [ "$(wc -l <"$2.stderr")" = 1 ]; then
    pass
  else
    fail "$1: standard error: [$(head -c 400 "$2.stderr")], expected [$want]"
  fi
}

# expect_listing_stderr LABEL OUTFILE LISTING: nothing on standard error after a run that split
# LISTING, one "sniplist: " line after one that did not (the reference decides which).
expect_listing_stderr() {
  if [ "$(screen_py status "$3")" = 0 ]; then
    expect_no_stderr "$1" "$2"
  elif [ "$(wc -l <"$2.stderr")" = 1 ] && grep -q '^sniplist: ' "$2.stderr"; then
    pass
  else
    fail "$1: standard error: [$(head -c 400 "$2.stderr")], expected one sniplist: line"
  fi
}

# lock_with flock|fcntl FILE: another process holds an exclusive lock on FILE until
# `kill "$locker"`; sets $locker.
lock_with() {
  local kind=$1 file=$2 i
  rm -f "$E2E_DIR/locked"
  if [ "$kind" = flock ]; then
    (exec 9<"$file" && flock -x 9 && touch "$E2E_DIR/locked" && exec sleep 60) &
  else
    "$E2E_PYTHON" -S -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+b")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(60)' "$file" "$E2E_DIR/locked" &
  fi
  locker=$!
  for i in $(seq 1 2400); do [ -e "$E2E_DIR/locked" ] && return 0; sleep 0.05; done
  fail "could not lock $file with $kind"
}

# Conditions on a running process (process_state.py): blocked, idle, pending.
process_state() { "$E2E_PYTHON" -S "$E2E_HERE/process_state.py" "$@"; }

# wait_until COMMAND...: polls COMMAND until it succeeds, at most 120 s; false if it never does.
wait_until() {
  local i
  for i in $(seq 1 2400); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# wait_idle PID [TTY]: waits until process PID has taken every signal sent to it and every key
# typed on TTY and sleeps, on three polls in a row (at most 120 s); false once it has ended.
wait_idle() {
  local i seen=0
  for i in $(seq 1 2400); do
    kill -0 "$1" 2>/dev/null || return 1
    if process_state idle "$@"; then
      seen=$((seen + 1))
      [ "$seen" -ge 3 ] && return 0
    else
      seen=0
    fi
    sleep 0.05
  done
  return 1
}

# nobody_binary: a copy of the binary that nobody may run, in the scratch directory (opened to
# others for it), since the checkout may lie under a directory that only its owner may enter.
# Sets $NOBODY_BIN, and $NOBODY_RUN, a command prefix that runs what follows as nobody; false with the reason on standard error where that cannot be had: not root,
# no setpriv or no user nobody, or a scratch directory under one that nobody may not enter.
nobody_binary() {
  if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "root, setpriv and the user nobody are needed to run as another user" >&2
    return 1
  fi
  NOBODY_RUN="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
  chmod 0755 "$E2E_DIR"
  NOBODY_BIN=$E2E_DIR/nobody/sniplist
  mkdir -p "$E2E_DIR/nobody"
  cp "$SNIPLIST_BIN" "$NOBODY_BIN"
  chmod 0755 "$E2E_DIR/nobody" "$NOBODY_BIN"
  if ! $NOBODY_RUN test -x "$NOBODY_BIN"; then
    echo "the user nobody cannot reach $E2E_DIR (TMPDIR under a private directory?)" >&2
    return 1
  fi
}

# The terminal checks come after it: a run of the stream-mode checks alone (SNIPLIST_E2E_STREAM_ONLY
# set, as for a program run under an emulator) ends there with what it found so far.
require_tmux() {
  if [ -n "${SNIPLIST_E2E_STREAM_ONLY:-}" ]; then
    echo "stream mode only: the terminal checks are left out" >&2
    if finish; then exit 0; else exit 1; fi
  fi
  if ! command -v tmux >/dev/null; then
    skip "tmux is not installed: the terminal checks need it"
  fi
}

# Settings for the next tmux_start: standard input and output of the program (files, or empty
# for the pane's terminal), and whether it waits for tmux_open_gate before it starts (keys sent
# meanwhile wait in the terminal's input queue).
tmux_stdin=""
tmux_stdout=""
tmux_gated=""
# Variables set for the program alone, as NAME=VALUE words ("NO_COLOR=1 TERM=dumb").
tmux_env=""
# What the failures of the next run's tmux_wait helpers call it (empty: by its arguments).
tmux_case=""
E2E_TMUX_RUN="tmux run"
TMUX_GATE="$E2E_DIR/pane.gate"
TMUX_STATUS="$E2E_DIR/pane.status"
TMUX_PID="$E2E_DIR/pane.pid"
# The program's standard error in a tmux run: kept off the pane, so that the screen checks see
# the picture alone, and checked by itself.
TMUX_STDERR="$E2E_DIR/pane.stderr"

# What a tmux pane runs, under /bin/sh whatever the user's login shell: the pane's terminal
# settings before and after the run, the program's exit status and its process id into the
# files named by the arguments (DIR BEFORE AFTER STATUS PID GATE STDIN STDOUT STDERR PROGRAM
# ARGS..., empty GATE, STDIN or STDOUT for none), then it keeps the pane open. The program
# shares the pane's process group with this shell, so a Ctrl-C or Ctrl-\ typed at the program
# reaches the shell too: the shell catches them (and its child starts with them at their
# defaults, as from any shell) and goes on to write the status; a shell that took its default
# action would end there and the pane with it.
TMUX_PANE_SCRIPT='trap : INT QUIT
dir=$1 before=$2 after=$3 status=$4 pid=$5 gate=$6 stdin=$7 stdout=$8 stderr=$9
shift 9
stty -g >"$before"
s=0
cd "$dir" || s=$?
if [ "$s" = 0 ]; then
  /bin/sh -c '"'"'gate=$1 pid=$2 stdin=$3 stdout=$4 stderr=$5
    shift 5
    if [ -n "$gate" ]; then while [ ! -e "$gate" ]; do sleep 0.02; done; fi
    if [ -n "$stdin" ]; then exec <"$stdin"; fi
    if [ -n "$stdout" ]; then exec >"$stdout"; fi
    exec 2>"$stderr"
    echo $$ >"$pid"
    exec "$@"'"'"' sh "$gate" "$pid" "$stdin" "$stdout" "$stderr" "$@"
  s=$?
fi
stty -g >"$after"
echo "$s" >"$status"
exec sleep 600'

# Starts sniplist in a detached tmux pane of COLUMNSxROWS: tmux_start DIR COLUMNS ROWS ARGS...
# The pane stays after the program ends; its exit status lands in $TMUX_STATUS and its process
# id in $TMUX_PID and its standard error in $TMUX_STDERR, all outside DIR so that DIR holds
# only what the program made. The terminal's
# settings before and after the run land in $E2E_DIR/stty.before and stty.after.
# The failures of the tmux_wait helpers name the run: the caller's line and $tmux_case when
# set, else the run's arguments.
tmux_start() {
  local dir=$1 columns=$2 rows=$3
  shift 3
  local program=("$SNIPLIST_BIN")
  if [ -n "$tmux_env" ]; then
    local setting settings=()
    for setting in $tmux_env; do settings+=("$setting"); done
    program=(env "${settings[@]}" "$SNIPLIST_BIN")
  fi
  local what="${tmux_env:+$tmux_env }${SNIPLIST_BIN##*/}$(printf ' %q' "$@") in ${columns}x$rows"
  E2E_TMUX_RUN="${0##*/} line ${BASH_LINENO[0]}, ${tmux_case:-tmux run of $what}"
  rm -f "$TMUX_STATUS" "$TMUX_PID" "$TMUX_GATE" "$TMUX_STDERR" "$E2E_DIR/stty.before" \
    "$E2E_DIR/stty.after"
  tmux -L "$E2E_TMUX_SOCKET" kill-server >/dev/null 2>&1 || true
  rm -f "$E2E_TMUX_SOCKET_DIR/$E2E_TMUX_SOCKET"
  E2E_TMUX_RUNS=$((E2E_TMUX_RUNS + 1))
  E2E_TMUX_SOCKET="sniplist-e2e-$$-$E2E_TMUX_RUNS"
  local gate=""
  [ -n "$tmux_gated" ] && gate=$TMUX_GATE
  # The command as separate words: tmux runs it directly, not through the user's shell.
  LANG=C.UTF-8 tmux -u -L "$E2E_TMUX_SOCKET" -f /dev/null new-session -d -x "$columns" \
    -y "$rows" /bin/sh -c "$TMUX_PANE_SCRIPT" sh "$dir" "$E2E_DIR/stty.before" \
    "$E2E_DIR/stty.after" "$TMUX_STATUS" "$TMUX_PID" "$gate" "$tmux_stdin" "$tmux_stdout" \
    "$TMUX_STDERR" "${program[@]}" "$@"
  tmux -L "$E2E_TMUX_SOCKET" set-option -g status off >/dev/null
  tmux -L "$E2E_TMUX_SOCKET" resize-window -x "$columns" -y "$rows" >/dev/null 2>&1 || true
}

# Waits until the program ended, at most 120 s; sets $status to its exit status.
tmux_wait_end() {
  local i
  for i in $(seq 1 2400); do
    if [ -s "$TMUX_STATUS" ]; then
      status=$(cat "$TMUX_STATUS")
      return 0
    fi
    sleep 0.05
  done
  status=timeout
  fail "$E2E_TMUX_RUN: the program did not end within 120 s"
  return 1
}

# True while the program has not ended.
tmux_running() { [ ! -s "$TMUX_STATUS" ]; }

# Waits until the pane shows TEXT, at most 120 s.
tmux_wait_text() {
  local text=$1 i
  for i in $(seq 1 2400); do
    tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "$E2E_TMUX_RUN: the screen never showed: $text"
  return 1
}

# Waits until FILE exists, at most 120 s; false at once when the program has ended without it.
tmux_wait_file() {
  local file=$1 i
  for i in $(seq 1 2400); do
    [ -e "$file" ] && return 0
    tmux_running || return 1
    sleep 0.05
  done
  return 1
}

# Waits until the key prompt is up and reading (its text shown, the terminal out of line
# mode): a key sent before that may still be thrown away with the typed-ahead ones.
tmux_wait_prompt() {
  tmux_wait_text "Hit any key to return to system" || return 1
  local tty i
  tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
  for i in $(seq 1 2400); do
    case $(stty -F "$tty" 2>/dev/null) in *-icanon*) return 0 ;; esac
    tmux_running || return 0
    sleep 0.05
  done
  fail "$E2E_TMUX_RUN: the key prompt never began to read"
  return 1
}

# Waits until the program's process id is known; prints it.
tmux_pid() {
  local i
  for i in $(seq 1 2400); do
    [ -s "$TMUX_PID" ] && { cat "$TMUX_PID"; return 0; }
    sleep 0.05
  done
  return 1
}

# Lets a program started with tmux_gated=1 begin.
tmux_open_gate() { : >"$TMUX_GATE"; }

tmux_keys() { tmux -L "$E2E_TMUX_SOCKET" send-keys "$@"; }

# The pane as text (-p) and with colours (-e) into FILE and FILE.ansi; the cursor as "x y flag"
# (0-based, flag 1 when shown) into FILE.cursor.
tmux_capture() {
  local file=$1
  tmux -L "$E2E_TMUX_SOCKET" capture-pane -p >"$file"
  tmux -L "$E2E_TMUX_SOCKET" capture-pane -p -e >"$file.ansi"
  tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag}' \
    >"$file.cursor"
}

# expect_settings_back LABEL: after a tmux run, the terminal's settings are what they were
# before it.
expect_settings_back() {
  if cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"; then
    pass
  else
    fail "$1: terminal settings changed: $(cat "$E2E_DIR/stty.before") -> $(cat "$E2E_DIR/stty.after")"
  fi
}

# expect_screen LABEL ROWS [--running] TOKEN...: captures the pane and compares it, cell by cell
# with colours and the cursor, against the scene (screen.py screen).
expect_screen() {
  local label=$1 rows=$2
  shift 2
  local capture
  capture=$(mktemp "$E2E_DIR/capture.XXXX")
  tmux_capture "$capture"
  check "$label: screen 80x$rows" screen_py screen "$capture" "$rows" "$@"
}
