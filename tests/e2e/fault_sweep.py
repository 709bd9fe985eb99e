"""System calls made to fail, one at a time, under strace: for each system call the program
makes on its own files and on standard output, each errno that can happen, and each N up to
the number of such calls in a clean run, the Nth call fails; after each trial the run must
have ended as it promises.

After every trial:
  - the process exited (no signal, no sanitizer report), with status 0 or 1;
  - status 0: every area file as in a clean run, TEMP.$$$ gone, no failure report;
  - status 1: at most one failure report, its text one of the program's failure texts, and one
    line on standard error; area files numbered 1..m, 1..m-1 as in a clean run, m a prefix;
  - the listing's bytes unchanged, nothing beside the run directory changed, nothing in the
    run directory but area files, TEMP.$$$ and a user's files that only shorten to such names,
    which keep their bytes;
  - an interrupted read or write (EINTR) is tried again: the run is a clean one, byte for byte
    (on a terminal, whose frames depend on timing: it ends with the completion report);
  - on a terminal, unless the failed call was a write to it: the cursor shown again and SGR 0
    at the end.

Besides, in stream mode: the run's open calls failing with EMFILE and ENFILE, which the line on
standard error must call a limit of open files (ulimit -n); the scratch file's pread and pwrite
failing at each area, which the line must say of TEMP.$$$; and another program acting in the run
directory while the run is held before an area (the listing is a FIFO the sweep feeds, so the
run waits for the listing's next line, not for time to pass): a file, a spelling in other
letters, a hard or symbolic link or a directory made under the area's name, and TEMP.$$$
replaced, deleted or made a link. Nothing of the other program's is written or deleted, and the
run ends as it promises. Then a listing named temp.$$$ in each end that clears TEMP.$$$ away
stays as it was. After every trial that ends with status 1, the line says which area file is
cut short and that TEMP.$$$ is left behind, exactly when the directory shows so.

With --address-space the trials are address-space limits (prlimit --as) instead, in steps of
8 KiB across the windows in which the run's memory and the helper threads' stacks and buffers
start to fit. The windows move with the size of the environment, so they are found first: the
smallest limit at which the program can be loaded, the smallest at which the run succeeds, and
for each helper thread the smallest at which it can be started (counted under strace). After each run the same holds, and more: a file cut
short by a failure ends with a whole line, since no medium refused a write. Address-space limits
do not work under AddressSanitizer, so this kind needs a binary built without it. Limits of
open files (prlimit --nofile) from 3 up are tried with them, which the sanitizers' runtime cannot
take either.

usage: fault_sweep.py BINARY LISTING [--lean TRIALS] [--jobs N] [--terminal|--stream|--both]
                      [--address-space]
"""
import argparse
import concurrent.futures
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SYSCALLS = ["openat", "read", "write", "close", "newfstatat", "unlink", "flock", "fcntl",
            "getdents64", "lseek", "ftruncate", "pread64", "pwrite64", "preadv2", "pwritev2",
            "linkat"]
ERRNOS = ["EIO", "ENOSPC", "EDQUOT", "EACCES", "EINTR", "ENOMEM"]
# Errnos only some calls have: a limit of open files.
MORE_ERRNOS = {"openat": ["EMFILE", "ENFILE"]}
RETRIED = {("read", "EINTR"), ("write", "EINTR"), ("pread64", "EINTR"), ("pwrite64", "EINTR"),
           ("preadv2", "EINTR"), ("pwritev2", "EINTR")}
FAILURE_TEXTS = [
    "Illegal function call", "Out of memory", "Out of string space", "Device fault",
    "Bad file name or number", "File not found", "Bad file mode", "File already open",
    "Device I/O error", "Disk full", "Input past end of file", "Bad file name", "Too many files",
    "Device unavailable", "Permission denied", "Disk not ready", "Disk-media error",
    "Path/File access error", "Path not found", "Unprintable error",
]
REPORT = re.compile(rb"([A-Za-z/ -]+) in module SNIPLIST at address [0-9A-F]{4}:[0-9A-F]{4}")
AREA = re.compile(r"AREA([0-9]+)\.TXT")
MAX_AREAS = 12
MAX_OPEN_FILES = 24
LOOK_ALIKES = ["AREA1.TXT.bak", "AREA2.TXTX", "TEMP.$$$.OLD"]
SCRATCH = "TEMP.$$$"
LEFT_BEHIND = "TEMP.$$$ is left behind (rm 'TEMP.$$$' once done)"
THEIRS = b"THEIRS\r\n"
ENV = dict(os.environ, ASAN_OPTIONS=(os.environ.get("ASAN_OPTIONS", "") +
                                     ":detect_leaks=0").lstrip(":"),
           LC_ALL="C.UTF-8", TERM="xterm")


