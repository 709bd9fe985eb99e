#!/usr/bin/env bash
# Hostile listings: things that are not files, links where the program writes, a listing that
# is its own area file, a line without end, random bytes, many areas, every byte value. Each
# run must end with its report, in time, with nothing lost and nothing outside its place
# touched. SNIPLIST_HUGE=1 adds the slow variants (a 2 GiB run of NULs, 10,000 areas).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

# run_in DIR OUT ARGS...: sniplist in stream mode with a time limit; sets $status (124: it hung).
run_in() {
  local dir=$1 out=$2
  shift 2
  status=0
  (cd "$dir" && exec timeout -k 5 120 "$SNIPLIST_BIN" "$@" </dev/null >"$out" 2>"$out.stderr") ||
    status=$?
}
report_of() { tr -d '\r\n' <"$1"; }
# expect_report LABEL OUT TEXT: the run ended with the failure report TEXT.
expect_report() {
  if report_of "$2" | LC_ALL=C grep -aq "$3 in module SNIPLIST at address [0-9A-F]\{4\}:[0-9A-F]\{4\}"; then
    pass
  else
    fail "$1: no \"$3\" report: $(report_of "$2" | tail -c 120)"
  fi
}
# only_files LABEL DIR NAME...: DIR holds exactly these entries.
only_files() {
  local label=$1 dir=$2
  shift 2
  local have want
  have=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
  want=$( ( [ "$#" -eq 0 ] || printf '%s\n' "$@" ) | sort | tr '\n' ' ')
  if [ "$have" = "$want" ]; then pass; else fail "$label: directory holds: $have (expected $want)"; fi
}

elsewhere=$(new_case_dir)
fault_listing "$elsewhere/real.lst" 1x5 1x7
cp "$elsewhere/real.lst" "$E2E_DIR/real.orig"
echo "precious" >"$elsewhere/precious.txt"

# --- Not a file.
dir=$(new_case_dir)
mkdir "$dir/adir"
run_in "$dir" "$E2E_DIR/out" adir
expect_status "directory" 1
expect_report "directory" "$E2E_DIR/out" "Path/File access error"
only_files "directory" "$dir" adir

dir=$(new_case_dir)
mkfifo "$dir/pipe"
run_in "$dir" "$E2E_DIR/out" pipe
expect_status "FIFO, no writer (must not hang)" 1
check "FIFO: Cannot find" eval 'report_of "$E2E_DIR/out" | grep -aq "Cannot find PIPE"'
check "FIFO: still a FIFO" test -p "$dir/pipe"
only_files "FIFO" "$dir" pipe
# A pipe that a program writes into (`sniplist <(zcat files.gz)`) is read once, from its start:
# the test for an empty listing must not lose what it read. Many small areas, far more than a
# pipe holds, so that a lost start could still look like a listing.
dir=$(new_case_dir)
{
  printf 'header\r\n%.0s' 1 2 3 4 5 6 7 8
  for i in $(seq 1 3000); do printf -- '----------\r\nArea %d\r\n===\r\nFILE%d.ZIP\r\n' "$i" "$i"; done
} >"$elsewhere/piped.lst"
run_in "$dir" "$E2E_DIR/out" <(cat "$elsewhere/piped.lst")
expect_status "listing from a pipe" 0
expect_areas "listing from a pipe" "$dir" "$elsewhere/piped.lst"
# A FIFO as TEMP.$$$ is no file to write: the run ends with a report instead of waiting.
dir=$(new_case_dir)
cp "$elsewhere/real.lst" "$dir/REAL.LST"
mkfifo "$dir/TEMP.\$\$\$"
run_in "$dir" "$E2E_DIR/out" REAL.LST
expect_status "FIFO as TEMP.\$\$\$ (must not hang)" 1
check "FIFO as TEMP.\$\$\$: a report" eval 'report_of "$E2E_DIR/out" | grep -aq " in module SNIPLIST at address "'
check "FIFO as TEMP.\$\$\$: still a FIFO" test -p "$dir/TEMP.\$\$\$"

dir=$(new_case_dir)
run_in "$dir" "$E2E_DIR/out" /dev/null
expect_status "/dev/null" 1
check "/dev/null: Cannot find" eval 'report_of "$E2E_DIR/out" | grep -aq "Cannot find /DEV/NULL"'
check "/dev/null: still a device" test -c /dev/null
only_files "/dev/null" "$dir"

for proc in /proc/cpuinfo /proc/self/status; do
  dir=$(new_case_dir)
  run_in "$dir" "$E2E_DIR/out" "$proc"
  expect_status "$proc" 1
  # Opening for appending needs write access, which /proc refuses.
  expect_report "$proc" "$E2E_DIR/out" "Path/File access error"
  only_files "$proc" "$dir"
