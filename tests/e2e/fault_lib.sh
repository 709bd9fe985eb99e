# Helpers for the fault and hostile-input scripts, on top of lib.sh (source that first):
# a launcher that sets signal dispositions and a file size limit exactly, listing generators,
# and byte-for-byte checks of area files after a run that was cut short. Sourced, not run.

# fault_exec [--fsize BYTES] [--ignore SIG]... -- COMMAND ARGS...: runs COMMAND with every
# signal the program cares about at its default action (a shell's background job would
# otherwise start with SIGINT and SIGQUIT ignored), SIGXFSZ ignored, and an optional limit on
# the size of any file it writes (RLIMIT_FSIZE, in bytes).
fault_exec() {
  "$E2E_PYTHON" -S -c '
import os, resource, signal, sys
args = sys.argv[1:]
for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
    signal.signal(s, signal.SIG_DFL)
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
while args[0] != "--":
    if args[0] == "--fsize":
        n = int(args[1])
        resource.setrlimit(resource.RLIMIT_FSIZE, (n, n))
    elif args[0] == "--ignore":
        signal.signal(getattr(signal, args[1]), signal.SIG_IGN)
    args = args[2:]
os.execv(args[1], args[1:])' "$@"
}

# fault_listing FILE COUNT...: a listing with one area per COUNT, area k holding COUNT_k entry
# lines of about 60 bytes; "NxC" stands for N areas of C entries each.
fault_listing() {
  "$E2E_PYTHON" -S -c '
import sys
counts = []
for arg in sys.argv[2:]:
    n, _, c = arg.rpartition("x")
    counts += [int(c)] * (int(n) if n else 1)
lines = [b"KELP header line %d" % i for i in range(8)]
for k, count in enumerate(counts, 1):
    lines += [b"-" * 40, b"Area %d: files of all kinds" % k, b"=" * 30]
    lines += [b"FILE%06d.ZIP  %7d  12-01-94  Entry %d of area %d, long enough" % (i, i * 7, i, k)
              for i in range(count)]
open(sys.argv[1], "wb").write(b"".join(line + b"\r\n" for line in lines))' "$@"
}

# fault_check MODE DIR LISTING [ARG]: the area files in DIR after a run on LISTING that was cut
# short, byte for byte. Every area file present must be numbered 1..m without a gap; areas
# 1..m-1 whole; area m a prefix of what it should hold. MODE:
#   lines       area m ends at a line end (every line handed to it is there, nothing torn)
#   limit N     disk full under a file size limit of N bytes: m is the first area longer than N
#               (none when even TEMP.$$$ could not be written) and holds exactly its first N bytes
#   whole       the run was not cut: every area whole, TEMP.$$$ gone
# Prints what is wrong and fails; prints "m/areas" (and " full" when the limit must have been
# met) for the caller.
fault_check() {
  "$E2E_PYTHON" -S - "$@" <<'PY'
import os, re, sys
mode, directory, listing = sys.argv[1], sys.argv[2], sys.argv[3]
HEADING = b"    SnipLIST! has been through here!! This file contains listings for :"
RULE = b"\xc4" * 80
data = open(listing, "rb").read()
# The generated listings end every line with CR LF and hold no CR, LF, NUL or 0x1A inside.
lines = data.split(b"\r\n")[:-1]
areas, at = [], 9
while at < len(lines):
    title, at = lines[at], at + 2
    body = [HEADING, title, RULE]
    while at < len(lines) and not lines[at].startswith(b"-" * 10):
        body.append(lines[at])
        at += 1
    closed = at < len(lines)
    if closed:
        body.append(RULE)
        at += 1
    areas.append(b"".join(line + b"\r\n" for line in body))
present = sorted(int(m.group(1)) for name in os.listdir(directory)
                 if (m := re.fullmatch(r"AREA([0-9]+)\.TXT", name)))
got = {n: open(os.path.join(directory, "AREA%d.TXT" % n), "rb").read() for n in present}
problems = []
if present != list(range(1, len(present) + 1)):
    problems.append("area files %s are not numbered 1 to %d" % (present[:20], len(present)))
if len(present) > len(areas):
    problems.append("%d area files for %d areas" % (len(present), len(areas)))
m = len(present)
for n in present[:-1]:
    if n <= len(areas) and got[n] != areas[n - 1]:
        problems.append("AREA%d.TXT is not whole: %d of %d bytes" % (n, len(got[n]), len(areas[n - 1])))
if m and m <= len(areas):
    want, have = areas[m - 1], got[m]
    if not want.startswith(have):
        at = next(i for i in range(len(have)) if i >= len(want) or have[i] != want[i])
        problems.append("AREA%d.TXT differs from what it should hold at byte %d" % (m, at))
    if mode == "lines" and have and not have.endswith(b"\r\n"):
        problems.append("AREA%d.TXT ends inside a line: %r" % (m, have[-30:]))
if mode == "limit":
    limit = int(sys.argv[4])
    first_long = next((k for k, a in enumerate(areas, 1) if len(a) > limit), None)
    if limit < len(b" 1 \r\n"):
        expect_m = 0  # even the scratch file of area 1 could not be written
    else:
        expect_m = first_long if first_long is not None else len(areas)
    if m != expect_m:
        problems.append("%d area files under a limit of %d bytes, expected %d" % (m, limit, expect_m))
    elif m and first_long == m and got[m] != areas[m - 1][:limit]:
        problems.append("AREA%d.TXT holds %d bytes, expected its first %d" % (m, len(got[m]), limit))
if mode == "whole":
    if m != len(areas) or any(got[n] != areas[n - 1] for n in present):
        problems.append("not every area is whole (%d of %d files)" % (m, len(areas)))
    if os.path.exists(os.path.join(directory, "TEMP.$$$")):
        problems.append("TEMP.$$$ left behind")
for p in problems[:8]:
    print("  " + p, file=sys.stderr)
full = mode == "limit" and (expect_m == 0 or first_long is not None)
print("%d/%d%s" % (m, len(areas), " full" if full else ""))
sys.exit(1 if problems else 0)
PY
}

# expect_terminal_back LABEL: after a tmux run, the terminal's settings are what they were
# before it and the cursor is shown.
expect_terminal_back() {
  local label=$1 capture
  expect_settings_back "$label"
  capture=$(mktemp "$E2E_DIR/capture.XXXX")
  tmux_capture "$capture"
  if [ "$(cut -d' ' -f3 "$capture.cursor")" = 1 ]; then pass; else fail "$label: the cursor stays hidden"; fi
}
