#!/usr/bin/env python3
"""What a run of sniplist must show and write, worked out independently of the program.

A small reference of the text console (cell model and stream mode), of the listing reader and of
the splitter, plus a reader for tmux's coloured pane captures. The end-to-end scripts describe a
run as a list of scene tokens (banner, header, area TITLE, report TEXT, ...) or let the reference
derive them from a listing, then compare what the program produced against it.

Commands (each exits 1 and explains the first differences when the check fails):
  stream OUT TOKEN...                  stdout file OUT holds exactly the scene's stream bytes
  screen CAPTURE HEIGHT [--running] TOKEN...
                                       the tmux capture (CAPTURE.ansi, CAPTURE.cursor) shows the
                                       scene's cells, colours and cursor; --running: the program
                                       still waits, so the cursor must be hidden
  areas DIR LISTING [--keep NAME]...   DIR holds exactly the area files and scratch file the
                                       reference derives from LISTING (--keep: a file the run
                                       must have left alone, compared with DIR/NAME.orig)
  areas-prefix DIR LISTING [--any-prefix]
                                       a run stopped early: all area files but the last are
                                       whole, the last holds whole lines of its content (or
                                       any start of it)
  write-areas LISTING OUTDIR           writes the reference's area files into OUTDIR
  status LISTING                       prints the exit status a run over LISTING must end with
  listing OUT [--crlf|--cr|--lf] LINE...   writes LINE... with the given line ends into OUT
  shown BYTES ENCODING OUT             plays the bytes a terminal received (in its character
                                       set ENCODING) onto an 80x25 picture; writes its rows,
                                       in that set, into OUT

Tokens: banner, usage, header, accepted ("Done!"), refusal, cannot-find NAME, area-start, area TITLE,
completion NAME, report TEXT, prompt-wait, prompt-end, listing FILE NAME (the reference's scene
for that listing, given as input name NAME: header, then areas and completion, a refusal or a
report). Arguments are taken as the bytes the shell passed.
"""
import os
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from reference_reader import data_of, is_separator, lines as read_lines  # noqa: E402

RULE = b"\xc4" * 80
TITLE = b"SnipLIST! 1.0 Beta"
# The wording of these lines is the program's own choice; their lengths and layout are not.
MAKER_LINES = (b"Freeware by", b"Odile Brackwater, Fernhollow")
NOTICE_FIRST = (
    b"SnipLIST! is free to use and to pass on, to your friends and to your BBS,",
    b"as long as the program and this notice travel together and unchanged.",
    b"Comments, bug reports and wishes for the next version are always welcome.",
)
NOTICE_LAST = (
    b"If SnipLIST! saves you an evening of cutting and pasting, drop us a line:",
    b"a postcard from your town is the nicest registration we can think of.",
)
CONTACT_LINES = (
    b" " * 17 + b"Odile Brackwater, Fernhollow Software",
    b" " * 17 + b"Post Box 212, 7 Heronsgate Lane",
    b" " * 17 + b"Little Wexcombe, Northmarch",
)
BBS_LINE = b" " * 17 + b"Fernhollow BBS, 555-0142 (2400 baud, 8N1, around the clock)"
assert [len(line) for line in MAKER_LINES] == [11, 28]

HEADING = b"    SnipLIST! has been through here!! This file contains listings for :"
REFUSAL = b"Not a KELP output list or the file has been damaged or altered."
assert len(HEADING) == 71 and len(REFUSAL) == 63

# Stands for the report's code location (four hex digits, ":", four hex digits).
ADDRESS = object()

# Program colour number -> the SGR foreground code the terminal shows for it. The program's
# numbers are the text-mode ones (1 blue, 4 red); the terminal's are ANSI's (1 red, 4 blue):
# each colour maps by its name, the bright half (8-15) to SGR 90-97.
_ANSI_INDEX = (0, 4, 2, 6, 1, 5, 3, 7)  # black blue green cyan red magenta brown grey
COLOUR_SGR = {n: (30 if n < 8 else 90) + _ANSI_INDEX[n % 8] for n in range(16)}
assert [COLOUR_SGR[n] for n in (7, 8, 10, 11, 12, 13, 14, 15)] == [37, 90, 92, 96, 91, 95, 93, 97]
SGR_COLOUR = {sgr: n for n, sgr in COLOUR_SGR.items()}

