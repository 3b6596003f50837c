#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Black-box tests of the hello-world executable: one table of cases, one runner.

    hello_test.py --list --traits TRAIT,...
        Print the names of the cases that apply to a build with these traits.
    hello_test.py CASE --traits TRAIT,... [--fixture NAME=PATH] -- COMMAND...
        Run one case. COMMAND starts the program; when hello-world is cross-built,
        its emulator comes first. A fixture is a helper program built for
        the target, which a case starts the program through.

Each case starts the program once in a setup of its own and judges the exact
bytes on standard output, the exact bytes on standard error and the exit
status together. (A CTest regex alone would ignore the status and let extra
output through.) Each case names the traits it needs (see traits.py); the build
says which it has, and the cases whose needs it meets are the ones it runs.
The tools that look at a run from outside (strace, gdb, /proc) are in
runners.py.
"""

import argparse
import contextlib
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import tty
from dataclasses import dataclass, field
from typing import Callable, Optional

import traits as vocabulary
from promises import GREETING, REPORT
from runners import (BOUND_S, Failed, Skipped, ToolMissing, bytes_at_exit, close_failing,
                     errno_texts, for_the_program, loader_log, low_memory, pending,
                     relro_protection)


@dataclass(frozen=True)
class Greets:
    """The greeting line on standard output, nothing on standard error, status 0."""


@dataclass(frozen=True)
class WriteError:
    """The system refused the line, at the write or at the close: one
    diagnostic line on standard error, status 1. The reason is an errno's
    name, whose text comes from the target's own C library (the fixture
    errno-texts prints them), or the program's own words for an errno the
    library has no text for."""

    reason: str


@dataclass(frozen=True)
class KilledBy:
    """The process is ended by a signal and says nothing."""

    signal: int


@dataclass(frozen=True)
class NeverStarts:
    """The system refuses to start the program: status 1, nothing written."""


@dataclass(frozen=True)
class RelroReadOnly:
    """While the program writes its line, the range its PT_GNU_RELRO header
    names (relocated pointers: the GOT, .init_array) is mapped read-only:
    with this system's pages, or with pages of PAGE bytes, which qemu-user
    gives the program as the kernels of some processors do."""

    page: Optional[int] = None


@dataclass(frozen=True)
class IntoLoaderLog:
    """With standard output closed and LD_DEBUG and LD_DEBUG_OUTPUT set,
    the dynamic loader's log takes descriptor 1: the line goes into that
    log, nothing to standard error, status 0."""


@dataclass(frozen=True)
class FlushedBeforeExit:
    """The whole line has reached the system when exit() is called, that is
    after main has returned and before exit processing flushes anything."""


@dataclass
class Stream:
    """A standard stream as a set-up makes it: what the program gets (a
    descriptor, subprocess.PIPE or DEVNULL), what it wrote (from what a pipe
    captured), and what the child does to it before the program starts."""

    fd: object
    written: Callable[[bytes], bytes] = lambda captured: captured
    in_child: Optional[Callable[[], None]] = None


@dataclass
class Setting:
    """What the set-ups of one run share: its folder, the descriptors held
    open until the program has ended, the command, and the fixtures."""

    tmp: str
    hold: Callable[[int], int]
    command: list
    fixtures: dict


def terminal():
    """A new pseudo-terminal: (main side, program's side)."""
    try:
        return os.openpty()
    except OSError as error:  # a chroot without devpts
        raise Skipped(f"no terminal can be opened here: {error}") from None


def stdout_file(setting):
    path = os.path.join(setting.tmp, "stdout")
    return Stream(setting.hold(os.open(path, os.O_WRONLY | os.O_CREAT)),
                  written=lambda _: open(path, "rb").read())


def stdout_terminal(setting):
    main_side, program_side = map(setting.hold, terminal())
    tty.setraw(program_side)  # no line-end translation: the program's own bytes
    return Stream(program_side, written=lambda _: pending(main_side))


def stdout_terminal_hung_up(setting):
    main_side, program_side = terminal()
    os.close(main_side)
    return Stream(setting.hold(program_side))


def stdout_terminal_stopped(setting):
    _, program_side = map(setting.hold, terminal())
    termios.tcflow(program_side, termios.TCOOFF)
    os.set_blocking(program_side, False)  # shared with the program's descriptor
    return Stream(program_side)


def stdout_protected_pipe(setting):
    if "protected-stdout" not in setting.fixtures:
        raise Failed("the fixture protected-stdout (--fixture protected-stdout=PATH)")
    setting.command[-1:-1] = [setting.fixtures["protected-stdout"]]
    return Stream(subprocess.PIPE)


def reader_gone(setting):
    read_end, write_end = os.pipe()
    os.close(read_end)
    return Stream(setting.hold(write_end))


def peer_gone(kind):
    """An AF_UNIX socket of KIND whose peer has been closed."""
    def setup(setting):
        ours, peer = socket.socketpair(socket.AF_UNIX, kind)
        peer.close()
        return Stream(setting.hold(ours.detach()))
    return setup


def stdin_open_pipe(setting):
    read_end, write_end = os.pipe()
    setting.hold(write_end)  # never written, and open until the program has ended
    return Stream(setting.hold(read_end))


def closed(fd):
    return lambda setting: Stream(subprocess.DEVNULL, in_child=lambda: os.close(fd))


# Each set-up by name, with what makes it for one run.
STDIN_SETUPS = {
    "null": lambda setting: Stream(subprocess.DEVNULL),
    "open-pipe": stdin_open_pipe,
    "closed": closed(0),
}
STDOUT_SETUPS = {
    "pipe": lambda setting: Stream(subprocess.PIPE),
    "file": stdout_file,
    "terminal": stdout_terminal,
    "terminal-hung-up": stdout_terminal_hung_up,
    "terminal-stopped": stdout_terminal_stopped,
    "closed": closed(1),
    "full": lambda setting: Stream(setting.hold(os.open("/dev/full", os.O_WRONLY))),
    "reader-gone": reader_gone,
    "seqpacket-peer-gone": peer_gone(socket.SOCK_SEQPACKET),
    "datagram-peer-gone": peer_gone(socket.SOCK_DGRAM),
    "protected-pipe": stdout_protected_pipe,
}
STDERR_SETUPS = {
    "pipe": lambda setting: Stream(subprocess.PIPE),
    "reader-gone": reader_gone,
}


@dataclass
class Case:
    name: str
    args: list = field(default_factory=list)
    env: Optional[dict] = None  # None: inherit the test's environment
    stdin: str = "null"  # a name in STDIN_SETUPS
    stdout: str = "pipe"  # a name in STDOUT_SETUPS
    stderr: str = "pipe"  # a name in STDERR_SETUPS
    ignore: Optional[int] = None  # a signal the program starts with ignored
    block: Optional[int] = None  # a signal the program starts with blocked
    file_size_limit: Optional[int] = None  # RLIMIT_FSIZE, in bytes
    close_fails: Optional[str] = None  # errno (name or number) that close(2) of stdout returns
    low_memory: bool = False  # the C library's malloc can get no memory at all
    expect: object = Greets()
    needs: frozenset = frozenset()  # traits the target must have; see traits.py

    def __post_init__(self):
        for setup, value, known in (("stdin", self.stdin, STDIN_SETUPS),
                                    ("stdout", self.stdout, STDOUT_SETUPS),
                                    ("stderr", self.stderr, STDERR_SETUPS)):
            # The tables map each name to what makes it, so a name is known
            # only together with its builder.
            if value not in known:
                raise SystemExit(f"{self.name}: no {setup} set-up '{value}'; "
                                 f"the set-ups are {', '.join(known)}")


POSIX = frozenset({"posix"})
WINDOWS = frozenset({"windows"})
LOW_MEMORY = frozenset({"posix", "glibc-malloc"})


NONSENSE_LOCALE = {
    "LANG": "xx_XX.NOPE",
    "LC_ALL": "tlh_QO.UTF-9",
    "LC_MESSAGES": b"\xff\xfe",
    "LC_CTYPE": "/etc/passwd",
    "LANGUAGE": ":::",
}

# What the program promises. Standard output is a pipe unless a case says
# otherwise, and standard input is /dev/null.
CASES = [
    Case("output.no-arguments"),
    Case("output.thousands-of-arguments", args=[str(i) for i in range(4000)]),
    Case("output.unusual-arguments",
         args=["", "--help", "-", "--version", "-h", " ", "%s%n", b"\xff\xfe\x80"]),
    Case("output.empty-environment", env={}),
    Case("output.nonsense-locale", env=NONSENSE_LOCALE),
    Case("output.stdout-regular-file", stdout="file"),
    # Wine draws a console onto a terminal, so the bytes are not the program's.
    Case("output.stdout-terminal", stdout="terminal", needs=POSIX),
    # The line is delivered, and the handle merely cannot be closed.
    Case("output.stdout-protected-from-close", stdout="protected-pipe", needs=WINDOWS),
    Case("input.stdin-pipe-never-written", stdin="open-pipe"),
    Case("input.stdin-closed", stdin="closed"),
    # Read from /proc/PID/maps while the write blocks on a full pipe: under
    # qemu-user the program's pages are the emulator's, at the same places.
    Case("hardening.relro-read-only-while-running", expect=RelroReadOnly(),
         needs=frozenset({"posix", "elf"})),
    # Kernels for aarch64, POWER and MIPS may use 16 or 64 KiB pages, and
    # a range that does not end on one is left writable.
    Case("hardening.relro-read-only-16k-pages", expect=RelroReadOnly(page=16384),
         needs=frozenset({"posix", "elf", "large-pages"})),
    Case("hardening.relro-read-only-64k-pages", expect=RelroReadOnly(page=65536),
         needs=frozenset({"posix", "elf", "large-pages"})),
    Case("flush.line-reaches-the-system-before-exit", expect=FlushedBeforeExit(),
         needs=POSIX),
    Case("failure.stdout-closed", stdout="closed",
         expect=WriteError("EBADF")),
    Case("failure.stdout-full-device", stdout="full",
         expect=WriteError("ENOSPC")),
    Case("failure.reader-gone-sigpipe-ignored", stdout="reader-gone", ignore=signal.SIGPIPE,
         expect=WriteError("EPIPE"), needs=POSIX),
    Case("failure.reader-gone-sigpipe-default", stdout="reader-gone",
         expect=KilledBy(signal.SIGPIPE), needs=POSIX),
    # A blocked signal stays pending, as a container's first process may
    # have it, and the write fails as if it were ignored.
    Case("failure.reader-gone-sigpipe-blocked", stdout="reader-gone", block=signal.SIGPIPE,
         expect=WriteError("EPIPE"), needs=POSIX),
    # The report of a failed write goes to standard error: where that
    # pipe's reader has gone too, SIGPIPE ends the program there.
    Case("failure.stderr-reader-gone", stdout="full", stderr="reader-gone",
         expect=KilledBy(signal.SIGPIPE), needs=POSIX),
    # A seqpacket socket's send raises no SIGPIPE when its peer has gone;
    # a datagram socket's has no one to send to.
    Case("failure.seqpacket-peer-gone", stdout="seqpacket-peer-gone",
         expect=WriteError("EPIPE"), needs=POSIX),
    Case("failure.datagram-peer-gone", stdout="datagram-peer-gone",
         expect=WriteError("ECONNREFUSED"), needs=POSIX),
    # A terminal whose other side has gone (EIO), and one whose output is
    # stopped while the program may not wait (EAGAIN): glibc's stdio reports
    # these flushes of a line-buffered stream only in its error indicator.
    Case("failure.terminal-hung-up", stdout="terminal-hung-up",
         expect=WriteError("EIO"), needs=POSIX),
    Case("failure.terminal-stopped-non-blocking", stdout="terminal-stopped",
         expect=WriteError("EAGAIN"), needs=POSIX),
    # A file size limit (ulimit -f) that the line would pass: the kernel
    # sends SIGXFSZ, and fails the write with EFBIG where it is ignored.
    Case("failure.file-size-limit-sigxfsz-default", stdout="file", file_size_limit=0,
         expect=KilledBy(signal.SIGXFSZ), needs=POSIX),
    Case("failure.file-size-limit-sigxfsz-ignored", stdout="file", file_size_limit=0,
         ignore=signal.SIGXFSZ, expect=WriteError("EFBIG"), needs=POSIX),
    Case("failure.file-size-limit-sigxfsz-blocked", stdout="file", file_size_limit=0,
         block=signal.SIGXFSZ, expect=WriteError("EFBIG"), needs=POSIX),
    # Under Wine the signal ends the Wine process that is the program; its C
    # runtime reports EFBIG as EINVAL.
    Case("failure.file-size-limit-windows-sigxfsz-default", stdout="file", file_size_limit=0,
         expect=KilledBy(signal.SIGXFSZ), needs=WINDOWS),
    Case("failure.file-size-limit-windows-sigxfsz-ignored", stdout="file", file_size_limit=0,
         ignore=signal.SIGXFSZ, expect=WriteError("EINVAL"), needs=WINDOWS),
    # Windows takes a command line of at most 32,767 characters: a longer
    # one never starts the program.
    Case("limits.windows-command-line-too-long", args=["x" * 33000], expect=NeverStarts(),
         needs=WINDOWS),
    # WASI has no signals: the write fails with EPIPE.
    Case("failure.reader-gone-wasi", stdout="reader-gone",
         expect=WriteError("EPIPE"), needs=frozenset({"wasi"})),
    # Windows has no SIGPIPE; its C runtime reports the pipe's error as EINVAL.
    Case("failure.reader-gone-windows", stdout="reader-gone",
         expect=WriteError("EINVAL"), needs=WINDOWS),
    # Some file systems (NFS, FUSE with write-back caching) take the write and
    # report its failure only when the descriptor is closed.
    Case("failure.close-input-output-error", close_fails="EIO",
         expect=WriteError("EIO"), needs=POSIX),
    Case("failure.close-no-space", close_fails="ENOSPC",
         expect=WriteError("ENOSPC"), needs=POSIX),
    # An errno the C library has no message for is named by its number.
    Case("failure.close-errno-without-text", close_fails="200",
         expect=WriteError("Unknown error 200"), needs=POSIX),
    # A close that fails with EBADF leaves the line written: only the
    # descriptor could not be closed, and that is no failure to report.
    Case("failure.close-bad-descriptor", close_fails="EBADF", needs=POSIX),
    # A close interrupted by a signal: musl reports it as done, glibc as
    # EINTR, which the program then reports.
    Case("failure.close-interrupted-musl", close_fails="EINTR",
         needs=frozenset({"posix", "musl"})),
    Case("failure.close-interrupted-glibc", close_fails="EINTR", expect=WriteError("EINTR"),
         needs=frozenset({"posix", "glibc"})),
    # The system's loader reads LD_* as the program starts: with its log
    # going to a file and standard output closed, that log takes
    # descriptor 1, and the line goes into it (LD_DEBUG_OUTPUT alone opens
    # no log: then the write fails with EBADF, as failure.stdout-closed).
    Case("environment.loader-log-takes-stdout", expect=IntoLoaderLog(),
         needs=frozenset({"posix", "pie"})),
    # With no memory to be had, the line still goes out, and so does a report.
    Case("low-memory.greets", low_memory=True, needs=LOW_MEMORY),
    Case("low-memory.stdout-closed", stdout="closed", low_memory=True,
         expect=WriteError("EBADF"), needs=LOW_MEMORY),
    Case("low-memory.stdout-full-device", stdout="full", low_memory=True,
         expect=WriteError("ENOSPC"), needs=LOW_MEMORY),
    Case("low-memory.reader-gone-sigpipe-ignored", stdout="reader-gone", ignore=signal.SIGPIPE,
         low_memory=True, expect=WriteError("EPIPE"), needs=LOW_MEMORY),
    Case("low-memory.close-input-output-error", close_fails="EIO", low_memory=True,
         expect=WriteError("EIO"), needs=LOW_MEMORY),
    # glibc's strerror would build this text on the heap.
    Case("low-memory.close-errno-without-text", close_fails="200", low_memory=True,
         expect=WriteError("Unknown error 200"), needs=LOW_MEMORY),
]


SKIPPED = 77  # the tests' SKIP_RETURN_CODE


def check(condition, what, actual):
    if not condition:
        raise Failed(f"{what}; got {actual!r}")


def environment(case, windows):
    if case.env is None:
        return None
    env = dict(case.env)
    if windows:
        # Wine needs its own settings to start at all; the program then sees
        # an environment of Wine's making with nothing of the test's in it.
        env.update({k: v for k, v in os.environ.items() if k.startswith("WINE")})
    return env


def run(case, command, windows, fixtures):
    """Run the program as the case says; return (status, stdout bytes, stderr bytes)."""
    with tempfile.TemporaryDirectory() as tmp, contextlib.ExitStack() as case_over:
        def hold(fd):
            case_over.callback(os.close, fd)
            return fd

        env = environment(case, windows)
        # Settings for the program alone, not for strace or an emulator.
        program_env = {}
        if case.low_memory:
            program_env = for_the_program(command, low_memory(command[-1]))
        if case.close_fails:
            command = close_failing(command, case.close_fails, program_env, tmp)
        elif program_env:
            env = dict(os.environ if env is None else env, **program_env)

        setting = Setting(tmp, hold, list(command), fixtures)
        stdin = STDIN_SETUPS[case.stdin](setting)
        stdout = STDOUT_SETUPS[case.stdout](setting)
        stderr = STDERR_SETUPS[case.stderr](setting)

        def in_child():
            for stream in (stdin, stdout, stderr):
                if stream.in_child:
                    stream.in_child()
            if case.ignore:
                signal.signal(case.ignore, signal.SIG_IGN)
            if case.block:
                signal.pthread_sigmask(signal.SIG_BLOCK, {case.block})
            if case.file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (case.file_size_limit,) * 2)

        try:
            done = subprocess.run(
                setting.command + case.args, stdin=stdin.fd, stdout=stdout.fd,
                stderr=stderr.fd, env=env,
                preexec_fn=in_child, timeout=BOUND_S)
        except subprocess.TimeoutExpired:
            raise Failed(f"still running after {BOUND_S} s") from None
        except FileNotFoundError:
            raise ToolMissing(setting.command[0]) from None
        return done.returncode, stdout.written(done.stdout or b""), done.stderr or b""


