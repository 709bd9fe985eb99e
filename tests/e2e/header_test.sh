#!/usr/bin/env bash
# The header check: eight lines are dropped, the ninth must begin with ten hyphens; anything else
# is refused with the bell, and a listing too short for its header ends with a failure report.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

header=("KELP 2.1 listing" "" "  Files on-line" "" "  Name  Size  Date" "  ----  ----  ----" "" "")

# Ninth lines and whether they pass: "accept" or "refuse".
ninth_lines=(
  "accept|----------"
  "accept|-----------"
  "accept|----------Files in area 1"
  "refuse|---------"
  "refuse|"
  "refuse| ----------"
  "refuse|$(printf '\t')----------"
  "refuse|$(printf '\304%.0s' 1 2 3 4 5 6 7 8 9 10)"
  "refuse|=========="
)
for case in "${ninth_lines[@]}"; do
  verdict=${case%%|*} ninth=${case#*|}
  label="ninth line [$ninth]"
  dir=$(new_case_dir)
  write_listing "$dir/kelp.lst" "${header[@]}" "$ninth" "Area one" "========" "ONE.ZIP  100"
  cp "$dir/kelp.lst" "$E2E_DIR/kelp.orig"
  run_stream "$dir" "$E2E_DIR/out" kelp.lst
  if [ "$verdict" = accept ]; then
    expect_status "$label" 0
    expect_stream "$label" "$E2E_DIR/out" banner header accepted area "Area one" completion KELP.LST
  else
    # The bell byte, then the refusal rows; no area file and no scratch file.
    expect_status "$label" 1
    expect_stream "$label" "$E2E_DIR/out" banner header refusal
  fi
  expect_areas "$label" "$dir" "$dir/kelp.lst"
  check "$label: listing unchanged" cmp -s "$dir/kelp.lst" "$E2E_DIR/kelp.orig"
done

# Listings that the reader takes apart differently; the reference derives what each must give.
# Each entry: a label, then the listing's bytes as a printf format.
crlf() { local line out=""; for line in "$@"; do out+="$line\r\n"; done; printf '%s' "$out"; }
reader_cases=(
  "five lines: the sixth read fails|$(crlf 1 2 3 4 5)"
  "eight lines: the ninth read fails|$(crlf 1 2 3 4 5 6 7 8)"
  "nine lines: the title read fails|$(crlf 1 2 3 4 5 6 7 8 ----------)"
  "CR alone ends lines|1\r2\r3\r4\r5\r6\r7\r8\r----------\rTitle\r=\rentry\r"
  "LF alone ends no line|$(for i in $(seq 1 200); do printf 'line %s of a listing\\n' "$i"; done)"
  "LF CR stays inside a line|1\n\r2\n\r3\n\r4\n\r5\n\r6\n\r7\n\r8\n\r----------\n\r"
  "0x00 bytes only|\0\0\0\0\0\0"
  "0x00 bytes vanish|1\0\r\n\0\0\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n-----\0-----\r\nT\0itle\r\n=\r\ne\0ntry\r\n"
  "0x1A ends the data|$(crlf 1 2 3 4 5 6 7 8 ---------- Title = one two)\032$(crlf three ---------- More = four)"
  "a header line of 300 bytes|$(crlf "$(printf 'x%.0s' $(seq 1 300))" 2 3 4 5 6 7 8 ---------- Title = e)"
  "a last line without a line end|$(crlf 1 2 3 4 5 6 7 8 ---------- Title = one)two"
)
for case in "${reader_cases[@]}"; do
  label=${case%%|*} format=${case#*|}
  dir=$(new_case_dir)
  # shellcheck disable=SC2059  # the case is a format on purpose
  printf "$format" >"$dir/odd.lst"
  run_stream "$dir" "$E2E_DIR/out" odd.lst
  expect_listing_status "$label" "$dir/odd.lst"
  expect_stream "$label" "$E2E_DIR/out" banner listing "$dir/odd.lst" ODD.LST
  expect_areas "$label" "$dir" "$dir/odd.lst"
done

# The accept and refuse screens on a terminal, with their colours. With standard input not a
# terminal the run needs no key, so an accepted nine-line listing stops right after "Done!".
require_tmux
for rows in 25 24; do
  dir=$(new_case_dir)
  write_listing "$dir/kelp.lst" "${header[@]}" "---------"
  tmux_start "$dir" 80 "$rows" kelp.lst
  tmux_wait_end
  expect_status "refuse screen 80x$rows" 1
  expect_screen "refuse screen" "$rows" banner header refusal

  dir=$(new_case_dir)
  write_listing "$dir/kelp.lst" "${header[@]}" "----------"
  tmux_stdin=/dev/null
  tmux_start "$dir" 80 "$rows" kelp.lst
  tmux_stdin=""
  tmux_wait_end
  expect_status "accept screen 80x$rows" 1
  expect_screen "accept screen" "$rows" banner header accepted area-start report "Input past end of file"
done

finish
