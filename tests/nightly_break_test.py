#!/usr/bin/env python3
"""The nightly job broken off with Ctrl+C typed at its terminal.

The job runs on a pseudo-terminal over a copy of the sample board, one of
its reports held before its first write-out; Ctrl+C is typed there (or
SIGINT sent to the job alone), the report is let go, and the job must stop
before welcomer: exit status 130, password.dat and usrltr.txt as they
were, no batch remembered. Broken off in dupreview, after welcomer, the
job stops there with the passwords and letters issued, the batch
remembered and the letters moved, and no output of dupreview made.

    python3 tests/nightly_break_test.py BUILD_DIR

Skipped (status 77) where the machine has no pseudo-terminal.
"""

import errno
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from sample_board import copy_sample_board

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEADLINE = 60.0  # seconds; generous for a loaded machine

# Each case: the program held; whether Ctrl+C is typed at the terminal
# (the job and the program get SIGINT), SIGINT goes to the job alone, or
# SIGTERM to the job and the program (as systemctl stop sends it); the
# job's exit status; and what the screen must show. dupfinder breaks its
# run (*Break*); crosscheck ignores the key and runs to its end; a program
# that does not get the signal runs to its end. Either way the job stops
# after that program.
CASES = [
    ("dupfinder", "typed", 130,
     [b"*Break*", b"nightly: stopped by a signal at dupfinder"]),
    ("crosscheck", "typed", 130,
     [b"nightly: stopped by a signal at crosscheck"]),
    ("dupfinder", "job", 130, [b"nightly: stopped by a signal at dupfinder"]),
    ("dupfinder", "terminated", 143,
     [b"nightly: stopped by a signal at dupfinder"]),
    ("dupreview", "typed", 130,
     [b"*Break*", b"nightly: stopped by a signal at dupreview"]),
    ("dupreview", "terminated", 143,
     [b"nightly: stopped by a signal at dupreview"]),
]

# The programs the job runs before welcomer: broken off in one of them,
# the night issues nothing.
BEFORE_WELCOMER = ("signups", "replies", "dupfinder", "crosscheck")

# Bytes the board's appended files held before the night.
OLD_PASSWORDS = b"OLD USER,123456\r\n"
OLD_LETTERS = b"An earlier night's letter\r\n\x0c\r\n"


def make_board(build, board):
    copy_sample_board(build, board)
    bbsrec = os.path.join(build, "bin", "bbsrec")
    # Enough users sharing the first registration's birthday that the
    # reports are written out during the run, not only at its end.
    sheet = os.path.join(board, "more.csv")
    with open(sheet, "w") as out:
        out.write("user_id,birthday\n")
        for i in range(3000):
            out.write('"USER %d","04/12/61"\n' % i)
    more = os.path.join(board, "more.dta")
    subprocess.run([bbsrec, "build", "--kind", "user-id", sheet, more],
                   check=True, stderr=subprocess.DEVNULL)
    with open(os.path.join(board, "userid.dta"), "ab") as out, \
            open(more, "rb") as f:
        out.write(f.read())
    os.remove(sheet)
    os.remove(more)
    shutil.copy(os.path.join(board, "bbssup.txt"),
                os.path.join(board, "wgssup.txt"))
    shutil.copy(os.path.join(board, "bbssup.txt"),
                os.path.join(board, "zara6", "bbssup.txt"))
    with open(os.path.join(board, "password.dat"), "wb") as f:
        f.write(OLD_PASSWORDS)
    with open(os.path.join(board, "usrltr.txt"), "wb") as f:
        f.write(OLD_LETTERS)


def make_bin(build, scratch, held):
    """The programs, `held` wrapped to wait at hold.1 before its first
    write-out."""
    bin_dir = os.path.join(scratch, "bin")
    hold_dir = os.path.join(scratch, "holds")
    os.makedirs(bin_dir)
    os.makedirs(hold_dir)
    os.mkfifo(os.path.join(hold_dir, "hold.1"))
    for program in ("signups", "replies", "dupfinder", "crosscheck",
                    "welcomer", "dupreview"):
        real = os.path.join(build, "bin", program)
        if program != held:
            os.symlink(real, os.path.join(bin_dir, program))
            continue
        wrapper = os.path.join(bin_dir, program)
        preload = os.path.join(build, "testing", "libbbs_hold_at_write.so")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    "exec env LD_PRELOAD='%s' BBS_HOLD_DIR='%s' "
                    "BBS_HOLD_BEFORE_WRITES=1 "
                    "ASAN_OPTIONS=verify_asan_link_order=0 '%s'\n"
                    % (preload, hold_dir, real))
        os.chmod(wrapper, 0o755)
    return bin_dir, os.path.join(hold_dir, "hold.1")