class Case:
    """One trial's directory: LIST.LST and a sentinel beside the run directory."""

    def __init__(self, root, listing):
        self.root = tempfile.mkdtemp(dir=root)
        self.run = os.path.join(self.root, "run")
        os.mkdir(self.run)
        self.listing = os.path.join(self.root, "LIST.LST")
        shutil.copyfile(listing, self.listing)
        with open(os.path.join(self.root, "sentinel"), "wb") as f:
            f.write(b"outside the run\n")
        # A user's files whose names only shorten to the program's own.
        for name in LOOK_ALIKES:
            with open(os.path.join(self.run, name), "wb") as f:
                f.write(name.encode() + b" is a user's file\n")

    def paths(self, terminal_path):
        """The paths strace may fail calls on: the run's own files, the listing, the output."""
        own = [self.listing, self.run, os.path.join(self.run, "TEMP.$$$")]
        own += [os.path.join(self.run, "AREA%d.TXT" % n) for n in range(1, MAX_AREAS + 1)]
        # The run names the entries of its own directory to the kernel by their names alone.
        own += [SCRATCH] + ["AREA%d.TXT" % n for n in range(1, MAX_AREAS + 1)]
        own += [terminal_path or os.path.join(self.root, "out")]
        return own

    def files(self, apart=()):
        """The run directory's files and their bytes, but the names `apart`."""
        out = {}
        for name in os.listdir(self.run):
            if name in apart:
                continue
            with open(os.path.join(self.run, name), "rb") as f:
                out[name] = f.read()
        return out

    def beside(self):
        return sorted(os.listdir(self.root))


def run(binary, case, terminal, strace_args, limit_kib=None, only_paths=True, open_files=None):
    """Runs the binary in the case's run directory; returns (status, stdout, stderr, trace).
    With limit_kib, under that address-space limit; with open_files, under that limit of open
    files; with only_paths False, strace traces every call, not only those on the case's
    paths."""
    trace = os.path.join(case.root, "trace")
    master = slave = None
    terminal_path = None
    if terminal:
        master, slave = pty.openpty()
        terminal_path = os.ttyname(slave)
        stdout = slave
    else:
        stdout = open(os.path.join(case.root, "out"), "wb")
    command = [binary, "../LIST.LST"]
    if limit_kib is not None:
        command = ["prlimit", "--as=%d" % (limit_kib * 1024), "--"] + command
    if open_files is not None:
        command = ["prlimit", "--nofile=%d" % open_files, "--"] + command
    if strace_args is not None:
        paths = []
        for path in case.paths(terminal_path) if only_paths else []:
            paths += ["-P", path]
        command = ["strace", "-f", "-y", "-o", trace] + paths + strace_args + command
    process = subprocess.Popen(command, cwd=case.run, stdin=subprocess.DEVNULL, stdout=stdout,
                               stderr=subprocess.PIPE, env=ENV)
    shown = b""
    if terminal:
        os.close(slave)
        while True:
            ready, _, _ = select.select([master], [], [], 60)
            if not ready:
                process.kill()
                break
            try:
                block = os.read(master, 65536)
            except OSError:
                break
            if not block:
                break
            shown += block
        os.close(master)
    else:
        stdout.close()
    err = process.stderr.read()
    status = process.wait(timeout=120)
    if not terminal:
        with open(os.path.join(case.root, "out"), "rb") as f:
            shown = f.read()
        os.remove(os.path.join(case.root, "out"))
    traced = b""
    if strace_args is not None and os.path.exists(trace):
        with open(trace, "rb") as f:
            traced = f.read()
        os.remove(trace)
    return status, shown, err, traced