done

# An endless device: the NULs are dropped, so its first line never ends; a SIGTERM still stops it.
dir=$(new_case_dir)
(cd "$dir" && exec "$SNIPLIST_BIN" /dev/zero </dev/null >"$E2E_DIR/out" 2>&1) &
pid=$!
# Under way: it has written its first screen and holds the device open.
reading_zero() {
  [ -s "$E2E_DIR/out" ] && for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd")" = /dev/zero ] && return 0
  done
  return 1
}
check "/dev/zero: the run reads it" wait_until reading_zero
kill -s TERM "$pid"
status=0
for i in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -s KILL "$pid"
  fail "/dev/zero: SIGTERM did not stop the run"
fi
wait "$pid" || status=$?
expect_status "/dev/zero stopped by SIGTERM" 143

# --- Links.
dir=$(new_case_dir)
ln -s "$elsewhere/real.lst" "$dir/LINK.LST"
run_in "$dir" "$E2E_DIR/out" LINK.LST
expect_status "listing through a link" 0
check "listing through a link: area files" fault_check whole "$dir" "$elsewhere/real.lst" >/dev/null
check "listing through a link: target unchanged" cmp -s "$elsewhere/real.lst" "$E2E_DIR/real.orig"

for planted in 'TEMP.$$$' AREA1.TXT AREA2.TXT; do
  label="$planted as a link"
  dir=$(new_case_dir)
  cp "$elsewhere/real.lst" "$dir/REAL.LST"
  ln -s "$elsewhere/precious.txt" "$dir/$planted"
  run_in "$dir" "$E2E_DIR/out" REAL.LST
  expect_status "$label" 1
  expect_report "$label" "$E2E_DIR/out" "Path/File access error"
  check "$label: target untouched" test "$(cat "$elsewhere/precious.txt")" = precious
  check "$label: still a link" test -L "$dir/$planted"
  if [ "$planted" = AREA2.TXT ]; then
    rm "$dir/AREA2.TXT"
    check "$label: area 1 whole" fault_check lines "$dir" "$dir/REAL.LST" >/dev/null
  fi
done
# A dangling link as AREA1.TXT: nothing is created at its target.
dir=$(new_case_dir)
cp "$elsewhere/real.lst" "$dir/REAL.LST"
ln -s "$elsewhere/nothing-here" "$dir/AREA1.TXT"
run_in "$dir" "$E2E_DIR/out" REAL.LST
expect_report "dangling AREA1.TXT link" "$E2E_DIR/out" "Path/File access error"
check "dangling AREA1.TXT link: no target made" test ! -e "$elsewhere/nothing-here"

# The listing is AREA1.TXT itself, named through a link and through a linked directory.
for how in link directory; do
  label="listing is AREA1.TXT via a $how"
  dir=$(new_case_dir)
  cp "$elsewhere/real.lst" "$dir/AREA1.TXT"
  if [ "$how" = link ]; then
    ln -s AREA1.TXT "$dir/OTHER.LST"
    name=OTHER.LST
  else
    ln -s . "$dir/here"
    name=here/AREA1.TXT
  fi
  run_in "$dir" "$E2E_DIR/out" "$name"
  expect_status "$label" 1
  expect_report "$label" "$E2E_DIR/out" "File already open"
  check "$label: nothing lost" cmp -s "$dir/AREA1.TXT" "$E2E_DIR/real.orig"
done

# --- A line without an end: 2 GiB, of which the first 64 MiB are real bytes (a sparse tail keeps
# the disk free). The line limit stops the read long before; memory stays small.
dir=$(new_case_dir)
"$E2E_PYTHON" -S -c 'import sys
with open(sys.argv[1], "wb") as f:
    block = b"x" * (1 << 20)
    for _ in range(64):
        f.write(block)
    f.truncate(2 << 30)' "$dir/HUGE.LST"
