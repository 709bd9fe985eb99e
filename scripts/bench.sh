#!/usr/bin/env bash
# Whole-run speed of sniplist next to its peers, on listings made by bench/make_listing.py:
#   - stream mode (stdout to a file) against `cat listing > copy`, 1 GiB in 99 areas;
#   - 10,000 small areas against GNU csplit cutting the same listing at the same lines;
#   - mawk and gawk splitting at the same separator lines (when installed);
#   - display mode in a pseudo-terminal (under `script`) against stream mode;
#   - 100 MiB listings with a 0x00 in every entry line, or an LF inside them, against a clean one;
#   - 100,000 small areas against 10,000, per area;
#   - peak resident memory for a 10 MiB and a 1 GiB listing;
#   - the Google benchmarks of the line reader against memchr (when built).
# The commands alternate over several rounds and the medians are compared. Every sniplist run
# is checked against a slow reference split (count of area files and SHA-256 of their
# concatenation), so a fast but wrong run cannot count; the peers' file counts are checked.
#
#   scripts/bench.sh [--rounds N] [--scratch DIR] [--smoke]
#
# --smoke: small listings, one round, only checks that everything works (for CI).
# SNIPLIST_BIN names a built sniplist to use instead of building the release preset;
# SNIPLIST_BENCH_BIN a built sniplist_bench (else it is built when Google Benchmark is there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

rounds=5
smoke=0
scratch=""
usage() { sed -n '2,17s/^# \{0,1\}//p' "$0"; }
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    --rounds=*) rounds=${1#*=} ;;
    --scratch) scratch=${2:?--scratch needs a directory}; shift ;;
    --scratch=*) scratch=${1#*=} ;;
    -h | --help) usage; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[ "$smoke" -eq 1 ] && rounds=1

missing() {
  echo "bench.sh: $1 is not installed; it is needed to $2" >&2
  exit 77
}
command -v python3 >/dev/null || missing python3 "make the listings and check the area files"
[ -x /usr/bin/time ] || missing "GNU time (/usr/bin/time)" "measure peak memory"
[ -n "${EPOCHREALTIME:-}" ] || missing "bash 5" "time the runs"

# --- the binaries ---------------------------------------------------------------------------
jobs=$(nproc 2>/dev/null || echo 2)
if [ -z "${SNIPLIST_BIN:-}" ]; then
  command -v cmake >/dev/null || missing cmake "build sniplist (or set SNIPLIST_BIN)"
  bench_option=()
  if [ "$smoke" -eq 0 ] && [ -z "${SNIPLIST_BENCH_BIN:-}" ] &&
     compgen -G '/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake' >/dev/null; then
    bench_option=(-DSNIPLIST_BENCH=ON)
  fi
  (cd "$root" && cmake --preset release "${bench_option[@]}" >/dev/null &&
    cmake --build build/release -j "$jobs" >/dev/null)
  SNIPLIST_BIN=$root/build/release/sniplist
  if [ "${#bench_option[@]}" -gt 0 ]; then
    SNIPLIST_BENCH_BIN=$root/build/release/bench/sniplist_bench
  fi
fi
[ -x "$SNIPLIST_BIN" ] || { echo "bench.sh: no sniplist at $SNIPLIST_BIN" >&2; exit 1; }
SNIPLIST_BIN=$(cd "$(dirname "$SNIPLIST_BIN")" && pwd)/$(basename "$SNIPLIST_BIN")

