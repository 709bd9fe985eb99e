#!/usr/bin/env bash
# The usage screen: no argument, blanks only, or a name ending in a backslash gets the banner and
# the usage lines, writes no file and ends with status 2; anything else is taken as a file name.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Arguments that must give the usage screen; "|" separates the words passed to the program.
usage_cases=(
  ""            # no argument at all
  "|"           # one empty word
  "   "         # a word of blanks
  " | |  "      # several words of blanks, joined by blanks
  'c:\lists\'   # a directory rather than a file
  '\'
  'lists\'
)
for case in "${usage_cases[@]}"; do
  dir=$(new_case_dir)
  args=()
  [ -n "$case" ] && IFS='|' read -r -a args <<<"$case|"
  [ "$case" = "|" ] && args=("")
  run_stream "$dir" "$E2E_DIR/out" "${args[@]}"
  label="usage for [${case}]"
  expect_status "$label" 2
  expect_stream "$label" "$E2E_DIR/out" banner usage
  expect_no_stderr "$label" "$E2E_DIR/out"
  # Nothing is created: no scratch file, no area file, no file of the argument's name.
  if [ -z "$(ls -A "$dir")" ]; then pass; else fail "$label: files left: $(ls -A "$dir")"; fi
done

# Not the usage screen: a trailing blank after the backslash makes it a name for the probe (a
# missing directory), and a final slash is not tested (an empty file name).
not_usage=(
  'c:\nosuchdir\ |Path not found'
  '/nosuchdir/|Bad file name'
)
for case in "${not_usage[@]}"; do
  arg=${case%%|*} text=${case#*|}
  dir=$(new_case_dir)
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "no usage for [$arg]" 1
  expect_stream "no usage for [$arg]" "$E2E_DIR/out" banner report "$text"
done

# On a terminal: the same picture with its colours, the cursor shown again on the row below.
require_tmux
for rows in 25 24; do
  for arg in "" 'c:\lists\'; do
    dir=$(new_case_dir)
    if [ -z "$arg" ]; then tmux_start "$dir" 80 "$rows"; else tmux_start "$dir" 80 "$rows" "$arg"; fi
    tmux_wait_end
    expect_status "usage screen [$arg] 80x$rows" 2
    expect_screen "usage screen [$arg]" "$rows" banner usage
  done
done

finish