def count_calls(binary, listing, root, terminal):
    """How many calls of each kind a clean run makes on the traced paths."""
    case = Case(root, listing)
    status, _, _, traced = run(binary, case, terminal, ["-e", "trace=" + ",".join(SYSCALLS)])
    counts = {name: 0 for name in SYSCALLS}
    for line in traced.decode("latin-1").splitlines():
        m = re.match(r"\d+\s+(\w+)\(", line)
        if m and m.group(1) in counts and "resumed>" not in line:
            counts[m.group(1)] += 1
    shutil.rmtree(case.root)
    return counts


def check(trial, clean, case, status, shown, err, traced, terminal, whole_lines=False, apart=(),
          fifo=False):
    """What is wrong with one trial's end, as a list of sentences. With whole_lines, a file cut
    short must end with a whole line. The names `apart` are another program's, which the caller
    looks at; with fifo the listing is a FIFO, whose bytes cannot change."""
    syscall, errno, _ = trial
    problems = []
    if status not in (0, 1):
        problems.append("exit status %s" % status)
    if b"Sanitizer" in err or b"runtime error" in err:
        problems.append("sanitizer: %r" % err[:300])
    err_lines = [line for line in err.decode("latin-1").splitlines()
                 if line and not line.startswith("strace: ")]
    reports = REPORT.findall(shown)
    files = case.files(apart)
    if not fifo:
        with open(case.listing, "rb") as f:
            if f.read() != clean["listing"]:
                problems.append("the listing changed")
    if case.beside() != clean["beside"]:
        problems.append("beside the run: %s" % case.beside())
    with open(os.path.join(case.root, "sentinel"), "rb") as f:
        if f.read() != b"outside the run\n":
            problems.append("the file beside the run changed")
    for name in LOOK_ALIKES:
        if files.pop(name, None) != name.encode() + b" is a user's file\n":
            problems.append("the user's %s changed" % name)
    left = SCRATCH in files
    stray = [n for n in files if not AREA.fullmatch(n) and n != SCRATCH]
    if stray:
        problems.append("stray files %s" % stray)
    areas = sorted(int(AREA.fullmatch(n).group(1)) for n in files if AREA.fullmatch(n))
    if areas != list(range(1, len(areas) + 1)):
        problems.append("area files %s" % areas)
    elif status == 0:
        if files.keys() != clean["files"].keys() or any(
                files[n] != clean["files"][n] for n in files):
            problems.append("status 0 but the area files differ from a clean run")
        if reports:
            problems.append("status 0 after a failure report")
        if err_lines:
            problems.append("status 0 with standard error %r" % err_lines[:2])
    elif status == 1:
        if len(reports) > 1:
            problems.append("%d failure reports" % len(reports))
        for text in reports:
            if text.decode("latin-1").strip() not in FAILURE_TEXTS:
                problems.append("unknown failure text %r" % text)
        if len(err_lines) != 1 or not err_lines[0].startswith("sniplist: "):
            problems.append("standard error %r" % err_lines[:3])
        for n in areas:
            name = "AREA%d.TXT" % n
            want = clean["files"].get(name)
            if want is None:
                problems.append("%s is not in a clean run" % name)
            elif n < len(areas) and files[name] != want:
                problems.append("%s is not whole" % name)
            elif n == len(areas) and not want.startswith(files[name]):
                problems.append("%s is not a prefix of what it should hold" % name)
            elif whole_lines and files[name] and not files[name].endswith(b"\r\n"):
                problems.append("%s ends inside a line (%d bytes)" % (name, len(files[name])))
        # What the failure leaves for the user to clear away, said exactly when it is there.
        line = err_lines[0] if err_lines else ""
        if areas and want_of(clean, areas[-1]) != files["AREA%d.TXT" % areas[-1]] and \
                "AREA%d.TXT is incomplete" % areas[-1] not in line:
            problems.append("AREA%d.TXT is cut short, and the line does not say so: %r" % (
                areas[-1], line))
        if left != (LEFT_BEHIND in line):
            problems.append("TEMP.$$$ %s, and the line %r" % (
                "is left behind" if left else "is gone", line))
        injected = [l for l in traced.decode("latin-1").splitlines() if "(INJECTED)" in l]
        if syscall in ("pread64", "pwrite64") and any(SCRATCH in l for l in injected) and (
                not line.startswith("sniplist: TEMP.$$$: ") or "must be writable" in line):
            problems.append("a failure on TEMP.$$$, and the line says %r" % line)
        if errno in ("EMFILE", "ENFILE") and "ulimit -n" not in line:
            problems.append("a limit of open files, and the line says %r" % line)
    # A terminal's frames depend on timing, so only what it ends with can be compared there.
    lost = (b"areas in the file." not in shown) if terminal else shown != clean["shown"]
    if (syscall, errno) in RETRIED and status == 0 and lost:
        problems.append("an interrupted %s lost output" % syscall)
    if (syscall, errno) in RETRIED and status != 0:
        problems.append("an interrupted %s was not tried again" % syscall)
    injected = [line for line in traced.decode("latin-1").splitlines() if "(INJECTED)" in line]
    on_terminal = any(syscall == "write" and "/dev/pts/" in line for line in injected)
    if terminal and shown and (not on_terminal or errno == "EINTR"):
        tail = shown[shown.rfind(b"\x1b[?25l") + 1:] if b"\x1b[?25l" in shown else shown
        if b"\x1b[?25l" in shown and b"\x1b[?25h" not in tail:
            problems.append("the cursor stays hidden")
        last_colour = max(shown.rfind(b"\x1b[3"), shown.rfind(b"\x1b[9"))
        if last_colour >= 0 and b"\x1b[0m" not in shown[last_colour:]:
            problems.append("no SGR 0 after the last colour")
    return problems


