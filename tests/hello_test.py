#!/usr/bin/env python3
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
"""

import argparse
import contextlib
import os
import re
import resource
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time
import tty
from dataclasses import dataclass, field
from typing import Callable, Optional

import traits as vocabulary
from promises import GREETING, REPORT
BOUND_S = 10  # a bound on a hung program, not a timing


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


@dataclass
class Case:
    name: str
    args: list = field(default_factory=list)
    env: Optional[dict] = None  # None: inherit the test's environment
    stdin: str = "null"  # a name in STDIN_SETUPS
    stdout: str = "pipe"  # a name in STDOUT_SETUPS
    ignore: Optional[int] = None  # a signal the program starts with ignored
    block: Optional[int] = None  # a signal the program starts with blocked
    file_size_limit: Optional[int] = None  # RLIMIT_FSIZE, in bytes
    close_fails: Optional[str] = None  # errno (name or number) that close(2) of stdout returns
    low_memory: bool = False  # the C library's malloc can get no memory at all
    expect: object = Greets()
    needs: frozenset = frozenset()  # traits the target must have; see traits.py

    def __post_init__(self):
        for setup, value, known in (("stdin", self.stdin, STDIN_SETUPS),
                                    ("stdout", self.stdout, STDOUT_SETUPS)):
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


class Failed(Exception):
    pass


class Skipped(Exception):
    """The case cannot run on this target; CTest shows it as not run."""


# The Debian package of each tool a case may start, by command name.
PACKAGES = {"strace": "strace", "gdb": "gdb", "gdb-multiarch": "gdb-multiarch",
            "wine": "wine", "wine64": "wine64", "node": "nodejs", "qemu-": "qemu-user"}


class ToolMissing(Exception):
    """A tool the case needs is not installed: a failure, since it can be."""

    def __init__(self, tool):
        name = os.path.basename(tool)
        package = PACKAGES.get(name) or PACKAGES.get(name.split("-")[0] + "-", "")
        super().__init__(f"{name} is not installed" +
                         (f" (Debian package {package})" if package else ""))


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

        def in_child():
            for stream in (stdin, stdout):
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
                stderr=subprocess.PIPE, env=env,
                preexec_fn=in_child, timeout=BOUND_S)
        except subprocess.TimeoutExpired:
            raise Failed(f"still running after {BOUND_S} s") from None
        except FileNotFoundError:
            raise ToolMissing(setting.command[0]) from None
        return done.returncode, stdout.written(done.stdout or b""), done.stderr


def close_failing(command, error, tracee_env, tmp):
    """COMMAND under strace, so that its close(2) of standard output fails
    with ERROR, an errno's name or number. The dynamic loader and the runtime close descriptors of
    their own, so a first run finds which close call is standard output's,
    and only that one fails in the second. TRACEE_ENV goes to the program
    alone: strace needs memory of its own."""
    log = os.path.join(tmp, "closes")
    tracee_env = dict(tracee_env)
    if "ASAN_OPTIONS" in os.environ:  # LeakSanitizer cannot run under ptrace
        tracee_env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    tracer = ["strace", "-qq", "-o", log, "-e", "trace=close",
              *(f"-E{name}={value}" for name, value in tracee_env.items())]
    try:
        subprocess.run(tracer + command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=BOUND_S, check=False)
    except FileNotFoundError:
        raise ToolMissing("strace") from None
    with open(log) as f:
        closes = [line for line in f if line.startswith("close(")]
    which = [n for n, line in enumerate(closes, 1) if line.startswith("close(1)")]
    if not which:
        raise Failed(f"a close(2) of standard output among the {len(closes)} close calls")
    return tracer + ["-e", f"inject=close:error={error}:when={which[0]}"] + command


def pending(fd):
    """All that is waiting to be read from fd, without waiting for more."""
    os.set_blocking(fd, False)
    data = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # nothing more waiting (or the other side is gone)
            return data
        if not chunk:
            return data
        data += chunk


def under_qemu(command):
    """The emulator's arguments, when COMMAND runs the program under qemu-user."""
    emulator = command[:-1]
    if emulator and os.path.basename(emulator[0]).startswith("qemu-"):
        return emulator
    return None


def for_the_program(command, variables):
    """Environment settings that reach the program but not its emulator:
    qemu-user hands QEMU_SET_ENV on to the program alone."""
    if under_qemu(command):
        return {"QEMU_SET_ENV": ",".join(f"{k}={v}" for k, v in variables.items())}
    return variables


def low_memory(program):
    """A malloc top pad beyond the program's address space, so that malloc
    fails from its first call on. It is a size_t: too large a number would
    wrap around on a 32-bit target."""
    with open(program, "rb") as f:
        elf_class = f.read(5)[4:]
    pad = "0xf0000000" if elf_class == b"\x01" else "0x1000000000"
    return {"MALLOC_TOP_PAD_": pad}


AT_EXIT_GDB = """set pagination off
set confirm off
set breakpoint pending on
{setup}
break exit
commands
python import os; print("bytes-at-exit", os.path.getsize({out_path!r}))
kill
quit
end
{start}
"""


