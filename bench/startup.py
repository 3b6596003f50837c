#!/usr/bin/env python3
"""What one run of hello-world costs, side by side with what else could print the line.

    bench/startup.py [--quick]

Builds the default, dynamic, debian, clang and clang-libcxx presets and two floors
(static C programs that make one write(2) of the same 14 bytes, one of them
then closing standard output as hello-world does), then measures, in one run:

- wall time: the median of hyperfine's medians over several rounds, each
  round timing every command in turn (the order alternating from round to
  round), quoted as a ratio to the floor in the same round: the ratios are
  what to compare, since the machine's own speed and noise cancel out;
- instructions: one run under callgrind, which counts the same every time;
- minor page faults: the mean over many runs of what wait4 reports for each.

Every command runs with the same small environment, since glibc's start-up
reads all of it. --quick takes few runs, to check that the script works;
its figures are rough. Needs cmake, g++ (with gcc), clang with libc++,
hyperfine and valgrind.
"""

import json
import os
import re
import shlex
import statistics
import subprocess
import sys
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
TARGET_INSTRUCTIONS = 125_000
# Wall time as a ratio to the floor, and minor page faults a run.
TARGETS = {"default": (1.15, 34), "clang-libcxx": (1.10, 31)}


def sh(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(preset):
    sh("cmake", "--preset", preset, cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", preset, cwd=ROOT, stdout=subprocess.DEVNULL)
    return os.path.join(ROOT, "build", preset, "hello-world")


def instructions(command):
    done = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *command],
        env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def page_faults(command, runs):
    """Minor page faults a run, the mean over RUNS runs, as wait4 reports them."""
    total = 0
    for _ in range(runs):
        child = subprocess.Popen(command, env=ENV, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit(f"{command[0]} exited with wait status {status}")
        total += usage.ru_minflt
    return total / runs


def timing_round(commands, runs, warmup, tmp, reverse):
    order = list(reversed(commands)) if reverse else commands
    out = os.path.join(tmp, "round.json")
    done = subprocess.run(
        ["hyperfine", "--shell=none", "--style=none", "--warmup", str(warmup),
         "--runs", str(runs), "--export-json", out,
         *(shlex.join(argv) for _, argv in order)],
        env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:  # its warnings about outliers are no failure
        sys.exit(done.stderr)
    with open(out) as f:
        results = json.load(f)["results"]
    return {name: r["median"] for (name, _), r in zip(order, results)}


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores, Linux {os.uname().release}"


def main(argv):
    quick = "--quick" in argv
    rounds, runs, warmup = (2, 20, 5) if quick else (7, 1000, 100)
    fault_runs = 20 if quick else 500

    with tempfile.TemporaryDirectory() as tmp:
        floors = []
        for name, source in (("floor", FLOOR_C), ("floor-close", FLOOR_CLOSE_C)):
            path = os.path.join(tmp, name)
            with open(path + ".c", "w") as f:
                f.write(source)
            sh("gcc", "-O2", "-static", path + ".c", "-o", path + ".built")
            floors.append(path + ".built")

        default = build("default")
        programs = [
            ("floor: static C, one write(2)", [floors[0]]),
            ("floor, then close(2) of stdout", [floors[1]]),
            ("/bin/echo Hello, World!", ["/bin/echo", "Hello, World!"]),
            ("/usr/bin/printf 'Hello, World!\\n'", ["/usr/bin/printf", "Hello, World!\\n"]),
            ("hello-world (default: static PIE)", [default]),
            ("hello-world (dynamic)", [build("dynamic")]),
            ("hello-world (debian: as the .deb ships it, shared glibc)", [build("debian")]),
            ("hello-world (clang: static PIE, libstdc++)", [build("clang")]),
            ("hello-world (clang-libcxx: static PIE, libc++)", [build("clang-libcxx")]),
        ]
        # A file as the linker wrote it can start slower than a copy of the
        # same bytes, and a copy written in small blocks otherwise than one
        # cp made, since each lies in the page cache differently; so every
        # program is timed as a fresh cp copy, in one folder.
        commands = []
        for n, (name, argv_) in enumerate(programs):
            copy = os.path.join(tmp, f"program-{n}")
            sh("cp", argv_[0], copy)
            commands.append((name, [copy, *argv_[1:]]))

        for name, argv_ in commands:
            out = subprocess.run(argv_, env=ENV, capture_output=True, check=True).stdout
            if out != LINE:
                sys.exit(f"{name} printed {out!r}, not {LINE!r}")

        counts = {name: instructions(argv_) for name, argv_ in commands}
        faults = {name: page_faults(argv_, fault_runs) for name, argv_ in commands}
        medians = {name: [] for name, _ in commands}
        for r in range(rounds):
            for name, t in timing_round(commands, runs, warmup, tmp, r % 2 == 1).items():
                medians[name].append(t)

    floor_name, echo_name, hello_name = commands[0][0], commands[2][0], commands[4][0]

    def ratio(name, base=floor_name):
        return statistics.median(a / b for a, b in zip(medians[name], medians[base]))

    print(f"Machine: {machine()}")
    print(f"{rounds} rounds of {runs} runs each (after {warmup} warm-up runs); page faults "
          f"over {fault_runs} runs; each program a fresh cp copy in one folder"
          + (" [quick: rough figures]" if quick else ""))
    print()
    print("| command | median wall time | ratio to floor | instructions | minor faults |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for name, _ in commands:
        print(f"| {name} | {statistics.median(medians[name]) * 1e6:,.0f} µs "
              f"| {ratio(name):.2f} | {counts[name]:,} | {faults[name]:.1f} |")
    print()
    hellos = [name for name, _ in commands if name.startswith("hello-world ")]
    fastest = min(hellos, key=lambda name: ratio(name, hello_name))
    print(f"Fastest to start: {fastest}, {ratio(fastest, hello_name):.2f} of the default's "
          f"wall time, {counts[fastest]:,} instructions")
    print()

    static_pie = all(
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "artifact_test.py"),
                        check, default]).returncode == 0
        for check in ("elf-static-pie", "elf-full-relro"))
    targets = [
        ("default: faster than /bin/echo", ratio(hello_name, echo_name) < 1,
         f"{ratio(hello_name, echo_name):.2f} of its time"),
        (f"default: at most {TARGET_INSTRUCTIONS:,} instructions",
         counts[hello_name] <= TARGET_INSTRUCTIONS, f"{counts[hello_name]:,}"),
        ("default: a static PIE with full RELRO", static_pie, "readelf"),
    ]
    for preset, (most_ratio, most_faults) in TARGETS.items():
        name = next(name for name in hellos if name.startswith(f"hello-world ({preset}:"))
        targets += [
            (f"{preset}: wall time at most {most_ratio} times the floor",
             ratio(name) <= most_ratio, f"{ratio(name):.2f}"),
            (f"{preset}: at most {most_faults} minor page faults a run",
             faults[name] <= most_faults, f"{faults[name]:.1f}"),
        ]
    print("Targets:")
    for what, met, figure in targets:
        print(f"- {what}: {'met' if met else 'NOT MET'} ({figure})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
