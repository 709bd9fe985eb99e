#!/usr/bin/env bash
# Whole-run speed of sniplist next to its peers, on listings made by bench/make_listing.py:
#   - stream mode (stdout to a file) against `cat listing > copy`, 1 GiB in 99 areas, and 1 GiB
#     in 3 areas (little to share out among the areas);
#   - 10,000 small areas against GNU csplit cutting the same listing at the same lines;
#   - the sample listing (4 areas) against csplit, process start included: a batch of runs one
#     after another, each in a directory of its own, is one timing;
#   - mawk and gawk splitting at the same separator lines (when installed);
#   - display mode in a pseudo-terminal (under `script`) against stream mode;
#   - 100 MiB listings with a 0x00 in every entry line, or an LF inside them, against a clean one;
#   - 100,000 small areas against 10,000, per area;
#   - peak resident memory for a 10 MiB, a 100 MiB and a 1 GiB listing, and per area for
#     100,000 areas;
#   - the Google benchmarks of the line reader against memchr (when built).
#   - stream mode with no helper thread to be had (prlimit --nproc=1; as root, as nobody);
#   - on two cores (the first two this process may use; taskset, for sniplist and its
#     baselines alike): the 1 GiB rows against cat and without a helper thread, and the 10,000
#     areas against csplit and in display mode. The number of cores is printed with the report.
# The commands alternate over several rounds and the medians are compared. Every sniplist run
# is checked against a slow reference split (count of area files and SHA-256 of their
# concatenation), so a fast but wrong run cannot count; the peers' file counts are checked.
# Each run is timed cold, as a user's run is (the previous run's files deleted, the disk synced,
# a pause), and warm (right after an untimed run of the same command) as a second figure.
#
#   scripts/bench.sh [--rounds N] [--scratch DIR] [--pause SECONDS] [--smoke]
#
# --pause: before each cold run, after the sync (3 s; none in a smoke run).
# --smoke: small listings, one round, only checks that everything works (for CI); on two cores
#   only the cold runs (a warm run differs only in the untimed run before it).
# SNIPLIST_BIN names a built sniplist to use instead of building the release preset;
# SNIPLIST_BENCH_BIN a built sniplist_bench (else it is built when Google Benchmark is there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

rounds=5
smoke=0
scratch=""
pause=3
usage() { sed -n '2,30s/^# \{0,1\}//p' "$0"; }
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    --rounds=*) rounds=${1#*=} ;;
    --scratch) scratch=${2:?--scratch needs a directory}; shift ;;
    --scratch=*) scratch=${1#*=} ;;
    --pause) pause=${2:?--pause needs seconds}; shift ;;
    --pause=*) pause=${1#*=} ;;
    -h | --help) usage; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[ "$smoke" -eq 1 ] && rounds=1 && pause=0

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
cleanup_paths=()
trap 'rm -rf "${cleanup_paths[@]}"' EXIT
# By default on the disk under build/ (the listings are kept there for the next run); a smoke
# run uses a temporary directory and leaves nothing behind.
if [ "$smoke" -eq 1 ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/sniplist-bench.XXXXXX")
  cleanup_paths=("$scratch")
else
  scratch=${scratch:-$root/build/bench-scratch}
  mkdir -p "$scratch"
  scratch=$(cd "$scratch" && pwd)
  cleanup_paths=("$scratch/work")
  free_kib=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
  if [ "$free_kib" -lt $((5 * 1024 * 1024)) ]; then
    echo "bench.sh: $scratch has $((free_kib / 1024)) MiB free; the 1 GiB runs need 5 GiB" >&2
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
  listings=("big 99 2M 1" "three 3 2M 6" "many 300 130K 2" "huge 3000 1300K 4" "small 99 256K 3"
    "clean 99 1M 5" "nul 99 1M 5 nul" "lf 99 1M 5 lf")
  sample_runs=3
  big_label="2 MiB" small_label="256 KiB" many_label="300" huge_label="3,000" mid_label="1 MiB"
else
  listings=("big 99 1G 1" "three 3 1G 6" "many 10000 4400K 2" "huge 100000 44M 4"
    "small 99 10M 3" "clean 99 100M 5" "nul 99 100M 5 nul" "lf 99 100M 5 lf")
  sample_runs=100
  big_label="1 GiB" small_label="10 MiB" many_label="10,000" huge_label="100,000"
  mid_label="100 MiB"
fi
declare -A listing_path listing_areas listing_expect listing_runs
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
# The shipped sample, copied so that no run can touch the source tree, and split many times
# over in one timing: one run takes a few milliseconds, most of them the process's start.
cp "$root/examples/sample.lst" "$scratch/listings/sample.lst"
listing_path[sample]=$scratch/listings/sample.lst
listing_areas[sample]=4
listing_runs[sample]=$sample_runs
listing_expect[sample]=$(python3 "$root/bench/reference_split.py" "${listing_path[sample]}" |
  tr ' ' ':')
if [ "${listing_expect[sample]%%:*}" != 4 ]; then
  echo "bench.sh: the reference split of the sample gives ${listing_expect[sample]%%:*} areas, not 4" >&2
  exit 1
fi

# --- the cores ------------------------------------------------------------------------------
# The CPUs this process may use (its affinity, as nproc counts them), and the first two of
# them for the two-core rows; none where taskset is missing or there are fewer than two.
all_cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0)))))')
cores=$(nproc)
two_cpus="" two_cores=0
if command -v taskset >/dev/null && [ "$cores" -ge 2 ]; then
  two_cpus=$(cut -d, -f1-2 <<<"$all_cpus")
  two_cores=$(taskset -c "$two_cpus" nproc 2>/dev/null) || two_cpus=""
