#!/usr/bin/env bash
# The failure report and the key prompt, the break keys and the ending signals: a run that fails
# reports once and ends with status 1, asks for a key only when a person sits at a terminal on
# both ends, and neither Ctrl-C nor SIGINT/SIGQUIT stop a run.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Eight header lines and nothing after them: the ninth line read fails.
eight_lines() { write_listing "$1" one two three four five six seven eight; }

# --- Stream mode: the report goes to the output file, no prompt, no wait -------------------
dir=$(new_case_dir)
eight_lines "$dir/short.lst"
run_stream "$dir" "$E2E_DIR/out" short.lst
expect_status "report, stream" 1
expect_stream "report, stream" "$E2E_DIR/out" banner header report "Input past end of file"
expect_diagnostic "report, stream" "$E2E_DIR/out" "SHORT.LST: Input past end of file: the listing \
ends too early: fewer than nine lines, or a separator or title line is its last line"

# --- The exit status and the one line on standard error, for each kind of end ---------------
# "setup|argument|status|standard error (empty: nothing)"; the setups are made below.
lf_hint="the listing has LF line ends only; sniplist needs CR LF (convert it with unix2dos or sed 's/\$/\\r/')"
end_cases=(
  "split|good.lst|0|"
  "none||2|no listing named; try 'sniplist --help'"
  "none|lists\\|2|no listing named; try 'sniplist --help'"
  "none|nope.lst|1|NOPE.LST: cannot find it: there is no such file"
  "empty|empty.lst|1|EMPTY.LST: cannot find it: the file is there but holds no data (it is empty, or its first byte is 0x1A, which ends the data)"
  "eof|eof.lst|1|EOF.LST: cannot find it: the file is there but holds no data (it is empty, or its first byte is 0x1A, which ends the data)"
  "refused|bad.lst|1|BAD.LST: not a listing: line 9 does not start with ten hyphens"
  "lf|unix.lst|1|UNIX.LST: Input past end of file: $lf_hint"
  "readonly|ro.lst|1|RO.LST: Path/File access error: Permission denied (sniplist opens the listing for appending, so it must be writable; split a writable copy: cp it into a directory of your own, then chmod u+w the copy)"
  "directory|sub|1|SUB: Path/File access error: Is a directory"
  "loop|loop.lst|1|LOOP.LST: Path/File access error: Too many levels of symbolic links"
  "limit|big.lst|1|AREA1.TXT: Disk full: File too large (the file size limit); AREA1.TXT is incomplete; TEMP.\$\$\$ is left behind (rm 'TEMP.\$\$\$' once done)"
  "none|nodir/x.lst|1|NODIR/X.LST: Path not found: a directory in the path does not exist"
)
for case in "${end_cases[@]}"; do
  IFS='|' read -r setup arg want said <<<"$case"
  label="end [$setup ${arg:-no argument}]"
  dir=$(new_case_dir)
  case $setup in
    split) listing_of "$dir/good.lst" "Area one|===|A1" ;;
    empty) : >"$dir/empty.lst" ;;
    eof) printf '\032%s\r\n' 1 2 3 4 5 6 7 8 ---------- Title = entry >"$dir/eof.lst" ;;
    refused) write_listing "$dir/bad.lst" 1 2 3 4 5 6 7 8 "not a separator" ;;
    lf) write_listing "$dir/unix.lst" --lf 1 2 3 4 5 6 7 8 ---------- "Title" "===" "entry" ;;
    readonly) listing_of "$dir/ro.lst" "Area one|===|A1" && chmod a-w "$dir/ro.lst" ;;
    directory) mkdir "$dir/sub" ;;
    loop) ln -s loop.lst "$dir/loop.lst" ;;  # a link to itself
    limit) listing_of "$dir/big.lst" "Area one|===|$(printf 'entry %.0s' $(seq 1 2000))" ;;
  esac
  args=()
  [ -n "$arg" ] && args=("$arg")
  if [ "$setup" = limit ]; then
    status=0
    (cd "$dir" && ulimit -f 4 && trap '' XFSZ && exec "$SNIPLIST_BIN" "${args[@]}" </dev/null \
      >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
  else
    run_stream "$dir" "$E2E_DIR/out" "${args[@]}"
  fi
  expect_status "$label" "$want"
  if [ -z "$said" ]; then
    expect_no_stderr "$label" "$E2E_DIR/out"
  else
    expect_diagnostic "$label" "$E2E_DIR/out" "$said"
  fi
  if [ "$setup" = loop ]; then
    # Not taken for missing: nothing is made, and the link stays as it was.
    if [ "$(readlink "$dir/loop.lst")" = loop.lst ] && [ "$(ls -A "$dir")" = loop.lst ]; then
      pass
    else
      fail "$label: left $(ls -A "$dir")"
    fi
  fi
done

# --- Code locations: one failing step always shows the same one, different steps differ ------
address() { grep -ao '[0-9A-F]\{4\}:[0-9A-F]\{4\}' "$1" | tail -1; }
dir=$(new_case_dir)
eight_lines "$dir/a.lst"
listing_of "$dir/b.lst" ""                    # ends right after the separator: title read
listing_of "$dir/c.lst" "Title only"          # ends right after the title: discard read
write_listing "$dir/d.lst" 1 2 3 4 5          # one of the eight header reads
write_listing "$dir/e.lst" 1 2 3 4 5 6 7      # the same step
declare -A addresses=()
for name in a b c d e a2; do
  file=${name%2}.lst
  run_stream "$dir" "$E2E_DIR/out.$name" "$file"
  addresses[$name]=$(address "$E2E_DIR/out.$name")
done
rm -f "$dir"/AREA*.TXT "$dir/TEMP.\$\$\$"
if [ "${addresses[a]#*:}" = "${addresses[a2]#*:}" ] && [ "${addresses[d]#*:}" = "${addresses[e]#*:}" ]
then
  pass
else
  fail "one step shows different offsets: ${addresses[a]} ${addresses[a2]}, ${addresses[d]} ${addresses[e]}"
fi
offsets=$(for name in a b c d; do echo "${addresses[$name]#*:}"; done | sort -u | wc -l)
if [ "$offsets" -eq 4 ]; then pass; else
  fail "four failing steps share code offsets: ${addresses[a]} ${addresses[b]} ${addresses[c]} ${addresses[d]}"
fi

# --- Ctrl-C and SIGINT/SIGQUIT during a run: blocked writing its progress to a full pipe, the
# run takes both signals and still goes on to its normal end with every byte and file intact.
# Ctrl-C and Ctrl-\ from a terminal reach the run as these signals.
# Long titles make the progress output outgrow a pipe's buffer within a hundred areas.
long=$(printf 'Long title %.0s' $(seq 1 90))
many_areas=()
for i in $(seq 1 100); do many_areas+=("Area $i $long|====|FILE$i.ZIP  1234  12-01-94  Entry $i"); done
dir=$(new_case_dir)
listing_of "$dir/many.lst" "${many_areas[@]}"
# start_piped: runs sniplist many.lst in $dir with its output into a pipe nobody reads yet and
# waits until it waits for the full pipe (at most 120 s); sets $pid, returns 1 if never.
# A wrapper shell keeps the exit status (and the shell's notice of a signalled process) to itself.
start_piped() {
  local i
  rm -f "$E2E_DIR/pipe" "$E2E_DIR/run.pid" "$E2E_DIR/run.status"
  mkfifo "$E2E_DIR/pipe"
  # The pipe gets the smallest capacity, one page, before the run writes to it: the run holds
  # its output back (up to 64 KiB) until its next frame, so a pipe of the usual 64 KiB could
  # take everything but the run's last write. Descriptor 4 holds both ends meanwhile, so that
  # neither open waits for the other.
  exec 4<>"$E2E_DIR/pipe"
  "$E2E_PYTHON" -S -c 'import fcntl; fcntl.fcntl(4, fcntl.F_SETPIPE_SZ, 4096)'
  exec 3<"$E2E_DIR/pipe"
  (
    exec 3<&- 4>&-
    cd "$dir"
    sh -c 'echo $$ >"$0"; exec "$@"' "$E2E_DIR/run.pid" "$SNIPLIST_BIN" many.lst \
      </dev/null >"$E2E_DIR/pipe" 2>"$E2E_DIR/out.stderr"
    echo $? >"$E2E_DIR/run.status"
  ) 2>/dev/null &
  exec 4>&-
  # Blocked: the pipe has no room left and the run sleeps. (A pipe's room is counted in pages,
  # so a full pipe may hold fewer bytes than its capacity.)
  for i in $(seq 1 2400); do
    pid=$(cat "$E2E_DIR/run.pid" 2>/dev/null || true)
    [ -n "$pid" ] && process_state blocked "$pid" "$E2E_DIR/pipe" && return 0
    sleep 0.05
  done
  return 1
}
# end_piped: reads the whole output into $E2E_DIR/out, waits for the end; sets $status.
end_piped() {
  cat <&3 >"$E2E_DIR/out"
  exec 3<&-
  wait
  status=$(cat "$E2E_DIR/run.status")
}
for sig in INT QUIT; do
  rm -f "$dir"/AREA*.TXT
  if start_piped; then pass; else fail "SIG$sig: the run never filled the pipe"; fi
  kill -"$sig" "$pid"
  kill -"$sig" "$pid"
  end_piped
  expect_status "SIG$sig during a run" 0
  expect_stream "SIG$sig during a run" "$E2E_DIR/out" banner listing "$dir/many.lst" MANY.LST
  expect_areas "SIG$sig during a run" "$dir" "$dir/many.lst"
done

# --- SIGTERM and SIGHUP stop the run at its next step: the files keep every line handed to
# them, and the process ends by that signal.
for sig in TERM HUP; do
  rm -f "$dir"/AREA*.TXT
  start_piped || true
  kill -"$sig" "$pid"
  end_piped
  signo=$(kill -l "$sig")
  expect_status "SIG$sig during a run" $((128 + signo))
  last=$(cd "$dir" && ls AREA*.TXT 2>/dev/null | sed 's/AREA\([0-9]*\).TXT/\1/' | sort -n | tail -1)
  if [ -n "$last" ] && [ "$last" -lt 100 ]; then pass; else
    fail "SIG$sig: the run did not stop early (last area file: ${last:-none})"
  fi
  # Every area file but the last is whole; the last holds whole lines of what it should hold.
  check "SIG$sig: area files keep what was handed to them" \
    screen_py areas-prefix "$dir" "$dir/many.lst"
done

require_tmux

# --- A terminal on both ends: the report, an empty row, the prompt; a key ends the run ---------
# Any key answers, Ctrl-C and a key sent as an escape sequence included; nothing is echoed.
for rows in 25 24; do
  for key in x C-c Up Enter; do
    dir=$(new_case_dir)
    eight_lines "$dir/short.lst"
    label="key prompt answered by $key"
    tmux_case="$label, 80x$rows" tmux_start "$dir" 80 "$rows" short.lst
    tmux_wait_prompt
    expect_screen "$label, waiting" "$rows" --running banner header report "Input past end of file" prompt-wait
    tmux_keys "$key"
    tmux_wait_end
    expect_status "$label" 1
    expect_screen "$label, after" "$rows" banner header report "Input past end of file" prompt-wait prompt-end
    expect_settings_back "$label"
  done
done

# Keys typed before the prompt do not answer it: they are discarded and the prompt waits.
dir=$(new_case_dir)
eight_lines "$dir/short.lst"
tmux_gated=1
tmux_start "$dir" 80 25 short.lst
tmux_gated=""
tmux_keys a b c Enter
tmux_wait_text "abc"  # echoed by the terminal: the keys are queued
tmux_open_gate
tmux_wait_prompt
# Answered, the run would end; else it reads them all and waits for a key.
if wait_idle "$(tmux_pid)" "$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')" &&
  tmux_running; then
  pass
else
  fail "keys typed ahead answered the prompt"
fi
tmux_keys z
tmux_wait_end
expect_status "typed-ahead keys" 1

# SIGINT and SIGQUIT sent while the prompt waits change nothing; a key still ends the run.
dir=$(new_case_dir)
eight_lines "$dir/short.lst"
tmux_start "$dir" 80 25 short.lst
tmux_wait_prompt
pid=$(tmux_pid)
kill -INT "$pid"
kill -QUIT "$pid"
if wait_idle "$pid" && tmux_running; then pass; else fail "SIGINT or SIGQUIT ended the key prompt"; fi
tmux_keys q
tmux_wait_end
expect_status "signals during the prompt" 1

# SIGTERM while the prompt waits: the terminal is given back (cursor shown, settings put back)
# and the process ends by the signal.
dir=$(new_case_dir)
eight_lines "$dir/short.lst"
tmux_start "$dir" 80 25 short.lst
tmux_wait_prompt
kill -TERM "$(tmux_pid)"
tmux_wait_end
expect_status "SIGTERM during the prompt" 143
if [ "$(cut -d' ' -f3 <<<"$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag}')")" = 1 ]; then
  pass
else
  fail "SIGTERM during the prompt: cursor left hidden"
fi
expect_settings_back "SIGTERM during the prompt"

# Keys typed while a run paints its screen stay off it: echoed, fourteen Enters would scroll the
# whole picture up and the rows redrawn later would stand out of line. The run is held (SIGSTOP)
# while tmux types, so the keys surely arrive in the middle of it; the listing ends after a
# title, so the run ends at the prompt, on a screen that is not cleared.
# long_early_end FILE: 4000 areas, then a separator and a title with nothing after it.
long_early_end() {
  {
    printf 'header\r\n%.0s' 1 2 3 4 5 6 7 8
    for i in $(seq 1 4000); do printf -- '----------\r\nArea %d\r\n===\r\nFILE%d.ZIP\r\n' "$i" "$i"; done
    printf -- '----------\r\nLast title\r\n'
  } >"$1"
}
dir=$(new_case_dir)
long_early_end "$dir/TYPED.LST"
tmux_start "$dir" 80 25 TYPED.LST
tmux_wait_text "Writing AREA"
pid=$(tmux_pid)
kill -STOP "$pid"
if tmux_running; then pass; else fail "keys during a run: the run ended before it could be held"; fi
tmux_keys h e l l o C-c x y z
for i in $(seq 1 14); do tmux_keys Enter; done
kill -CONT "$pid"
tmux_wait_prompt
expect_screen "keys typed during a run" 25 --running banner listing "$dir/TYPED.LST" TYPED.LST prompt-wait
tmux_keys q
tmux_wait_end
expect_status "keys typed during a run" 1
expect_settings_back "keys typed during a run"

# Suspended and continued (Ctrl-Z, then fg): meanwhile the shell put its own settings back and
# printed over the picture. The run takes its own settings again, so keys typed afterwards stay
# off the screen, and draws the whole picture again.
dir=$(new_case_dir)
long_early_end "$dir/RESUMED.LST"
tmux_start "$dir" 80 25 RESUMED.LST
tmux_wait_text "Writing AREA"
pid=$(tmux_pid)
tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
kill -STOP "$pid"
if tmux_running; then pass; else fail "suspended run: the run ended before it could be held"; fi
stty -F "$tty" echo
printf '\x1b[?25h\r\n[1]+  Stopped                 sniplist RESUMED.LST\r\n$ fg\r\n' >"$tty"
kill -CONT "$pid"
own_settings() { case $(stty -F "$tty") in *-echo*) return 0 ;; esac; return 1; }
wait_until own_settings || true
tmux_keys x y z Enter Enter Enter
tmux_wait_prompt
expect_screen "suspended run" 25 --running banner listing "$dir/RESUMED.LST" RESUMED.LST prompt-wait
tmux_keys q
tmux_wait_end
expect_status "suspended run" 1
expect_settings_back "suspended run"

