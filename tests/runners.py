# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""How the cases of hello_test.py look at a run from outside: strace that
fails the close of standard output, gdb that stops the program at exit()
(itself or through qemu-user's gdb stub), /proc/PID/maps read while the
program blocks in its write, and the fixture that prints the target's
errno texts; and what a case ends with when it cannot pass or cannot run.
"""

import contextlib
import os
import re
import shlex
import subprocess
import tempfile
import time

BOUND_S = 10  # a bound on a hung program, not a timing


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


def loader_log(command):
    """Runs COMMAND with standard output closed and the dynamic loader's
    debugging on (LD_DEBUG=libs, LD_DEBUG_OUTPUT a file of this run's):
    (status, standard error, all that the loader's logs hold). The loader
    names its log LD_DEBUG_OUTPUT.PID, and opens it before the program
    runs, so it takes descriptor 1."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "loader")
        env = dict(os.environ, **for_the_program(command, {"LD_DEBUG": "libs",
                                                           "LD_DEBUG_OUTPUT": log}))
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  env=env, timeout=BOUND_S,
                                  preexec_fn=lambda: os.close(1))
        except FileNotFoundError:
            raise ToolMissing(command[0]) from None
        logs = b"".join(open(os.path.join(tmp, name), "rb").read()
                        for name in sorted(os.listdir(tmp)))
        return done.returncode, done.stderr, logs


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