class Screen:
    """What the job writes to its terminal, read as it comes."""

    def __init__(self, master):
        self.master = master
        self.text = b""

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 4096)
        except OSError as e:  # the terminal's other side has closed
            if e.errno == errno.EIO:
                return False
            raise
        self.text += chunk
        return bool(chunk)

    def await_text(self, wanted, deadline):
        while wanted not in self.text and time.monotonic() < deadline:
            self.read_some(0.05)
        return wanted in self.text


def await_held(fifo, screen, deadline):
    """Opens the hold's FIFO for writing once the held program waits at
    it; None if it never does."""
    while time.monotonic() < deadline:
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
        screen.read_some(0.02)
    return None


def check_nothing_issued(board):
    failures = []
    for name, old in (("password.dat", OLD_PASSWORDS),
                      ("usrltr.txt", OLD_LETTERS)):
        path = os.path.join(board, name)
        now = open(path, "rb").read() if os.path.exists(path) else None
        if now != old:
            failures.append("%s changed: a password was issued" % name)
    for name in (".nightly.last", "letters"):
        if os.path.exists(os.path.join(board, name)):
            failures.append("%s made by a broken night" % name)
    return failures


def check_issued(board):
    """The passwords and letters of a night broken off after welcomer:
    issued, remembered and moved; dupreview's outputs not made."""
    failures = []
    passwords = open(os.path.join(board, "password.dat"), "rb").read()
    if not passwords.startswith(OLD_PASSWORDS) or passwords == OLD_PASSWORDS:
        failures.append("no password issued")
    if not os.path.exists(os.path.join(board, ".nightly.last")):
        failures.append("the batch was not remembered")
    if os.path.exists(os.path.join(board, "usrltr.txt")):
        failures.append("the letters were not moved")
    for name in os.listdir(board):
        if name.startswith("dupreview.") and name != "dupreview.lock" or \
                name.startswith(".") and name.endswith(".tmp"):
            failures.append("%s made by a broken dupreview" % name)
    return failures


def run_case(build, held, how, expected_status, expected_screen):
    failures = []
    scratch = tempfile.mkdtemp()
    try:
        board = os.path.join(scratch, "board")
        make_board(build, board)
        bin_dir, fifo = make_bin(build, scratch, held)
        env = dict(os.environ, DOS_DRIVE_C=board, BBS_BIN=bin_dir)
        deadline = time.monotonic() + DEADLINE
        pid, master = pty.fork()
        if pid == 0:
            os.execvpe("bash", ["bash", os.path.join(ROOT, "examples",
                                                     "nightly.sh"), board],
                       env)
        screen = Screen(master)
        hold = await_held(fifo, screen, deadline)
        if hold is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            return ["%s never reached its first write-out: %r"
                    % (held, screen.text)]
        if how == "typed":
            os.write(master, b"\x03")
            # The terminal echoes ^C once it has sent the signal.
            if not screen.await_text(b"^C", deadline):
                failures.append("no echo of Ctrl+C: %r" % screen.text)
        elif how == "job":
            os.kill(pid, signal.SIGINT)
        else:
            os.killpg(pid, signal.SIGTERM)
        os.close(hold)
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            if time.monotonic() > deadline:
                failures.append("the job did not end")
                os.kill(pid, 9)
                _, status = os.waitpid(pid, 0)
                break
            screen.read_some(0.05)
        while screen.read_some(0):
            pass
        os.close(master)
        code = os.waitstatus_to_exitcode(status)
        if code != expected_status:
            failures.append("exit status %d, not %d" % (code, expected_status))
        for text in expected_screen:
            if text not in screen.text:
                failures.append("the screen lacks %r: %r" % (text, screen.text))
        if how != "typed" and b"*Break*" in screen.text:
            failures.append("the program was broken too: %r" % screen.text)
        if held in BEFORE_WELCOMER:
            failures += check_nothing_issued(board)
        else:
            failures += check_issued(board)
    finally:
        shutil.rmtree(scratch)
    return failures


def main():
    build = os.path.abspath(sys.argv[1])
    try:
        os.close(os.open("/dev/ptmx", os.O_RDWR | os.O_NOCTTY))
    except OSError:
        print("no pseudo-terminal on this machine")
        return 77
    status = 0
    for held, how, expected_status, expected_screen in CASES:
        for failure in run_case(build, held, how, expected_status,
                                expected_screen):
            print("%s break during %s: %s" % (how, held, failure),
                  file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