fi
# pin CPUS: this shell, and so every run it starts from here on, on those CPUs only.
pin() { taskset -pc "$1" $$ >/dev/null; }

# --- the commands ---------------------------------------------------------------------------
have() { command -v "$1" >/dev/null; }
# Areas at the same separator lines as the program; the header block before the first one is
# skipped. close() keeps the number of open files at one.
awk_split='/^----------/ { if (out) close(out); n++; out = "AREA" n ".TXT"; next } out { print > out }'
# The command that `script` runs, for /bin/sh (each word in single quotes): `script` hands it to
# $SHELL, so the runs below name /bin/sh as that, whatever the user's login shell.
sh_quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
display_command() { printf '%s %s' "$(sh_quote "$SNIPLIST_BIN")" "$(sh_quote "$1")"; }

run_cat() { cat "$1" >copy; }
run_stream() { "$SNIPLIST_BIN" "$1" </dev/null >screen.out; }
# A terminal that takes cursor addressing and UTF-8, whatever the caller's TERM and locale:
# without them the run would not draw at all.
run_display() {
  SHELL=/bin/sh TERM=xterm LC_ALL=C.UTF-8 script -qfc "$(display_command "$1")" /dev/null \
    </dev/null >/dev/null
}
# Stream mode started the same way as display mode, under `script` with its pseudo-terminal,
# but with standard output a file: the baseline that makes the two modes' own costs comparable,
# since `script` itself takes a fixed time to start and end.
run_streampty() {
  SHELL=/bin/sh script -qfc "$(display_command "$1") >screen.out" /dev/null </dev/null >/dev/null
}
# With room for one process, this one: no helper thread can be started. Root has no such
# limit, so as root the run is made as nobody, on a copy of the binary and a link to the
# listing in a directory that nobody can reach (see nobody_setup). A sanitized build's leak
# check needs a thread of its own at the end; its other checks still run.
run_nothread() {
  local asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  if [ -n "$nobody_run" ]; then
    ASAN_OPTIONS=$asan $nobody_run prlimit --nproc=1 "$nobody_dir/sniplist" \
      "$nobody_dir/$(basename "$1")" </dev/null >/dev/null
  else
    ASAN_OPTIONS=$asan prlimit --nproc=1 "$SNIPLIST_BIN" "$1" </dev/null >screen.out
  fi
}
run_csplit() { csplit -s -z -n 5 -f AREA "$1" '/^----------/' '{*}'; }
run_mawk() { mawk "$awk_split" "$1"; }
run_gawk() { gawk "$awk_split" "$1"; }