# --- the scratch directory ------------------------------------------------------------------
# By default on the disk under build/ (the listings are kept there for the next run); a smoke
# run uses a temporary directory and leaves nothing behind.
if [ "$smoke" -eq 1 ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/sniplist-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
else
  scratch=${scratch:-$root/build/bench-scratch}
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
  trap 'rm -rf "$scratch/work"' EXIT
  free_kib=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
  if [ "$free_kib" -lt $((4 * 1024 * 1024)) ]; then
    echo "bench.sh: $scratch has $((free_kib / 1024)) MiB free; the 1 GiB runs need 4 GiB" >&2
    exit 1
  fi
fi
work=$scratch/work
results=$work/results
rm -rf "$work"
mkdir -p "$work" "$results" "$scratch/listings"

# --- the listings and their reference answers -----------------------------------------------
# NAME AREAS SIZE SEED [VARIANT]
if [ "$smoke" -eq 1 ]; then
  listings=("big 99 2M 1" "many 300 130K 2" "huge 3000 1300K 4" "small 99 256K 3"
    "clean 99 1M 5" "nul 99 1M 5 nul" "lf 99 1M 5 lf")
  big_label="2 MiB" small_label="256 KiB" many_label="300" huge_label="3,000" mid_label="1 MiB"
else
  listings=("big 99 1G 1" "many 10000 4400K 2" "huge 100000 44M 4" "small 99 10M 3"
    "clean 99 100M 5" "nul 99 100M 5 nul" "lf 99 100M 5 lf")
  big_label="1 GiB" small_label="10 MiB" many_label="10,000" huge_label="100,000"
  mid_label="100 MiB"
fi
declare -A listing_path listing_areas listing_expect
for entry in "${listings[@]}"; do
  read -r name areas size seed variant <<<"$entry"
  variant=${variant:-clean}
  path=$scratch/listings/$name-$areas-$size-$seed-$variant.lst
  if [ ! -s "$path" ] || [ "$path" -ot "$root/bench/make_listing.py" ]; then
    echo "making $path" >&2
    python3 "$root/bench/make_listing.py" --areas "$areas" --size "$size" --seed "$seed" \
      --variant "$variant" "$path"
    rm -f "$path.expect"
  fi
  if [ ! -s "$path.expect" ] || [ "$path.expect" -ot "$root/bench/reference_split.py" ]; then
    echo "reference split of $path" >&2
    python3 "$root/bench/reference_split.py" "$path" | tr ' ' ':' >"$path.expect"
  fi
  listing_path[$name]=$path
  listing_areas[$name]=$areas
  listing_expect[$name]=$(cat "$path.expect")
  if [ "${listing_expect[$name]%%:*}" != "$areas" ]; then
    echo "bench.sh: the reference split of $path gives ${listing_expect[$name]%%:*} areas, not $areas" >&2
    exit 1
  fi
done

# --- the commands ---------------------------------------------------------------------------
have() { command -v "$1" >/dev/null; }
# Areas at the same separator lines as the program; the header block before the first one is
# skipped. close() keeps the number of open files at one.
awk_split='/^----------/ { if (out) close(out); n++; out = "AREA" n ".TXT"; next } out { print > out }'
display_command() { printf '%q %q' "$SNIPLIST_BIN" "$1"; }

run_cat() { cat "$1" >copy; }
run_stream() { "$SNIPLIST_BIN" "$1" </dev/null >screen.out; }
# A terminal that takes cursor addressing and UTF-8, whatever the caller's TERM and locale:
# without them the run would not draw at all.
run_display() {
  TERM=xterm LC_ALL=C.UTF-8 script -qfc "$(display_command "$1")" /dev/null </dev/null >/dev/null
}
# Stream mode started the same way as display mode, under `script` with its pseudo-terminal,
# but with standard output a file: the baseline that makes the two modes' own costs comparable,
# since `script` itself takes a fixed time to start and end.
run_streampty() {
  script -qfc "$(display_command "$1") >screen.out" /dev/null </dev/null >/dev/null
}
run_csplit() { csplit -s -z -n 5 -f AREA "$1" '/^----------/' '{*}'; }
run_mawk() { mawk "$awk_split" "$1"; }
run_gawk() { gawk "$awk_split" "$1"; }

wrong=0
area_file_count() { find "$1" -maxdepth 1 -name 'AREA*' | wc -l; }
# check COMMAND LISTING DIR: what a run left must be what it should be.
check() {
  local command=$1 name=$2 dir=$3 want
  case $command in
    stream | display | streampty)
      if ! python3 "$root/bench/reference_split.py" --expect "${listing_expect[$name]}" \
          --check "$dir" "${listing_path[$name]}"; then
        echo "WRONG: sniplist $command on $name" >&2
        wrong=1
      fi
      if [ -e "$dir/TEMP.\$\$\$" ]; then
        echo "WRONG: sniplist $command on $name left TEMP.\$\$\$" >&2
        wrong=1
      fi
      return ;;
    csplit) want=$((listing_areas[$name] + 1)) ;;  # the header block is a piece of its own
    mawk | gawk) want=${listing_areas[$name]} ;;
    cat) cmp -s "$dir/copy" "${listing_path[$name]}" || { echo "WRONG: cat" >&2; wrong=1; }
      return ;;
  esac
  local got
  got=$(area_file_count "$dir")
  if [ "$got" -ne "$want" ]; then
    echo "WRONG: $command on $name made $got files, not $want" >&2
    wrong=1
  fi
}