def gdb_quoted(path):
    """PATH as one argument of a gdb command that splits its arguments."""
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def bytes_at_exit(command):
    """Size of the program's output file when it reaches exit(): gdb on the
    program itself, or through qemu-user's gdb stub."""
    emulator = under_qemu(command)
    if len(command) > 1 and not emulator:
        raise Skipped(f"gdb cannot reach the program through {command[0]}")
    if not emulator and not os.path.exists("/proc/self/maps"):
        raise Skipped("no /proc here, and gdb cannot run the program without it")
    program = command[-1]
    with tempfile.TemporaryDirectory() as tmp, contextlib.ExitStack() as case_over:
        out_path = os.path.join(tmp, "stdout")
        if not emulator:
            gdb = "gdb"
            setup = f"file {gdb_quoted(program)}"
            start = f"run > {shlex.quote(out_path)} < /dev/null"  # through the shell
        else:
            gdb = "gdb-multiarch"
            stub = os.path.join(tmp, "gdb-stub")
            with open(out_path, "wb") as out:
                qemu = subprocess.Popen(emulator + ["-g", stub, program],
                                        stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=subprocess.DEVNULL)
            case_over.callback(qemu.wait)
            case_over.callback(qemu.kill)
            deadline = time.monotonic() + BOUND_S
            while not os.path.exists(stub) and time.monotonic() < deadline and qemu.poll() is None:
                time.sleep(0.05)
            sysroot = emulator[emulator.index("-L") + 1] if "-L" in emulator else ""
            setup = f"set sysroot {sysroot}\nfile {gdb_quoted(program)}\ntarget remote {stub}"
            start = "continue"
        script = os.path.join(tmp, "at-exit.gdb")
        with open(script, "w") as f:
            f.write(AT_EXIT_GDB.format(setup=setup, out_path=out_path, start=start))
        try:
            done = subprocess.run([gdb, "-nx", "-batch", "-x", script],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        except FileNotFoundError:
            raise ToolMissing(gdb) from None
        for line in done.stdout.decode(errors="replace").splitlines():
            if line.startswith("bytes-at-exit "):
                return int(line.split()[1])
        if b'Function "exit" not defined' in done.stderr + done.stdout:
            raise Skipped("the program has no symbols (it is stripped), so gdb cannot "
                          "stop it at exit()")
        raise Failed("the program never reached exit() under gdb:\n"
                     + done.stdout.decode(errors="replace")
                     + done.stderr.decode(errors="replace"))


def errno_texts(command, fixtures):
    """{errno name: text} as the target's C library gives them, printed by
    the fixture errno-texts run as the program is (under its emulator)."""
    if "errno-texts" not in fixtures:
        raise Failed("the fixture errno-texts (--fixture errno-texts=PATH)")
    done = subprocess.run(command[:-1] + [fixtures["errno-texts"]], capture_output=True,
                          timeout=BOUND_S, check=True)
    lines = done.stdout.decode().replace("\r\n", "\n").splitlines()
    return dict(line.split("\t", 1) for line in lines)


def relro_protection(command, page=None):
    """The permissions of the pages over the program's RELRO range, read
    from /proc/PID/maps while the program is blocked writing to a full pipe.
    With PAGE, qemu-user runs the program with pages of that size; its
    mappings are the emulator's, at the same places."""
    if not os.path.exists("/proc/self/maps"):
        raise Skipped("no /proc here, so the program's mappings cannot be read")
    if page:
        if not under_qemu(command):
            raise Skipped(f"only qemu-user can give the program pages of {page} bytes")
        command = [command[0], "-p", str(page)] + command[1:]
    program = os.path.realpath(command[-1])
    headers = subprocess.run([os.environ.get("READELF", "readelf"), "--wide",
                              "--program-headers", program],
                             capture_output=True, text=True, check=True).stdout
    relro = re.search(r"GNU_RELRO\s+0x[0-9a-f]+\s+(0x[0-9a-f]+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+"
                      r"(0x[0-9a-f]+)", headers)
    if not relro:
        raise Failed("a PT_GNU_RELRO header")
    read_end, write_end = os.pipe()
    with contextlib.ExitStack() as case_over:
        case_over.callback(os.close, read_end)
        os.set_blocking(write_end, False)
        with contextlib.suppress(BlockingIOError):
            while True:
                os.write(write_end, b"x" * 65536)
        os.set_blocking(write_end, True)
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=write_end,
                                   stderr=subprocess.DEVNULL)
        os.close(write_end)
        case_over.callback(process.wait, BOUND_S)
        case_over.callback(lambda: os.set_blocking(read_end, False) or pending(read_end))
        deadline = time.monotonic() + BOUND_S
        while "pipe_write" not in open(f"/proc/{process.pid}/wchan").read():
            if time.monotonic() > deadline or process.poll() is not None:
                raise Failed("the program blocked in its write to a full pipe")
            time.sleep(0.01)
        # The path, the sixth field, may hold blanks of its own.
        maps = [line.rstrip("\n").split(maxsplit=5) for line in open(f"/proc/{process.pid}/maps")]
    # The executable's lowest mapping is its first PT_LOAD, at address 0 of a PIE.
    ours = [m for m in maps if len(m) > 5 and m[5] == program]
    if not ours:
        raise Failed(f"a mapping of {program} in the process")
    base = min(int(m[0].split("-")[0], 16) for m in ours)
    # Every byte of the range: a page that holds a part of it is judged.
    start = base + int(relro.group(1), 16)
    end = start + int(relro.group(2), 16)
    covering = []
    for m in maps:
        low, high = (int(x, 16) for x in m[0].split("-"))
        if low < end and high > start:
            covering.append(m[1])
    return covering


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
