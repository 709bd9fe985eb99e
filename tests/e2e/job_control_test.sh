#!/usr/bin/env bash
# Job control beyond fg, under an interactive shell in a tmux pane: a run continued in the
# background (Ctrl-Z, then bg) leaves the terminal to the shell until fg brings it back whole;
# one that fails there waits for fg to show its report; kill %1 ends a suspended run without
# drawing its picture over the prompt again. The listing is a FIFO that the test feeds, so the
# run goes on exactly as long as the test wants.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
require_tmux

# The pane's shell: the bash running this script, interactive, so that it has job control.
# Named here, never taken from $SHELL.
JOB_SHELL=$BASH
job_runs=0

# job_shell DIR: a fresh tmux server whose one 80x25 pane runs the job-control shell in DIR,
# and the sniplist command typed into it for FEED.LST.
job_shell() {
  tmux -L "$E2E_TMUX_SOCKET" kill-server >/dev/null 2>&1 || true
  job_runs=$((job_runs + 1))
  E2E_TMUX_SOCKET="sniplist-e2e-$$-job$job_runs"
  # More than one word: tmux runs the command itself, with no shell in between. The feed's
  # descriptor stays here: a writer inherited by the run would keep its end of data away.
  LANG=C.UTF-8 tmux -u -L "$E2E_TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$1" \
    env PS1='$ ' HISTFILE=/dev/null "$JOB_SHELL" --norc --noprofile -i 3>&-
  tmux -L "$E2E_TMUX_SOCKET" set-option -g status off >/dev/null
  # set -b: a job's stop is told at once, not only at the next prompt.
  tmux_keys -l "set -b; $(printf '%q' "$SNIPLIST_BIN") FEED.LST"
  tmux_keys Enter
}

# feed_areas FIRST LAST: the areas FIRST to LAST, as the listing's lines, to standard output.
feed_areas() {
  local i
  for i in $(seq "$1" "$2"); do printf -- '----------\r\nArea %d\r\n===\r\nFILE%d.ZIP\r\n' "$i" "$i"; done
}

# new_feed: a case directory with the FIFO FEED.LST, held open on descriptor 3 (read and write,
# so that opening it does not wait), its header and first two areas already in it.
new_feed() {
  dir=$(new_case_dir)
  mkfifo "$dir/FEED.LST"
  exec 3<>"$dir/FEED.LST"
  { printf 'header\r\n%.0s' 1 2 3 4 5 6 7 8; feed_areas 1 2; } >&3
}

# pane_shows TEXT / pane_lacks TEXT: whether the pane shows TEXT now (grep -E).
pane_shows() { tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -qE -- "$1"; }
pane_lacks() { ! pane_shows "$1"; }
# shows TEXT: waits until the pane shows TEXT (fixed, at most 120 s); false, with the pane's
# text named in the failure, if it never does.
shows() {
  local text=$1
  wait_until pane_shows_fixed "$text" && return 0
  fail "the pane never showed [$text]; it shows: $(tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -v '^ *$')"
  return 1
}
pane_shows_fixed() { tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -qF -- "$1"; }
# stopped_again: the shell has said twice that the job stopped.
stopped_again() { [ "$(tmux -L "$E2E_TMUX_SOCKET" capture-pane -p | grep -c Stopped)" -ge 2 ]; }

# Suspended with Ctrl-Z and continued with bg: nothing is drawn while the run goes on in the
# background (the shell's prompt and what it printed stay), fg draws the whole picture again,
# and the run ends as it would have.
new_feed
job_shell "$dir"
shows "Writing AREA2.TXT"
tmux_keys C-z
shows "Stopped"
tmux_keys b g Enter
shows "FEED.LST &"
tmux_keys -l 'echo typed-$((6 * 7))'
tmux_keys Enter
shows "typed-42"
feed_areas 3 60 >&3
check "bg: the run goes on in the background" wait_until test -e "$dir/AREA60.TXT"
if pane_shows "typed-42" && pane_lacks "Writing AREA[3-6][0-9]"; then
  pass
else
  fail "bg: the run drew in the background: $(tmux -L "$E2E_TMUX_SOCKET" capture-pane -p)"
fi
tmux_keys f g Enter
check "fg: the whole picture again" wait_until pane_shows "Writing AREA60.TXT"
check "fg: drawn over what the shell printed" pane_lacks "typed-42"
exec 3>&-
shows "has reached the end of the file"
tmux_keys -l 'echo "status=$?"'
tmux_keys Enter
shows "status=0"
check "bg: every area written" test -e "$dir/AREA60.TXT"

# A run that fails in the background stops, as a job that needs its terminal does (the shell
# says so), and shows its report and its key prompt only after fg.
new_feed
job_shell "$dir"
shows "Writing AREA2.TXT"
tmux_keys C-z
shows "Stopped"
tmux_keys b g Enter
shows "FEED.LST &"
# A separator and a title with nothing after them: "Input past end of file".
printf -- '----------\r\nLast title\r\n' >&3
exec 3>&-
check "failed in the background: stopped until fg" wait_until stopped_again
check "failed in the background: no report over the shell" pane_lacks "Input past end of file"
tmux_keys f g Enter
tmux_wait_prompt
check "failed in the background: the report after fg" pane_shows "Input past end of file"
check "failed in the background: the whole picture after fg" pane_lacks "Stopped"
tmux_keys q
tmux_keys -l 'echo "status=$?"'
tmux_keys Enter
shows "status=1"

# kill %1 sends a suspended run SIGTERM and then SIGCONT: it ends by the signal (the shell
# says Terminated) without drawing its picture again, so what the shell printed and the
# command typed stay. (Not `wait %1` at once: the shell may not have seen the continue yet,
# and then takes the job for still stopped.)
new_feed
job_shell "$dir"
shows "Writing AREA2.TXT"
tmux_keys C-z
shows "Stopped"
tmux_keys -l 'kill %1'
tmux_keys Enter
shows "Terminated"
check "kill %1: no picture drawn over the shell" pane_shows '^\$ kill %1$'
if [ "$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{cursor_flag}')" = 1 ]; then pass; else
  fail "kill %1: the cursor stays hidden at the shell's prompt"
fi
exec 3>&-

finish
