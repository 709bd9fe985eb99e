#!/usr/bin/env bash
# The program's own files (TEMP.$$$ and the area files) beside a user's files: names that only
# shorten to them, hard links, a directory under an area file's name, and stats that fail. A
# user's file is never changed or deleted as one of the program's own.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

# The exit status of a run that ended with a failure report.
failed_status=1
sample="$SNIPLIST_SOURCE/examples/sample.lst"
address_of() { LC_ALL=C grep -ao "in module SNIPLIST at address [0-9A-F:]*" "$1" | head -n 1; }

# --- Names that shorten to AREAn.TXT or TEMP.$$$ by the 8+3 step are a user's files ---------
dir=$(new_case_dir)
mkdir "$dir/out"
printf 'backup\r\n' >"$dir/out/AREA1.TXT.bak"
printf 'notes\r\n' >"$dir/out/AREA3.TXTX"
printf 'scratch copy\r\n' >"$dir/out/TEMP.\$\$\$.OLD"
printf 'old run\r\n' >"$dir/out/area2.txt"  # a spelling of AREA2.TXT: the old area file
(cd "$dir/out" && ls -A | sort >"$E2E_DIR/before")
cp "$sample" "$dir/sample.lst"
run_stream "$dir/out" "$E2E_DIR/out" ../sample.lst
expect_status "look-alikes" 0
check "look-alikes: AREA1.TXT.bak kept" test "$(cat "$dir/out/AREA1.TXT.bak")" = $'backup\r'
check "look-alikes: AREA3.TXTX kept" test "$(cat "$dir/out/AREA3.TXTX")" = $'notes\r'
check "look-alikes: TEMP.\$\$\$.OLD kept" test "$(cat "$dir/out/TEMP.\$\$\$.OLD")" = $'scratch copy\r'
check "look-alikes: area2.txt cleared away" test ! -e "$dir/out/area2.txt"
check "look-alikes: TEMP.\$\$\$ gone" test ! -e "$dir/out/TEMP.\$\$\$"
clean=$(new_case_dir)
(cd "$clean" && "$SNIPLIST_BIN" "$sample" </dev/null >/dev/null 2>&1)
for n in 1 2 3 4; do
  check "look-alikes: AREA$n.TXT as in a clean directory" cmp -s "$dir/out/AREA$n.TXT" "$clean/AREA$n.TXT"
done

# --- A hard link under TEMP.$$$ is refused; one under an area file's name is replaced --------
dir=$(new_case_dir)
mkdir "$dir/out"
printf 'precious\n' >"$dir/P"
ln "$dir/P" "$dir/out/TEMP.\$\$\$"
cp "$sample" "$dir/sample.lst"
run_stream "$dir/out" "$E2E_DIR/out" ../sample.lst
expect_status "hard link at TEMP.\$\$\$" "$failed_status"
check "hard link at TEMP.\$\$\$: refused" grep -qa "Path/File access error in module SNIPLIST" "$E2E_DIR/out"
check "hard link at TEMP.\$\$\$: the other file untouched" test "$(cat "$dir/P")" = precious
check "hard link at TEMP.\$\$\$: no area file" test ! -e "$dir/out/AREA1.TXT"

dir=$(new_case_dir)
printf 'precious\n' >"$dir/P"
cp "$sample" "$dir/sample.lst"
mkdir "$dir/out"
ln "$dir/P" "$dir/out/AREA2.TXT"
run_stream "$dir/out" "$E2E_DIR/out" ../sample.lst
expect_status "hard link at AREA2.TXT" 0
check "hard link at AREA2.TXT: the other file untouched" test "$(cat "$dir/P")" = precious
check "hard link at AREA2.TXT: a fresh area file" cmp -s "$dir/out/AREA2.TXT" "$clean/AREA2.TXT"
check "hard link at AREA2.TXT: no longer linked" test "$(stat -c %h "$dir/P")" = 1