# The same under a real shell with job control: Ctrl-Z gives the terminal back (cursor shown)
# while the run is stopped, and fg brings the picture back whole, typed keys kept off it.
if command -v bash >/dev/null; then
  dir=$(new_case_dir)
  long_early_end "$dir/JOBS.LST"
  tmux -L "$E2E_TMUX_SOCKET" kill-server >/dev/null 2>&1 || true
  E2E_TMUX_SOCKET="sniplist-e2e-$$-jobs"
  LANG=C.UTF-8 tmux -u -L "$E2E_TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    -c "$dir" env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i
  tmux -L "$E2E_TMUX_SOCKET" set-option -g status off >/dev/null
  tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
  tmux_keys -l "$(printf '%q' "$SNIPLIST_BIN") JOBS.LST"
  tmux_keys Enter
  tmux_wait_text "Writing AREA"
  tmux_keys C-z
  tmux_wait_text "Stopped"
  if [ "$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{cursor_flag}')" = 1 ]; then pass; else
    fail "Ctrl-Z: the cursor stays hidden at the shell's prompt"
  fi
  tmux_keys f g Enter
  # Continued: its own settings are back (line mode without echo; the shell's line editor
  # would have neither).
  own_settings() { case $(stty -F "$tty") in *-icanon*) ;; *-echo*) return 0 ;; esac; return 1; }
  wait_until own_settings || true
  tmux_keys x y z Enter Enter Enter
  tmux_wait_prompt
  expect_screen "Ctrl-Z and fg" 25 --running banner listing "$dir/JOBS.LST" JOBS.LST prompt-wait
  tmux_keys q
  tmux_keys -l 'echo "status=$?"'
  tmux_keys Enter
  tmux_wait_text "status=1"
