#!/usr/bin/env bash
# Bad names, end to end: each given as the argument, each with the failure text the name rules
# give it, and none of them reaching the file system (the working directory stays empty).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fault_lib.sh"

tried=0
# expect_name LABEL EXPECTED ARG...: EXPECTED is a failure text, "usage", or "cannot-find NAME".
expect_name() {
  local label=$1 expected=$2
  shift 2
  local dir
  dir=$(new_case_dir)
  mkdir "$dir/work"
  tried=$((tried + 1))
  status=0
  (cd "$dir/work" && exec timeout 120 "$SNIPLIST_BIN" "$@" </dev/null >"$E2E_DIR/out" \
    2>"$E2E_DIR/out.stderr") || status=$?
  if [ "$expected" = usage ]; then expect_status "$label" 2; else expect_status "$label" 1; fi
  local shown
  shown=$(tr -d '\r\n' <"$E2E_DIR/out")
  case $expected in
    usage)
      check "$label: usage screen" eval '[[ "$shown" == *"<directory and filename to break>"* ]]'
      ;;
    cannot-find\ *)
      check "$label: Cannot find ${expected#cannot-find }" \
        eval '[[ "$shown" == *"Cannot find ${expected#cannot-find }"* ]]'
      ;;
    *)
      if LC_ALL=C grep -aq "$expected in module SNIPLIST at address [0-9A-F]\{4\}:[0-9A-F]\{4\}" \
        <<<"$shown"; then
        pass
      else
        fail "$label: expected \"$expected\", the run ended: ${shown: -100}"
      fi
      ;;
  esac
  # Nothing was created, neither in the working directory nor beside it.
  check "$label: nothing created" test -z "$(ls -A "$dir/work")"
  check "$label: nothing created beside" test "$(ls -A "$dir")" = work
  # One diagnostic line, naming the failure, or the one after the usage screen.
  if [ "$expected" = usage ]; then
    expect_diagnostic "$label" "$E2E_DIR/out" "no listing named; try 'sniplist --help'"
    return
  fi
  local said=$expected
  [[ $expected == cannot-find* ]] && said="cannot find it: there is no such file"
  if [ "$(wc -l <"$E2E_DIR/out.stderr")" = 1 ] && grep -q '^sniplist: ' "$E2E_DIR/out.stderr" &&
    grep -qF ": $said" "$E2E_DIR/out.stderr"; then
    pass
  else
    fail "$label: standard error: $(head -c 400 "$E2E_DIR/out.stderr")"
  fi
}

# Every byte the rules refuse, inside an otherwise good name (CR is not among them: it ends the
# argument text, below).
for code in $(seq 1 31) 34 43 44 59 60 61 62 91 93 124; do
  [ "$code" = 13 ] && continue
  printf -v byte "\\x$(printf %02x "$code")"
  expect_name "byte 0x$(printf %02X "$code")" "Bad file name" "AB${byte}C.LST"
done
expect_name "colon inside a name" "Bad file name" "AB:C.LST"
expect_name "colon after a directory" "Bad file name" 'LISTS\C:FILES.LST'
expect_name "wildcard *" "Bad file name" '*.LST'
expect_name "wildcard ?" "Bad file name" 'FILES.?ST'
expect_name "wildcard in a directory" "Bad file name" 'LI*\FILES.LST'
expect_name "a second dot" "Bad file name" 'FILES.LST.BAK'
expect_name "a second dot in a directory" "Bad file name" 'A.B.C\FILES.LST'
expect_name "a component ..." "Bad file name" '...\FILES.LST'
expect_name "a component .X" "Bad file name" '.LISTS\FILES.LST'
expect_name "a component ..X" "Bad file name" '..LISTS\FILES.LST'
expect_name "an empty component" "Bad file name" 'LISTS\\FILES.LST'
expect_name ".. above the root" "Bad file name" '\..\FILES.LST'
expect_name ".. above the root, relative" "Bad file name" \
  "$(printf '..\\%.0s' $(seq 1 40))FILES.LST"
expect_name "130 bytes" "Bad file name" "\\$(printf 'A%.0s' $(seq 1 125)).LST"
expect_name "two names" "Bad file name" A.LST B.LST
expect_name "two names, one argument" "Bad file name" "A.LST B.LST"
for device in KYBD SCRN CONS COM1 COM2 LPT1 LPT2 LPT3 PIPE lpt1 Cons; do
  expect_name "device $device:" "Device unavailable" "$device:"
  expect_name "device $device:X" "Device unavailable" "$device:FILES.LST"
done
expect_name "another drive" "Device unavailable" 'D:FILES.LST'
expect_name "another drive's root" "Path not found" 'D:\FILES.LST'
expect_name "a missing directory" "Path not found" 'NOSUCH\FILES.LST'
expect_name "a missing directory, slash" "Path not found" 'nosuch/files.lst'
expect_name "blanks only" usage "   "
expect_name "blanks as two arguments" usage " " " "
expect_name "a trailing backslash" usage 'LISTS\'
# Not refused: a trailing blank is cut with the extension's fourth character, an inner blank
# and high bytes are allowed, a CR ends the argument text. None of these files exist.
expect_name "a trailing blank" "cannot-find NOLIST.TXT " nolist.txt " "
expect_name "an inner blank" "cannot-find MY LIST.TXT" my list.txt
expect_name "high bytes" "cannot-find $(printf '\xe9T\xc9.LST')" "$(printf '\xe9t\xc9.lst')"
expect_name "a CR ends the name" "cannot-find AB" "$(printf 'ab\rcd')"
expect_name "the root alone" usage '\'
expect_name "a directory's name" "Path/File access error" '\TMP'
echo "bad names tried: $tried"

# A long name ending in a dot names the same file as without it (the 8+3 split applies).
dir=$(new_case_dir)
fault_listing "$dir/longlisting" 1x3
for name in LONGLISTING LONGLISTING. longlist.ing; do
  run_stream "$dir" "$E2E_DIR/out" "$name"
  check "$name finds longlisting" fault_check whole "$dir" "$dir/longlisting" >/dev/null
  rm -f "$dir"/AREA*.TXT
done

finish