# --- Every refusal of an old area file comes from the step that clears it away --------------
# refused_at LABEL SETUP: runs the sample in a directory prepared by SETUP (run there) and
# prints the failure's address.
refused_at() {
  local label=$1 setup=$2 dir
  dir=$(new_case_dir)
  cp "$sample" "$dir/sample.lst"
  mkdir "$dir/out"
  (cd "$dir/out" && eval "$setup")
  run_stream "$dir/out" "$E2E_DIR/out.$label" ../sample.lst
  expect_status "$label" "$failed_status" >&2
  if grep -qa "Path/File access error in module SNIPLIST" "$E2E_DIR/out.$label"; then pass; else
    fail "$label: not refused with Path/File access error"
  fi
  check "$label: AREA1.TXT whole" cmp -s "$dir/out/AREA1.TXT" "$clean/AREA1.TXT"
  address_of "$E2E_DIR/out.$label"
}
read_only=$(refused_at "read-only AREA2.TXT" 'echo keep >AREA2.TXT; chmod a-w AREA2.TXT')
symlink=$(refused_at "link at AREA2.TXT" 'echo target >../target; ln -s ../target AREA2.TXT')
directory=$(refused_at "directory AREA2.TXT" 'mkdir AREA2.TXT')
lower_dir=$(refused_at "directory area2.txt" 'mkdir area2.txt')
check "a link fails where a read-only file does" test "$symlink" = "$read_only"
check "a directory fails where a read-only file does ($directory, $read_only)" \
  test "$directory" = "$read_only"
check "a directory in small letters too" test "$lower_dir" = "$read_only"

# --- A listing under the scratch file's name is never cleared away with it --------------------
# The three ends that clear TEMP.$$$ away after a listing of that name was read: it holds no
# data, it is not a listing, or it was split beside another spelling of TEMP.$$$.
nine_cr=$(printf '\r%.0s' $(seq 1 9))
for name in 'temp.$$$' 'TEMP.$$$'; do
  for end in empty mark refused; do
    label="listing $name, $end"
    dir=$(new_case_dir)
    case $end in
      empty) : >"$dir/$name" ;;
      mark) printf '\032rest\r\n' >"$dir/$name" ;;
      refused) printf '%s' "$nine_cr" >"$dir/$name" ;;
    esac
    cp "$dir/$name" "$E2E_DIR/listing.orig"
    run_stream "$dir" "$E2E_DIR/out" "$name"
    expect_status "$label" 1
    check "$label: kept" cmp -s "$dir/$name" "$E2E_DIR/listing.orig"
  done
done
dir=$(new_case_dir)
cp "$sample" "$dir/temp.\$\$\$"
printf ' 7 \r\n' >"$dir/TEMP.\$\$\$"
run_stream "$dir" "$E2E_DIR/out" 'temp.$$$'
expect_status "listing temp.\$\$\$ beside TEMP.\$\$\$" 0
check "listing temp.\$\$\$ beside TEMP.\$\$\$: kept" cmp -s "$dir/temp.\$\$\$" "$sample"
check "listing temp.\$\$\$ beside TEMP.\$\$\$: TEMP.\$\$\$ gone" test ! -e "$dir/TEMP.\$\$\$"
for n in 1 2 3 4; do
  check "listing temp.\$\$\$: AREA$n.TXT as in a clean directory" \
    cmp -s "$dir/AREA$n.TXT" "$clean/AREA$n.TXT"
done

# --- A directory under another spelling refuses the delete of them all ----------------------
dir=$(new_case_dir)
cp "$sample" "$dir/sample.lst"
mkdir "$dir/out" "$dir/out/area1.txt"
printf 'old run\r\n' >"$dir/out/AREA1.TXT"
run_stream "$dir/out" "$E2E_DIR/out" ../sample.lst
expect_status "directory area1.txt beside AREA1.TXT" "$failed_status"
check "directory area1.txt beside AREA1.TXT: refused" \
  grep -qa "Path/File access error in module SNIPLIST" "$E2E_DIR/out"
