#!/usr/bin/env bash
# The usage screen: no argument, blanks only, or a name ending in a backslash gets the banner and
# the usage lines and one line on standard error, writes no file and ends with status 2; anything
# else is taken as a file name.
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
  expect_diagnostic "$label" "$E2E_DIR/out" "no listing named; try 'sniplist --help'"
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

# --help and --version, when they are the whole argument text: plain text on standard output,
# status 0, no screen, no file, nothing on standard error. Anything more is a file name.
version=$(sed -n 's/^project(sniplist VERSION \([0-9][0-9.]*\).*/\1/p' "$SNIPLIST_SOURCE/CMakeLists.txt")
for arg in --help --version; do
  dir=$(new_case_dir)
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$arg" 0
  expect_no_stderr "$arg" "$E2E_DIR/out"
  if [ -z "$(ls -A "$dir")" ]; then pass; else fail "$arg: files left: $(ls -A "$dir")"; fi
  check "$arg: no screen text" eval '! grep -aq "SnipLIST" "$E2E_DIR/out"'
done
check "--version: the project's version" test "$(head -1 "$E2E_DIR/out")" = "sniplist $version"
run_stream "$(new_case_dir)" "$E2E_DIR/out" --help
check "--help: the usage line" grep -qx 'Usage: sniplist LISTING' "$E2E_DIR/out"
# An 80-column terminal would wrap a longer line.
check "--help: no line longer than 79 columns" test -z "$(awk 'length > 79' "$E2E_DIR/out")"
# The sample's place under the prefix the build was configured with (install_test and
# deb_test check it for a prefix of their own).
check "--help: the sample's place" grep -qxE '  /.*/share/doc/sniplist/sample\.lst' "$E2E_DIR/out"
check "--help: the manual named" grep -q 'See sniplist(1)\.' "$E2E_DIR/out"
check "--help: how to stop a run" grep -q 'Ctrl-C does not stop a run.*Ctrl-Z, then type kill %1' \
  "$E2E_DIR/out"
# An answer that standard output does not take is no success.
if [ -w /dev/full ]; then
  for arg in --help --version; do
    status=0
    (cd "$(new_case_dir)" && exec "$SNIPLIST_BIN" "$arg" </dev/null >/dev/full \
      2>"$E2E_DIR/out.stderr") || status=$?
    expect_status "$arg to a full device" 1
    expect_diagnostic "$arg to a full device" "$E2E_DIR/out" "write error: No space left on device"
  done
fi
for args in "--help x" "--help|x" "-h" "--HELP" "--Version"; do
  IFS='|' read -r -a words <<<"$args"
  dir=$(new_case_dir)
  run_stream "$dir" "$E2E_DIR/out" "${words[@]}"
  name=$(upper_az <<<"${words[*]}")
  expect_status "[$args] is a name" 1
  expect_stream "[$args] is a name" "$E2E_DIR/out" banner cannot-find "$name"
done
# A listing really named --help is reached by a path.
dir=$(new_case_dir)
listing_of "$dir/--help" "Area one|===|A1"
run_stream "$dir" "$E2E_DIR/out" ./--help
expect_status "./--help" 0
expect_areas "./--help" "$dir" "$dir/--help"
# A first "--" ends the options and is dropped, as in every Linux tool: then --help is that
# listing too, and a name starting with a hyphen is the file; "--" alone stays a name.
# "arguments|the listing (in the case directory)"
for case in "--|--help|--help" "--|-x.lst|-x.lst" "--|files.lst|files.lst"; do
  IFS='|' read -r -a words <<<"$case"
  listing=${words[-1]}
  unset 'words[-1]'
  label="[${words[*]}]"
  dir=$(new_case_dir)
  listing_of "$dir/$listing" "Area one|===|A1"
  run_stream "$dir" "$E2E_DIR/out" "${words[@]}"
  expect_status "$label" 0
  expect_areas "$label" "$dir" "$dir/$listing"
  expect_no_stderr "$label" "$E2E_DIR/out"
done
dir=$(new_case_dir)
run_stream "$dir" "$E2E_DIR/out" --
expect_status "[--] alone is a name" 1
expect_stream "[--] alone is a name" "$E2E_DIR/out" banner cannot-find --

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
