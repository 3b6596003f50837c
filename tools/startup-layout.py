#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Writes the start-up layout: what puts the input sections one run of
hello-world touches together, at the head of their output sections.

    tools/startup-layout.py PRESET OUTPUT

Starting is all the program does, and the code and data it needs on the way
lie scattered over a megabyte of static C and C++ runtime: every page they
touch costs a page fault. This script builds PRESET without a layout, links
it once more with a link map, and runs it twice:

- natively under gdb, one instruction at a time, for the code it executes
  (valgrind would do, but its CPU has no AVX-512, so glibc would pick other
  string functions than on the machine itself; the layout then takes every
  variant of those functions, for other processors);
- under valgrind's lackey, for every load and store into the image.

Each address is mapped through the link map to the input section that holds
it, and OUTPUT lists those sections in the order the run first touched them,
For a glibc build (GNU ld), OUTPUT is a linker script that lists those
sections as archive:member(section) patterns; the build links with it
through -T, where INSERT adds its sections to the default script's own.
For a musl build (lld), OUTPUT is a symbol ordering file: one symbol of
each of those sections, in the same order, which lld puts first in each
output section (cmake/startup-layout.cmake adds what else that build
links with). Either way an entry that no longer matches anything is
harmless: it only loses its gain. Regenerate after a new compiler, C or
C++ library (HACKING.md says how). Needs cmake, gdb and valgrind.
"""

import bisect
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The benchmark's environment: glibc's start-up reads all of it.
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
# The output sections to order, with the section that takes what start-up
# touches of each and where it goes. The code goes first, on the pages that
# also hold the PLT that calls into it. Read-only data and data go after:
# ld would put a section inserted before .rodata or .data ahead of the
# assignments that start the read-only segment or end RELRO. The start-up
# .bss goes before .bss, on the page that .data ends on, which is touched
# anyway.
ORDERED = {".text": (".text.hello_startup", "BEFORE"),
           ".rodata": (".rodata.hello_startup", "AFTER"),
           ".data": (".data.hello_startup", "AFTER"),
           ".bss": (".bss.hello_startup", "BEFORE")}
# Other output sections whose touched inputs join one of those: .fini runs
# at exit, on a page of its own otherwise.
JOINS = {".fini": ".text"}
# Patterns a group takes whole: ld merges the constants of every object's
# .rodata.cst* into one section, which a pattern naming one object's misses.
WHOLE = {".rodata": ["*(.rodata.cst*)"]}
# glibc has each string function in several variants, a member each
# (memmove-evex-unaligned-erms.o, memmove-avx512-unaligned-erms.o,
# memmove-sse2-unaligned-erms.o, ...), and picks one for the processor it
# runs on. After what the run touched, the start-up code takes every
# variant of each function it called, so that the one any x86-64
# processor picks lands there too.
VARIANT = re.compile(r"^(?P<function>[a-z0-9_]+?)-(?:sse|ssse|avx|evex)")

STEP_GDB = r"""
import gdb
gdb.execute("set pagination off")
gdb.execute("starti", to_string=True)
inferior = gdb.selected_inferior()
with open({out!r}, "w") as out:
    while inferior.pid:
        out.write("%x\n" % int(gdb.parse_and_eval("$pc")))
        try:
            gdb.execute("stepi", to_string=True)
        except gdb.error:
            break