def want_of(clean, n):
    return clean["files"].get("AREA%d.TXT" % n)


STEP_KIB = 8


def smallest(holds, lo, hi):
    """The smallest limit in KiB, a multiple of STEP_KIB, at which holds(limit) is true, found
    by bisection between lo (where it is false) and hi (where it is true)."""
    while hi - lo > STEP_KIB:
        mid = (lo + hi) // 2 // STEP_KIB * STEP_KIB
        if holds(mid):
            hi = mid
        else:
            lo = mid
    return hi


def threads_started(binary, listing, root, terminal, limit_kib):
    """How many helper threads a run under the limit starts."""
    case = Case(root, listing)
    _, _, _, traced = run(binary, case, terminal, ["-e", "trace=clone,clone3",
                                                   "-e", "status=successful"],
                          limit_kib=limit_kib, only_paths=False)
    shutil.rmtree(case.root)
    return sum(1 for line in traced.decode("latin-1").splitlines()
               if re.match(r"\d+\s+clone3?\(", line))


def address_space_limits(binary, listing, root, terminal, clean):
    """The limits to try: from the smallest one at which the program can be loaded to just above
    the smallest one at which the run succeeds, and from just below to well above the smallest
    one at which each helper thread can start."""
    floor, ceiling = 1024, 1024 * 1024

    def succeeds(limit_kib):
        case = Case(root, listing)
        status, _, _, _ = run(binary, case, terminal, None, limit_kib=limit_kib)
        files = case.files()
        for name in LOOK_ALIKES:
            files.pop(name, None)
        shutil.rmtree(case.root)
        return status == 0 and files == clean["files"]

    def loads(limit_kib):
        case = Case(root, listing)
        status, _, err, _ = run(binary, case, terminal, None, limit_kib=limit_kib)
        shutil.rmtree(case.root)
        return not (status == 127 and not err.startswith(b"sniplist"))

    if not succeeds(ceiling):
        raise RuntimeError("no run succeeds under %d KiB" % ceiling)
    runs = smallest(succeeds, floor, ceiling)
    # Below the limit at which the program can be loaded at all, nothing of it runs.
    windows = [(smallest(loads, floor, runs), runs + 256)]
    starts = []
    for n in range(1, threads_started(binary, listing, root, terminal, ceiling) + 1):
        start = smallest(
            lambda k: threads_started(binary, listing, root, terminal, k) >= n, floor, ceiling)
        starts.append(start)
        # Its stack first fits at `start`; the buffers and the next steps' memory after it.
        windows.append((start - 64, start + 2560))
    limits = sorted({k for lo, hi in windows for k in range(lo, hi + 1, STEP_KIB)})
    return runs, starts, limits, windows[0][0]