# Code page 437 glyphs of the bytes below 0x20 and of 0x7F; the rest decode with Python's cp437.
LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


def number_text(value):
    # Only whole numbers from 1 to 9999999 are printed by the program.
    assert 0 <= value <= 9999999 and value == int(value)
    return b" " + str(int(value)).encode() + b" "


class Console:
    """The text console in both modes at once: the cell model and the stream bytes."""

    def __init__(self, height=25):
        self.height = height  # the terminal's rows, for what the failure report scrolls
        self.cells = [[(0x20, 7) for _ in range(80)] for _ in range(25)]
        self.row, self.col = 1, 1
        self.fg = 7
        self.stream = []  # bytes and ADDRESS markers
        self.stream_col = 1
        self.cursor_shown = True

    # Console operations.
    def clear(self):
        self.cells = [[(0x20, self.fg) for _ in range(80)] for _ in range(25)]
        self.row, self.col = 1, 1
        self.cursor_shown = False

    def colour(self, n):
        self.fg = n

    def move_to_row(self, row):
        self.row = row

    def bell(self):
        self.stream.append(b"\x07")

    def print(self, text, end=False):
        if text and len(text) > 81 - self.col and self.col > 1:
            self._line_end()
        if text and len(text) > 81 - self.stream_col and self.stream_col > 1:
            self._stream_line_end()
        for byte in text:
            self._display_byte(byte)
            self._stream_byte(byte)
        if end:
            self._line_end()
            self._stream_line_end()

    def println(self, text):
        self.print(text, end=True)

    # Bytes written straight to standard output (failure report, key prompt): in stream mode
    # they are the output; on the terminal they act at the cursor like any terminal output.
    def raw(self, *pieces):
        for piece in pieces:
            self.stream.append(piece)
            if piece is ADDRESS:
                for _ in range(9):
                    self._raw_cell(None)
                continue
            for byte in piece:
                if byte == 0x0D:
                    self.col = 1
                elif byte == 0x0A:
                    self._raw_down()
                else:
                    self._raw_cell(byte)

    # Display mode.
    def _line_end(self):
        if self.row >= 24:
            self.cells[0:24] = self.cells[1:24] + [[(0x20, self.fg) for _ in range(80)]]
            self.row = 24
        else:
            self.row += 1
        self.col = 1

    def _put(self, byte):
        if self.col == 81:
            self._line_end()
        self.cells[self.row - 1][self.col - 1] = (byte, self.fg)
        self.col += 1

    def _display_byte(self, byte):
        if byte == 0x07:
            return
        if byte == 0x09:
            self._put(0x20)
            while self.col not in (9, 17, 25, 33, 41, 49, 57, 65, 73, 81):
                self._put(0x20)
        elif byte in (0x0A, 0x0D):
            self._line_end()
        elif byte == 0x0B:
            self.row, self.col = 1, 1
        elif byte == 0x0C:
            for r in range(24):
                self.cells[r] = [(0x20, self.fg) for _ in range(80)]
            self.row, self.col = 1, 1
        elif 0x1C <= byte <= 0x1F:
            raise NotImplementedError("cursor-moving bytes are left to the unit tests")
        else:
            self._put(byte)

    # Stream mode.
    def _stream_line_end(self):
        self.stream.append(b"\r\n")
        self.stream_col = 1

    def _stream_byte(self, byte):
        if byte in (0x0D, 0x0A):
            self._stream_line_end()
            return
        self.stream.append(bytes([byte]))
        if byte in (0x0B, 0x0C):
            self.stream_col = 1
        elif byte == 0x09:
            self.stream_col = (self.stream_col + 8) // 8 * 8 + 1
        else:
            self.stream_col += 1

    # A terminal's own handling of the report's bytes (deferred wrap, scrolling the whole pane).
    def _raw_down(self):
        if self.row >= self.height:
            del self.cells[0]
            self.cells.insert(self.height - 1, [(0x20, None) for _ in range(80)])
            self.cells = self.cells[:25]
            while len(self.cells) < 25:
                self.cells.append([(0x20, None) for _ in range(80)])
        else:
            self.row += 1

    def _raw_cell(self, byte):
        if self.col == 81:
            self.col = 1
            self._raw_down()
        self.cells[self.row - 1][self.col - 1] = ("hex", None) if byte is None else (byte, None)
        self.col += 1