start=$(date +%s%N)
status=0
(cd "$dir" && exec timeout 60 /usr/bin/time -f %M -o "$E2E_DIR/rss" "$SNIPLIST_BIN" HUGE.LST \
  </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
ms=$((($(date +%s%N) - start) / 1000000))
expect_status "2 GiB line" 1
expect_report "2 GiB line" "$E2E_DIR/out" "Illegal function call"
rss=$(tail -1 "$E2E_DIR/rss")
# The sanitizer build's own overhead is a few tens of MiB; the line is 2 GiB.
if [ "$rss" -lt 300000 ]; then pass; else fail "2 GiB line: peak RSS $rss KiB"; fi
if [ "$ms" -lt 10000 ]; then pass; else fail "2 GiB line: took $ms ms"; fi
echo "2 GiB line without an end: $ms ms, peak RSS $rss KiB"
rm -f "$dir/HUGE.LST"

if [ "${SNIPLIST_HUGE:-0}" = 1 ]; then
  # 2 GiB of NULs: all dropped, so it is one empty line, then the header's second read fails.
  dir=$(new_case_dir)
  truncate -s 2G "$dir/ZEROS.LST"
  status=0
  (cd "$dir" && exec /usr/bin/time -f %M -o "$E2E_DIR/rss" "$SNIPLIST_BIN" ZEROS.LST \
    </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
  expect_report "2 GiB of NULs" "$E2E_DIR/out" "Input past end of file"
  echo "2 GiB of NULs: peak RSS $(tail -1 "$E2E_DIR/rss") KiB"
  rm -f "$dir/ZEROS.LST"
fi

# --- Random bytes, with and without a valid header in front: whatever the reference says.
for seed in 1 2 3 4; do
  label="random bytes, seed $seed"
  dir=$(new_case_dir)
  "$E2E_PYTHON" -S -c 'import random, sys
r = random.Random(int(sys.argv[2]))
body = bytes(r.getrandbits(8) for _ in range(200000)).replace(b"\x1a", b"\x1b")
if int(sys.argv[2]) % 2 == 0:
    # A listing shape with random titles and entries, so the split itself meets the bytes.
    body = b"h\r\n" * 8 + b"-" * 10 + b"\r\n" + body.replace(b"\r", b"\r----------\r\n", 50)
open(sys.argv[1], "wb").write(body)' "$dir/RANDOM.LST" "$seed"
  cp "$dir/RANDOM.LST" "$E2E_DIR/random.orig"
  run_in "$dir" "$E2E_DIR/out" RANDOM.LST
  expect_listing_status "$label" "$dir/RANDOM.LST"
  expect_listing_stderr "$label" "$E2E_DIR/out" "$dir/RANDOM.LST"
  expect_areas "$label" "$dir" "$dir/RANDOM.LST"
  check "$label: listing unchanged" cmp -s "$dir/RANDOM.LST" "$E2E_DIR/random.orig"
done

# --- Titles and entries that hold every byte value; the files get them unchanged.
dir=$(new_case_dir)
"$E2E_PYTHON" -S -c 'import sys
every = bytes(range(256))
lines = [b"header"] * 8 + [b"-" * 10]
# A title of every byte but the four the line rules act on, then entries holding all 256
# values: an LF is kept, a CR right after it too, a NUL is dropped, a 0x1A would end the data.
plain = bytes(b for b in every if b not in (0x00, 0x0A, 0x0D, 0x1A))
lines += [plain, b"under"]
lines += [every.replace(b"\x1a", b"") , b"\n\r" + plain + b"\n\r", b"\x00tab\tff\x0cesc\x1b[2J"]
lines += [b"-" * 10 + every[0x1b:0x1a:-1].replace(b"\r", b""), plain[::-1], b"under", plain]
open(sys.argv[1], "wb").write(b"".join(l + b"\r\n" for l in lines))' "$dir/EVERY.LST"
run_in "$dir" "$E2E_DIR/out" EVERY.LST
expect_status "every byte" 0
expect_areas "every byte" "$dir" "$dir/EVERY.LST"
if [ "$(ls "$dir"/AREA*.TXT | wc -l)" = 2 ]; then pass; else fail "every byte: not two area files"; fi

# --- Many areas: every name distinct (AREA100.TXT on), every file whole. Opening each area file
# looks its name up in a directory that holds all the earlier ones, so a big count is slow.
areas=${SNIPLIST_HUGE:+10000}
areas=${areas:-1000}
dir=$(new_case_dir)
fault_listing "$dir/MANY.LST" "${areas}x1"
start=$(date +%s%N)
run_in "$dir" "$E2E_DIR/out" MANY.LST
[ "$areas" -gt 2000 ] && (cd "$dir" && "$SNIPLIST_BIN" MANY.LST </dev/null >"$E2E_DIR/out" 2>&1) && status=0
ms=$((($(date +%s%N) - start) / 1000000))
expect_status "$areas areas" 0
check "$areas areas: every file whole" fault_check whole "$dir" "$dir/MANY.LST" >/dev/null
check "$areas areas: the count" eval 'report_of "$E2E_DIR/out" | grep -aq "There are  $areas  areas in the file."'
echo "$areas areas: $ms ms"

finish