fi

# Ctrl-Z where no shell can continue the run: the pane runs sniplist without a job-control
# shell (an orphaned process group), so the system drops the stop and the run goes on. It goes
# on with its own settings again, echo off: keys typed from then on stay off the picture.
dir=$(new_case_dir)
{
  printf 'header\r\n%.0s' 1 2 3 4 5 6 7 8
  for i in $(seq 1 12000); do printf -- '----------\r\nArea %d\r\n===\r\nFILE%d.ZIP\r\n' "$i" "$i"; done
} >"$dir/DROPPED.LST"
tmux_start "$dir" 80 25 DROPPED.LST
tmux_wait_text "Writing AREA"
pid=$(tmux_pid)
tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
# The Ctrl-Z comes while the run is held, so that its SIGTSTP is seen to wait for it; once the
# run has taken it, its settings go back to the terminal's for the stop and must come back.
kill -STOP "$pid"
tmux_keys C-z
tstp=$(kill -l TSTP)
check "dropped Ctrl-Z: SIGTSTP sent" wait_until process_state pending "$pid" "$tstp"
kill -CONT "$pid"
not_pending() { ! process_state pending "$pid" "$tstp"; }
echo_off() { stty -F "$tty" -a | grep -qw -- -echo; }
if ! wait_until not_pending; then
  fail "dropped Ctrl-Z: the run never took its SIGTSTP"
elif wait_until echo_off && tmux_running; then
  pass
elif ! tmux_running; then
  fail "dropped Ctrl-Z: the run ended"
else
  fail "dropped Ctrl-Z: the run goes on with echo on: $(stty -F "$tty")"
fi
kill -TERM "$pid"
tmux_wait_end
expect_status "dropped Ctrl-Z" 143
expect_settings_back "dropped Ctrl-Z"

# One end redirected: the report is shown, no prompt, no wait.
for end in stdin stdout; do
  dir=$(new_case_dir)
  eight_lines "$dir/short.lst"
  if [ "$end" = stdin ]; then tmux_stdin=/dev/null; else tmux_stdout="$E2E_DIR/out"; fi
  tmux_start "$dir" 80 25 short.lst
  tmux_stdin="" tmux_stdout=""
  tmux_wait_end
  expect_status "$end redirected" 1
  if [ "$end" = stdin ]; then
    expect_screen "stdin redirected" 25 banner header report "Input past end of file"
  else
    expect_stream "stdout redirected" "$E2E_DIR/out" banner header report "Input past end of file"
  fi
done

finish
