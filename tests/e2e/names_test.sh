#!/usr/bin/env bash
# Naming the listing: the name rules, the case-insensitive lookup and the refusals of the file
# system, seen from the command line. A refused name ends with its failure text right after the
# banner, before anything is read or changed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# A small valid listing at PATH (directories made as needed).
make_listing() {
  mkdir -p "$(dirname "$1")"
  listing_of "$1" "Area one|========|ONE.ZIP  100  Entry one|TWO.ZIP  200  Entry two" \
    "Area two|========|THREE.ZIP  300  Entry three"
}

# --- Names that find the listing: "file on disk|argument|input name" ------------------------
found_cases=(
  'FILES.LST|files.lst|FILES.LST'
  'Files.Lst|FILES.LST|FILES.LST'
  'lists/files.lst|lists\files.lst|LISTS\FILES.LST'
  'Lists/Sub/Files.lst|lists/sub\files.lst|LISTS/SUB\FILES.LST'
  'lists/files.lst|lists\..\lists\.\files.lst|LISTS\..\LISTS\.\FILES.LST'
  'abcdefgh.ij|abcdefghij|ABCDEFGHIJ'
  'listing.text|listing.tex|LISTING.TEX'
  'my list.txt|my list.txt|MY LIST.TXT'
  'files.lst|c:files.lst|C:FILES.LST'
)
for case in "${found_cases[@]}"; do
  IFS='|' read -r file arg name <<<"$case"
  label="listing $file named $arg"
  dir=$(new_case_dir)
  make_listing "$dir/$file"
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 0
  expect_stream "$label" "$E2E_DIR/out" banner listing "$dir/$file" "$name"
  # The area files land in the current directory, whatever directory the listing is in.
  expect_areas "$label" "$dir" "$dir/$file"
done

# --- Several entries the name finds: the one typed is split, not the first in byte order ----
# "the file meant|another that the name finds too|argument"
beside_cases=(
  'listing.text|listing.texas|listing.text'
  'files.lst|FILES.LST|files.lst'
  'FILES.LST|files.lst|FILES.LST'
  'Files.Lst|files.LST|FILES.LST'
  'lists/files.lst|LISTS/files.lst|lists/files.lst'
  'Downloads/files.lst|Download.s/files.lst|downloads/files.lst'
)
for case in "${beside_cases[@]}"; do
  IFS='|' read -r meant other arg <<<"$case"
  label="$arg beside $other"
  dir=$(new_case_dir)
  make_listing "$dir/$meant"
  mkdir -p "$(dirname "$dir/$other")"
  listing_of "$dir/$other" "Not this one|========|OTHER.ZIP  1  The other listing"
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 0
  expect_areas "$label" "$dir" "$dir/$meant"
done

