#!/usr/bin/env python3
"""The nightly job killed outright (SIGKILL to the job and welcomer, as a
power cut, the OOM killer or systemd's last resort would end them) while
welcomer writes its letters, held at one of its writes so that some letters
are out and one is begun.

The next night takes up what the killed one issued: it says so, keeps the
whole letters, drops the one cut short, and issues only the registrations
after the last whole letter, so that every user has exactly one letter,
announcing his last password in password.dat; the night after that is
refused as processed. welcomer writes its letters out 64 KiB at a time,
so where the killed night's usrltr.txt ends depends on the passwords'
lengths: besides the end the kill left, the file is also cut back to the
end of a whole letter and to one byte short of it (the form feed and
carriage return there, the line feed not). When what the killed night
issued cannot be told (here: its password.dat emptied meanwhile), the next
night runs nothing, ends with status 6 and says what to check.

    python3 tests/nightly_crash_test.py BUILD_DIR
"""

import collections
import errno
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from sample_board import copy_sample_board

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEADLINE = 60.0  # seconds; generous for a loaded machine
USERS = 2000
# The write welcomer is held at: a few write-outs of the letters (each
# after one of the password list) are out by then.
HELD_AT = 15
# Where the killed night's usrltr.txt is made to end, from the end of its
# last whole letter (None: as the kill left it).
ENDS = [
    ("as the kill left it", None),
    ("at the end of a whole letter", 0),
    ("one byte short of a whole letter", -1),
]


def make_board(build, board):
    copy_sample_board(build, board)
    bbsrec = os.path.join(build, "bin", "bbsrec")
    sheet = os.path.join(board, "users.csv")
    with open(sheet, "w") as out:
        out.write("lead_a,user_id,mail_line2,street_address\n")
        for i in range(1, USERS + 1):
            out.write('"%d","USER %d","HOUSE %d","%d MAIN ST"\n'
                      % (10000 + i, i, i, i))
    os.remove(os.path.join(board, "bbssup.txt"))
    subprocess.run([bbsrec, "build", "--kind", "new-user", sheet,
                    os.path.join(board, "bbssup.txt")],
                   check=True, stderr=subprocess.DEVNULL)
    os.remove(sheet)
    for copy in ("wgssup.txt", os.path.join("zara6", "bbssup.txt")):
        shutil.copy(os.path.join(board, "bbssup.txt"),
                    os.path.join(board, copy))


def make_bin(build, scratch):
    """The programs, welcomer wrapped to wait at hold.HELD_AT."""
    bin_dir = os.path.join(scratch, "bin")
    hold_dir = os.path.join(scratch, "holds")
    os.makedirs(bin_dir)
    os.makedirs(hold_dir)
    fifo = os.path.join(hold_dir, "hold.%d" % HELD_AT)
    os.mkfifo(fifo)
    for program in ("signups", "replies", "dupfinder", "crosscheck",
                    "dupreview"):
        os.symlink(os.path.join(build, "bin", program),
                   os.path.join(bin_dir, program))
    wrapper = os.path.join(bin_dir, "welcomer")
    preload = os.path.join(build, "testing", "libbbs_hold_at_write.so")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\n"
                "exec env LD_PRELOAD='%s' BBS_HOLD_DIR='%s' "
                "BBS_HOLD_BEFORE_WRITES=%d "
                "ASAN_OPTIONS=verify_asan_link_order=0 '%s'\n"
                % (preload, hold_dir, HELD_AT,
                   os.path.join(build, "bin", "welcomer")))
    os.chmod(wrapper, 0o755)
    return bin_dir, fifo


def night(board, bin_dir, wait=True):
    env = dict(os.environ, DOS_DRIVE_C=board, BBS_BIN=bin_dir)
    with open(os.path.join(board, "..", "err"), "wb") as err:
        job = subprocess.Popen(
            ["bash", os.path.join(ROOT, "examples", "nightly.sh"), board],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=err, start_new_session=True)
    if not wait:
        return job
    code = job.wait(timeout=DEADLINE * 4)
    with open(os.path.join(board, "..", "err"), "rb") as f:
        return code, f.read().decode("latin-1")


def wait_for_lock_free(board):
    """Waits until the killed job's last process has gone: the job's lock
    is held by every process that inherited it (welcomer among them), and
    a process killed outright lets it go only once it has ended, a moment
    after the job itself is reaped."""
    deadline = time.monotonic() + DEADLINE
    with open(os.path.join(board, ".nightly.lock"), "ab") as lock:
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                fcntl.flock(lock, fcntl.LOCK_UN)
                return
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.01)