wrong=0
area_file_count() { find "$1" -maxdepth 1 -name 'AREA*' | wc -l; }
# check COMMAND LISTING DIR...: what each run left must be what it should be.
check() {
  local command=$1 name=$2 dir want
  shift 2
  case $command in
    stream | display | streampty | nothread)
      local checks=()
      for dir; do checks+=(--check "$dir"); done
      if ! python3 "$root/bench/reference_split.py" --expect "${listing_expect[$name]}" \
          "${checks[@]}" "${listing_path[$name]}"; then
        echo "WRONG: sniplist $command on $name" >&2
        wrong=1
      fi
      for dir; do
        if [ -e "$dir/TEMP.\$\$\$" ]; then
          echo "WRONG: sniplist $command on $name left TEMP.\$\$\$" >&2
          wrong=1
        fi
      done
      return ;;
    csplit) want=$((listing_areas[$name] + 1)) ;;  # the header block is a piece of its own
    mawk | gawk) want=${listing_areas[$name]} ;;
    cat)
      for dir; do
        cmp -s "$dir/copy" "${listing_path[$name]}" || { echo "WRONG: cat" >&2; wrong=1; }
      done
      return ;;
  esac
  local got
  for dir; do
    got=$(area_file_count "$dir")
    if [ "$got" -ne "$want" ]; then
      echo "WRONG: $command on $name made $got files, not $want" >&2
      wrong=1
    fi
  done
}

# run_in COMMAND LISTING DIR: the command run in DIR; for a listing split many times over, in
# each of DIR's numbered directories in turn (see run_dirs).
run_in() {
  local command=$1 name=$2 dir=$3 runs=${listing_runs[$2]:-1}
  if [ "$runs" -eq 1 ]; then
    (cd "$dir" && "run_$command" "${listing_path[$name]}")
  else
    (for ((i = 1; i <= runs; i++)); do
      cd "$dir/$i" && "run_$command" "${listing_path[$name]}" || exit
    done)
  fi
}
# run_dirs LISTING DIR: the directories run_in runs in.
run_dirs() {
  local runs=${listing_runs[$1]:-1}
  if [ "$runs" -eq 1 ]; then
    echo "$2"
  else
    seq -f "$2/%.0f" 1 "$runs"
  fi
}

# timed COMMAND LISTING MODE: one timed run in a fresh directory, then the check (not timed).
# cold: the previous run's files are deleted, the disk synced and a pause made, as before a
# user's run. warm: the same command runs once untimed first, in the same way; on the virtual
# machine these figures come from, the first program to write a lot after another one has freed
# a lot of memory writes at the host's pace, whatever the program, and the run before takes that.
# The key of a two-core run ends in -two (cores_tag, set while this shell is pinned).
cores_tag=""
timed() {
  local command=$1 name=$2 mode=$3 dir=$work/run-$1-$2 start end key=$1-$2$cores_tag
  [ "$mode" = warm ] && key=$key-warm
  if [ "$command" = nothread ] && [ -n "$nobody_run" ]; then
    dir=$nobody_dir/run
  fi
  local dirs
  mapfile -t dirs < <(run_dirs "$name" "$dir")
  fresh() { rm -rf "$dir" && mkdir -p "${dirs[@]}" && chmod 0777 "$dir"; }
  fresh
  if [ "$mode" = warm ]; then
    run_in "$command" "$name" "$dir" >/dev/null 2>&1 || true
    fresh
    sync  # what earlier runs left for writing back should not land inside this one
  else
    sync
    sleep "$pause"
  fi
  start=$EPOCHREALTIME
  run_in "$command" "$name" "$dir"
  end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$results/$key"
  check "$command" "$name" "${dirs[@]}"
  rm -rf "$dir"
}