# --- After a split, standard error warns where the file split may not be the one meant --------
# "files made (the first is the one split), comma-separated|the words given, '|' between them|
# the lines expected, '\n' between them (empty: nothing said)"
joined="sniplist takes one listing and writes its areas into the current directory"
warning_cases=(
  "small.lst|small.lst|outdir|sniplist: warning: split 'small.lst': the words given are one name, 'small.lst outdir', which finds it by its 8+3 form; $joined"
  "small.lst|small.lst|2|sniplist: warning: split 'small.lst': the words given are one name, 'small.lst 2', which finds it by its 8+3 form; $joined"
  "small.lst|--|small.lst|--verbose|sniplist: warning: split 'small.lst': the words given are one name, 'small.lst --verbose', which finds it by its 8+3 form; $joined"
  "listing.texas,listing.text|listing.tex|sniplist: warning: 'listing.tex' finds 2 files; split 'listing.texas', the first of them in byte order"
  "LISTING.TEX,listing.texas|listing.text|sniplist: warning: 'listing.text' finds 2 files; split 'LISTING.TEX', named by its 8+3 form"
  "LISTING.TEX,listing.texas|c:listing.text|sniplist: warning: 'listing.text' finds 2 files; split 'LISTING.TEX', named by its 8+3 form"
  "Files.Lst,files.LST|FILES.LST|sniplist: warning: 'FILES.LST' finds 2 files; split 'Files.Lst', the first of them in byte order"
  "listing.texas,listing.text|listing.tex|x|sniplist: warning: split 'listing.texas': the words given are one name, 'listing.tex x', which finds it by its 8+3 form; $joined\nsniplist: warning: 'listing.tex x' finds 2 files; split 'listing.texas', the first of them in byte order"
  # Nothing to say: one word, even one that finds its file by the 8+3 form; the words' joined
  # text in some letter case; the file typed among several.
  "downloads_listing.txt|downloads_listing.txt|"
  "my list.txt|my|list.txt|"
  "my list.txt|MY|LIST.TXT|"
  "listing.text,listing.texas|listing.text|"
  "files.lst,FILES.LST|files.lst|"
)
for case in "${warning_cases[@]}"; do
  IFS='|' read -r -a fields <<<"$case|"
  IFS=',' read -r -a made <<<"${fields[0]}"
  want=${fields[-1]}
  words=("${fields[@]:1:${#fields[@]}-2}")
  label="warnings [${words[*]}] beside [${fields[0]}]"
  dir=$(new_case_dir)
  make_listing "$dir/${made[0]}"
  for other in "${made[@]:1}"; do
    listing_of "$dir/$other" "Not this one|========|OTHER.ZIP  1  The other listing"
  done
  run_stream "$dir" "$E2E_DIR/out" "${words[@]}"
  expect_status "$label" 0
  expect_areas "$label" "$dir" "$dir/${made[0]}"
  if [ "$(cat "$E2E_DIR/out.stderr")" = "$(printf '%b' "$want")" ]; then
    pass
  else
    fail "$label: standard error: [$(head -c 600 "$E2E_DIR/out.stderr")], expected [$want]"
  fi
done

# The same by an absolute path with backslashes and a drive.
dir=$(new_case_dir)
make_listing "$dir/files.lst"
absolute="C:${dir//\//\\}\\files.lst"
upper=$(upper_az <<<"$absolute")
run_stream "$dir" "$E2E_DIR/out" "$absolute"
expect_stream "absolute name" "$E2E_DIR/out" banner listing "$dir/files.lst" "$upper"
expect_areas "absolute name" "$dir" "$dir/files.lst"

# Two words are joined by one blank into one name.
dir=$(new_case_dir)
make_listing "$dir/my list.txt"
run_stream "$dir" "$E2E_DIR/out" my list.txt
expect_stream "two words" "$E2E_DIR/out" banner listing "$dir/my list.txt" "MY LIST.TXT"

# --- Names that are refused: "setup|argument|failure text" ----------------------------------
# Setups: a listing files.lst (plain), a read-only one (readonly), a directory sub (dir).
refused_cases=(
  'plain|nodir/files.lst|Path not found'
  'plain|nodir\files.lst|Path not found'
  'plain|files.lst\more.lst|Path not found'
  'plain|*.lst|Bad file name'
  'plain|files?.lst|Bad file name'
  'plain|files.lst files.lst|Bad file name'
  'plain|a.b.c|Bad file name'
  "plain|files$(printf '\t').lst|Bad file name"
  'plain|fi+les.lst|Bad file name'
  'plain|fi"les.lst|Bad file name'
  'plain|files.lst;|Bad file name'
  'plain|\..\files.lst|Bad file name'
  'plain|...\files.lst|Bad file name'
  'plain|d:files.lst|Device unavailable'
  'plain|d:\files.lst|Path not found'
  'plain|cons:|Device unavailable'
  'plain|LPT1:|Device unavailable'
  'readonly|files.lst|Path/File access error'
  'dir|sub|Path/File access error'
)
for case in "${refused_cases[@]}"; do
  IFS='|' read -r setup arg text <<<"$case"
  label="name [$arg]"
  dir=$(new_case_dir)
  make_listing "$dir/files.lst"
  case $setup in
    readonly) chmod a-w "$dir/files.lst" ;;
    dir) mkdir "$dir/sub" ;;
  esac
  # A copy of its own each time: a copy of the read-only listing is read-only too.
  cp -p "$dir/files.lst" "$dir.orig"
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 1
  expect_stream "$label" "$E2E_DIR/out" banner report "$text"
  check "$label: listing unchanged" cmp -s "$dir/files.lst" "$dir.orig"
  # Nothing was created: no scratch file, no area file, no file of the refused name.
  extra=$(cd "$dir" && ls -A | grep -vx -e files.lst -e sub || true)
  if [ -z "$extra" ]; then pass; else fail "$label: files left: $extra"; fi
