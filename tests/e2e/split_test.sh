#!/usr/bin/env bash
# Splitting: each area of a listing becomes AREAn.TXT in the current directory, byte for byte,
# with the progress rows on screen; the scratch file carries the count and is gone at the end.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

rule=$(printf '\304%.0s' $(seq 1 80))
heading="    SnipLIST! has been through here!! This file contains listings for :"

# --- One area with three entries, spelled out: heading, title, rule, entries, no closing rule -
dir=$(new_case_dir)
listing_of "$dir/one.lst" "Area one|========|ONE.ZIP  100|TWO.ZIP  200|THREE.ZIP  300"
run_stream "$dir" "$E2E_DIR/out" one.lst
expect_status "one area" 0
expect_stream "one area" "$E2E_DIR/out" banner header accepted area "Area one" completion ONE.LST
printf '%s\r\n' "$heading" "Area one" "$rule" "ONE.ZIP  100" "TWO.ZIP  200" "THREE.ZIP  300" \
  >"$E2E_DIR/expected"
check "one area: AREA1.TXT" cmp "$dir/AREA1.TXT" "$E2E_DIR/expected"
if [ "$(cd "$dir" && ls -A)" = "$(printf 'AREA1.TXT\none.lst')" ]; then pass; else
  fail "one area: the directory holds $(cd "$dir" && ls -A | tr '\n' ' ')"
fi

# --- Listings whose area files the reference derives: "label" then the areas as for
# listing_of ("TITLE|UNDER|ENTRY..." each; "" is a separator with nothing after it).
tab=$(printf '\t')
case_names=()
case_areas=()
add_case() { case_names+=("$1"); shift; local IFS=$'\036'; case_areas+=("$*"$'\036'); }
add_case "two areas" "Area one|===|A1|A2" "Area two|===|B1"
add_case "an empty area" "Area one|===|A1" "Empty area|===" "Area three|===|C1"
add_case "an empty last area" "Area one|===|A1" "Last area|==="
add_case "empty entry lines" "Area one|===||A1||" "Area two|===|"
add_case "an empty title" "|===|A1"
add_case "ten hyphens and text end an area" "Area one|===|A1|----------more text|B1"
add_case "nine hyphens do not" "Area one|===|A1|---------|A2"
add_case "a title of ten hyphens is a title" "----------Title|----------|A1"
add_case "control bytes stay in the file" "Tab${tab}title $(printf '\001\033\010')|===|x${tab}y|$(printf '\177\377')"
add_case "code page 437 bytes" "$(printf 'Caf\202 \304\315')|===|$(printf '\263 \260\261\262 \333')"
add_case "ends right after a separator" "Area one|===|A1" ""
add_case "ends right after a title" "Area one|===|A1" "Area two"
add_case "ends right after the first title" "Only title"
many=()
for i in $(seq 1 101); do many+=("Area $i|===|Entry of area $i"); done
add_case "areas 1 to 101: from 100 on every digit is kept" "${many[@]}"
many=()
for i in $(seq 1 98); do many+=("Area $i|===|Entry $i"); done
add_case "area 99 ends after its title" "${many[@]}" "Area 99"
for i in "${!case_names[@]}"; do
  label=${case_names[$i]}
  IFS=$'\036' read -r -a areas <<<"${case_areas[$i]}"
  dir=$(new_case_dir)
  listing_of "$dir/case.lst" "${areas[@]}"
  run_stream "$dir" "$E2E_DIR/out" case.lst
  expect_listing_status "$label" "$dir/case.lst"
  expect_stream "$label" "$E2E_DIR/out" banner listing "$dir/case.lst" CASE.LST
  expect_areas "$label" "$dir" "$dir/case.lst"
  expect_listing_stderr "$label" "$E2E_DIR/out" "$dir/case.lst"
done

# A line feed inside a title ends the row on screen, is CR LF in stream mode, and stays a bare
# line feed in the area file.
dir=$(new_case_dir)
write_listing "$dir/lf.lst" 1 2 3 4 5 6 7 8 ---------- "$(printf 'Title with\na line feed')" = A1
run_stream "$dir" "$E2E_DIR/out" lf.lst
expect_stream "line feed in a title" "$E2E_DIR/out" banner listing "$dir/lf.lst" LF.LST
expect_areas "line feed in a title" "$dir" "$dir/lf.lst"