def hold_points(data):
    """For each area (at most MAX_AREAS), where its title starts: the run is held there, having
    named the area and waiting for the listing's next line."""
    ends = []
    at = 0
    while True:
        found = data.find(b"\r\n", at)
        if found < 0:
            break
        ends.append((data[at:found], found + 2))
        at = found + 2
    points = []
    j = 8  # line 9, the separator line under the header
    while j < len(ends) and len(points) < MAX_AREAS:
        points.append(ends[j][1])
        j += 3  # past the title and the line under it
        while j < len(ends) and not ends[j][0].startswith(b"-" * 10):
            j += 1
    return points


def feed(fd, data, process):
    """Writes data into the FIFO as the run reads it; stops when the run has ended (the sweep
    holds the FIFO open for reading too, so a write would wait for ever)."""
    view = memoryview(data)
    while view:
        _, ready, _ = select.select([], [fd], [], 0.1)
        if ready:
            view = view[os.write(fd, view[:65536]):]
        elif process.poll() is not None:
            return


def wait_for(holds, process, seconds=60):
    """Polls until holds() is true; false if the process ended or the time ran out first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if holds():
            return True
        if process.poll() is not None:
            return holds()
        time.sleep(0.002)
    return False


def bytes_of(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def run_held(binary, case, data, point, area, act):
    """Runs the binary on a FIFO listing fed up to `point`, where it waits for area `area`'s
    title; then act(case) runs, as another program in the run directory, and the rest of the
    listing follows. Returns (status, stdout, stderr, whether the run was held there, what act
    returned); act is not run when the run never got there."""
    os.remove(case.listing)
    os.mkfifo(case.listing)
    fifo = os.open(case.listing, os.O_RDWR | os.O_NONBLOCK)
    with open(os.path.join(case.root, "out"), "wb") as stdout:
        process = subprocess.Popen([binary, "../LIST.LST"], cwd=case.run,
                                   stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=subprocess.PIPE, env=ENV)
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    feed(fifo, data[:point], process)
    named = b" %d \r\n" % area
    scratch = os.path.join(case.run, SCRATCH)
    held = wait_for(lambda: bytes_of(scratch) == named, process)
    acted = act(case) if held else None
    feed(fifo, data[point:], process)
    os.close(fifo)
    status = process.wait(timeout=120)
    reader.join()
    with open(os.path.join(case.root, "out"), "rb") as f:
        shown = f.read()
    os.remove(os.path.join(case.root, "out"))
    return status, shown, errors[0], held, acted


def made_file(name, keep_open):
    def act(case):
        path = os.path.join(case.run, name)
        with open(path, "wb") as f:
            f.write(THEIRS)
        return os.open(path, os.O_RDONLY) if keep_open else None
    return act


def theirs_and(make):
    """THEIRS.DAT, another program's file, and then make(case, path of THEIRS.DAT)."""
    def act(case):
        path = os.path.join(case.run, "THEIRS.DAT")
        with open(path, "wb") as f:
            f.write(THEIRS)
        make(case, path)
    return act


def in_run(case, name):
    return os.path.join(case.run, name)


def replaced_scratch(case):
    new = in_run(case, "x.new")
    with open(new, "wb") as f:
        f.write(THEIRS)
    os.rename(new, in_run(case, SCRATCH))


def scratch_linked(hard):
    def make(case, theirs):
        os.remove(in_run(case, SCRATCH))
        (os.link if hard else os.symlink)(theirs if hard else "THEIRS.DAT", in_run(case, SCRATCH))
    return theirs_and(make)


def theirs_kept(case):
    """What is wrong with THEIRS.DAT, another program's file."""
    path = in_run(case, "THEIRS.DAT")
    if bytes_of(path) != THEIRS:
        return ["THEIRS.DAT changed"]
    return []