def judge(case, command, traits, fixtures):
    windows = "windows" in traits
    eol = b"\r\n" if windows else b"\n"
    line = GREETING + eol

    expect = case.expect
    if isinstance(expect, RelroReadOnly):
        permissions = relro_protection(command, expect.page)
        # Where the range ends on a page larger than the system's, its last
        # pages lie past the segment, reserved without access (---p).
        check(permissions and permissions[0].startswith("r-")
              and all(p[:2] in ("r-", "--") for p in permissions),
              "the RELRO range mapped read-only (r--, then ---p past the segment)",
              permissions)
        return
    if isinstance(expect, IntoLoaderLog):
        status, errors, logs = loader_log(command)
        check((status, errors) == (0, b"") and line in logs,
              "status 0, nothing on standard error, and the line in the loader's log",
              (status, errors, logs[-200:]))
        return
    if isinstance(expect, FlushedBeforeExit):
        size = bytes_at_exit(command)
        check(size == len(line), f"{len(line)} bytes written when exit() is reached", size)
        return

    if "closed" in (case.stdin, case.stdout) and "wasi" in traits:
        raise Skipped("Node replaces a closed standard descriptor with /dev/null "
                      "before the module runs")
    status, out, err = run(case, command, windows, fixtures)
    if isinstance(expect, Greets):
        check(out == line, f"standard output {line!r}", out)
        check(err == b"", "nothing on standard error", err)
        check(status == 0, "exit status 0", status)
    elif isinstance(expect, WriteError):
        reason = errno_texts(command, fixtures).get(expect.reason, expect.reason)
        diagnostic = REPORT + b": " + reason.encode() + eol
        check(err == diagnostic, f"standard error {diagnostic!r}", err)
        check(status == 1, "exit status 1", status)
    elif isinstance(expect, KilledBy):
        check(status == -expect.signal, f"ended by signal {expect.signal}", status)
        check(err == b"", "nothing on standard error", err)
    elif isinstance(expect, NeverStarts):
        check((status, out, err) == (1, b"", b""), "status 1 and nothing written",
              (status, out, err))


