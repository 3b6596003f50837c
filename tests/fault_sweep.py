#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Every system call the program makes, failed in turn at every position:
whatever fails, the program never claims a line it did not deliver.

    fault_sweep.py PROGRAM

A first run under strace lists the calls the program makes, in order, with
the stack of each (strace -k). Then each occurrence of each call (the
execve that starts it aside) fails in turn with each errno of ERRNOS, with
standard output a file and again /dev/full, and every run is judged:

- status 0 only when the file holds exactly the line;
- otherwise a non-zero status, and at most one line on standard error;
- no run still going after BOUND_S;
- a signal only where the failed call came before main, inside the C
  library's start-up: those are listed by name, since no code of the
  program has run yet to report them.

Exits 1 on any run that breaks a rule, printing each, and 77 (skipped)
where there is no /proc to read the stacks from. Needs strace.
"""

import concurrent.futures
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile

from promises import LINE

ERRNOS = ("EIO", "ENOSPC", "EINTR", "EAGAIN", "ENOMEM", "EPERM", "EBADF")
OUTPUTS = ("file", "/dev/full")
BOUND_S = 10  # a bound on a hung program, not a timing
CALL = re.compile(r"^\d+ +([a-z_0-9]+)\(")


def strace(*arguments, **options):
    try:
        return subprocess.run(["strace", "-qq", "-f", *arguments], **options)
    except FileNotFoundError:
        sys.exit("FAIL fault sweep: strace is not installed (Debian package strace)")


def calls(program, tmp):
    """[(name, occurrence, before_main, function)] of every call after the
    execve, in order; function is the innermost one of its stack. Where no
    stack reaches main (musl's own code has no unwind tables, and neither
    has a stripped program), main is taken to begin at the first call on
    standard output: the program's first statement writes the line."""
    log = os.path.join(tmp, "trace")
    strace("-k", "-o", log, program, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
           stderr=subprocess.DEVNULL, timeout=BOUND_S, check=True)
    found, seen, stacks = [], {}, False
    first_in_main = first_on_stdout = None
    for line in open(log, encoding="utf-8", errors="replace"):
        match = CALL.match(line)
        if match:
            name = match.group(1)
            seen[name] = seen.get(name, 0) + 1
            found.append([name, seen[name], True, None])
            if first_on_stdout is None and re.match(r"\d+ +\w+\(1[,)]", line):
                first_on_stdout = len(found) - 1
        elif line.startswith(" > ") and found:
            stacks = True
            frame = re.search(r"\((.+)\+0x[0-9a-f]+\)", line)
            if frame and found[-1][3] is None:
                found[-1][3] = frame.group(1)
            if "(main+" in line and first_in_main is None:
                first_in_main = len(found) - 1
    # Without the stacks every death would pass as one before main.
    if not stacks:
        sys.exit("FAIL fault sweep: strace -k printed no stacks")
    begins = first_in_main if first_in_main is not None else first_on_stdout
    if begins is None:
        sys.exit("FAIL fault sweep: no call from main, nor on standard output")
    for call in found[begins:]:
        call[2] = False
    return [tuple(call) for call in found if call[0] != "execve"]


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run(program, call, errno, output, tmp):
    """One run with CALL failing; returns a problem, a named start-up death, or None."""
    name, occurrence, before_main, _ = call
    what = f"{name} #{occurrence} failing with {errno}, standard output {output}"
    path = os.path.join(tmp, f"{name}.{occurrence}.{errno}.out")
    with open(path if output == "file" else output, "wb") as stdout:
        try:
            done = strace("-o", "/dev/null", "-e", f"trace={name}",
                          "-e", f"inject={name}:error={errno}:when={occurrence}", program,
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=BOUND_S, preexec_fn=no_core)
        except subprocess.TimeoutExpired:
            return "problem", f"{what}: still running after {BOUND_S} s"
    written = open(path, "rb").read() if output == "file" else b""
    if output == "file":
        os.remove(path)
    lines = done.stderr.splitlines()
    if done.returncode == 0:
        if written != LINE:
            return "problem", f"{what}: status 0, but the output holds {written!r}"
    elif done.returncode < 0:
        if not before_main:
            return "problem", f"{what}: killed by signal {-done.returncode} after main began"
        return "start-up", signal.Signals(-done.returncode).name
    elif len(lines) > 1:
        return "problem", f"{what}: status {done.returncode}, and {len(lines)} lines on " \
                          f"standard error: {done.stderr[:300]!r}"
    return None


def main(program):
    with tempfile.TemporaryDirectory() as tmp:
        program = os.path.abspath(program)
        sweep = [(call, errno, output) for call in calls(program, tmp)
                 for errno in ERRNOS for output in OUTPUTS]
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            results = list(pool.map(lambda run_of: run(program, *run_of, tmp), sweep))
    named = {call[0] for call, _, _ in sweep}
    print(f"{len(sweep)} runs: {len({c for c, _, _ in sweep})} calls "
          f"({', '.join(sorted(named))}) x {len(ERRNOS)} errnos x {len(OUTPUTS)} outputs")
    deaths = {}
    for (call, errno, _), result in zip(sweep, results):
        if result and result[0] == "problem":
            print(f"FAIL {result[1]}")
        elif result:
            deaths.setdefault(call, {}).setdefault(result[1], set()).add(errno)
    for (name, occurrence, _, function), signals in deaths.items():
        ended = "; ".join(f"{death} with {', '.join(e for e in ERRNOS if e in errnos)}"
                          for death, errnos in sorted(signals.items()))
        print(f"before main, in the runtime's start-up: {name} #{occurrence} "
              f"in {function or 'a function without a symbol'}: {ended}")
    return 1 if any(r and r[0] == "problem" for r in results) else 0


SKIPPED = 77  # the test's SKIP_RETURN_CODE

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not os.path.exists("/proc/self/maps"):
        print("SKIP fault sweep: no /proc here, so strace -k cannot read the program's stacks")
        sys.exit(SKIPPED)
    sys.exit(main(sys.argv[1]))