# As root the run without a helper thread is made as nobody: a directory of its own that nobody
# can reach, with a copy of the binary and the listing linked in (copied where no link can be
# made), writable by nobody since sniplist opens its listing for appending.
nobody_run="" nobody_dir=""
nobody_setup() {
  local name=$1
  command -v prlimit >/dev/null || return 1
  [ "$(id -u)" -eq 0 ] || return 0
  command -v setpriv >/dev/null || return 1
  nobody_dir=$(mktemp -d "${TMPDIR:-/tmp}/sniplist-bench-nobody.XXXXXX")
  chmod 0755 "$nobody_dir"
  cp "$SNIPLIST_BIN" "$nobody_dir/sniplist"
  chmod 0755 "$nobody_dir/sniplist"
  local listing=${listing_path[$name]} link
  link=$nobody_dir/$(basename "$listing")
  ln "$listing" "$link" 2>/dev/null || cp "$listing" "$link"
  chmod 0666 "$link"
  nobody_run="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  if ! $nobody_run test -x "$nobody_dir/sniplist" || ! $nobody_run test -w "$link"; then
    echo "bench.sh: nobody cannot reach $nobody_dir; no run without a helper thread" >&2
    rm -rf "$nobody_dir"
    nobody_run="" nobody_dir=""
    return 1
  fi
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
commands_sample=(stream csplit)
# On two cores: sniplist and what its targets compare it with, no peers.
commands_two_big=(cat stream)
commands_two_many=(stream csplit)
if nobody_setup big; then
  commands_big+=(nothread)
  commands_two_big+=(nothread)
  [ -n "$nobody_dir" ] && cleanup_paths+=("$nobody_dir")
fi
have script && commands_big+=(display) && commands_many+=(display streampty)
have script && commands_two_many+=(display streampty)
have csplit && commands_big+=(csplit)
have mawk && commands_big+=(mawk) && commands_many+=(mawk)
have gawk && commands_big+=(gawk) && commands_many+=(gawk)
have csplit || { [ "$smoke" -eq 1 ] && missing csplit "compare with GNU csplit"; }
have csplit || commands_many=("${commands_many[@]/csplit/}")
have csplit || commands_sample=("${commands_sample[@]/csplit/}")
have csplit || commands_two_many=("${commands_two_many[@]/csplit/}")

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
echo "cores: $cores (CPUs $all_cpus); two-core rows on CPUs ${two_cpus:-none}" >&2
for ((round = 0; round < rounds; round++)); do
  echo "round $((round + 1)) of $rounds" >&2
  # The peers' own speed is not a target: they are timed cold only.
  while read -r command; do
    [ -n "$command" ] && timed "$command" big cold
    case $command in cat | stream | nothread | display) timed "$command" big warm ;; esac
  done < <(rotate "$round" "${commands_big[@]}")
  while read -r command; do
    timed "$command" three cold
    timed "$command" three warm
  done < <(rotate "$round" cat stream)
  while read -r command; do
    [ -n "$command" ] && timed "$command" many cold
    case $command in stream | csplit | display | streampty) timed "$command" many warm ;; esac
  done < <(rotate "$round" "${commands_many[@]}")
  while read -r command; do
    [ -n "$command" ] || continue
    timed "$command" sample cold
    timed "$command" sample warm
  done < <(rotate "$round" "${commands_sample[@]}")
  if [ -n "$two_cpus" ]; then
    pin "$two_cpus"
    cores_tag=-two
    while read -r command; do
      timed "$command" big cold
      [ "$smoke" -eq 1 ] || timed "$command" big warm
    done < <(rotate "$round" "${commands_two_big[@]}")
    while read -r command; do
      timed "$command" three cold
      [ "$smoke" -eq 1 ] || timed "$command" three warm
    done < <(rotate "$round" cat stream)
    while read -r command; do
      [ -n "$command" ] || continue
      timed "$command" many cold
      [ "$smoke" -eq 1 ] || timed "$command" many warm
    done < <(rotate "$round" "${commands_two_many[@]}")
    cores_tag=""
    pin "$all_cpus"
  fi
  while read -r name; do
    timed stream "$name" cold
    timed stream "$name" warm
  done < <(rotate "$round" clean nul lf huge)
  peak_memory small
  peak_memory clean
  peak_memory big
  peak_memory many
  peak_memory huge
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
    "$mid_label" "$cores" "$all_cpus" "$two_cpus" "$two_cores" "$sample_runs" <<'EOF'
