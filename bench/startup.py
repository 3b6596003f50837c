#!/usr/bin/env python3
"""What one run of hello-world costs, side by side with what else could print the line.

    bench/startup.py [--quick]

Builds the default, dynamic, debian, clang, clang-libcxx and musl-x86_64
presets (the last needs tools/musl-runtime.sh x86_64-linux-musl), three
floors (static C programs that make one write(2) of the same 14 bytes: on
glibc, on glibc then closing standard output as hello-world does, and on
musl) and a small C launcher, then measures, in one run:

- wall time: each command is timed in rounds of its own with the glibc
  floor, the two alternating every run (posix_spawn and wait4, each start
  timed to its end): which other commands share a round moves a ratio by
  up to 0.08, so no round holds more than the pair. Each command's time is
  divided by the floor's in the same round, and the figure is the median
  of those ratios over the rounds of a repetition; the spread is the
  lowest and highest of the repetitions' medians;
- minor page faults: the mean of what wait4 reports over the same runs;
- instructions: one run under callgrind, which counts the same every time
  (glibc takes another cache-info path under valgrind: natively a static
  start runs some 5,700 instructions fewer).

With the windows-x86 build present and Wine installed, hello-world.exe is
measured the same way against a MinGW C floor that makes one WriteFile of
the 15 bytes, in a warm Wine prefix of its own.

Every command runs with the same small environment, since glibc's start-up
reads all of it. The full run judges the targets in TARGETS on the medians
and exits 1 if one is not met; --quick takes few rounds, to check that the
script works, and judges nothing. Needs cmake, g++ (with gcc), clang with
libc++ and valgrind; for the Windows row, MinGW-w64 and Wine.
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
LINE = b"Hello, World!\n"
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
FLOOR_C = r"""
#include <unistd.h>
int main(void) { return write(1, "Hello, World!\n", 14) == 14 ? 0 : 1; }
"""
FLOOR_CLOSE_C = r"""
#include <unistd.h>
int main(void) { return write(1, "Hello, World!\n", 14) == 14 && close(1) == 0 ? 0 : 1; }
"""
FLOOR_WINDOWS_C = r"""
#include <windows.h>
int main(void)
{
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "Hello, World!\r\n", 15, &written,
                     NULL) && written == 15 ? 0 : 1;
}
"""
# Starts each command (its argv between "--" separators) once a round, the
# order reversed every other round, with standard output on /dev/null, and
# prints "round command nanoseconds minor-faults" for each start.
LAUNCHER_C = r"""
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char **environ;
int main(int argc, char **argv)
{
    long rounds = atol(argv[1]);
    char **commands[64];
    int count = 0;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            commands[count++] = &argv[i + 1];
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (long round = 0; round < rounds; round++) {
        for (int n = 0; n < count; n++) {
            int which = round % 2 ? count - 1 - n : n;
            struct timespec start, end;
            struct rusage usage;
            pid_t pid;
            int status;
            clock_gettime(CLOCK_MONOTONIC, &start);
            if (posix_spawn(&pid, commands[which][0], &actions, NULL, commands[which],
                            environ) != 0 || wait4(pid, &status, 0, &usage) != pid) {
                perror(commands[which][0]);
                return 2;
            }
            clock_gettime(CLOCK_MONOTONIC, &end);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "%s: wait status %d\n", commands[which][0], status);
                return 2;
            }
            printf("%ld %d %lld %ld\n", round, which,
                   (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
                   usage.ru_minflt);
        }
    }
    return 0;
}
"""
INSTRUCTION_TARGET = 125_000
# Wall time as a ratio to the floor, and minor page faults a run.
TARGETS = {"default": (1.09, 30), "clang-libcxx": (1.06, 27), "musl-x86_64": (0.65, 26)}
MUSL_OF_DEFAULT = 0.60  # the musl program's time as a ratio to the default's, in one run
WINDOWS_TARGET = 1.03  # hello-world.exe's time as a ratio to the MinGW floor's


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
    """{name: ([median ratio to the first command, one per repetition], mean faults)}."""
    argv = [launcher, str(rounds)]
    for _, command in commands:
        argv += ["--", *command]
    ratios = {name: [] for name, _ in commands}
    faults = {name: [] for name, _ in commands}
    for _ in range(repetitions):
        times = {}
        out = subprocess.run(argv, env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.exit(out.stderr)
        for line in out.stdout.splitlines():
            round_, which, nanoseconds, minflt = map(int, line.split())
            times[(round_, which)] = nanoseconds
            faults[commands[which][0]].append(minflt)
        for which, (name, _) in enumerate(commands):
            ratios[name].append(statistics.median(
                times[(r, which)] / times[(r, 0)] for r in range(rounds)))
    return {name: (ratios[name], statistics.mean(faults[name])) for name, _ in commands}


def windows_row(launcher, tmp, rounds, repetitions):
    """hello-world.exe against the MinGW floor under Wine, or None."""
    exe = os.path.join(ROOT, "build", "windows-x86", "hello-world.exe")
    gcc = "i686-w64-mingw32-gcc"
    if not os.path.exists(exe) or not all(map(shutil.which, ("wine", "wineserver", gcc))):
        return None
    floor = os.path.join(tmp, "floor.exe")
    with open(os.path.join(tmp, "floor-windows.c"), "w") as f:
        f.write(FLOOR_WINDOWS_C)
    sh(gcc, "-O2", "-s", os.path.join(tmp, "floor-windows.c"), "-o", floor)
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
        commands = [("MinGW floor: one WriteFile", [wine, floor]),
                    ("hello-world.exe (windows-x86)", [wine, copy])]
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


def main(argv):
    quick = "--quick" in argv
    rounds, repetitions = (30, 1) if quick else (2000, 3)
    windows_rounds = 10 if quick else 100

    with tempfile.TemporaryDirectory() as tmp:
        def compile_c(name, source, *flags):
            with open(os.path.join(tmp, name + ".c"), "w") as f:
                f.write(source)
            sh("gcc", "-O2", *flags, os.path.join(tmp, name + ".c"), "-o",
               os.path.join(tmp, name + ".built"))
            return os.path.join(tmp, name + ".built")

        launcher = compile_c("launcher", LAUNCHER_C)
        floors = [compile_c("floor", FLOOR_C, "-static"),
                  compile_c("floor-close", FLOOR_CLOSE_C, "-static")]
        musl = build("musl-x86_64")
        runtime = os.path.join(ROOT, "build", "musl-runtime", "x86_64-linux-musl")
        with open(os.path.join(tmp, "floor-musl.c"), "w") as f:
            f.write(FLOOR_C)
        sh("clang-14", "--target=x86_64-linux-musl", f"--sysroot={runtime}",
           f"-resource-dir={runtime}/resource", "--gcc-toolchain=/nonexistent",
           "-rtlib=compiler-rt", "--unwindlib=none", "-fuse-ld=lld", "-static", "-O2",
           os.path.join(tmp, "floor-musl.c"), "-o", os.path.join(tmp, "floor-musl.built"))
        default = build("default")
        programs = [
            ("floor: static C, one write(2)", [floors[0]]),
            ("floor, then close(2) of stdout", [floors[1]]),
            ("floor on musl: static C, one write(2)", [os.path.join(tmp, "floor-musl.built")]),
            ("/bin/echo Hello, World!", ["/bin/echo", "Hello, World!"]),
            ("/usr/bin/printf 'Hello, World!\\n'", ["/usr/bin/printf", "Hello, World!\\n"]),
            ("hello-world (default: static PIE)", [default]),
            ("hello-world (dynamic)", [build("dynamic")]),
            ("hello-world (debian: as the .deb ships it, shared glibc)", [build("debian")]),
            ("hello-world (clang: static PIE, libstdc++)", [build("clang")]),
            ("hello-world (clang-libcxx: static PIE, libc++)", [build("clang-libcxx")]),
            ("hello-world (musl-x86_64: static PIE on musl and libc++, as released)", [musl]),
        ]
        # A file as the linker wrote it, or as tar and dpkg extract it, can
        # start slower than a cp copy of the same bytes, since each lies in
        # the page cache differently: every program is timed as a fresh cp
        # copy in one folder, and the default also as tar extracts it.
        commands = []
        for n, (name, argv_) in enumerate(programs):
            copy = os.path.join(tmp, f"program-{n}")
            sh("cp", argv_[0], copy)
            commands.append((name, [copy, *argv_[1:]]))
        with tarfile.open(os.path.join(tmp, "default.tar"), "w") as tar:
            tar.add(default, "extracted/hello-world")
        with tarfile.open(os.path.join(tmp, "default.tar")) as tar:
            tar.extractall(tmp)
        commands.append(("hello-world (default, as installed: extracted by tar)",
                         [os.path.join(tmp, "extracted", "hello-world")]))

        for name, argv_ in commands:
            out = subprocess.run(argv_, env=ENV, capture_output=True, check=True).stdout
            if out != LINE:
                sys.exit(f"{name} printed {out!r}, not {LINE!r}")

        counts = {name: instructions(argv_, tmp) for name, argv_ in commands}
        results = {commands[0][0]: ([1.0], 0.0)}
        for command in commands[1:]:
            pair = measure(launcher, [commands[0], command], rounds, repetitions, ENV)
            results[command[0]] = pair[command[0]]
            floor_faults = results[commands[0][0]][1] or pair[commands[0][0]][1]
            results[commands[0][0]] = ([1.0], floor_faults)
        windows = windows_row(launcher, tmp, windows_rounds, repetitions)

    def ratio(name):
        return statistics.median(results[name][0])

    print(f"Machine: {machine()}")
    print(f"{repetitions} repetitions of {rounds} rounds, each command with the floor "
          "alone, in turn; each a fresh copy in one folder"
          + (" [quick: rough figures]" if quick else ""))
    print()
    print("| command | ratio to floor (median; spread over repetitions) | instructions "
          "(callgrind) | minor faults |")
    print("| --- | ---: | ---: | ---: |")
    for name, _ in commands:
        print(f"| {name} | {ratio(name):.3f} ({spread(results[name][0])}) | {counts[name]:,} "
              f"| {results[name][1]:.1f} |")
    if windows:
        for name, (ratios, faults) in windows.items():
            print(f"| {name} | {statistics.median(ratios):.3f} ({spread(ratios)}) "
                  f"of the MinGW floor, under Wine | | {faults:.1f} |")
    print()

    hello = next(name for name, _ in commands if name.startswith("hello-world (default:"))
    echo = next(name for name, _ in commands if name.startswith("/bin/echo"))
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
    for preset, (most_ratio, most_faults) in TARGETS.items():
        name = next(name for name, _ in commands if name.startswith(f"hello-world ({preset}:"))
        targets += [
            (f"{preset}: at most {most_ratio} times the floor", ratio(name) <= most_ratio,
             f"{ratio(name):.3f}"),
            (f"{preset}: at most {most_faults} minor page faults a run",
             results[name][1] <= most_faults, f"{results[name][1]:.1f}"),
        ]
    musl_row = next(name for name, _ in commands if name.startswith("hello-world (musl-x86_64:"))
    targets.append((f"musl-x86_64: at most {MUSL_OF_DEFAULT} of the default's time",
                    ratio(musl_row) / ratio(hello) <= MUSL_OF_DEFAULT,
                    f"{ratio(musl_row) / ratio(hello):.3f}"))
    if windows:
        exe_ratio = statistics.median(windows["hello-world.exe (windows-x86)"][0])
        targets.append((f"hello-world.exe: at most {WINDOWS_TARGET} times the MinGW floor",
                        exe_ratio <= WINDOWS_TARGET, f"{exe_ratio:.3f}"))
    else:
        print("No Windows row: it needs build/windows-x86/hello-world.exe, Wine and MinGW-w64.")
    print("Targets" + (" (not judged in the quick mode):" if quick else ":"))
    for what, met, figure in targets:
        print(f"- {what}: {'met' if met else 'NOT MET'} ({figure})")
    if quick:
        return 0
    return 0 if all(met for _, met, _ in targets) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