check "directory area1.txt beside AREA1.TXT: AREA1.TXT kept" \
  test "$(cat "$dir/out/AREA1.TXT")" = $'old run\r'
dir=$(new_case_dir)
mkdir "$dir/temp.\$\$\$"
printf ' 2 \r\n' >"$dir/TEMP.\$\$\$"
run_stream "$dir" "$E2E_DIR/out"
expect_status "directory temp.\$\$\$ beside TEMP.\$\$\$, usage screen" "$failed_status"
check "directory temp.\$\$\$ beside TEMP.\$\$\$: TEMP.\$\$\$ kept" \
  test "$(cat "$dir/TEMP.\$\$\$")" = $' 2 \r'

# --- A stat that fails is no answer (system calls made to fail with strace) -------------------
if ! command -v strace >/dev/null; then
  echo "SKIPPED: strace is not installed: the failed-stat checks need it"
  finish
  exit 77
fi
# LeakSanitizer cannot run under ptrace; the sanitizers' other checks still do.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# with_eio PATH WHEN COMMAND...: COMMAND with the stat calls on PATH failing with EIO from the
# WHEN-th on (strace's when syntax). PATH lies in the directory COMMAND runs in, which names
# its entries to the kernel by their names alone.
with_eio() {
  local path=$1 when=$2
  shift 2
  strace -f -o /dev/null -P "$path" -P "${path##*/}" -e trace=newfstatat,statx \
    -e inject=newfstatat,statx:error=EIO:when="$when" "$@"
}

