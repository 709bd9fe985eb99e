#!/usr/bin/env bash
# The whole run on the shipped sample listing: every area file byte for byte against the files
# kept in expected/sample, the whole standard output in stream mode, the final screen.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

sample="$SNIPLIST_SOURCE/examples/sample.lst"
expected="$E2E_HERE/expected/sample"

# expect_sample_areas LABEL DIR: DIR holds exactly the expected area files and no scratch file.
expect_sample_areas() {
  local label=$1 dir=$2 file
  local want got
  want=$(cd "$expected" && ls | sort)
  got=$(cd "$dir" && ls -A | grep -v -x -e lists -e SAMPLE.LST | sort)
  if [ "$want" = "$got" ]; then pass; else
    fail "$label: files $(echo $got), expected $(echo $want)"
  fi
  for file in "$expected"/*; do
    check "$label: $(basename "$file")" cmp "$file" "$dir/$(basename "$file")"
  done
}

# Named by a relative path into a directory of its own (the checkout's path may hold names the
# name rules refuse): the area files land in the current directory, not next to the listing.
dir=$(new_case_dir)
mkdir "$dir/lists"
cp "$sample" "$dir/lists/sample.lst"
run_stream "$dir" "$E2E_DIR/out" 'lists\sample.lst'
expect_status "sample" 0
expect_stream "sample" "$E2E_DIR/out" banner listing "$sample" 'LISTS\SAMPLE.LST'
expect_no_stderr "sample" "$E2E_DIR/out"
expect_sample_areas "sample" "$dir"

# Copied into the current directory and named in lower case, on terminals of several heights:
# the final screen is the completion report with its colours, the cursor shown on row 21; on a
# terminal of 20 rows the report has scrolled up one row, so the cursor has a row of its own.
require_tmux
for rows in 25 24 20; do
  dir=$(new_case_dir)
  cp "$sample" "$dir/SAMPLE.LST"
  tmux_start "$dir" 80 "$rows" sample.lst
  tmux_wait_end
  expect_status "sample 80x$rows" 0
  expect_screen "sample" "$rows" banner listing "$dir/SAMPLE.LST" SAMPLE.LST
  expect_sample_areas "sample 80x$rows" "$dir"
done

finish
