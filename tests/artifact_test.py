#!/usr/bin/env python3
"""Checks of the built executable itself, read with the binutils that made it.

    artifact_test.py CHECK FILE

Each check fails with what it found when the property it names is missing.
"""

import re
import subprocess
import sys


class Failed(Exception):
    pass


def tool(*command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except FileNotFoundError:
        raise Failed(f"{command[0]} is needed for this check") from None


def elf_full_relro(path):
    """Relocations are resolved at start-up and then made read-only."""
    segments = tool("readelf", "--wide", "--program-headers", path)
    dynamic = tool("readelf", "--wide", "--dynamic", path)
    if "GNU_RELRO" not in segments:
        raise Failed("no GNU_RELRO segment")
    if not re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic):
        raise Failed("not linked with -z now:\n" + dynamic)


def elf_static_pie(path):
    """Position-independent, with no program interpreter and no shared library."""
    header = tool("readelf", "--wide", "--file-header", path)
    segments = tool("readelf", "--wide", "--program-headers", path)
    dynamic = tool("readelf", "--wide", "--dynamic", path)
    if not re.search(r"Type:\s+DYN\b", header):
        raise Failed("not a position-independent executable:\n" + header)
    if "INTERP" in segments:
        raise Failed("has a program interpreter, so it links dynamically:\n" + segments)
    if "(NEEDED)" in dynamic:
        raise Failed("needs shared libraries:\n" + dynamic)
    if not re.search(r"\(FLAGS_1\).*\bPIE\b", dynamic):
        raise Failed("not flagged PIE:\n" + dynamic)


CHECKS = {
    "elf-full-relro": elf_full_relro,
    "elf-static-pie": elf_static_pie,
}


def main(argv):
    if len(argv) != 2 or argv[0] not in CHECKS:
        print(__doc__ + "\nchecks: " + ", ".join(CHECKS), file=sys.stderr)
        return 2
    try:
        CHECKS[argv[0]](argv[1])
    except Failed as failure:
        print(f"FAIL {argv[0]}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