import json
import os
import statistics
import sys

(results, smoke, rounds, big, small, many, google, fstype, huge, mid, cores, all_cpus, two_cpus,
 two_cores, sample_runs) = sys.argv[1:]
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
print(f"cores: {cores} (the CPUs this process may use: {all_cpus}); two-core rows: "
      + (f"CPUs {two_cpus} ({two_cores} cores there)" if two_cpus else "not measured"))
print(f"  {'':<52} {'cold':>8}   {'warm':>8}")
rows = [
    (f"cat listing > copy, {big}", "cat-big"),
    (f"sniplist stream mode, {big}, 99 areas", "stream-big"),
    (f"sniplist stream mode, no helper thread, {big}", "nothread-big"),
    (f"sniplist display mode, {big}, 99 areas", "display-big"),
    (f"GNU csplit, {big}", "csplit-big"),
    (f"mawk, {big}", "mawk-big"),
    (f"gawk, {big}", "gawk-big"),
    (f"cat listing > copy, {big}, 3 areas", "cat-three"),
    (f"sniplist stream mode, {big}, 3 areas", "stream-three"),
    (f"sniplist stream mode, {many} areas", "stream-many"),
    (f"sniplist display mode, {many} areas", "display-many"),
    (f"sniplist stream mode under script, {many} areas", "streampty-many"),
    (f"GNU csplit, {many} areas", "csplit-many"),
    (f"mawk, {many} areas", "mawk-many"),
    (f"gawk, {many} areas", "gawk-many"),
    (f"sniplist stream mode, the sample, {sample_runs} runs", "stream-sample"),
    (f"GNU csplit, the sample, {sample_runs} runs", "csplit-sample"),
    (f"sniplist stream mode, {huge} areas", "stream-huge"),
    (f"sniplist stream mode, {mid}, clean", "stream-clean"),
    (f"sniplist stream mode, {mid}, 0x00 in every line", "stream-nul"),
    (f"sniplist stream mode, {mid}, LFs inside lines", "stream-lf"),
]


def shown(value, unit):
    return f"{'-':>8} " if value is None else f"{value:8.3f}{unit}"


def times(rows, tag=""):
    for label, key in rows:
        cold, warm = median(key + tag), median(key + tag + "-warm")
        if cold is not None or warm is not None:
            print(f"  {label:<52} {shown(cold, ' s')} {shown(warm, ' s')}")


times(rows)
if two_cpus:
    print(f"On two cores (CPUs {two_cpus})")
    times(rows, "-two")

checks = []


def ratio(label, top, bottom, limit, scale=1.0, warm_too=False):
    """The cold ratio is the target; the warm one is shown, and judged too with warm_too."""
    values = []
    for suffix in ("", "-warm"):
        a, b = median(top + suffix), median(bottom + suffix)
        values.append(None if a is None or b is None else a / (b * scale))
    cold, warm = values
    if cold is None and warm is None:
        print(f"  {label:<52} {'-':>8}   (not measured: a tool is missing)")
        return
    judged = [v for v in (cold, warm if warm_too else None) if v is not None]
    met = all(v <= limit for v in judged)
    checks.append(met)
    verdict = "" if smoke else ("met" if met else "MISSED")
    which = "both" if warm_too else "cold"
    print(f"  {label:<52} {shown(cold, 'x')} {shown(warm, 'x')}  target <= {limit:.2f}x "
          f"({which})  {verdict}")