# The splitter, as the listing format describes it, over the shared reference reader.
class Outcome:
    """What the reference expects from one listing: scene steps, area files, scratch file."""

    def __init__(self, data):
        self.steps = []  # (token, argument)
        self.areas = {}  # file name -> bytes
        self.scratch = None  # bytes of TEMP.$$$ after the run, None when it must be gone
        if not data_of(data):
            self.steps.append(("cannot-find", None))
            return
        lines = list(read_lines(data))
        self.steps.append(("header", None))
        if len(lines) < 9:
            self.steps.append(("report", b"Input past end of file"))
            return
        if not is_separator(lines[8]):
            self.steps.append(("refusal", None))
            return
        self.steps.append(("accepted", None))
        pos, count = 9, 0
        while True:
            self.steps.append(("area-start", None))
            count += 1
            name = b"AREA%d.TXT" % count
            self.scratch = number_text(count) + b"\r\n"
            if pos >= len(lines):
                self.steps.append(("report", b"Input past end of file"))
                self._finish()
                return
            title = lines[pos]
            pos += 1
            self.steps.append(("area-title", title))
            content = [HEADING, title, RULE]
            self.areas[name.decode()] = content
            if pos >= len(lines):
                self.steps.append(("report", b"Input past end of file"))
                self._finish()
                return
            pos += 1  # the line under the title
            separated = False
            while pos < len(lines):
                line = lines[pos]
                pos += 1
                if is_separator(line):
                    content.append(RULE)
                    separated = True
                    break
                content.append(line)
            if not separated:
                self.steps.append(("completion", None))
                self.scratch = None
                self._finish()
                return

    def status(self):
        """0 when the listing is split whole, 1 when it is not (cannot find, refusal, report)."""
        return 0 if ("completion", None) in self.steps else 1

    def _finish(self):
        self.areas = {name: b"".join(line + b"\r\n" for line in lines)
                      for name, lines in self.areas.items()}


class Scene:
    """Plays scene tokens on a Console."""

    def __init__(self, height=25):
        self.con = Console(height)
        self.count = 0

    def play(self, tokens):
        tokens = args_bytes(tokens)
        while tokens:
            token = tokens.pop(0).decode("ascii", "replace")
            if token == "listing":
                path, name = tokens.pop(0), tokens.pop(0)
                outcome = Outcome(pathlib.Path(os.fsdecode(path)).read_bytes())
                for step, arg in outcome.steps:
                    if step == "cannot-find":
                        self.cannot_find(name)
                    elif step == "completion":
                        self.completion(name)
                    elif step == "area-title":
                        self.area_title(arg)
                    else:
                        self.step(step, arg)
                continue
            if token in ("cannot-find", "area", "completion", "report"):
                arg = tokens.pop(0)
                if token == "cannot-find":
                    self.cannot_find(arg)
                elif token == "completion":
                    self.completion(arg)
                elif token == "area":
                    self.step("area-start", None)
                    self.area_title(arg)
                else:
                    self.step("report", arg)
                continue
            self.step(token, None)

    def step(self, token, arg):
        c = self.con
        if token == "banner":
            c.clear()
            c.colour(7)
            c.println(b"")
            c.println(RULE)
            c.colour(12)
            c.println(TITLE)
            c.colour(10)
            c.println(MAKER_LINES[0])
            c.colour(14)
            c.println(MAKER_LINES[1])
        elif token == "usage":
            for colour, text in ((7, b"\xc4\xc4"), (8, b"["), (15, b"Usage"), (8, b"]")):
                c.colour(colour)
                c.print(text)
            c.colour(7)
            c.println(b"\xc4" * 71)
            c.colour(10)
            c.print(b"SNIPLIST ")
            c.colour(12)
            c.println(b"<directory and filename to break>")
            c.colour(7)
            c.println(RULE)
        elif token == "header":
            c.colour(7)
            c.println(RULE)
            c.colour(12)
            c.move_to_row(8)
            c.print(b"Filtering Header...")
            c.colour(14)  # set before the ninth line is read
        elif token == "accepted":
            c.colour(14)
            c.println(b"Done!")
        elif token == "refusal":
            c.bell()
            c.colour(7)
            c.println(RULE)
            c.colour(11)
            c.println(REFUSAL)
            c.colour(7)
            c.println(RULE)
        elif token == "area-start":
            c.move_to_row(10)
            c.colour(12)
            c.print(b"Separator found. Processing area : ")
            c.colour(14)
            c.println(number_text(self.count + 1))
            c.colour(10)
            c.move_to_row(12)
            self.count += 1
        elif token == "report":
            c.raw(b"\r\n", arg, b" in module SNIPLIST at address ", ADDRESS, b"\r\n")
        elif token == "prompt-wait":
            c.raw(b"\r\nHit any key to return to system")
        elif token == "prompt-end":
            c.raw(b"\r\n")
        else:
            raise SystemExit(f"screen.py: unknown token {token!r}")

    def cannot_find(self, name):
        c = self.con
        c.colour(7)
        c.println(RULE)
        c.colour(11)
        c.print(b"Cannot find ")
        c.println(name)
        c.colour(7)
        c.println(RULE)

    def area_title(self, title):
        c = self.con
        c.println(b" " * 78)
        c.move_to_row(12)
        c.println(title)
        c.colour(15)
        c.move_to_row(14)
        c.print(b" " * 30 + b"Writing ")
        c.println(b"AREA%d.TXT" % self.count)

    def completion(self, name):
        c = self.con
        c.clear()
        c.colour(7)
        c.println(RULE)
        c.colour(11)
        c.print(b"SnipLIST! has reached the end of the file ")
        c.colour(12)
        c.print(name)
        c.colour(11)
        c.println(b".")
        c.println(b"")
        c.colour(10)
        c.print(b"                       There are ")
        c.colour(12)
        c.print(number_text(self.count))
        c.colour(10)
        c.println(b" areas in the file.")
        c.colour(14)
        for line in (b"",) + NOTICE_FIRST + (b"",) + NOTICE_LAST + (b"",):
            c.println(line)
        c.colour(12)
        for line in CONTACT_LINES + (b"",):
            c.println(line)
        c.colour(13)
        c.println(BBS_LINE)
        c.println(b"")
        c.colour(14)
        c.println(b"Thank you for using SnipLIST!")
        c.colour(7)
        c.println(RULE)