def kill_while_held(board, bin_dir, fifo):
    """Starts a night and kills it outright once welcomer is held; an error
    text, or None."""
    job = night(board, bin_dir, wait=False)
    deadline = time.monotonic() + DEADLINE
    hold = None
    while hold is None and time.monotonic() < deadline:
        try:
            hold = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
            if job.poll() is not None:
                break
            time.sleep(0.01)
    os.killpg(job.pid, signal.SIGKILL)
    job.wait()
    wait_for_lock_free(board)
    if hold is None:
        return "welcomer never reached its write %d" % HELD_AT
    os.close(hold)
    return None


def end_letters(board, cut):
    """Cuts the killed night's usrltr.txt `cut` bytes from the end of its
    last whole letter; an error text, or None."""
    if cut is None:
        return None
    path = os.path.join(board, "usrltr.txt")
    end = open(path, "rb").read().rfind(b"\x0c\r\n")
    if end < 0:
        return "the killed night left no whole letter"
    os.truncate(path, end + 3 + cut)
    return None


def letters_of(board):
    """Every archived letter as (file, user, password), and the files that
    do not end with a whole letter."""
    letters, broken = [], []
    top = os.path.join(board, "letters")
    for day in sorted(os.listdir(top)) if os.path.isdir(top) else []:
        for name in sorted(os.listdir(os.path.join(top, day))):
            text = open(os.path.join(top, day, name), "rb").read()
            if not text.endswith(b"\x0c\r\n"):
                broken.append(name)
            for letter in text.split(b"\x0c\r\n")[:-1]:
                user = re.search(rb"    Dear (USER \d+)", letter)
                password = re.search(rb"YOUR NEW PASSWORD WILL BE: (.*)\r\n",
                                     letter)
                if user is None or password is None:
                    broken.append(name)
                    continue
                letters.append((name, user.group(1), password.group(1)))
    return letters, broken


def check_one_letter_each(board):
    failures = []
    letters, broken = letters_of(board)
    failures += ["%s holds a letter cut short" % name for name in broken]
    count = collections.Counter(user for _, user, _ in letters)
    twice = [user for user, n in count.items() if n != 1]
    if twice or len(count) != USERS:
        failures.append("%d users have letters, %d more than one"
                        % (len(count), len(twice)))
    last = {}
    for line in open(os.path.join(board, "password.dat"), "rb").read() \
            .split(b"\r\n"):
        if line.startswith(b"USER "):
            last[line[:29].rstrip()] = line[42:]
    wrong = [user for _, user, password in letters
             if last.get(user) != password]
    if wrong:
        failures.append("%d letters announce a password that is not the "
                        "user's last in password.dat" % len(wrong))
    return failures


def bytes_of(board, name):
    path = os.path.join(board, name)
    return open(path, "rb").read() if os.path.exists(path) else None


def run_case(build, lose_passwords, cut=None):
    failures = []
    scratch = tempfile.mkdtemp()
    try:
        board = os.path.join(scratch, "board")
        make_board(build, board)
        bin_dir, fifo = make_bin(build, scratch)
        problem = (kill_while_held(board, bin_dir, fifo)
                   or end_letters(board, cut))
        if problem:
            return [problem]
        real_bin = os.path.join(build, "bin")
        if lose_passwords:
            open(os.path.join(board, "password.dat"), "wb").close()
            names = ("newusr.rpt", "password.dat", "usrltr.txt")
            before = {name: bytes_of(board, name) for name in names}
            code, err = night(board, real_bin)
            if code != 6:
                failures.append("exit status %d, not 6: %s" % (code, err))
            for text in ("cannot be told", "Check password.dat"):
                if text not in err:
                    failures.append("the message lacks %r: %s" % (text, err))
            for name, bytes_before in before.items():
                if bytes_of(board, name) != bytes_before:
                    failures.append("%s changed: a program ran" % name)
            return failures
        code, err = night(board, real_bin)
        if code != 0:
            failures.append("the next night: exit status %d: %s" % (code, err))
        if "was cut short while welcomer ran" not in err:
            failures.append("the next night does not say what it took up: %s"
                            % err)
        failures += check_one_letter_each(board)
        code, err = night(board, real_bin)
        if code != 3:
            failures.append("the night after: exit status %d, not 3: %s"
                            % (code, err))
    finally:
        shutil.rmtree(scratch)
    return failures


def main():
    build = os.path.abspath(sys.argv[1])
    status = 0
    cases = [("usrltr.txt " + name, False, cut) for name, cut in ENDS]
    cases.append(("password.dat emptied", True, None))
    for name, lose_passwords, cut in cases:
        for failure in run_case(build, lose_passwords, cut):
            print("killed night, %s: %s" % (name, failure), file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