# timed COMMAND LISTING: one timed run in a fresh directory, then the check (not timed).
# The same command runs once untimed first. On the virtual machine these figures come from, the
# first program to write a lot after another one has freed a lot of memory writes at the host's
# pace, whatever the program (a split of 1 GiB took 1.2-1.7 s there instead of 0.35 s, cat and
# a stand-alone copy loop slowed down the same way); the run before takes that cost.
timed() {
  local command=$1 name=$2 dir=$work/run-$1-$2 start end
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && "run_$command" "${listing_path[$name]}") >/dev/null 2>&1 || true
  rm -rf "$dir"
  mkdir "$dir"
  sync  # what earlier runs left for writing back should not land inside this one
  start=$EPOCHREALTIME
  (cd "$dir" && "run_$command" "${listing_path[$name]}")
  end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$results/$command-$name"
  check "$command" "$name" "$dir"
  rm -rf "$dir"
}

peak_memory() {
  local name=$1 dir=$work/memory-$1
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && /usr/bin/time -f %M -o ../memory.tmp "$SNIPLIST_BIN" "${listing_path[$name]}" \
    </dev/null >/dev/null)
  cat "$work/memory.tmp" >>"$results/memory-$name"
  check stream "$name" "$dir"
  rm -rf "$dir"
}

commands_big=(cat stream)
commands_many=(stream csplit)
have script && commands_big+=(display) && commands_many+=(display streampty)
have csplit && commands_big+=(csplit)
have mawk && commands_big+=(mawk) && commands_many+=(mawk)
have gawk && commands_big+=(gawk) && commands_many+=(gawk)
have csplit || { [ "$smoke" -eq 1 ] && missing csplit "compare with GNU csplit"; }
have csplit || commands_many=("${commands_many[@]/csplit/}")

# Rotated each round, so that no command always runs first or right after the same one.
rotate() {
  local by=$1
  shift
  local list=("$@") count=$#
  for ((i = 0; i < count; i++)); do
    printf '%s\n' "${list[$(((i + by) % count))]}"
  done
}

echo "sniplist $SNIPLIST_BIN" >&2
for ((round = 0; round < rounds; round++)); do
  echo "round $((round + 1)) of $rounds" >&2
  while read -r command; do
    [ -n "$command" ] && timed "$command" big
  done < <(rotate "$round" "${commands_big[@]}")
  while read -r command; do
    [ -n "$command" ] && timed "$command" many
  done < <(rotate "$round" "${commands_many[@]}")
  while read -r name; do
    timed stream "$name"
  done < <(rotate "$round" clean nul lf huge)
  peak_memory small
  peak_memory big
done

google_json=""
if [ "$smoke" -eq 0 ] && [ -n "${SNIPLIST_BENCH_BIN:-}" ] && [ -x "$SNIPLIST_BENCH_BIN" ]; then
  echo "Google benchmarks" >&2
  google_json=$work/google.json
  SNIPLIST_BENCH_DIR=$work "$SNIPLIST_BENCH_BIN" --benchmark_repetitions="$rounds" \
    --benchmark_report_aggregates_only=true --benchmark_out="$google_json" \
    --benchmark_out_format=json >/dev/null
fi

# --- the report -----------------------------------------------------------------------------
python3 - "$results" "$smoke" "$rounds" "$big_label" "$small_label" "$many_label" \
    "$google_json" "$(df -PT "$scratch" | awk 'NR == 2 { print $2 }')" "$huge_label" \
    "$mid_label" <<'EOF'
import json
import os
import statistics
import sys

results, smoke, rounds, big, small, many, google, fstype, huge, mid = sys.argv[1:]
smoke = smoke == "1"


def median(key):
    path = os.path.join(results, key)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return statistics.median(float(line) for line in f if line.strip())


def peak(key):
    path = os.path.join(results, key)
    with open(path) as f:
        return max(int(line) for line in f if line.strip())