# --- CR alone as line end gives the same files as CR LF ---------------------------------------
dir=$(new_case_dir)
listing_of "$dir/crlf.lst" "Area one|===|A1|A2" "Area two|===|B1"
tr -d '\n' <"$dir/crlf.lst" >"$dir/cr.lst"
run_stream "$dir" "$E2E_DIR/out" cr.lst
mkdir "$dir/crlf"
(cd "$dir/crlf" && "$SNIPLIST_BIN" ../crlf.lst </dev/null >/dev/null)
check "CR alone: AREA1.TXT as with CR LF" cmp "$dir/AREA1.TXT" "$dir/crlf/AREA1.TXT"
check "CR alone: AREA2.TXT as with CR LF" cmp "$dir/AREA2.TXT" "$dir/crlf/AREA2.TXT"

# --- A listing elsewhere, named in lower case: the area files land in the current directory --
dir=$(new_case_dir)
mkdir -p "$dir/Work" "$dir/Lists"
listing_of "$dir/Lists/Files.LST" "Area one|===|A1" "Area two|===|B1"
run_stream "$dir/Work" "$E2E_DIR/out" '..\lists\files.lst'
expect_stream "listing elsewhere" "$E2E_DIR/out" banner listing "$dir/Lists/Files.LST" '..\LISTS\FILES.LST'
expect_areas "listing elsewhere" "$dir/Work" "$dir/Lists/Files.LST"
if [ -z "$(ls "$dir/Lists" | grep -v Files.LST || true)" ]; then pass; else
  fail "listing elsewhere: files written next to the listing"
fi

# --- Files left from an earlier run: TEMP.$$$ and AREA1.TXT are replaced, AREA7.TXT is not
# touched, and no scratch file remains.
dir=$(new_case_dir)
listing_of "$dir/two.lst" "Area one|===|A1" "Area two|===|B1"
head -c 3000 /dev/urandom >"$dir/TEMP.\$\$\$"
head -c 3000 /dev/urandom >"$dir/AREA1.TXT"
echo "from an earlier run" >"$dir/AREA7.TXT"
cp "$dir/AREA7.TXT" "$dir/AREA7.TXT.orig"
run_stream "$dir" "$E2E_DIR/out" two.lst
expect_stream "leftover files" "$E2E_DIR/out" banner listing "$dir/two.lst" TWO.LST
expect_areas "leftover files" "$dir" "$dir/two.lst" --keep AREA7.TXT

# A leftover scratch file in lower case is the same file: emptied, rewritten, deleted.
dir=$(new_case_dir)
listing_of "$dir/two.lst" "Area one|===|A1"
echo "old scratch" >"$dir/temp.\$\$\$"
run_stream "$dir" "$E2E_DIR/out" two.lst
expect_areas "leftover temp.\$\$\$" "$dir" "$dir/two.lst"

# Old area files under two spellings of one name are both cleared away: area 1 is written to
# AREA1.TXT, not into whichever of them the lookup would pick.
dir=$(new_case_dir)
listing_of "$dir/two.lst" "Area one|===|A1" "Area two|===|B1"
echo "from an earlier run" >"$dir/AREA1.TXT"
echo "from another earlier run" >"$dir/area1.txt"
echo "and another" >"$dir/Area2.txt"
run_stream "$dir" "$E2E_DIR/out" two.lst
expect_areas "leftover files in two cases" "$dir" "$dir/two.lst"

