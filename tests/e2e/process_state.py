"""What the end-to-end scripts wait for in a running process, told by what the system shows of it
(its state and signals in /proc/PID/stat and status, a descriptor's readiness), never by which
kernel function it sleeps in. Each command exits 0 when its condition holds, 1 when not.

  blocked PID PATH   PID sleeps and the pipe or terminal PATH has no room for a write
  idle PID [TTY]     PID sleeps with no signal pending, and TTY has nothing left to read
  pending PID SIG    signal number SIG is pending for PID
"""

import fcntl
import os
import select
import struct
import sys
import termios


def state(pid):
    """The one-letter state of process PID, or None when it is gone."""
    try:
        with open("/proc/%s/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def pending(pid):
    """The mask of signals pending for process PID (its own and its thread group's)."""
    mask = 0
    try:
        with open("/proc/%s/status" % pid) as status:
            for line in status:
                if line.startswith(("SigPnd:", "ShdPnd:")):
                    mask |= int(line.split()[1], 16)
    except OSError:
        pass
    return mask


def has_room(path):
    """True when a write to the pipe or terminal PATH would be taken now."""
    end = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        poller = select.poll()
        poller.register(end, select.POLLOUT)
        return bool(poller.poll(0))
    finally:
        os.close(end)


def unread(path):
    """The bytes waiting to be read on the terminal PATH."""
    end = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        count = fcntl.ioctl(end, termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", count)[0]
    finally:
        os.close(end)


def main(argv):
    command, pid = argv[1], argv[2]
    if command == "blocked":
        return state(pid) == "S" and not has_room(argv[3])
    if command == "idle":
        quiet = len(argv) < 4 or unread(argv[3]) == 0
        return state(pid) == "S" and pending(pid) == 0 and quiet
    if command == "pending":
        return bool(pending(pid) & (1 << (int(argv[3]) - 1)))
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