print(f"sniplist whole runs: medians of {rounds} alternating round(s), scratch on {fstype}")
rows = [
    (f"cat listing > copy, {big}", "cat-big"),
    (f"sniplist stream mode, {big}, 99 areas", "stream-big"),
    (f"sniplist display mode, {big}, 99 areas", "display-big"),
    (f"GNU csplit, {big}", "csplit-big"),
    (f"mawk, {big}", "mawk-big"),
    (f"gawk, {big}", "gawk-big"),
    (f"sniplist stream mode, {many} areas", "stream-many"),
    (f"sniplist display mode, {many} areas", "display-many"),
    (f"sniplist stream mode under script, {many} areas", "streampty-many"),
    (f"GNU csplit, {many} areas", "csplit-many"),
    (f"mawk, {many} areas", "mawk-many"),
    (f"gawk, {many} areas", "gawk-many"),
    (f"sniplist stream mode, {huge} areas", "stream-huge"),
    (f"sniplist stream mode, {mid}, clean", "stream-clean"),
    (f"sniplist stream mode, {mid}, 0x00 in every line", "stream-nul"),
    (f"sniplist stream mode, {mid}, LFs inside lines", "stream-lf"),
]
for label, key in rows:
    value = median(key)
    if value is not None:
        print(f"  {label:<50} {value:8.3f} s")

checks = []


def ratio(label, top, bottom, limit, at_most=True, scale=1.0):
    a, b = median(top), median(bottom)
    if a is None or b is None:
        print(f"  {label:<50} {'-':>8}   (not measured: a tool is missing)")
        return
    value = a / (b * scale)
    met = value <= limit if at_most else value >= limit
    checks.append(met)
    sign = "<=" if at_most else ">="
    verdict = "" if smoke else ("met" if met else "MISSED")
    print(f"  {label:<50} {value:8.2f}x  target {sign} {limit:.2f}x  {verdict}")


print("Ratios")
ratio(f"stream / cat, {big}", "stream-big", "cat-big", 1.0)
ratio(f"stream / csplit, {many} areas", "stream-many", "csplit-many", 1.3)
# Both under `script`, so that its start-up, the same for both, is not charged to display mode.
ratio(f"display / stream, both under script, {many} areas", "display-many", "streampty-many", 1.0)
ratio(f"0x00 in every line / clean, {mid}", "stream-nul", "stream-clean", 1.5)
ratio(f"LFs inside lines / clean, {mid}", "stream-lf", "stream-clean", 1.5)
# Linear: the time per area stays what it is for a tenth of the areas.
ratio(f"per area, {huge} / {many} areas", "stream-huge", "stream-many", 1.25,
      scale=int(huge.replace(",", "")) / int(many.replace(",", "")))
print("For comparison (no target)")
for label, top, bottom in ((f"display / stream, {big}, 99 areas", "display-big", "stream-big"),
                           (f"display under script / stream, {many} areas", "display-many",
                            "stream-many")):
    a, b = median(top), median(bottom)
    if a is not None and b is not None:
        print(f"  {label:<50} {a / b:8.2f}x")
for peer in ("csplit", "mawk", "gawk"):
    a, b = median(f"{peer}-big"), median("stream-big")
    if a is not None:
        label = f"{peer} / sniplist stream, {big}"
        print(f"  {label:<50} {a / b:8.2f}x")

small_kib, big_kib = peak("memory-small"), peak("memory-big")
flat = abs(big_kib - small_kib) <= 1024
bounded = max(small_kib, big_kib) <= 16 * 1024
checks.append(flat and bounded)
verdict = "" if smoke else ("met" if flat and bounded else "MISSED")
print("Peak resident memory (largest of the rounds)")
print(f"  {small}: {small_kib} KiB, {big}: {big_kib} KiB"
      f"  target <= 16384 KiB and within 1024 KiB  {verdict}")

if google:
    with open(google) as f:
        runs = json.load(f)["benchmarks"]
    speed = {}
    for run in runs:
        if run.get("aggregate_name") == "median":
            speed[run["run_name"]] = run.get("bytes_per_second", 0.0)
    print("Google benchmarks (medians)")
    for name, value in speed.items():
        print(f"  {name:<50} {value / 2**30:8.2f} GiB/s")
    reader, scan = speed.get("BM_ListingReader"), speed.get("BM_MemchrLineEnds")
    if reader and scan:
        met = reader / scan >= 0.5
        checks.append(met)
        print(f"  {'line reader / memchr scan':<50} {reader / scan:8.2f}x  target >= 0.50x  "
              f"{'met' if met else 'MISSED'}")

if smoke:
    print("smoke run: every run was checked; the times are not judged")
elif all(checks):
    print("all targets met")
else:
    print("some targets MISSED")
EOF

if [ "$wrong" -ne 0 ]; then
  echo "bench.sh: some runs gave wrong area files; their times do not count" >&2
  exit 1
fi