print("Ratios")
print(f"  {'':<52} {'cold':>8}   {'warm':>8}")
ratio(f"stream / cat, {big}", "stream-big", "cat-big", 1.0, warm_too=True)
ratio(f"stream / cat, {big} in 3 areas", "stream-three", "cat-three", 1.0, warm_too=True)
ratio(f"stream / no helper thread, {big}", "stream-big", "nothread-big", 1.0, warm_too=True)
ratio(f"stream / csplit, {many} areas", "stream-many", "csplit-many", 1.0)
# Both under `script`, so that its start-up, the same for both, is not charged to display mode.
ratio(f"display / stream, both under script, {many} areas", "display-many", "streampty-many", 1.0)
ratio("stream / csplit, the sample, process start included", "stream-sample", "csplit-sample",
      1.0)
ratio(f"0x00 in every line / clean, {mid}", "stream-nul", "stream-clean", 1.3)
ratio(f"LFs inside lines / clean, {mid}", "stream-lf", "stream-clean", 1.2)
# Linear: the time per area stays what it is for a tenth of the areas.
ratio(f"per area, {huge} / {many} areas", "stream-huge", "stream-many", 1.25,
      scale=int(huge.replace(",", "")) / int(many.replace(",", "")))
if two_cpus:
    print(f"Ratios on two cores (CPUs {two_cpus})")
    print(f"  {'':<52} {'cold':>8}   {'warm':>8}")
    ratio(f"stream / cat, {big}", "stream-big-two", "cat-big-two", 1.0, warm_too=True)
    ratio(f"stream / cat, {big} in 3 areas", "stream-three-two", "cat-three-two", 1.0,
          warm_too=True)
    ratio(f"stream / no helper thread, {big}", "stream-big-two", "nothread-big-two", 1.0,
          warm_too=True)
    ratio(f"stream / csplit, {many} areas", "stream-many-two", "csplit-many-two", 1.0)
    ratio(f"display / stream, both under script, {many} areas", "display-many-two",
          "streampty-many-two", 1.0)
print("For comparison (no target; cold)")
for label, top, bottom in ((f"display / stream, {big}, 99 areas", "display-big", "stream-big"),
                           (f"display under script / stream, {many} areas", "display-many",
                            "stream-many")):
    a, b = median(top), median(bottom)
    if a is not None and b is not None:
        print(f"  {label:<52} {a / b:8.2f}x")
for peer in ("csplit", "mawk", "gawk"):
    a, b = median(f"{peer}-big"), median("stream-big")
    if a is not None:
        label = f"{peer} / sniplist stream, {big}"
        print(f"  {label:<52} {a / b:8.2f}x")

# Flat: the same for ten times the bytes. The small listing's areas are too small to be
# prepared ahead, so it runs without the threads that prepare areas (and their buffers), which
# the 100 MiB and 1 GiB listings both have: it is shown, and judged by the bound alone.
small_kib, mid_kib, big_kib = peak("memory-small"), peak("memory-clean"), peak("memory-big")
flat = abs(big_kib - mid_kib) <= 1024
bounded = max(small_kib, mid_kib, big_kib) <= 16 * 1024
checks.append(flat and bounded)
verdict = "" if smoke else ("met" if flat and bounded else "MISSED")
print("Peak resident memory (largest of the rounds)")
print(f"  {small}: {small_kib} KiB, {mid}: {mid_kib} KiB, {big}: {big_kib} KiB"
      f"  target <= 16384 KiB, {mid} and {big} within 1024 KiB  {verdict}")
# What the run keeps per area is its entry in the index of the directory: a few hundred bytes at
# most. More than that is memory lost on the way.
many_kib, huge_kib = peak("memory-many"), peak("memory-huge")
areas = int(huge.replace(",", "")) - int(many.replace(",", ""))
per_area = (huge_kib - many_kib) * 1024 / areas
met = per_area <= 512
checks.append(met)
verdict = "" if smoke else ("met" if met else "MISSED")
print(f"  {many} areas: {many_kib} KiB, {huge} areas: {huge_kib} KiB, {per_area:.0f} bytes per area"
      f"  target <= 512  {verdict}")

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