def args_bytes(args):
    return [os.fsencode(a) for a in args]


def show(data, at, width=40):
    return repr(bytes(data[max(0, at - width):at + width]))


def cmd_stream(args):
    out = pathlib.Path(args[0]).read_bytes()
    scene = Scene()
    scene.play(args[1:])
    pieces = scene.con.stream
    pattern = b"".join(rb"[0-9A-F]{4}:[0-9A-F]{4}" if p is ADDRESS else re.escape(p)
                       for p in pieces)
    if re.fullmatch(pattern, out, re.DOTALL):
        return 0
    expected = b"".join(b"XXXX:XXXX" if p is ADDRESS else p for p in pieces)
    at = next((i for i, (a, b) in enumerate(zip(expected, out))
               if a != b and chr(a) != "X"), min(len(expected), len(out)))
    print(f"stream differs at byte {at} (expected {len(expected)} bytes, got {len(out)})",
          file=sys.stderr)
    print(f"  expected ...{show(expected, at)}", file=sys.stderr)
    print(f"  actual   ...{show(out, at)}", file=sys.stderr)
    return 1


CSI = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z])")


def parse_capture(text, height):
    """Cells (character, SGR foreground or None) of a `capture-pane -e` text."""
    grid = [[(" ", None) for _ in range(80)] for _ in range(height)]
    fg = None
    for r, line in enumerate(text.split("\n")[:height]):
        col = 0
        pos = 0
        while pos < len(line):
            m = CSI.match(line, pos)
            if m:
                if m.group(2) == "m":
                    params = [int(p) if p else 0 for p in m.group(1).split(";")]
                    i = 0
                    while i < len(params):
                        p = params[i]
                        if p == 0 or p == 39:
                            fg = None
                        elif 30 <= p <= 37 or 90 <= p <= 97:
                            fg = p
                        elif p == 38 and i + 2 < len(params) and params[i + 1] == 5:
                            n = params[i + 2]
                            fg = COLOUR_SGR.get(n, ("256", n))
                            i += 2
                        i += 1
                pos = m.end()
                continue
            if col < 80:
                grid[r][col] = (line[pos], fg)
            col += 1
            pos += 1
    return grid