def neighbour_kinds():
    """(what, act(case, area name), what must hold after: (status, apart, problems(case, acted,
    name)))."""
    refused = 1
    return [
        ("a file under the area's name", lambda n: made_file(n, True),
         (0, lambda n: (), lambda case, fd, n: [] if os.pread(fd, 64, 0) == THEIRS else
          ["their file, held open, was written: %r" % os.pread(fd, 64, 0)])),
        ("the area's name in other letters", lambda n: made_file(n.lower(), False),
         (0, lambda n: (n.lower(),), lambda case, _, n: [] if bytes_of(in_run(
             case, n.lower())) == THEIRS else ["%s changed" % n.lower()])),
        ("a hard link under the area's name",
         lambda n: theirs_and(lambda case, theirs: os.link(theirs, in_run(case, n))),
         (0, lambda n: ("THEIRS.DAT",), lambda case, _, n: theirs_kept(case) + (
             [] if os.stat(in_run(case, "THEIRS.DAT")).st_nlink == 1 else
             ["THEIRS.DAT is still linked"]))),
        ("a symbolic link under the area's name",
         lambda n: theirs_and(lambda case, _: os.symlink("THEIRS.DAT", in_run(case, n))),
         (refused, lambda n: ("THEIRS.DAT", n), lambda case, _, n: theirs_kept(case) + (
             [] if os.path.islink(in_run(case, n)) else ["the link is gone"]))),
        ("a directory under the area's name", lambda n: lambda case: os.mkdir(in_run(case, n)),
         (refused, lambda n: (n,), lambda case, _, n: [] if os.path.isdir(in_run(case, n)) else
          ["the directory is gone"])),
        ("TEMP.$$$ replaced", lambda n: replaced_scratch,
         (0, lambda n: (SCRATCH,), lambda case, _, n: [] if bytes_of(in_run(
             case, SCRATCH)) == THEIRS else ["their TEMP.$$$ is gone or changed"])),
        ("TEMP.$$$ deleted", lambda n: lambda case: os.remove(in_run(case, SCRATCH)),
         (0, lambda n: (), lambda case, _, n: [])),
        ("TEMP.$$$ made a hard link", lambda n: scratch_linked(True),
         (0, lambda n: (SCRATCH, "THEIRS.DAT"), lambda case, _, n: theirs_kept(case) + (
             [] if os.path.samefile(in_run(case, SCRATCH), in_run(case, "THEIRS.DAT")) else
             ["their TEMP.$$$ is gone"]))),
        ("TEMP.$$$ made a symbolic link", lambda n: scratch_linked(False),
         (0, lambda n: (SCRATCH, "THEIRS.DAT"), lambda case, _, n: theirs_kept(case) + (
             [] if os.path.islink(in_run(case, SCRATCH)) else ["their TEMP.$$$ is gone"]))),
    ]


def neighbour_trials(binary, listing, root, clean, jobs):
    """Another program acting in the run directory while the run is held before each area.
    Returns [(trial, status, problems)]."""
    with open(listing, "rb") as f:
        data = f.read()
    points = hold_points(data)
    # TEMP.$$$ is first read back after the number of area 1 is written there, by its name; from
    # area 2 on the run names nothing more there once the number is written, so what another
    # program does to the name then cannot race with the run.
    trials = [(what, area) for what, _, _ in neighbour_kinds()
              for area in range(2 if what.startswith(SCRATCH) else 1, len(points) + 1)]
    kinds = {what: (act, after) for what, act, after in neighbour_kinds()}

    def one(trial):
        what, area = trial
        act, (status_wanted, apart, holds) = kinds[what]
        name = "AREA%d.TXT" % area
        case = Case(root, listing)
        status, shown, err, held, acted = run_held(binary, case, data, points[area - 1], area,
                                                   act(name))
        problems = []
        if not held:
            problems.append("the run was never held before area %d" % area)
        if status != status_wanted:
            problems.append("status %s, not %s" % (status, status_wanted))
        try:
            problems += holds(case, acted, name)
            problems += check(("neighbour", what, area), clean, case, status, shown, err, b"",
                              False, apart=apart(name), fifo=True)
        except OSError as error:
            problems.append("what the run left cannot be looked at: %s" % error)
        finally:
            if isinstance(acted, int):
                os.close(acted)
        shutil.rmtree(case.root)
        return ("neighbour", what, area), status, problems

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(one, trials))


