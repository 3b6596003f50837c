#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""What one run of hello-world costs, side by side with what else could print the line.

    bench/startup.py [--quick]

Builds the default, dynamic, debian, clang, clang-libcxx, musl-x86_64 and
musl-i686 presets (the last two need tools/musl-runtime.sh x86_64-linux-musl
i686-linux-musl), the floors in bench/ (static C programs that make one
write(2) of the same 14 bytes: on glibc, on glibc then closing standard
output as hello-world does, and on musl for x86-64 and for i686, linked
with the musl programs' own runtime) and the launcher (bench/launcher.c),
then measures, in one run:

- wall time: every command in one loop, one after another, the order
  reversed every other round (posix_spawn and wait4, each start timed to
  its end), so that a change of load reaches all rows alike. Each
  command's time is divided by that of its C library's floor in the same
  round: the glibc builds' and the system's commands' by the glibc floor's,
  a musl build's by the musl floor's of its processor. The figure is the
  median of those ratios over the rounds of a repetition; the spread is
  the lowest and highest of the repetitions' medians;
- minor page faults: the mean of what wait4 reports over the same runs;
- instructions: one run under callgrind, which counts the same every time
  (glibc takes another cache-info path under valgrind: natively a static
  start runs some 5,700 instructions fewer).

With the windows-x86 build present and Wine installed, hello-world.exe is
measured the same way against a MinGW C floor that makes one WriteFile of
the 15 bytes (bench/floor-windows.c), in a warm Wine prefix of its own.

Two more rows: a control, a second copy of the musl-x86_64 row's bytes,
whose distance from that row is what the run can resolve (byte-identical
copies differ by up to 0.07 of the musl floor, each lying in the page cache
in its own way); and the physical floor, a static program without a C
library that makes one write(2) and one exit_group(2) (bench/floor-raw.c).

Every command runs with the same small environment, since glibc's start-up
reads all of it. The full run judges the targets in TARGETS on the medians
(a wall-time target within the resolution of its figure is reported as not
resolved, and counts as neither) and exits 1 if one is not met; --quick
takes few rounds, to check that the script works, and judges nothing.
Needs cmake, gcc, clang with libc++, lld and valgrind; for the Windows
row, MinGW-w64 and Wine.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.dont_write_bytecode = True  # no tests/__pycache__ in the source tree
from promises import LINE  # noqa: E402  (what every row must print)
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
# The floors, by name: the command every other row is divided by.
GLIBC, MUSL_X86_64, MUSL_I686 = "glibc", "musl-x86_64", "musl-i686"
INSTRUCTION_TARGET = 125_000
# Wall time as a ratio to the row's floor, and minor page faults a run, at
# most: (floor, ratio, faults). Set on 2026-12-19 on an AMD EPYC virtual
# machine (15 cores, Linux 6.18), where two full runs gave 1.381-1.400 and
# 29.5 for the default and 1.147-1.157 and 27.0 for clang-libcxx: those
# targets keep them no worse, with a margin beyond that swing. A figure
# holds for the processor it was measured on. The musl programs' were set
# before their start-up was laid out (then 1.37 and 15.8, 1.24 and 13.8
# there); laid out, they gave 1.255-1.266 and 8.8, 1.131-1.157 and 7.8:
# x86-64 does not meet its time (HACKING.md says why).
TARGETS = {
    "default": (GLIBC, 1.45, 30),
    "clang-libcxx": (GLIBC, 1.20, 28),
    "musl-x86_64": (MUSL_X86_64, 1.15, 9),
    "musl-i686": (MUSL_I686, 1.15, 9),
}
WINDOWS_TARGET = 1.03  # hello-world.exe's time as a ratio to the MinGW floor's
CONTROL = "control: a second copy of the musl-x86_64 row's bytes"


def sh(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(preset):
    sh("cmake", "--preset", preset, cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", preset, cwd=ROOT, stdout=subprocess.DEVNULL)
    return os.path.join(ROOT, "build", preset, "hello-world")


def instructions(command, tmp):
    """Callgrind's count for one run, of a stripped copy: valgrind 3.19
    gives up on clang 14's debug information."""
    stripped = os.path.join(tmp, "stripped")
    sh("strip", "-o", stripped, command[0])
    done = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", stripped, *command[1:]],
        env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def measure(launcher, commands, rounds, repetitions, env):
    """{name: ([median ratio to its floor, one per repetition], mean faults)}
    of COMMANDS, [(name, argv, floor's name)], all in one loop; a floor's
    own floor is itself."""
    argv = [launcher, str(rounds)]
    for _, command, _ in commands:
        argv += ["--", *command]
    which_of = {name: which for which, (name, _, _) in enumerate(commands)}
    ratios = {name: [] for name, _, _ in commands}
    faults = {name: [] for name, _, _ in commands}
    for _ in range(repetitions):
        times = {}
        out = subprocess.run(argv, env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit(out.stderr)
        for line in out.stdout.splitlines():
            round_, which, nanoseconds, minflt = map(int, line.split())
            times[(round_, which)] = nanoseconds
            faults[commands[which][0]].append(minflt)
        for which, (name, _, floor) in enumerate(commands):
            ratios[name].append(statistics.median(
                times[(r, which)] / times[(r, which_of[floor])] for r in range(rounds)))
    return {name: (ratios[name], statistics.mean(faults[name])) for name, _, _ in commands}


def windows_row(launcher, tmp, rounds, repetitions):
    """hello-world.exe against the MinGW floor under Wine, or None."""
    exe = os.path.join(ROOT, "build", "windows-x86", "hello-world.exe")
    gcc = "i686-w64-mingw32-gcc"
    if not os.path.exists(exe) or not all(map(shutil.which, ("wine", "wineserver", gcc))):
        return None
    floor = os.path.join(tmp, "floor.exe")
    sh(gcc, "-O2", "-s", os.path.join(BENCH, "floor-windows.c"), "-o", floor)
    copy = os.path.join(tmp, "hello-world.exe")
    sh("cp", exe, copy)
    wine = shutil.which("wine")
    env = dict(ENV, WINEARCH="win32", WINEPREFIX=os.path.join(tmp, "wineprefix"),
               WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", HOME=tmp)
    sh("wineboot", "--init", env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The wineserver that wineboot started stays up while runs follow one
    # another closely: the prefix is warm.
    try:
        floor_name = "MinGW floor: one WriteFile"
        commands = [(floor_name, [wine, floor], floor_name),
                    ("hello-world.exe (windows-x86)", [wine, copy], floor_name)]
        return measure(launcher, commands, rounds, repetitions, env)
    finally:
        subprocess.run(["wineserver", "-k"], env=env)


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores, Linux {os.uname().release}"


def spread(values):
    return f"{min(values):.3f}–{max(values):.3f}" if len(values) > 1 else f"{values[0]:.3f}"


def musl_floor(triple, output):
    """The floor, linked statically with the musl runtime of TRIPLE, as the
    musl programs are."""
    runtime = os.path.join(ROOT, "build", "musl-runtime", triple)
    sh("clang-14", f"--target={triple}", f"--sysroot={runtime}",
       f"-resource-dir={runtime}/resource", "--gcc-toolchain=/nonexistent",
       "-rtlib=compiler-rt", "--unwindlib=none", "-fuse-ld=lld", "-static", "-O2",
       os.path.join(BENCH, "floor.c"), "-o", output)
    return output


def main(argv):
    quick = "--quick" in argv
    rounds, repetitions = (30, 1) if quick else (2000, 3)
    windows_rounds = 10 if quick else 100

    with tempfile.TemporaryDirectory() as tmp:
        def compile_c(name, *flags):
            output = os.path.join(tmp, name)
            sh("gcc", "-O2", *flags, os.path.join(BENCH, name + ".c"), "-o", output)
            return output

        launcher = compile_c("launcher")
        musl_x86_64, musl_i686 = build("musl-x86_64"), build("musl-i686")
        default = build("default")
        programs = [
            ("floor: static C, one write(2)", [compile_c("floor", "-static")], GLIBC),
            ("floor, then close(2) of stdout", [compile_c("floor-close", "-static")], GLIBC),
            ("musl floor: static C, one write(2), x86-64",
             [musl_floor("x86_64-linux-musl", os.path.join(tmp, "floor-musl-x86_64"))],
             MUSL_X86_64),
            ("musl floor: static C, one write(2), i686",
             [musl_floor("i686-linux-musl", os.path.join(tmp, "floor-musl-i686"))], MUSL_I686),
            ("/bin/echo Hello, World!", ["/bin/echo", "Hello, World!"], GLIBC),
            ("/usr/bin/printf 'Hello, World!\\n'", ["/usr/bin/printf", "Hello, World!\\n"],
             GLIBC),
            ("hello-world (default: static PIE)", [default], GLIBC),
            ("hello-world (dynamic)", [build("dynamic")], GLIBC),
            ("hello-world (debian: as the .deb ships it, shared glibc)", [build("debian")],
             GLIBC),
            ("hello-world (clang: static PIE, libstdc++)", [build("clang")], GLIBC),
            ("hello-world (clang-libcxx: static PIE, libc++)", [build("clang-libcxx")], GLIBC),
            ("hello-world (musl-x86_64: static PIE on musl and libc++, as released)",
             [musl_x86_64], MUSL_X86_64),
            ("hello-world (musl-i686: static PIE on musl and libc++, as released)",
             [musl_i686], MUSL_I686),
            # The control: the same bytes as the musl-x86_64 row, in a copy
            # of their own, so that the two rows' difference shows what
            # this run can tell apart (each copy lies in the page cache in
            # its own way).
            (CONTROL, [musl_x86_64], MUSL_X86_64),
            # The physical floor: one write(2) and one exit_group(2), with
            # no C library at all.
            ("physical floor: one write(2), one exit_group(2), no C library",
             [compile_c("floor-raw", "-static", "-nostdlib", "-fno-stack-protector")],
             MUSL_X86_64),
        ]
        # The floors' rows, by floor name: each row's ratio is to one of them.
        floor_rows = {GLIBC: programs[0][0], MUSL_X86_64: programs[2][0],
                      MUSL_I686: programs[3][0]}
        # A file as the linker wrote it, or as tar and dpkg extract it, can
        # start slower than a cp copy of the same bytes, since each lies in
        # the page cache differently: every program is timed as a fresh cp
        # copy in one folder, and the default also as tar extracts it.
        commands = []
        for n, (name, argv_, floor) in enumerate(programs):
            copy = os.path.join(tmp, f"program-{n}")
            sh("cp", argv_[0], copy)
            commands.append((name, [copy, *argv_[1:]], floor_rows[floor]))
        with tarfile.open(os.path.join(tmp, "default.tar"), "w") as tar:
            tar.add(default, "extracted/hello-world")
        with tarfile.open(os.path.join(tmp, "default.tar")) as tar:
            tar.extractall(tmp)
        commands.append(("hello-world (default, as installed: extracted by tar)",
                         [os.path.join(tmp, "extracted", "hello-world")], floor_rows[GLIBC]))

        for name, argv_, _ in commands:
            out = subprocess.run(argv_, env=ENV, capture_output=True, check=True).stdout
            if out != LINE:
                sys.exit(f"{name} printed {out!r}, not {LINE!r}")

        counts = {name: instructions(argv_, tmp) for name, argv_, _ in commands}
        results = measure(launcher, commands, rounds, repetitions, ENV)
        windows = windows_row(launcher, tmp, windows_rounds, repetitions)

    def ratio(name):
        return statistics.median(results[name][0])

    floor_of = {name: floor for name, _, floor in commands}
    print(f"Machine: {machine()}")
    print(f"{repetitions} repetitions of {rounds} rounds of all {len(commands)} commands in "
          "one loop; each a fresh copy in one folder"
          + (" [quick: rough figures]" if quick else ""))
    print()
    print("| command | floor | ratio to its floor (median; spread over repetitions) | "
          "instructions (callgrind) | minor faults |")
    print("| --- | --- | ---: | ---: | ---: |")
    short = {floor_rows[GLIBC]: "glibc", floor_rows[MUSL_X86_64]: "musl x86-64",
             floor_rows[MUSL_I686]: "musl i686"}
    for name, _, _ in commands:
        print(f"| {name} | {short[floor_of[name]]} | {ratio(name):.3f} "
              f"({spread(results[name][0])}) | {counts[name]:,} | {results[name][1]:.1f} |")
    if windows:
        for name, (ratios, faults) in windows.items():
            print(f"| {name} | MinGW, under Wine | {statistics.median(ratios):.3f} "
                  f"({spread(ratios)}) | | {faults:.1f} |")
    print()

    def row(preset):
        return next(name for name, _, _ in commands if name.startswith(f"hello-world ({preset}:"))

    # What this run resolves: the control row's distance from the row of
    # the same bytes. A wall-time target closer than that to its figure is
    # reported as not resolved, neither met nor missed.
    resolution = abs(ratio(CONTROL) - ratio(row("musl-x86_64")))
    print(f"Resolution of this run: {resolution:.3f} (the control row against the "
          "musl-x86_64 row, the same bytes)")

    def judged(figure, most):
        if abs(figure - most) <= resolution:
            return None
        return figure <= most

    hello = row("default")
    echo = next(name for name, _, _ in commands if name.startswith("/bin/echo"))
    static_pie = all(
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "artifact_test.py"),
                        check, default]).returncode == 0
        for check in ("elf-static-pie", "elf-full-relro"))
    targets = [
        ("default: faster than /bin/echo", ratio(hello) < ratio(echo),
         f"{ratio(hello) / ratio(echo):.2f} of its time"),
        (f"default: at most {INSTRUCTION_TARGET:,} instructions",
         counts[hello] <= INSTRUCTION_TARGET, f"{counts[hello]:,}"),
        ("default: a static PIE with full RELRO", static_pie, "readelf"),
    ]
    for preset, (floor, most_ratio, most_faults) in TARGETS.items():
        name = row(preset)
        if floor_rows[floor] != floor_of[name]:
            sys.exit(f"{preset}: TARGETS names the {floor} floor, the row has another")
        targets += [
            (f"{preset}: at most {most_ratio} times the {short[floor_rows[floor]]} floor",
             judged(ratio(name), most_ratio), f"{ratio(name):.3f}"),
            (f"{preset}: at most {most_faults} minor page faults a run",
             results[name][1] <= most_faults, f"{results[name][1]:.1f}"),
        ]
    if windows:
        exe_ratio = statistics.median(windows["hello-world.exe (windows-x86)"][0])
        targets.append((f"hello-world.exe: at most {WINDOWS_TARGET} times the MinGW floor",
                        judged(exe_ratio, WINDOWS_TARGET), f"{exe_ratio:.3f}"))
    else:
        print("No Windows row: it needs build/windows-x86/hello-world.exe, Wine and MinGW-w64.")
    print("Targets" + (" (not judged in the quick mode):" if quick else ":"))
    words = {True: "met", False: "NOT MET", None: "not resolved by this run"}
    for what, met, figure in targets:
        print(f"- {what}: {words[met]} ({figure})")
    if quick:
        return 0
    return 0 if all(met is not False for _, met, _ in targets) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