# --- Area files that cannot be written: the run ends before anything is written to them ------
# "setup|failure text|scene after the banner" (the listing's one area is "Area one").
blocked_cases=(
  "readonly|Path/File access error"
  "flock|Permission denied"
  "link|Path/File access error"
)
for case in "${blocked_cases[@]}"; do
  setup=${case%%|*} text=${case#*|}
  label="AREA1.TXT $setup"
  dir=$(new_case_dir)
  listing_of "$dir/one.lst" "Area one|===|A1"
  case $setup in
    readonly) echo "keep me" >"$dir/AREA1.TXT" && chmod a-w "$dir/AREA1.TXT" ;;
    flock) echo "keep me" >"$dir/AREA1.TXT" && lock_with flock "$dir/AREA1.TXT" ;;
    link) echo "keep me" >"$dir/target" && ln -s target "$dir/AREA1.TXT" ;;
  esac
  # A copy of its own each time: a copy of the read-only file is read-only too.
  cp "$dir/AREA1.TXT" "$dir.area1.orig"
  run_stream "$dir" "$E2E_DIR/out" one.lst
  [ "$setup" = flock ] && { kill "$locker"; wait "$locker" 2>/dev/null || true; }
  expect_status "$label" 1
  expect_stream "$label" "$E2E_DIR/out" banner header accepted area "Area one" report "$text"
  check "$label: unchanged" cmp -s "$dir/AREA1.TXT" "$dir.area1.orig"
done

# --- The listing is one of the program's own files in the current directory: refused when the
# program opens it a second time, and left unchanged.
for name in AREA1.TXT area1.txt TEMP.\$\$\$ temp.\$\$\$; do
  dir=$(new_case_dir)
  listing_of "$dir/$name" "Area one|===|A1"
  cp "$dir/$name" "$E2E_DIR/listing.orig"
  upper=$(upper_az <<<"$name")
  run_stream "$dir" "$E2E_DIR/out" "$name"
  label="listing named $name"
  expect_status "$label" 1
  if [ "$upper" = AREA1.TXT ]; then
    # Clearing away the old area file opens the listing again.
    expect_stream "$label" "$E2E_DIR/out" banner header accepted area "Area one" report "File already open"
  else
    # Writing the count into the scratch file opens the listing again.
    expect_stream "$label" "$E2E_DIR/out" banner header accepted area-start report "File already open"
  fi
  check "$label: unchanged" cmp -s "$dir/$name" "$E2E_DIR/listing.orig"
done

# --- The listing reached through links: a symbolic link is read like the file; an area file that
# is a hard link to the listing is the listing itself, never cleared away while it is read.
dir=$(new_case_dir)
mkdir "$dir/real"
listing_of "$dir/real/files.lst" "Area one|===|A1" "Area two|===|B1"
ln -s real/files.lst "$dir/link.lst"
run_stream "$dir" "$E2E_DIR/out" link.lst
expect_stream "listing by a symbolic link" "$E2E_DIR/out" banner listing "$dir/real/files.lst" LINK.LST
expect_areas "listing by a symbolic link" "$dir" "$dir/real/files.lst"

dir=$(new_case_dir)
listing_of "$dir/files.lst" "Area one|===|A1" "Area two|===|B1"
cp "$dir/files.lst" "$E2E_DIR/listing.orig"
ln "$dir/files.lst" "$dir/AREA1.TXT"
run_stream "$dir" "$E2E_DIR/out" files.lst
expect_stream "AREA1.TXT a hard link to the listing" "$E2E_DIR/out" banner header accepted \
  area "Area one" report "File already open"
check "AREA1.TXT a hard link to the listing: unchanged" cmp -s "$dir/files.lst" "$E2E_DIR/listing.orig"

# --- Standard output a pipe that closes early: every area file is still written.
dir=$(new_case_dir)
listing_of "$dir/files.lst" "Area one|===|A1" "Area two|===|B1" "Area three|===|C1"
status=0
(cd "$dir" && "$SNIPLIST_BIN" files.lst </dev/null 2>"$E2E_DIR/out.stderr" | head -c 10 >/dev/null) ||
  status=$?
expect_status "output into a closed pipe" 0
expect_areas "output into a closed pipe" "$dir" "$dir/files.lst"

