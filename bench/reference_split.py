#!/usr/bin/env python3
"""The slow, independent answer to "what should a split of this listing give".

Reads a listing by the text rules (the shared reference reader of tests/support), follows the
area rules, and prints the number of area files and the SHA-256 of their concatenation in area
order:

    reference_split.py LISTING          ->  "<count> <sha256>"
    reference_split.py --check DIR [--check DIR ...] LISTING
        compares each DIR's AREA<n>.TXT files with that (exit status 1 and a message when they
        differ)

It never prints a screen and knows nothing of the program's code, so a fast but wrong split
cannot pass the benchmark.
"""
import argparse
import hashlib
import mmap
import os
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "support"))
from reference_reader import CRLF, MAX_LINE, is_separator, lines as lines_of  # noqa: E402

HEADING = b"    SnipLIST! has been through here!! This file contains listings for :"
RULE = b"\xc4" * 80


class PastEnd(Exception):
    pass


def area_files(data):
    """Yields (number, bytes) for each area file the split writes."""
    lines = lines_of(data)

    def read():
        try:
            line = next(lines)
        except StopIteration:
            raise PastEnd from None
        if len(line) > MAX_LINE:
            raise ValueError("a line longer than %d bytes" % MAX_LINE)
        return line

    for _ in range(8):
        read()
    if not is_separator(read()):
        return
    number = 0
    pending = None
    while True:
        number += 1
        title = read()
        read()  # the line under the title
        parts = [HEADING, CRLF, title, CRLF, RULE, CRLF]
        closed = False
        for line in lines:
            if len(line) > MAX_LINE:
                raise ValueError("a line longer than %d bytes" % MAX_LINE)
            if is_separator(line):
                parts += [RULE, CRLF]
                closed = True
                break
            parts += [line, CRLF]
        yield number, b"".join(parts)
        if not closed:
            return


def expected(path):
    with open(path, "rb") as listing:
        size = os.fstat(listing.fileno()).st_size
        if size == 0:
            return 0, hashlib.sha256().hexdigest()
        with mmap.mmap(listing.fileno(), 0, access=mmap.ACCESS_READ) as data:
            digest = hashlib.sha256()
            count = 0
            for count, content in area_files(data[:]):
                digest.update(content)
            return count, digest.hexdigest()


def actual(directory, count):
    names = [n for n in os.listdir(directory) if re.fullmatch(r"AREA[0-9]+\.TXT", n)]
    digest = hashlib.sha256()
    for number in range(1, count + 1):
        path = os.path.join(directory, "AREA%d.TXT" % number)
        if not os.path.exists(path):
            break
        with open(path, "rb") as area:
            while chunk := area.read(1 << 20):
                digest.update(chunk)
    return len(names), digest.hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", metavar="DIR", action="append")
    parser.add_argument("--expect", metavar="COUNT:SHA256",
                        help="the reference answer from an earlier run, instead of reading it")
    parser.add_argument("listing")
    args = parser.parse_args()
    if args.expect:
        count_text, digest = args.expect.split(":")
        want = (int(count_text), digest)
    else:
        try:
            want = expected(args.listing)
        except PastEnd:
            print("the listing ends inside an area heading", file=sys.stderr)
            return 2
    if not args.check:
        print("%d %s" % want)
        return 0
    status = 0
    for directory in args.check:
        got = actual(directory, want[0])
        if got != want:
            print("area files in %s: %d files, sha256 %s; expected %d files, sha256 %s"
                  % (directory, got[0], got[1], want[0], want[1]), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
