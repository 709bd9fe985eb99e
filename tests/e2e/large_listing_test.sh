#!/usr/bin/env bash
# A listing of 5 GiB, with its second area starting past 4 GiB: sizes and offsets of 64 bits all
# through (a 32-bit system needs 64-bit file offsets even to open it). The file is sparse: two
# holes inside lines, read as NULs, which the line rules drop, so it splits exactly as the same
# listing without them, which the reference derives.
set -euo pipefail
# The holes go through the line rules byte by byte: minutes in the unoptimised sanitizer build,
# seconds in the build without it, which runs this where there is one.
if [ -n "${SNIPLIST_UNSANITIZED_BIN:-}" ]; then
  SNIPLIST_BIN=$SNIPLIST_UNSANITIZED_BIN
fi
source "$(dirname "$0")/lib.sh"

# make_listing FILE HOLES: the listing, with the holes (1) or without them (0).
make_listing() {
  "$E2E_PYTHON" -S -c 'import sys
path, holes = sys.argv[1], sys.argv[2] == "1"
lines = [b"KELP listing", b"", b"Files on-line", b"", b"Name  Size  Date  Description", b"", b"", b""]
head = b"".join(line + b"\r\n" for line in lines)
rule = b"-" * 40 + b"\r\n"
with open(path, "wb") as f:
    f.write(head + rule + b"Area one\r\n===\r\nA1\r\nbefore the hole")
    if holes:
        f.seek((4 << 30) + (16 << 20))
    f.write(b" after the hole\r\n" + rule + b"Area two\r\n===\r\nB1\r\nB2 and")
    if holes:
        f.seek((5 << 30) + (1 << 20))
    f.write(b" the end\r\n" + rule + b"Area three\r\n===\r\nC1\r\n")' "$1" "$2"
}

big=$(new_case_dir)
small=$(new_case_dir)
make_listing "$big/BIG.LST" 1
make_listing "$small/BIG.LST" 0
# A file system without sparse files would need the 5 GiB on disk.
if [ "$(du -k "$big/BIG.LST" | cut -f1)" -gt 65536 ]; then
  echo "the scratch directory's file system keeps no sparse files: skipping" >&2
  exit 77
fi

start=$(date +%s%N)
run_stream "$big" "$E2E_DIR/big.out" BIG.LST
ms=$((($(date +%s%N) - start) / 1000000))
expect_status "5 GiB listing" 0
expect_no_stderr "5 GiB listing" "$E2E_DIR/big.out"
expect_stream "5 GiB listing" "$E2E_DIR/big.out" banner listing "$small/BIG.LST" BIG.LST
rm -f "$big/BIG.LST"
expect_areas "5 GiB listing" "$big" "$small/BIG.LST"

run_stream "$small" "$E2E_DIR/small.out" BIG.LST
check "5 GiB listing: standard output as without the holes" cmp "$E2E_DIR/big.out" \
  "$E2E_DIR/small.out"
for area in AREA1.TXT AREA2.TXT AREA3.TXT; do
  check "5 GiB listing: $area as without the holes" cmp "$big/$area" "$small/$area"
done
echo "5 GiB listing (second area past 4 GiB): $ms ms"

finish