def main(argv):
    split = argv.index("--") if "--" in argv else len(argv)
    options, command = argv[:split], argv[split + 1:]
    parser = argparse.ArgumentParser(usage=__doc__, add_help=False)
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--traits", required=True)
    parser.add_argument("--fixture", action="append", default=[])
    args = parser.parse_args(options)
    if args.list == bool(args.case) or args.list == bool(command):
        parser.error("either --list, or a case and its command")
    traits = vocabulary.parse(args.traits)
    fixtures = dict(fixture.partition("=")[::2] for fixture in args.fixture)
    rows = [(c.name, c.needs) for c in CASES]
    vocabulary.check_table(rows)
    names = vocabulary.applicable(rows, traits)
    if args.list:
        print("\n".join(names))
        return 0
    by_name = {c.name: c for c in CASES if c.name in names}
    if args.case not in by_name:
        print(f"no such case for these traits: {args.case}", file=sys.stderr)
        return 2
    # Found here, so that a case with an empty environment still finds it.
    command[0] = shutil.which(command[0]) or command[0]
    try:
        judge(by_name[args.case], command, traits, fixtures)
    except Failed as failure:
        print(f"FAIL {args.case}: expected {failure}", file=sys.stderr)
        return 1
    except ToolMissing as missing:
        print(f"FAIL {args.case}: {missing}", file=sys.stderr)
        return 1
    except Skipped as reason:
        print(f"SKIP {args.case}: {reason}")
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
