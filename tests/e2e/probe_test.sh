#!/usr/bin/env bash
# The presence probe and the completion report: a missing or empty listing gets "Cannot find "
# and is left as it was (nothing is made for a missing one); a finished split ends with the
# report of the name and the area count, the cursor on the row below it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# --- Nothing to read: "setup|argument|input name" ------------------------------------------------
# Setups: none (the file is missing), empty (zero bytes), eof (0x1A first, then text).
cannot_find_cases=(
  'none|nolist.txt|NOLIST.TXT'
  'none|--HELP|--HELP'
  'none|-h|-H'
  'none|missing file.lst|MISSING FILE.LST'
  'empty|empty.lst|EMPTY.LST'
  'eof|eof.lst|EOF.LST'
  'dangling|link.lst|LINK.LST'
)
for case in "${cannot_find_cases[@]}"; do
  IFS='|' read -r setup arg name <<<"$case"
  label="cannot find [$arg]"
  dir=$(new_case_dir)
  case $setup in
    empty) : >"$dir/$arg" ;;
    eof) printf '\032%s\r\n' 1 2 3 4 5 6 7 8 ---------- Title = entry >"$dir/$arg" ;;
    dangling) ln -s gone.lst "$dir/$arg" ;;  # a link to a file that is not there
  esac
  case $setup in empty | eof) cp -p "$dir/$arg" "$E2E_DIR/orig" ;; esac
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 1
  expect_stream "$label" "$E2E_DIR/out" banner cannot-find "$name"
  if [ "$setup" = none ]; then
    # Nothing is made to find out.
    if [ -z "$(ls -A "$dir")" ]; then pass; else fail "$label: left $(ls -A "$dir")"; fi
  elif [ "$setup" = dangling ]; then
    # The link stays, and no file is made at its far end.
    if [ "$(readlink "$dir/$arg")" = gone.lst ] && [ "$(ls -A "$dir")" = "$arg" ]; then pass; else
      fail "$label: left $(ls -A "$dir")"
    fi
  else
    check "$label: file unchanged" cmp -s "$dir/$arg" "$E2E_DIR/orig"
    if [ "$(ls -A "$dir")" = "$arg" ]; then pass; else fail "$label: left $(ls -A "$dir")"; fi
  fi
done

# --- A missing listing in a directory the user may not write: still "Cannot find " ----------
# Only a user without root's power to write anywhere meets this: as root the run is made as
# nobody, from a copy of the binary in a directory of this test's own that nobody can reach
# (the checkout itself may be below a directory only its owner may enter).
as_user=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    mkdir "$E2E_DIR/bin"
    cp "$SNIPLIST_BIN" "$E2E_DIR/bin/sniplist"
    chmod 0755 "$E2E_DIR" "$E2E_DIR/bin" "$E2E_DIR/bin/sniplist"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    if ! "${as_user[@]}" test -x "$E2E_DIR/bin/sniplist"; then
      partial "nobody cannot reach $E2E_DIR: the unwritable directory case left out"
      as_user=(skip)
    fi
  else
    partial "setpriv or the user nobody is missing: the unwritable directory case left out"
    as_user=(skip)
  fi
fi
if [ "${as_user[*]-}" != skip ]; then
  bin=$SNIPLIST_BIN
  [ "${#as_user[@]}" = 0 ] || bin=$E2E_DIR/bin/sniplist
  dir=$(new_case_dir)
  [ "$(id -u)" != 0 ] || chown nobody "$dir"
  chmod 0500 "$dir"
  status=0
  (cd "$dir" && exec ${as_user[@]+"${as_user[@]}"} "$bin" nolist.txt </dev/null \
    >"$E2E_DIR/out" 2>"$E2E_DIR/out.stderr") || status=$?
  expect_status "missing listing, directory not writable" 1
  expect_stream "missing listing, directory not writable" "$E2E_DIR/out" banner cannot-find \
    NOLIST.TXT
  check "missing listing, directory not writable: nothing made" test -z "$(ls -A "$dir")"
  chmod 0700 "$dir" "$E2E_DIR"
fi

# A name of N characters that names a real file below DIR: prints it (directories are made).
# long_name DIR N
long_name() {
  local dir=$1 n=$2 name="" i=1
  while [ $((n - ${#name})) -gt 12 ]; do name+=$(printf 'dir%05d/' "$i"); i=$((i + 1)); done
  local rest=$((n - ${#name} - 4))
  name+=$(printf 'l%.0s' $(seq 1 "$rest")).lst
  mkdir -p "$dir/$(dirname "$name")"
  echo "$name"
}

# --- The completion report: "argument|input name|areas", or "long N" for an N-character name.
# A name of up to 37 characters and its "." fit on row 2; one of 38 fills row 2, so the "."
# begins row 3; a longer one begins row 3 and moves every later line down.
report_cases=(
  'files.lst|FILES.LST|1'
  'files.lst|FILES.LST|2'
  'my list.txt|MY LIST.TXT|3'
  'lists\files.lst|LISTS\FILES.LST|2'
  'long 37||1'
  'long 38||1'
  'long 40||1'
)
require_tmux
for case in "${report_cases[@]}"; do
  IFS='|' read -r arg name areas <<<"$case"
  dir=$(new_case_dir)
  if [ "${arg%% *}" = long ]; then
    arg=$(long_name "$dir" "${arg#long }")
    name=$(upper_az <<<"$arg")
  fi
  file=${arg//\\//}
  mkdir -p "$(dirname "$dir/$file")"
  area_list=()
  for i in $(seq 1 "$areas"); do area_list+=("Area $i|===|ENTRY$i.ZIP  $i"); done
  listing_of "$dir/$file" "${area_list[@]}"
  label="report for $name, $areas areas"
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 0
  expect_stream "$label" "$E2E_DIR/out" banner listing "$dir/$file" "$name"
  expect_areas "$label" "$dir" "$dir/$file"
  for rows in 25 24; do
    rm -f "$dir"/AREA*.TXT
    tmux_start "$dir" 80 "$rows" "$arg"
    tmux_wait_end
    expect_status "$label, 80x$rows" 0
    expect_screen "$label" "$rows" banner listing "$dir/$file" "$name"
  done
done

# The cursor's final row: 21 after a report whose name fits on row 2.
dir=$(new_case_dir)
listing_of "$dir/files.lst" "Area one|===|A1"
tmux_start "$dir" 80 25 files.lst
tmux_wait_end
tmux_capture "$E2E_DIR/final"
if [ "$(cat "$E2E_DIR/final.cursor")" = "0 20 1" ]; then pass; else
  fail "cursor after the report at $(cat "$E2E_DIR/final.cursor") (x y shown), expected 0 20 1"
fi

# --- "Cannot find " on a terminal, also with a name too long for the rest of its row ---------
for rows in 25 24; do
  dir=$(new_case_dir)
  tmux_start "$dir" 80 "$rows" nolist.txt
  tmux_wait_end
  expect_status "cannot find screen 80x$rows" 1
  expect_screen "cannot find screen" "$rows" banner cannot-find NOLIST.TXT

  dir=$(new_case_dir)
  arg=$(long_name "$dir" 70)
  tmux_start "$dir" 80 "$rows" "$arg"
  tmux_wait_end
  expect_status "cannot find a long name 80x$rows" 1
  expect_screen "cannot find a long name" "$rows" banner cannot-find "$(upper_az <<<"$arg")"
done

finish
