#!/usr/bin/env bash
# `cmake --install` of a release build configured for a temporary prefix puts the binary, the
# manual and the docs where a user looks for them, --help names the sample where it lies, and
# the installed binary splits the installed sample.
set -euo pipefail

source_dir=${SNIPLIST_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in cmake awk cmp; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C  # area files hold code page 437 bytes; compare them as bytes

fail() { echo "FAIL: $*" >&2; exit 1; }

build=$work/build
prefix=$work/prefix
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSNIPLIST_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "release build failed"; }
cmake --install "$build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "install failed"; }

for file in bin/sniplist share/man/man1/sniplist.1 share/doc/sniplist/README.md \
            share/doc/sniplist/LICENSE share/doc/sniplist/sample.lst; do
  [[ -f $prefix/$file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/sniplist ]] || fail "bin/sniplist is not executable"
"$prefix/bin/sniplist" --help | grep -qxF "  $prefix/share/doc/sniplist/sample.lst" ||
  fail "--help does not name the installed sample: $("$prefix/bin/sniplist" --help | tail -3)"

# What the sample should give, built from the listing layout: eight header lines, a separator,
# then per area a title, a dropped line and entries up to the next separator. Each area file
# holds the heading, the title, a rule line, the entries and, unless it is the last, a closing
# rule line; every line ends in CR LF (the sample's own lines end in CR LF too).
sample=$prefix/share/doc/sniplist/sample.lst
expected=$work/expected
mkdir "$expected"
count=$(awk -v dir="$expected" '
  BEGIN {
    heading = "    SnipLIST! has been through here!! This file contains listings for :"
    for (i = 0; i < 80; i++) rule = rule "\304"
  }
  { sub(/\r$/, "") }
  NR <= 8 { next }
  NR == 9 { state = "title"; next }
  state == "title" {
    if (file != "") { printf "%s\r\n", rule > file; close(file) }
    file = dir "/AREA" ++areas ".TXT"
    printf "%s\r\n%s\r\n%s\r\n", heading, $0, rule > file
    state = "under"; next
  }
  state == "under" { state = "entries"; next }
  substr($0, 1, 10) == "----------" { state = "title"; next }
  { printf "%s\r\n", $0 > file }
  END { print areas + 0 }
' "$sample")
[[ $count -gt 0 ]] || fail "the installed sample holds no area"

# Run from a scratch directory and name the sample by a relative path: the program matches
# each path component regardless of case, and mktemp's own names could collide once
# upper-cased and cut to 8+3.
run=$work/run
mkdir "$run"
status=0
(cd "$run" && "$prefix/bin/sniplist" ../prefix/share/doc/sniplist/sample.lst \
   >"$work/stdout" </dev/null) || status=$?
[[ $status -eq 0 ]] || fail "installed sniplist exited with status $status"

for ((k = 1; k <= count; k++)); do
  [[ -f $run/AREA$k.TXT ]] || fail "AREA$k.TXT was not written"
  cmp "$expected/AREA$k.TXT" "$run/AREA$k.TXT" || fail "AREA$k.TXT differs from the sample's area $k"
done
[[ ! -e $run/AREA$((count + 1)).TXT ]] || fail "more area files than the sample has areas"
[[ ! -e $run/TEMP.\$\$\$ ]] || fail "TEMP.\$\$\$ was left behind"
echo "install: binary, manual and docs installed; the sample gave $count area files"