"""


def build(preset, tmp):
    """Builds PRESET in TMP without a layout, relinks it with a map; returns
    (program, map path, C library)."""
    build_dir = os.path.join(tmp, "build")
    subprocess.run(["cmake", "-S", ROOT, "--preset", preset, "-B", build_dir,
                    "-DHELLO_STARTUP_LAYOUT=OFF", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(build_dir, "CMakeFiles", "hello-world.dir", "link.txt")) as f:
        link = shlex.split(f.read())
    link_map = os.path.join(tmp, "hello-world.map")
    # lld writes C++ names demangled unless told not to; the order names
    # symbols as the objects do.
    subprocess.run(link + [f"-Wl,-Map={link_map}", "-Wl,--no-demangle"], cwd=build_dir,
                   check=True)
    with open(os.path.join(build_dir, "release-target.txt")) as f:
        library = re.search(r"^c-library=(\S+)$", f.read(), re.M).group(1)
    return os.path.join(build_dir, "hello-world"), link_map, library


def input_sections(link_map):
    """The input sections of the ordered output sections:
    sorted [(start, end, output section, input section, file)]."""
    sections = []
    output = None
    pending = None  # an input section whose address is on the next line
    with open(link_map) as f:
        lines = f.read().split("Linker script and memory map", 1)[1].splitlines()
    for line in lines:
        top = re.match(r"^(\S+)", line)
        if top:
            output = top.group(1)
            pending = None
            continue
        if output not in ORDERED and output not in JOINS:
            continue
        entry = re.match(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
        if entry and not entry.group(1).startswith(("*", "0x")):
            if entry.group(2) is None:
                pending = entry.group(1)
                continue
            name, address, size, origin = entry.groups()
        else:
            rest = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if not (pending and rest):
                pending = None
                continue
            name, (address, size, origin) = pending, rest.groups()
        pending = None
        start, length = int(address, 16), int(size, 16)
        if length:
            sections.append((start, start + length, JOINS.get(output, output), name,
                             origin.strip()))
    sections.sort()
    return sections


def lld_input_sections(link_map):
    """The input sections of an lld link map that hold a symbol:
    sorted [(start, end, output section, input section, symbols)]."""
    sections = []
    output = None
    with open(link_map) as f:
        lines = f.read().splitlines()[1:]
    for line in lines:
        # VMA, LMA, size, alignment, then Out, In or Symbol, each indented 8
        # more than the one before.
        entry = re.match(r"^\s*([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\d+ ( *)(\S.*)$", line)
        if not entry:
            continue
        address, size, indent, name = entry.groups()
        depth = len(indent) // 8
        if depth == 0:
            output = name
        elif depth == 1:
            start = int(address, 16)
            sections.append([start, start + int(size, 16), output, name, []])
        elif sections:
            sections[-1][4].append(name)
    return sorted(tuple(s) for s in sections if s[1] > s[0] and s[4])


def entry_point(program):
    header = subprocess.run(["readelf", "--file-header", program], check=True,
                            capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", header).group(1), 16)


def code_trace(program, tmp):
    """Addresses of the instructions one native run executes, in order,
    relative to the image's base."""
    out, script = os.path.join(tmp, "pcs"), os.path.join(tmp, "step.py")
    with open(script, "w") as f:
        f.write(STEP_GDB.format(out=out))
    environment = [arg for name, value in ENV.items()
                   for arg in ("-ex", f"set environment {name}={value}")]
    subprocess.run(["gdb", "-nx", "-batch", "-ex", f"file {program}",
                    "-ex", "set startup-with-shell off", "-ex", "unset environment",
                    *environment, "-x", script], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        pcs = [int(line, 16) for line in f]
    base = pcs[0] - entry_point(program)
    return [pc - base for pc in pcs]


def data_trace(program, tmp):
    """Addresses of the loads and stores one run under lackey makes, in order,
    relative to the image's base."""
    log = os.path.join(tmp, "lackey")
    # Without its debug information, which valgrind 3.19 cannot read from
    # clang's DWARF 5; the addresses stay as they are.
    bare = os.path.join(tmp, "hello-world.bare")
    subprocess.run(["objcopy", "--strip-debug", program, bare], check=True)
    subprocess.run(["valgrind", "--tool=lackey", "--trace-mem=yes", f"--log-file={log}",
                    bare], env=ENV, check=True, stdout=subprocess.DEVNULL)
    base, addresses = None, []
    with open(log) as f:
        for line in f:
            access = re.match(r"^(I| [LSM]) +([0-9a-f]+),", line)
            if not access:
                continue
            address = int(access.group(2), 16)
            if base is None:  # the first instruction is the entry point
                base = address - entry_point(program)
            if access.group(1) != "I":
                addresses.append(address - base)
    return addresses


def pattern(origin):
    """An ld file pattern for ORIGIN as the link map names it."""
    member = re.match(r"^(.*)\((.*)\)$", origin)
    if member:
        return f"*/{os.path.basename(member.group(1))}:{member.group(2)}"
    return f"*/{os.path.basename(origin)}"


def first_touched(sections, addresses):
    """The sections holding ADDRESSES, each once, in the order first touched."""
    starts = [s[0] for s in sections]
    seen, order = set(), []
    for address in addresses:
        at = bisect.bisect_right(starts, address) - 1
        if at >= 0 and address < sections[at][1] and at not in seen:
            seen.add(at)
            order.append(sections[at])
    return order


def variants(entries):
    """Patterns for every variant of the string functions among ENTRIES."""
    patterns = []
    for _, _, _, _, origin in entries:
        member = re.match(r"^.*/([^/]+\.a)\((.*)\)$", origin)
        variant = member and VARIANT.match(member.group(2))
        if variant:
            entry = f"*/{member.group(1)}:{variant.group('function')}-*.o(.text .text.*)"
            if entry not in patterns:
                patterns.append(entry)
    return patterns


def summary(entries):
    return f"{len(entries)} input sections, {sum(s[1] - s[0] for s in entries):,} bytes"


def symbol_order(preset, touched, sections):
    """A symbol ordering file: for each of TOUCHED, a symbol that no other
    section defines. lld moves every section that defines a symbol it is
    given, and static objects share names (musl has several a "buf" of a
    kilobyte): a section whose every symbol is shared comes last, with the
    symbol the fewest others define, so the others it brings come after
    what was touched."""
    defined = {}
    for section in sections:
        for name in set(section[4]):
            defined[name] = defined.get(name, 0) + 1
    lines = ["# SPDX-FileCopyrightText: 2026 the hello-world authors",
             "# SPDX-License-Identifier: MIT",
             f"# Start-up order for the {preset} build, written by",
             "# tools/startup-layout.py: one symbol of each input section that one run",
             "# touched, in the order it first touched them. Regenerate, do not edit.",
             f"# {summary(touched)}"]
    unique, shared = [], []
    for _, _, _, _, names in touched:
        name = min(names, key=lambda name: (defined[name], names.index(name)))
        (unique if defined[name] == 1 else shared).append(name)
    written = set()
    for name in unique + shared:
        if name not in written:
            written.add(name)
            lines.append(name)
    return "\n".join(lines) + "\n"


def script(preset, touched):
    lines = ["/* SPDX-FileCopyrightText: 2026 the hello-world authors",
             "   SPDX-License-Identifier: MIT */", "",
             f"/* Start-up layout for the {preset} build, written by",
             "   tools/startup-layout.py: the input sections that one run touched,",
             "   in the order it first touched them. Regenerate, do not edit. */", ""]
    for output, (first, where) in ORDERED.items():
        entries = [s for s in touched if s[2] == output]
        lines.append(f"/* {summary(entries)} */")
        lines += ["SECTIONS", "{", f"  {first} :", "  {"]
        written = set()
        for _, _, _, name, origin in entries:
            # The program's own objects (the build names them by a relative
            # path) go in whole: another compiler names their sections
            # otherwise (g++ puts main in .text.startup.main, clang in .text.main).
            if not origin.startswith("/"):
                name = f"{output} {output}.*"
            entry = f"    {pattern(origin)}({name})"
            if entry not in written:
                written.add(entry)
                lines.append(entry)
        if output == ".text":
            lines += [f"    {entry}" for entry in variants(entries)]
        lines += [f"    {whole}" for whole in WHOLE.get(output, [])]
        lines += ["  }", "}", f"INSERT {where} {output};", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    preset, output = argv
    with tempfile.TemporaryDirectory() as tmp:
        program, link_map, library = build(preset, tmp)
        musl = library == "musl"
        sections = lld_input_sections(link_map) if musl else input_sections(link_map)
        touched = first_touched(sections, code_trace(program, tmp) + data_trace(program, tmp))
    with open(output, "w") as f:
        f.write(symbol_order(preset, touched, sections) if musl else script(preset, touched))
    for out in sorted({s[2] for s in touched}) if musl else ORDERED:
        print(f"{out}: {summary([s for s in touched if s[2] == out])}")


if __name__ == "__main__":
    main(sys.argv[1:])