# Any one of the probe's looks at an empty listing, or one that begins with the end mark, fails:
# the run fails there, and the listing stays as it was. A clean run tells how many looks there
# are; each of them fails in turn.
make_listing() {
  if [ "$1" = empty ]; then : >"$2"; else printf '\032rest\r\n' >"$2"; fi
}
for kind in empty mark; do
  dir=$(new_case_dir)
  make_listing "$kind" "$dir/LIST.LST"
  (cd "$dir" && strace -f -o "$E2E_DIR/looks" -P "$dir/LIST.LST" -P LIST.LST \
    -e trace=newfstatat,statx \
    "$SNIPLIST_BIN" LIST.LST </dev/null >/dev/null 2>&1) || true
  looks=$(grep -cE '(newfstatat|statx)\(' "$E2E_DIR/looks" || true)
  check "a $kind listing is looked at ($looks times)" test "$looks" -ge 2
  for when in $(seq 1 "$looks"); do
    label="failed stat $when, $kind listing"
    dir=$(new_case_dir)
    make_listing "$kind" "$dir/LIST.LST"
    cp "$dir/LIST.LST" "$E2E_DIR/list.orig"
    status=0
    (cd "$dir" && with_eio "$dir/LIST.LST" "$when" "$SNIPLIST_BIN" LIST.LST </dev/null \
      >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
    expect_status "$label" "$failed_status"
    check "$label: Device I/O error" grep -qa "Device I/O error in module SNIPLIST" "$E2E_DIR/out"
    check "$label: still there" cmp -s "$dir/LIST.LST" "$E2E_DIR/list.orig"
  done
done

# The clean-up cannot look at a TEMP.$$$ left by an earlier run: a failure, not a quiet success
# with the file left behind.
dir=$(new_case_dir)
printf 'not a listing\r\n%.0s' $(seq 1 12) >"$dir/NOT.LST"
printf ' 3 \r\n' >"$dir/TEMP.\$\$\$"
status=0
(cd "$dir" && with_eio "$dir/TEMP.\$\$\$" 1+ "$SNIPLIST_BIN" NOT.LST </dev/null \
  >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
expect_status "failed stat of TEMP.\$\$\$" "$failed_status"
check "failed stat of TEMP.\$\$\$: reported" grep -qa "Device I/O error in module SNIPLIST" "$E2E_DIR/out"
(cd "$dir" && "$SNIPLIST_BIN" NOT.LST </dev/null >/dev/null 2>&1) || true  # not a listing: status 1
check "TEMP.\$\$\$ of an earlier run: removed by a clean run" test ! -e "$dir/TEMP.\$\$\$"

# --- The line on standard error names the scratch file and what is left behind ---------------
# with_fault SYSCALL ERRNO WHEN PATH: the sample split in a fresh directory, the WHEN-th SYSCALL on
# PATH (in that directory) failing with ERRNO; the directory is printed.
with_fault() {
  local dir
  dir=$(new_case_dir)
  cp "$sample" "$dir/LIST.LST"
  status=0
  (cd "$dir" && strace -f -o /dev/null -P "$dir/$4" -P "$4" -e trace="$1" \
    -e inject="$1":error="$2":when="$3" "$SNIPLIST_BIN" LIST.LST </dev/null >"$E2E_DIR/out" \
    2>"$E2E_DIR/out.stderr") || status=$?
  echo "$dir"
}
left="TEMP.\$\$\$ is left behind (rm 'TEMP.\$\$\$' once done)"
for case in \
  "pread64|EIO|1|TEMP.\$\$\$: Device I/O error: Input/output error; $left" \
  "pwrite64|EIO|3|TEMP.\$\$\$: Device I/O error: Input/output error; $left" \
  "openat|EMFILE|1|TEMP.\$\$\$: Too many files: Too many open files (the limit of open files was reached; raise it with ulimit -n)" \
  "openat|ENFILE|1|AREA1.TXT: Too many files: Too many open files in system (the system's limit of open files was reached, not the one ulimit -n sets); $left" \
  "write|ENOSPC|1|AREA1.TXT: Disk full: No space left on device; AREA1.TXT is incomplete; $left"; do
  IFS='|' read -r call errno when said <<<"$case"
  path='TEMP.$$$'
  [[ $said == AREA1.TXT* ]] && path=AREA1.TXT
  label="$call fails with $errno on $path"
  dir=$(with_fault "$call" "$errno" "$when" "$path")
  expect_status "$label" "$failed_status"
  expect_diagnostic "$label" "$E2E_DIR/out" "$said"
done
# Not the listing's hint: it is not the listing that was refused.
dir=$(with_fault pread64 EACCES 1 'TEMP.$$$')
check "a refused read of TEMP.\$\$\$ names it" grep -q '^sniplist: TEMP.\$\$\$: ' "$E2E_DIR/out.stderr"
check "a refused read of TEMP.\$\$\$: no hint for the listing" \
  test "$(grep -c 'must be writable' "$E2E_DIR/out.stderr")" = 0

# --- A directory the user may not write to: the scratch file cannot be made there ------------
# Run as a user other than root (who may write anywhere). The line on standard error must not
# send the user looking for a file that is not there.
if nobody_binary 2>"$E2E_DIR/why"; then
  dir=$(new_case_dir)
  cp "$sample" "$dir/LIST.LST"
  chmod 0666 "$dir/LIST.LST"
  chmod 0755 "$dir"
  status=0
  (cd "$dir" && $NOBODY_RUN "$NOBODY_BIN" LIST.LST </dev/null >"$E2E_DIR/out" \
    2>"$E2E_DIR/out.stderr") || status=$?
  expect_status "directory not writable" "$failed_status"
  expect_diagnostic "directory not writable" "$E2E_DIR/out" "TEMP.\$\$\$: Path/File access error: \
Permission denied (a read-only file of that name is in the way, or the current directory is not \
writable)"
  check "directory not writable: nothing made" test "$(ls -A "$dir")" = LIST.LST
else
  partial "the directory that the user may not write to is left out: $(cat "$E2E_DIR/why")"
fi

finish
