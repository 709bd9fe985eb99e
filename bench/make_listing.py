#!/usr/bin/env python3
"""Writes a listing in the layout sniplist splits, deterministic for a given seed.

Eight header lines, a separator line, then areas of uneven size: a title line, a line under it,
entry lines (name, size, date, description; some continuation lines, some empty lines, some
code page 437 bytes, now and then a long description). Every line ends in CR LF.

Entries come from a pool of a few MiB that is built once and then copied out in large slices, so
a listing of 1 GiB takes seconds: the speed of the split does not depend on the text being
unique, only on it looking like a real catalogue.

    make_listing.py --areas 99 --size 1G --seed 1 OUT

--variant nul puts a 0x00 at the end of every entry line (before its CR LF); --variant lf turns
the blank after each entry's file name into an LF, an LF inside the line. Either way the header,
the separators and the titles stay as they are, so the split gives as many areas.
"""
import argparse
import bisect
import random
import sys

CRLF = b"\r\n"
SEPARATOR = b"-" * 79
POOL_BYTES = 4 << 20

WORDS = (
    b"archive utility shareware freeware update patch driver terminal modem fax mail reader "
    b"offline door game adventure arcade puzzle strategy text editor viewer graphics paint "
    b"sound player tracker module music database spreadsheet calendar address book backup "
    b"restore compress disk cache directory sort menu shell batch tools collection demo "
    b"version release fixed faster smaller supports VGA EGA CGA Hercules SoundBlaster mouse "
    b"printer network Novell BBS sysop upload registered requires 386 640K DOS Windows OS/2"
).split()
# Code page 437 bytes that show up in real descriptions: bullets, arrows, accents, box lines.
CP437 = [b"\xfe", b"\xaf", b"\xae", b"\x84", b"\x81", b"\x82", b"\x8a", b"\x9c", b"\xb0\xb1\xb2",
         b"\xc9\xcd\xbb", b"\xc8\xcd\xbc", b"\x10", b"\x11", b"\xf8", b"\xab", b"\xe1"]
EXTENSIONS = [b"ZIP", b"ARJ", b"LZH", b"EXE", b"TXT", b"ZOO", b"PAK", b"DOC", b"GIF"]
TOPICS = [b"Communication programs", b"Utilities", b"Games", b"Text files and documents",
          b"Graphics", b"Sound and music", b"Programming", b"Business", b"Education",
          b"Windows programs", b"OS/2 programs", b"BBS doors", b"Virus scanners", b"New uploads"]


def description(rng, width):
    out = bytearray()
    if rng.random() < 0.08:
        out += rng.choice(CP437) + b" "
    while len(out) < width:
        if rng.random() < 0.03:
            out += rng.choice(CP437)
        out += rng.choice(WORDS) + b" "
    return bytes(out[:width]).rstrip()


def entry(rng):
    """One catalogue entry: its line and any continuation lines, each with CR LF."""
    stem = bytes(rng.choice(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                 for _ in range(rng.randint(3, 8)))
    name = stem + b"." + rng.choice(EXTENSIONS)
    date = b"%02d-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(85, 99))
    width = 2000 if rng.random() < 0.0005 else rng.randint(20, 44)
    line = b"%-12s %8d  %s  %s" % (name, rng.randint(100, 4_000_000), date, description(rng, width))
    lines = [line]
    for _ in range(rng.choice((0, 0, 0, 0, 1, 1, 2))):
        lines.append(b" " * 34 + description(rng, rng.randint(15, 44)))
    if rng.random() < 0.02:
        lines.append(b"")
    return b"".join(text + CRLF for text in lines)


def vary(entry_bytes, variant):
    if variant == "nul":
        return entry_bytes.replace(CRLF, b"\x00" + CRLF)
    if variant == "lf":
        return entry_bytes.replace(b" ", b"\n", 1)
    return entry_bytes


def header(rng, areas):
    return [
        b"",
        b"                  Files on-line at The Lantern Loft, node %d" % rng.randint(1, 9),
        b"              Listing made %02d-%02d-94 at %02d:%02d covering %d file areas"
        % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59), areas),
        b"",
        b"  Name          Size     Date    Description",
        b"  ------------  -------  ------  ----------------------------------------",
        b"  \xfe = new since last listing      \xaf = uploaded by the sysop",
        b"",
    ]


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in units:
        return int(float(text[:-1]) * units[text[-1:].upper()])
    return int(text)


def write_listing(out, areas, size, seed, variant="clean"):
    rng = random.Random(seed)
    pool = bytearray()
    starts = []
    while len(pool) < min(POOL_BYTES, max(size, 64 << 10)):
        starts.append(len(pool))
        pool += vary(entry(rng), variant)
    pool = bytes(pool)

    head = b"".join(text + CRLF for text in header(rng, areas)) + SEPARATOR + CRLF
    out.write(head)
    titles = []
    for number in range(1, areas + 1):
        title = b"Area %d : %s" % (number, rng.choice(TOPICS))
        under = (b"\xcd" if rng.random() < 0.3 else b"=") * len(title)
        titles.append(title + CRLF + under + CRLF)
    framing = len(head) + sum(len(t) for t in titles) + (areas - 1) * (len(SEPARATOR) + 2)
    body = max(0, size - framing)
    # Uneven areas: log-normal weights, and now and then an area with no entries at all.
    weights = [0.0 if rng.random() < 0.03 else rng.lognormvariate(0.0, 1.0)
               for _ in range(areas)]
    total_weight = sum(weights) or 1.0
    for number in range(areas):
        if number > 0:
            out.write(SEPARATOR + CRLF)
        out.write(titles[number])
        want = int(body * weights[number] / total_weight)
        at = starts[rng.randrange(len(starts))]
        while want > 0:
            if want >= len(pool) - at:
                out.write(pool[at:] if at else pool)
                want -= len(pool) - at
                at = 0
                continue
            # End on an entry boundary, so continuation lines stay with their entry.
            stop_index = bisect.bisect_left(starts, at + want)
            stop = starts[stop_index] if stop_index < len(starts) else len(pool)
            out.write(pool[at:stop])
            want = 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--areas", type=int, required=True)
    parser.add_argument("--size", type=parse_size, required=True,
                        help="target total size in bytes (suffix K, M or G)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--variant", choices=("clean", "nul", "lf"), default="clean")
    parser.add_argument("out")
    args = parser.parse_args()
    if args.areas < 1:
        parser.error("--areas must be at least 1")
    with open(args.out, "wb", buffering=1 << 20) as out:
        write_listing(out, args.areas, args.size, args.seed, args.variant)
    return 0


if __name__ == "__main__":
    sys.exit(main())
