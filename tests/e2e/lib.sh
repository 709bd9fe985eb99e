# Shared helpers for the end-to-end scripts: a scratch directory, the binary, tmux sessions.
# Sourced, not run. Each script sets `set -euo pipefail` itself.

: "${SNIPLIST_BIN:?SNIPLIST_BIN must name the built sniplist}"
: "${SNIPLIST_SOURCE:?SNIPLIST_SOURCE must name the source tree}"

E2E_DIR=$(mktemp -d)
E2E_TMUX_SOCKET="sniplist-e2e-$$"
cleanup_e2e() {
  tmux -L "$E2E_TMUX_SOCKET" kill-server >/dev/null 2>&1 || true
  chmod -R u+w "$E2E_DIR" 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap cleanup_e2e EXIT

failures=0
passes=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# A fresh, empty working directory under the scratch directory; prints its path.
new_case_dir() {
  local dir
  dir=$(mktemp -d "$E2E_DIR/case.XXXX")
  echo "$dir"
}

# Runs sniplist in stream mode: run_stream DIR OUTFILE ARGS... (stdin from /dev/null).
# Sets $status.
run_stream() {
  local dir=$1 out=$2
  shift 2
  status=0
  (cd "$dir" && exec "$SNIPLIST_BIN" "$@" </dev/null >"$out" 2>"$out.stderr") || status=$?
}

require_tmux() {
  if ! command -v tmux >/dev/null; then
    echo "tmux is not installed: skipping the terminal checks" >&2
    exit 77
  fi
}

# Starts sniplist in a detached tmux pane of COLUMNSxROWS: tmux_start DIR COLUMNS ROWS ARGS...
# The pane stays after the program ends; its exit status lands in DIR/.status.
tmux_start() {
  local dir=$1 columns=$2 rows=$3
  shift 3
  local quoted="" arg
  for arg in "$@"; do quoted+=" $(printf '%q' "$arg")"; done
  tmux -L "$E2E_TMUX_SOCKET" -f /dev/null kill-server >/dev/null 2>&1 || true
  LANG=C.UTF-8 tmux -u -L "$E2E_TMUX_SOCKET" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    "cd $(printf '%q' "$dir") && $(printf '%q' "$SNIPLIST_BIN")$quoted; echo \$? > .status; sleep 600"
  tmux -L "$E2E_TMUX_SOCKET" set-option -g status off >/dev/null
  tmux -L "$E2E_TMUX_SOCKET" resize-window -x "$columns" -y "$rows" >/dev/null 2>&1 || true
}

# Waits until DIR/.status exists (the program ended), at most 30 s.
tmux_wait_end() {
  local dir=$1 i
  for i in $(seq 1 300); do
    [ -s "$dir/.status" ] && return 0
    sleep 0.1
  done
  fail "the program did not end within 30 s"
  return 1
}

# Waits until the pane shows TEXT, at most 30 s.
tmux_wait_text() {
  local text=$1 i
  for i in $(seq 1 300); do
    tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
  return 1
}

tmux_keys() { tmux -L "$E2E_TMUX_SOCKET" send-keys "$@"; }

# The pane as text (-p) and with colours (-e) into FILE and FILE.ansi; the cursor as "x y"
# (0-based) into FILE.cursor.
tmux_capture() {
  local file=$1
  tmux -L "$E2E_TMUX_SOCKET" capture-pane -p >"$file"
  tmux -L "$E2E_TMUX_SOCKET" capture-pane -p -e >"$file.ansi"
  tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag}' >"$file.cursor"
}
