#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ (run again after changing the seeds)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = open(os.path.join(HERE, "..", "examples", "sample.lst"), "rb").read()


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def listing(areas, header=b"header\r\n" * 8):
    out = header
    for title, entries in areas:
        out += b"----------\r\n" + title + b"\r\n" + b"under\r\n"
        out += b"".join(e + b"\r\n" for e in entries)
    return out


# Line reader: byte 0 is the host read size, byte 1 the end-of-file test schedule.
reader = {
    "crlf": b"a\r\nb\r\n",
    "cr_alone": b"a\rb\r",
    "lf_cr_inside": b"a\n\rb\r\n",
    "empty_lines": b"\r\r\n",
    "nul_dropped": b"a\x00b\r\n",
    "lf_only": b"one\ntwo\nthree\n",
    "end_mark": b"a\r\nb\x1ac\r\nd",
    "nul_tail": b"a\r\n\x00\x00\x00",
    "cr_then_end": b"abc\r",
    "mixed": b"\r\n\n\r\r\x00\r\n\x1a",
    "sample": SAMPLE,
    "longest_line": b"x" * 32767 + b"\r\ny",
    "too_long_line": b"a\r\n" + b"x" * 32768,
}
for i, (name, data) in enumerate(reader.items()):
    write("line_reader", name, bytes([(i * 7) % 256 or 1, i * 37 % 256]) + data)
write("line_reader", "sample_whole_reads", b"\x00\x05" + SAMPLE)

# Name rules: byte 0 is the operation (0 read, 1 write, 2 append, 3 delete).
names = [b"files.lst", b"C:\\LISTS\\FILES.LST", b"c:/lists/files.lst", b"..\\..\\X.LST",
         b"..\\..\\..\\X.LST", b"A.B.C", b"*.TXT", b"AREA?.TXT", b"ABCDEFGHIJ", b"LONGNAME.TEXT",
         b"D:FILES.LST", b"D:\\FILES.LST", b"LPT1:", b"cons:x", b"A.LST B.LST", b"   ",
         b"FILES.LST ", b"A\tB", b"A+B", b"x" * 130, b".\\A\\.\\B", b"...", b".X", b"A\\\\B",
         b"TEMP.$$$", b"\xe9T\xc9.TXT", b"\\", b"C:", b"LONGLISTING.", b"\xff" * 13 + b"."]
for i, name in enumerate(names):
    write("name_rules", "name%02d" % i, bytes([i % 4]) + name)

# Console: opcode % 9: 0 clear, 1 colour, 2 row, 3 print, 4 print line, 5 number, 6 bell,
# 7 resize, 8 empty line.
def text(op, data):
    return bytes([op, len(data)]) + data

rule = b"\xc4" * 80
console = {
    "banner": b"\x00\x01\x07" + text(4, b"") + text(4, rule) + b"\x01\x0c" + text(4, b"SnipLIST! 1.0 Beta"),
    "progress": b"\x00\x02\x09\x01\x0c" + text(3, b"Separator found. Processing area : ") +
                b"\x05\x00\x00\x80\x3f\x02\x0b" + text(4, b"title\twith\x0cform feed"),
    "wrap_scroll": b"\x00" + text(3, b"x" * 81) + text(4, b"y" * 80) * 30,
    "control": b"\x00" + text(3, b"\x1c\x1d\x1e\x1f\x0b\x07\x08\x1b\x09\x0d\x0a"),
    "row25": b"\x00\x02\x18" + text(4, b"z" * 90) + b"\x02\x18\x08\x08",
    "resize": b"\x00" + text(4, rule) + b"\x07\x4f\x17" + text(4, b"small") + b"\x07\x77\x31" + b"\x00",
}
for name, data in console.items():
    write("console", name, data)

# Whole split: listings.
split = {
    "sample": SAMPLE,
    "one_area": listing([(b"Title", [b"a", b"b", b"c"])]),
    "two_areas": listing([(b"One", [b"a"]), (b"Two", [b"b", b""])]),
    "empty_area": listing([(b"One", []), (b"Two", [b"x"])]),
    "ends_after_separator": listing([(b"One", [b"a"])]) + b"----------\r\n",
    "ends_after_title": listing([(b"One", [b"a"])]) + b"----------\r\nT\r\n",
    "not_listing": b"h\r\n" * 8 + b"---------\r\n",
    "short": b"h\r\n" * 5,
    "end_mark_first": b"\x1aabc",
    "nul_only": b"\x00\x00\x00",
    "hyphen_title": listing([(b"----------x", [b"-----------", b"e"])]),
    "lf_cr": listing([(b"T\n\rU", [b"e\n\r\n"])]),
    "many_areas": listing([(b"T%d" % i, [b"e"]) for i in range(120)]),
}
# Odd lengths run with a terminal, even ones in stream mode: a trailing end mark changes no line.
for name, data in split.items():
    write("split", name, data)
    write("split", name + "_marked", data + b"\x1a")