# --- The longest line: 32767 bytes are read whole, one byte more ends the run with "Illegal
# function call" (the area file keeps its heading lines).
longest=$(printf 'x%.0s' $(seq 1 32767))
dir=$(new_case_dir)
write_listing "$dir/long.lst" 1 2 3 4 5 6 7 8 ---------- "$longest" = "$longest" "${longest:1}"
run_stream "$dir" "$E2E_DIR/out" long.lst
expect_stream "lines of 32767 bytes" "$E2E_DIR/out" banner listing "$dir/long.lst" LONG.LST
expect_areas "lines of 32767 bytes" "$dir" "$dir/long.lst"
write_listing "$dir/long.lst" 1 2 3 4 5 6 7 8 ---------- "Title" = "$longest" "A$longest"
rm -f "$dir"/AREA*.TXT
run_stream "$dir" "$E2E_DIR/out" long.lst
expect_stream "a line of 32768 bytes" "$E2E_DIR/out" banner header accepted area "Title" \
  report "Illegal function call"
check "a line of 32768 bytes: the line on standard error names the longest line" \
  grep -q "^sniplist: LONG.LST: Illegal function call: a line of the listing is longer than 32,767 bytes" \
  "$E2E_DIR/out.stderr"
printf '%s\r\n' "$heading" "Title" "$rule" "$longest" >"$E2E_DIR/expected"
check "a line of 32768 bytes: AREA1.TXT" cmp "$dir/AREA1.TXT" "$E2E_DIR/expected"

# --- A full medium (a file size limit): "Disk full", and the area file keeps what was stored.
# Area files are written through a large buffer: an area bigger than it meets the limit while
# it is copied; a small last area meets it when the split writes it out at the listing's end,
# before any completion report.
# big_listing FILE ENTRIES: one area of ENTRIES entry lines of 60 bytes.
big_listing() {
  "$E2E_PYTHON" -S -c 'import sys
lines = [b"h"] * 8 + [b"-" * 10, b"Area one", b"==="]
lines += [b"FILE%06d.ZIP  12-01-94  An entry long enough to fill a file" % i
          for i in range(int(sys.argv[2]))]
open(sys.argv[1], "wb").write(b"".join(line + b"\r\n" for line in lines))' "$1" "$2"
}
for entries in 20000 300; do
  label="disk full, $entries entries"
  dir=$(new_case_dir)
  big_listing "$dir/big.lst" "$entries"
  status=0
  (cd "$dir" && ulimit -f 8 && trap '' XFSZ && exec "$SNIPLIST_BIN" big.lst </dev/null \
    >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
  expect_status "$label" 1
  expect_stream "$label" "$E2E_DIR/out" banner header accepted area "Area one" report "Disk full"
  size=$(stat -c %s "$dir/AREA1.TXT")
  if [ "$size" -le 8192 ]; then pass; else fail "$label: AREA1.TXT has $size bytes"; fi
  check "$label: AREA1.TXT keeps the start of the area" \
    screen_py areas-prefix "$dir" "$dir/big.lst" --any-prefix
done

# --- The progress rows on a terminal: row 12 is blanked in columns 1-78 only, so a shorter title
# after one of 80 and one of 79 characters leaves their last characters in columns 79 and 80; a
# title of 85 characters wraps onto row 13, which nothing blanks; a tab expands and a line feed
# ends the row, while the area files get the bytes unchanged. The listing
# ends right after the last title, so the screen stays as the last area painted it.
require_tmux
title80=$(printf 'Title of eighty characters %.0s' 1 2 3)
title80=${title80:0:78}XY
title79=${title80:0:78}Z
title85="$(printf 'w%.0s' $(seq 1 80))WRAPS"
dir=$(new_case_dir)
write_listing "$dir/rows.lst" 1 2 3 4 5 6 7 8 ---------- "$title85" === A1 ---------- "$title80" \
  === B1 ---------- "$title79" === C1 ---------- "Short${tab}tabbed title" === D1 ---------- \
  "$(printf 'Line\nfeed')" === E1 ---------- "Last title"
for rows in 25 24; do
  rm -f "$dir"/AREA*.TXT "$dir/TEMP.\$\$\$"
  tmux_stdin=/dev/null
  tmux_start "$dir" 80 "$rows" rows.lst
  tmux_stdin=""
  tmux_wait_end
  expect_status "progress rows 80x$rows" 1
  expect_screen "progress rows" "$rows" banner listing "$dir/rows.lst" ROWS.LST
done
expect_areas "progress rows" "$dir" "$dir/rows.lst"

finish