def scratch_named_listings(binary, listing, root, clean):
    """A listing named like the scratch file, in each end that clears TEMP.$$$ away: it holds no
    data, it is not a listing, or it is split beside another spelling TEMP.$$$. It stays."""
    with open(listing, "rb") as f:
        data = f.read()
    ends = [("empty", b"", 1), ("0x1A first", b"\x1arest\r\n", 1),
            ("not a listing", b"\r" * 9, 1)]
    trials = [(name, end, body, status) for name in ("temp.$$$", "Temp.$$$", "TEMP.$$$")
              for end, body, status in ends]
    trials.append(("temp.$$$", "split beside TEMP.$$$", data, 0))
    out = []
    for name, end, body, wanted in trials:
        case = Case(root, listing)
        path = in_run(case, name)
        with open(path, "wb") as f:
            f.write(body)
        if wanted == 0:
            with open(in_run(case, SCRATCH), "wb") as f:
                f.write(b" 9 \r\n")
        with open(os.path.join(case.root, "out"), "wb") as stdout:
            process = subprocess.run([binary, name], cwd=case.run, stdin=subprocess.DEVNULL,
                                     stdout=stdout, stderr=subprocess.PIPE, env=ENV, timeout=120)
        with open(os.path.join(case.root, "out"), "rb") as f:
            shown = f.read()
        os.remove(os.path.join(case.root, "out"))
        trial = ("listing " + name, end, 0)
        problems = []
        if process.returncode != wanted:
            problems.append("status %s, not %s" % (process.returncode, wanted))
        if bytes_of(path) != body:
            problems.append("the listing %s is gone or changed" % name)
        problems += check(trial, clean, case, process.returncode, shown, process.stderr, b"",
                          False, apart=(name,))
        if wanted == 1 and any(AREA.fullmatch(n) for n in case.files((name,))):
            problems.append("area files were made")
        shutil.rmtree(case.root)
        out.append((trial, process.returncode, problems))
    return out


