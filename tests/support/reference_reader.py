"""For the end-to-end and benchmark scripts: the text rules of a listing read, written apart from
the program's reader.

The data ends at its first 0x1A or at its physical end. A CR ends a line unless an LF of the same
line stands right before it, and takes one LF after it along; an LF is an ordinary byte; 0x00 is
dropped; a last line without a line end is a line too. The scripts import this module; the C++
yardstick of the unit tests and fuzz targets is reference_reader.hpp beside it.
"""
import re

END_MARK = b"\x1a"
CRLF = b"\r\n"
MAX_LINE = 32767  # the longest line the program holds; a longer one ends its run
SEPARATOR = b"-" * 10


def data_of(data):
    """The bytes before the end of data."""
    end = data.find(END_MARK)
    return data if end < 0 else data[:end]


def lines(data):
    """Yields the lines a read of the data delivers, in order (no length limit applied)."""
    data = data_of(data)
    pairs = data.count(CRLF)
    if b"\x00" not in data and data.count(b"\r") == pairs and data.count(b"\n") == pairs:
        # Every CR comes with an LF and no LF stands alone, and there is no NUL: then every line
        # ends in CR LF and a plain split is the same rule, much faster on a large listing.
        pieces = data.split(CRLF)
        if pieces and pieces[-1] == b"":
            pieces.pop()
        yield from pieces
        return
    start = 0
    for match in re.finditer(b"\r", data):
        at = match.start()
        if at > start and data[at - 1] == 0x0A:
            continue  # a CR right after an LF of this same line: an ordinary byte
        yield data[start:at].replace(b"\x00", b"")
        start = at + 1
        if start < len(data) and data[start] == 0x0A:
            start += 1
    if start < len(data):
        yield data[start:].replace(b"\x00", b"")


def is_separator(line):
    """A separator line starts with ten hyphens; what follows them does not matter."""
    return line[:10] == SEPARATOR