def cmd_screen(args):
    capture, height = args[0], int(args[1])
    rest = args[2:]
    running = False
    if rest and rest[0] == "--running":
        running, rest = True, rest[1:]
    scene = Scene(height)
    scene.play(rest)
    con = scene.con
    actual = parse_capture(pathlib.Path(capture + ".ansi").read_text(encoding="utf-8"), height)
    # At the end, an output row below a short terminal scrolls the picture up until it is the
    # terminal's last row.
    shift = 0 if running else max(0, con.row - height)
    problems = []
    for r in range(height):
        for col in range(80):
            byte, colour = con.cells[r + shift][col]
            ch, fg = actual[r][col]
            if byte == "hex":
                ok = ch in "0123456789ABCDEF:"
                want = "hex digit or ':'"
            else:
                want = glyph(byte)
                ok = ch == want
                if ok and colour is not None and want != " " and fg != COLOUR_SGR[colour]:
                    ok = False
                    want = f"{want!r} in colour {colour} (SGR {COLOUR_SGR[colour]})"
                else:
                    want = repr(want)
            if not ok:
                got = f"{ch!r}" + (f" (SGR {fg})" if fg is not None else "")
                problems.append(f"row {r + 1} column {col + 1}: expected {want}, got {got}")
    cursor = pathlib.Path(capture + ".cursor").read_text().split()
    x, y, flag = int(cursor[0]), int(cursor[1]), cursor[2]
    want_x, want_y = min(con.col, 80) - 1, min(con.row - shift, height) - 1
    if (x, y) != (want_x, want_y):
        problems.append(f"cursor at row {y + 1} column {x + 1}, expected row {want_y + 1} "
                        f"column {want_x + 1}")
    want_flag = "0" if running else "1"
    if flag != want_flag:
        problems.append(f"cursor {'shown' if flag == '1' else 'hidden'}, expected "
                        f"{'hidden' if running else 'shown'}")
    if not problems:
        return 0
    print(f"screen differs in {len(problems)} places:", file=sys.stderr)
    for p in problems[:15]:
        print("  " + p, file=sys.stderr)
    rows = sorted({int(p.split()[1]) for p in problems if p.startswith("row ")})[:5]
    for r in rows:
        exp = "".join("?" if b == "hex" else glyph(b) for b, _ in con.cells[r - 1 + shift])
        got = "".join(ch for ch, _ in actual[r - 1])
        print(f"  row {r} expected |{exp}|", file=sys.stderr)
        print(f"  row {r} actual   |{got}|", file=sys.stderr)
    return 1


def cmd_areas(args):
    directory, listing = pathlib.Path(args[0]), pathlib.Path(args[1])
    keep = [args[i + 1] for i in range(2, len(args) - 1, 2) if args[i] == "--keep"]
    outcome = Outcome(listing.read_bytes())
    problems = []
    present = {p.name for p in directory.iterdir()
               if re.fullmatch(r"AREA[0-9]+\.TXT", p.name, re.IGNORECASE)}
    for name in sorted(present - set(outcome.areas) - set(keep)):
        problems.append(f"unexpected area file {name}")
    for name, content in outcome.areas.items():
        path = directory / name
        if not path.exists():
            problems.append(f"missing {name}")
            continue
        got = path.read_bytes()
        if got != content:
            at = next((i for i, (a, b) in enumerate(zip(content, got)) if a != b),
                      min(len(content), len(got)))
            problems.append(f"{name} differs at byte {at} (expected {len(content)} bytes, got "
                            f"{len(got)}):\n    expected ...{show(content, at)}\n"
                            f"    actual   ...{show(got, at)}")
    for name in keep:
        if (directory / name).read_bytes() != (directory / (name + ".orig")).read_bytes():
            problems.append(f"{name} was changed")
    scratch = [p for p in directory.iterdir() if p.name.upper() == "TEMP.$$$"]
    if outcome.scratch is None and scratch:
        problems.append(f"scratch file {scratch[0].name} left behind")
    if outcome.scratch is not None:
        if [p.name for p in scratch] != ["TEMP.$$$"]:
            problems.append(f"expected TEMP.$$$ to stay, found {[p.name for p in scratch]}")
        elif scratch[0].read_bytes() != outcome.scratch:
            problems.append(f"TEMP.$$$ holds {scratch[0].read_bytes()!r}, expected "
                            f"{outcome.scratch!r}")
    if not problems:
        return 0
    for p in problems[:10]:
        print("  " + p, file=sys.stderr)
    return 1