def sanitized(binary):
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("listing")
    parser.add_argument("--lean", type=int, default=0, help="about this many trials in all")
    parser.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) // 2)))
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--stream", action="store_true")
    mode.add_argument("--terminal", action="store_true")
    parser.add_argument("--address-space", action="store_true",
                        help="address-space limits instead of failing system calls")
    args = parser.parse_args()
    # The runs start in directories of their own.
    args.binary = os.path.abspath(args.binary)
    args.listing = os.path.abspath(args.listing)
    if args.address_space and sanitized(args.binary):
        print("%s is built with AddressSanitizer, which address-space limits do not work "
              "under: give a binary built without it" % args.binary)
        return 1
    modes = [False] if args.stream else [True] if args.terminal else [False, True]
    root = tempfile.mkdtemp(prefix="sniplist-sweep-")
    failures = []
    trials_run = 0
    kinds = set()
    try:
        for terminal in modes:
            label = "terminal" if terminal else "stream"
            clean_case = Case(root, args.listing)
            status, shown, err, _ = run(args.binary, clean_case, terminal, None)
            with open(clean_case.listing, "rb") as f:
                clean = {"files": clean_case.files(), "shown": shown, "listing": f.read(),
                         "beside": clean_case.beside()}
            for name in LOOK_ALIKES:
                clean["files"].pop(name, None)
            if status != 0 or "TEMP.$$$" in clean["files"] or err:
                print("the clean %s run failed: status %s %r" % (label, status, err[:200]))
                return 1
            clean["files"].pop("TEMP.$$$", None)
            shutil.rmtree(clean_case.root)
            if args.address_space:
                runs, starts, limits, loads = address_space_limits(
                    args.binary, args.listing, root, terminal, clean)
                if args.lean and len(limits) > args.lean // len(modes):
                    # The first steps above the limit at which the program loads, where the
                    # runtime's own reserve may be missing, all; of the others an even share.
                    first = [k for k in limits if k < loads + 64]
                    rest = [k for k in limits if k >= loads + 64]
                    every = -(-len(rest) // max(1, args.lean // len(modes) - len(first)))
                    limits = first + rest[(7 if terminal else 0) % every::every]
                print("%s: runs from %d KiB, helper threads start from %s KiB; %d trials" % (
                    label, runs, starts, len(limits)))

                def limited(limit_kib):
                    case = Case(root, args.listing)
                    outcome = run(args.binary, case, terminal, None, limit_kib=limit_kib)
                    trial = ("address space", "%d KiB" % limit_kib, limit_kib)
                    status, _, err, _ = outcome
                    if status == 127 and not err.startswith(b"sniplist"):
                        # The dynamic loader's own end, before the program ever ran (near that
                        # limit it varies with the layout).
                        problems = []
                    else:
                        problems = check(trial, clean, case, *outcome, terminal,
                                         whole_lines=True)
                    shutil.rmtree(case.root)
                    return trial, outcome[0], problems

                # Limits of open files, from one the program cannot start under to well above the
                # most it keeps open: the line must call them what they are.
                def files_limited(count):
                    case = Case(root, args.listing)
                    outcome = run(args.binary, case, terminal, None, open_files=count)
                    trial = ("open files", "EMFILE", count)
                    status, _, err, _ = outcome
                    if status == 127 and not err.startswith(b"sniplist"):
                        problems = []  # the dynamic loader could not open the libraries
                    else:
                        problems = check(trial, clean, case, *outcome, terminal)
                    shutil.rmtree(case.root)
                    return trial, outcome[0], problems

                with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                    outcomes = list(pool.map(limited, limits))
                    outcomes += list(pool.map(files_limited, range(3, MAX_OPEN_FILES + 1)))
                for trial, status, problems in outcomes:
                    trials_run += 1
                    kinds.add(trial[0])
                    if problems:
                        failures.append((label, trial, status, problems))
                continue
            counts = count_calls(args.binary, args.listing, root, terminal)
            kinds_of_call = [(s, e) for s in SYSCALLS for e in ERRNOS + MORE_ERRNOS.get(s, [])]
            trials = [(s, e, n) for s, e in kinds_of_call for n in range(1, counts[s] + 1)]
            budget = args.lean // len(modes)
            if args.lean and len(trials) > budget:
                # Every system call and errno, each at positions spread over its calls: one in
                # `step` of them, from a start that differs per errno and mode.
                step = len(trials) / budget
                chosen = []
                for k, (syscall, errno) in enumerate(kinds_of_call):
                    calls = counts[syscall]
                    if calls == 0:
                        continue
                    take = max(1, round(calls / step))
                    start = (k + (7 if terminal else 0)) % calls
                    positions = sorted({(start + int(i * calls / take)) % calls + 1
                                        for i in range(take)})
                    chosen += [(syscall, errno, n) for n in positions]
                trials = chosen
            print("%s: %s calls on the run's files in a clean run; %d trials" % (
                label, sum(counts.values()), len(trials)))

            def one(trial):
                syscall, errno, n = trial
                case = Case(root, args.listing)
                outcome = run(args.binary, case, terminal, [
                    "-e", "trace=" + syscall,
                    "-e", "inject=%s:error=%s:when=%d" % (syscall, errno, n)])
                problems = check(trial, clean, case, *outcome, terminal)
                shutil.rmtree(case.root)
                return trial, outcome[0], problems

            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                for trial, status, problems in pool.map(one, trials):
                    trials_run += 1
                    kinds.add(trial[:2])
                    if problems:
                        failures.append((label, trial, status, problems))
            if terminal:
                continue
            # Another program in the same directory, and listings under the scratch file's name:
            # every trial, in stream mode (what is checked does not depend on the output).
            others = neighbour_trials(args.binary, args.listing, root, clean, args.jobs)
            others += scratch_named_listings(args.binary, args.listing, root, clean)
            print("%s: %d trials of another program in the directory and of listings named "
                  "like the scratch file" % (label, len(others)))
            for trial, status, problems in others:
                trials_run += 1
                kinds.add(trial[:2])
                if problems:
                    failures.append((label, trial, status, problems))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for label, (syscall, errno, n), status, problems in failures[:40]:
        if syscall == "open files":
            print("FAIL: %s, open files limited to %d: status %s: %s" % (
                label, n, status, "; ".join(problems)))
        elif syscall == "address space":
            print("FAIL: %s, address space limited to %s: status %s: %s" % (
                label, errno, status, "; ".join(problems)))
        elif syscall == "neighbour":
            print("FAIL: %s, %s before area %d: status %s: %s" % (
                label, errno, n, status, "; ".join(problems)))
        elif syscall.startswith("listing "):
            print("FAIL: %s, a %s that %s: status %s: %s" % (
                label, syscall, errno, status, "; ".join(problems)))
        else:
            print("FAIL: %s, %s call %d fails with %s: status %s: %s" % (
                label, syscall, n, errno, status, "; ".join(problems)))
    print("%d trials, %d kinds (%s), %d failures" % (
        trials_run, len(kinds), "address-space and open-file limits" if args.address_space else
        "system call and errno, another program in the directory, listings named like the "
        "scratch file", len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
