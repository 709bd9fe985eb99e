#!/usr/bin/env python3
"""Writes examples/sample.lst: a small listing in the layout sniplist splits.

Eight header lines, a separator line, then areas: a title line, a line under it, entry lines.
Code page 437 bytes appear in some descriptions; lines end in CR LF.
"""
import pathlib

SEPARATOR = b"-" * 79
HEADER = [
    b"",
    b"                  Files on-line at The Lantern Loft, node 1",
    b"              Listing made 12-20-94 at 23:15 covering 4 file areas",
    b"",
    b"  Name          Size     Date    Description",
    b"  ------------  -------  ------  ----------------------------------------",
    b"  \xfe = new since last listing      \xaf = uploaded by the sysop",
    b"",
]
AREAS = [
    (b"Area 1 : Communication programs", [
        b"TERMPAL.ZIP    231402  11-02-94  \xfe TermPal 2.4 - ANSI terminal with Zmodem",
        b"                                  and a dialing directory of 200 entries.",
        b"QWKREAD.ZIP     88217  09-14-94  Offline mail reader for QWK packets",
        b"FAXLINK.ARJ    140933  10-30-94  Send and receive faxes from the DOS prompt",
    ]),
    (b"Area 2 : Utilities", [
        b"DIRSORT.ZIP     12044  03-03-94  Sorts directories by name, date or size",
        b"",
        b"UNDEL.ZIP       30512  07-21-94  \xaf Recovers deleted files \x96 FAT12/FAT16",
        b"BOXDRAW.ZIP      9001  12-01-94  Draws \xc9\xcd\xbb boxes \xc8\xcd\xbc in batch files",
        b"DISKMAP.ZIP     51220  05-17-94  Shows a map of the disk's clusters \xb0\xb1\xb2\xdb",
    ]),
    (b"Area 3 : Games", []),
    (b"Area 4 : Text files and documents", [
        b"MODEMFAQ.TXT    64310  08-08-94  Questions and answers on modems, 3rd ed.",
        b"RIVERS.TXT      17800  06-12-94  \xfe Short stories: \x84 la rivi\x8are, by the river",
        b"PRICES.TXT       4096  12-18-94  Price list in \x9c and $, updated monthly",
    ]),
]


def main() -> None:
    lines = list(HEADER)
    for title, entries in AREAS:
        lines.append(SEPARATOR)
        lines.append(title)
        lines.append(b"=" * len(title))
        lines.extend(entries)
    data = b"".join(line + b"\r\n" for line in lines)
    out = pathlib.Path(__file__).with_name("sample.lst")
    out.write_bytes(data)


if __name__ == "__main__":
    main()