def cmd_areas_prefix(args):
    """A run stopped early: every area file but the highest-numbered is whole, and that one holds
    the first whole lines of what it should hold."""
    directory, listing = pathlib.Path(args[0]), pathlib.Path(args[1])
    any_prefix = "--any-prefix" in args[2:]  # a short write may have stored part of a line
    outcome = Outcome(listing.read_bytes())
    present = sorted((int(m.group(1)), p.name) for p in directory.iterdir()
                     if (m := re.fullmatch(r"AREA([0-9]+)\.TXT", p.name)))
    problems = []
    if [n for n, _ in present] != list(range(1, len(present) + 1)):
        problems.append(f"area files are not numbered 1 to {len(present)}")
    for i, (_, name) in enumerate(present):
        got, want = (directory / name).read_bytes(), outcome.areas.get(name, b"")
        if i < len(present) - 1 and got != want:
            problems.append(f"{name} is not whole ({len(got)} of {len(want)} bytes)")
        if i == len(present) - 1 and (not want.startswith(got) or (
                not any_prefix and got and not got.endswith(b"\r\n"))):
            problems.append(f"{name} is not a run of whole lines of what it should hold: "
                            f"ends {got[-40:]!r}")
    for p in problems[:10]:
        print("  " + p, file=sys.stderr)
    return 1 if problems else 0


def cmd_write_areas(args):
    outcome = Outcome(pathlib.Path(args[0]).read_bytes())
    out = pathlib.Path(args[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, content in outcome.areas.items():
        (out / name).write_bytes(content)
    return 0


def cmd_shown(args):
    """What a terminal of 80x25 shows after the bytes, whatever frames they were cut into: the
    renderer draws only the cells that changed, so the bytes alone need not hold a row whole."""
    data = pathlib.Path(args[0]).read_bytes().decode(args[1])
    rows, columns = 25, 80
    cells = [[" "] * columns for _ in range(rows)]
    row = column = 0
    at = 0
    while at < len(data):
        c = data[at]
        if c == "\x1b":
            m = CSI.match(data, at)
            if not m:
                print(f"an escape sequence the check does not know at {at}", file=sys.stderr)
                return 1
            at = m.end()
            params, final = m.group(1), m.group(2)
            if final == "H":
                numbers = [int(n) if n else 1 for n in params.split(";")] if params else [1, 1]
                row, column = numbers[0] - 1, (numbers[1] if len(numbers) > 1 else 1) - 1
            elif final == "J" and params == "2":
                cells = [[" "] * columns for _ in range(rows)]
            elif final not in "mlh":
                print(f"an escape sequence the check does not know: {m.group(0)!r}", file=sys.stderr)
                return 1
            continue
        at += 1
        if c == "\r":
            column = 0
        elif c == "\n":
            if row == rows - 1:
                cells = cells[1:] + [[" "] * columns]
            else:
                row += 1
        elif column < columns:
            cells[row][column] = c
            column += 1
    pathlib.Path(args[2]).write_bytes("\n".join("".join(r) for r in cells).encode(args[1]) + b"\n")
    return 0


def cmd_status(args):
    print(Outcome(pathlib.Path(args[0]).read_bytes()).status())
    return 0


def cmd_listing(args):
    out, rest = args[0], args_bytes(args[1:])
    end = b"\r\n"
    if rest and rest[0] in (b"--crlf", b"--cr", b"--lf"):
        end = {b"--crlf": b"\r\n", b"--cr": b"\r", b"--lf": b"\n"}[rest[0]]
        rest = rest[1:]
    pathlib.Path(out).write_bytes(b"".join(line + end for line in rest))
    return 0


def main(argv):
    commands = {"stream": cmd_stream, "screen": cmd_screen, "areas": cmd_areas,
                "areas-prefix": cmd_areas_prefix, "write-areas": cmd_write_areas, "listing": cmd_listing,
                "status": cmd_status, "shown": cmd_shown}
    if len(argv) < 2 or argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[argv[1]](argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
