#!/usr/bin/env python3
"""Checks of the built executable itself, read with the binutils that made it.

    artifact_test.py CHECK FILE

READELF and OBJDUMP name the toolchain's tools (readelf, objdump when unset);
the manifest is read with wrestool (Debian package icoutils). Each check fails
with what it found when the property it names is missing.
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

# What a stock Windows provides: the kernel and its C runtime. A C++ runtime,
# libgcc or winpthread DLL here means the .exe does not run on its own.
WINDOWS_SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


class Failed(Exception):
    pass


def tool(*command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except FileNotFoundError:
        raise Failed(f"{command[0]} is needed for this check") from None


def readelf(*args):
    return tool(os.environ.get("READELF") or "readelf", "--wide", *args)


def objdump(*args):
    return tool(os.environ.get("OBJDUMP") or "objdump", *args)


def elf_full_relro(path):
    """Relocations are resolved at start-up and then made read-only."""
    segments = readelf("--program-headers", path)
    dynamic = readelf("--dynamic", path)
    if "GNU_RELRO" not in segments:
        raise Failed("no GNU_RELRO segment")
    if not re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic):
        raise Failed("not linked with -z now:\n" + dynamic)


def elf_static_pie(path):
    """Position-independent, with no program interpreter and no shared library."""
    header = readelf("--file-header", path)
    segments = readelf("--program-headers", path)
    dynamic = readelf("--dynamic", path)
    if not re.search(r"Type:\s+DYN\b", header):
        raise Failed("not a position-independent executable:\n" + header)
    if "INTERP" in segments:
        raise Failed("has a program interpreter, so it links dynamically:\n" + segments)
    if "(NEEDED)" in dynamic:
        raise Failed("needs shared libraries:\n" + dynamic)
    if not re.search(r"\(FLAGS_1\).*\bPIE\b", dynamic):
        raise Failed("not flagged PIE:\n" + dynamic)


def elf_pie(path):
    """Position-independent, loaded by the system's dynamic loader."""
    header = readelf("--file-header", path)
    segments = readelf("--program-headers", path)
    if not re.search(r"Type:\s+DYN\b", header):
        raise Failed("not a position-independent executable:\n" + header)
    if "INTERP" not in segments:
        raise Failed("no program interpreter, so not an ordinary PIE:\n" + segments)
    if not re.search(r"\(FLAGS_1\).*\bPIE\b", readelf("--dynamic", path)):
        raise Failed("not flagged PIE")


def elf_packed_relative_relocs(path):
    """Relative relocations packed into DT_RELR, not left as plain ones."""
    dynamic = readelf("--dynamic", path)
    if not re.search(r"\(RELR\)", dynamic):
        raise Failed("no DT_RELR entry:\n" + dynamic)


def pe32_i386_console(path):
    """A 32-bit PE for i386 that Windows starts in a console."""
    headers = objdump("--private-headers", path)
    if not re.search(r"file format pei-i386\b", headers):
        raise Failed("not a PE for i386:\n" + headers[:400])
    if not re.search(r"^Magic\s+010b\b", headers, re.M):
        raise Failed("not PE32 (optional header magic 010b)")
    subsystem = re.search(r"^Subsystem\s+(\S+)\s+\((.*)\)", headers, re.M)
    if not subsystem or int(subsystem.group(1), 16) != 3:
        raise Failed(f"not the console subsystem (3): {subsystem and subsystem.group(0)}")


def pe_system_dlls_only(path):
    """Imports from Windows' own DLLs only."""
    headers = objdump("--private-headers", path)
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if not dlls:
        raise Failed("no import table found")
    if dlls - WINDOWS_SYSTEM_DLLS:
        raise Failed(f"imports DLLs that Windows does not ship: {sorted(dlls - WINDOWS_SYSTEM_DLLS)}")


def pe_manifest_as_invoker(path):
    """The manifest resource (type 24, id 1) asks for no elevation."""
    listing = tool("wrestool", "--list", path)
    if not re.search(r"--type=24 --name=1\b", listing):
        raise Failed(f"no manifest resource with id 1: {listing!r}")
    manifest = subprocess.run(["wrestool", "--extract", "--raw", "--type=24", "--name=1", path],
                              check=True, capture_output=True).stdout
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        raise Failed(f"the manifest is not well-formed XML: {error}") from None
    levels = root.findall(f".//{ASM_V3}requestedExecutionLevel")
    if len(levels) != 1:
        raise Failed(f"expected one requestedExecutionLevel, found {len(levels)}")
    found = (levels[0].get("level"), levels[0].get("uiAccess"))
    if found != ("asInvoker", "false"):
        raise Failed(f"level and uiAccess are {found}, not ('asInvoker', 'false')")


CHECKS = {
    "elf-full-relro": elf_full_relro,
    "elf-static-pie": elf_static_pie,
    "elf-pie": elf_pie,
    "elf-packed-relative-relocs": elf_packed_relative_relocs,
    "pe32-i386-console": pe32_i386_console,
    "pe-system-dlls-only": pe_system_dlls_only,
    "pe-manifest-as-invoker": pe_manifest_as_invoker,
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
