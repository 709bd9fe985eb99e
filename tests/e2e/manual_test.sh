#!/usr/bin/env bash
# The manual page: CMake configures it with the project's version, it renders without a single
# groff or man warning, and its DIAGNOSTICS section names every failure text the program holds.
set -euo pipefail

source_dir=${SNIPLIST_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in cmake groff; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Configure only: the page is made at configure time, so nothing has to compile.
cmake -S "$source_dir" -B "$work/build" -DSNIPLIST_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure failed"; }
page=$work/build/man/sniplist.1
[[ -f $page ]] || fail "configure did not write man/sniplist.1"

version=$(sed -n 's/^project(sniplist VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $version ]] || fail "no version in project() of CMakeLists.txt"
grep -q "^\.TH SNIPLIST 1 \"[0-9-]*\" \"sniplist $version\" " "$page" ||
  fail ".TH does not carry version $version: $(grep '^\.TH' "$page")"
if grep -n '@[A-Za-z_]*@' "$page"; then fail "placeholders left in the configured page"; fi

# Any diagnostic at all is a failure, at the usual width and at narrow ones where long
# unbreakable names are most likely to overrun a line.
for width in 80n 65n 50n; do
  warnings=$(groff -man -ww -z -rLL="$width" "$page" 2>&1)
  [[ -z $warnings ]] || fail "groff warns at line length $width:"$'\n'"$warnings"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man warns:"$'\n'"$warnings"
fi

# Plain text of the DIAGNOSTICS section on one line, so that no text is split by a line break.
diagnostics=$(groff -man -Tascii -P-cbou -rLL=200n "$page" |
  awk '/^DIAGNOSTICS$/ { inside = 1; next } /^[A-Z]/ { inside = 0 } inside' |
  tr -s '[:space:]' ' ')
[[ -n $diagnostics ]] || fail "the page has no DIAGNOSTICS section"

texts_file=$source_dir/failure/failure_texts.cpp
# The report's texts: the first text of each row of the wording table ({"text", "meaning"}).
mapfile -t texts < <(grep -o 'return {"[^"]*"' "$texts_file" | sed 's/^return {"//; s/"$//')
[[ ${#texts[@]} -gt 0 ]] || fail "no quoted texts found in $texts_file"
texts+=("Unprintable error"
        "Cannot find"
        "sniplist: "
        "Not a KELP output list or the file has been damaged or altered."
        "Hit any key to return to system")

missing=0
for text in "${texts[@]}"; do
  if [[ $diagnostics != *"$text"* ]]; then
    echo "FAIL: DIAGNOSTICS does not name \"$text\"" >&2
    missing=1
  fi
done
[[ $missing -eq 0 ]] || exit 1
echo "manual: version $version, no warnings, ${#texts[@]} diagnostics named"