done

# --- The line on standard error after "Bad file name": the rule, where, and the way out ------
# "argument|what follows 'sniplist: NAME: Bad file name: '"
way_out="to split the file, link it under a name the rules accept: ln -s"
long=$(printf 'l%.0s' $(seq 1 196)).lst
bad_name_cases=(
  "files.2024.lst|the part 'files.2024.lst' holds a second dot; $way_out 'files.2024.lst' FILES.LST"
  "c++.lst|it holds '+', a byte that names may not hold; $way_out 'c++.lst' C.LST"
  "list[1].lst|it holds '[', a byte that names may not hold; $way_out 'list[1].lst' LIST1.LST"
  "$long|the name is 200 bytes long; a name may have at most 129; $way_out '$long' LLLLLLLL.LST"
  "old.v2.1\\files.lst|the part 'old.v2.1' holds a second dot; $way_out 'old.v2.1/files.lst' FILES.LST"
  "it's.a.lst|the part 'it's.a.lst' holds a second dot; $way_out 'it'\\''s.a.lst' ITS.LST"
  ".profile|the part '.profile' starts with a dot; $way_out '.profile' LISTING.PRO"
  "x*.lst|it holds the wildcard '*', which the name of a file to split may not hold; $way_out 'x*.lst' X.LST"
  "ab:c.lst|it holds ':', which a name may hold only after a drive letter; $way_out 'ab:c.lst' ABC.LST"
  "$(printf 'a\tb.lst')|it holds the control byte \\x09, a byte that names may not hold; $way_out 'a\\x09b.lst' AB.LST"
  "a.lst b.lst|the part 'a.lst b.lst' holds a second dot; sniplist splits one listing, and the words given are joined into one name"
  "a//b.lst|the separators '//' leave an empty part between them; write one separator there: 'a/b.lst'"
  "lists\\/files.lst|the separators '\\/' leave an empty part between them; write one separator there: 'lists\\files.lst'"
  "sub/|the name ends in the separator '/', so it names a directory, not a file to split"
  "..\\..\\..\\..\\..\\..\\..\\..\\x|'..' goes above the root directory"
)
for case in "${bad_name_cases[@]}"; do
  IFS='|' read -r arg said <<<"$case"
  label="bad name line [${arg:0:40}]"
  dir=$(new_case_dir)
  # The file is there: a link to it is the way out (the line proposes one only then).
  case $said in
    *"ln -s"*)
      target=$(printf '%s' "$arg" | tr '\\' /)
      mkdir -p "$dir/$(dirname "$target")"
      make_listing "$dir/$target"
      ;;
    *"names a directory"*) mkdir "$dir/sub" ;;
  esac
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 1
  shown=$(printf '%s' "$arg" | upper_az | sed 's/\t/\\x09/')
  expect_diagnostic "$label" "$E2E_DIR/out" "$shown: Bad file name: $said"
done

# Without a file under the name a link would lead nowhere: no link is proposed.
# Nor for a directory of that name.
for arg in files.2024.lst 'x*.lst' old.v2.1; do
  label="bad name line, no file to link [$arg]"
  dir=$(new_case_dir)
  mkdir "$dir/old.v2.1"
  run_stream "$dir" "$E2E_DIR/out" "$arg"
  expect_status "$label" 1
  if grep -q 'ln -s' "$E2E_DIR/out.stderr"; then
    fail "$label: a link to nothing proposed: $(cat "$E2E_DIR/out.stderr")"
  else
    pass
  fi
done

# --- A listing that another process holds locked: "Permission denied", nothing changed -----
for kind in flock fcntl; do
  dir=$(new_case_dir)
  make_listing "$dir/files.lst"
  cp "$dir/files.lst" "$E2E_DIR/files.orig"
  lock_with "$kind" "$dir/files.lst"
  run_stream "$dir" "$E2E_DIR/out" files.lst
  kill "$locker"
  wait "$locker" 2>/dev/null || true
  expect_status "listing locked by $kind" 1
  expect_stream "listing locked by $kind" "$E2E_DIR/out" banner report "Permission denied"
  check "listing locked by $kind: unchanged" cmp -s "$dir/files.lst" "$E2E_DIR/files.orig"
done

finish
