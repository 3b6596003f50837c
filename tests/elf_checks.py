# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""The checks of an ELF executable (artifact_test.py's table names them),
read with the binutils of the toolchain that made it.
"""

import re

from reading import Failed, objdump, readelf

# The program's own functions, as objdump names them (the report may be
# inlined into main).
OWN_FUNCTIONS = ("main", "(anonymous namespace)::report_write_error(int)")


def full_relro(path):
    """Relocations are resolved at start-up and then made read-only."""
    segments = readelf("--program-headers", path)
    dynamic = readelf("--dynamic", path)
    if "GNU_RELRO" not in segments:
        raise Failed("no GNU_RELRO segment")
    if not re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic):
        raise Failed("not linked with -z now:\n" + dynamic)


def position_independent(path):
    """An executable of type DYN flagged PIE; returns its program headers and
    dynamic section, for what the kind of PIE adds."""
    header = readelf("--file-header", path)
    segments = readelf("--program-headers", path)
    dynamic = readelf("--dynamic", path)
    if not re.search(r"Type:\s+DYN\b", header):
        raise Failed("not a position-independent executable:\n" + header)
    if not re.search(r"\(FLAGS_1\).*\bPIE\b", dynamic):
        raise Failed("not flagged PIE:\n" + dynamic)
    return segments, dynamic


def static_pie(path):
    """Position-independent, with no program interpreter and no shared library."""
    segments, dynamic = position_independent(path)
    if "INTERP" in segments:
        raise Failed("has a program interpreter, so it links dynamically:\n" + segments)
    if "(NEEDED)" in dynamic:
        raise Failed("needs shared libraries:\n" + dynamic)


def pie(path):
    """Position-independent, loaded by the system's dynamic loader."""
    segments, _ = position_independent(path)
    if "INTERP" not in segments:
        raise Failed("no program interpreter, so not an ordinary PIE:\n" + segments)


def c_library_only(path):
    """Needs no shared library but the C library's own (libc, libm, the
    loader): the C++ runtime and libgcc are linked in."""
    _, dynamic = position_independent(path)
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
    others = [name for name in needed
              if not re.match(r"(libc|libm|ld-linux.*|ld64|ld)\.so", name)]
    if not needed or others:
        raise Failed(f"needs {needed}, not the C library alone")


def packed_relative_relocs(path):
    """Relative relocations packed into DT_RELR, not left as plain ones."""
    dynamic = readelf("--dynamic", path)
    if not re.search(r"\(RELR\)", dynamic):
        raise Failed("no DT_RELR entry:\n" + dynamic)


def no_executable_stack(path):
    """A GNU_STACK segment that is not executable."""
    segments = readelf("--program-headers", path)
    stack = re.search(r"^\s*GNU_STACK\s.*?\s(R?W?E?)\s+0x[0-9a-f]+$", segments, re.M)
    if not stack:
        raise Failed("no GNU_STACK segment, so the stack may be executable:\n" + segments)
    if "E" in stack.group(1):
        raise Failed(f"the stack is executable: {stack.group(0).strip()}")


def no_text_relocations(path):
    """No relocation writes into code: the code pages stay read-only and shared."""
    dynamic = readelf("--dynamic", path)
    if re.search(r"\(TEXTREL\)|\(FLAGS\).*\bTEXTREL\b", dynamic):
        raise Failed("text relocations:\n" + dynamic)


def own_functions(path):
    """The program's own functions, disassembled: {name: [instruction, ...]}."""
    listing = objdump("--disassemble", "--demangle", "--no-show-raw-insn", path)
    functions, current = {}, None
    for line in listing.splitlines():
        start = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        # A local label (.LBB0_9: RISC-V keeps them for the linker's
        # relaxation) goes on with the function it is in.
        if start and not start.group(1).startswith(".L"):
            current = start.group(1) if start.group(1) in OWN_FUNCTIONS else None
            if current:
                functions[current] = []
        elif current:
            # GNU objdump puts a tab after the address, llvm-objdump spaces too.
            insn = re.match(r"^\s+[0-9a-f]+:\s+(\S.*)$", line)
            if insn:
                functions[current].append(re.sub(r"\s+", " ", insn.group(1)))
    if "main" not in functions:
        raise Failed("no main in the disassembly (is the executable stripped?)")
    return functions


def mips_got_slots(path, name):
    """The GOT offsets through which MIPS code reaches the functions whose
    names match NAME: a global entry names it, a local one (in a static
    PIE) holds its address."""
    got = readelf("--arch-specific", path)
    slots = re.findall(rf"^\s+[0-9a-f]+ (-?\d+)\(gp\)\s.*\s(?:{name})$", got, re.M)
    addresses = {int(address, 16) for address in re.findall(
        rf"^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+FUNC\s.*\s(?:{name})$",
        readelf("--symbols", path), re.M)}
    slots += [slot for slot, initial in re.findall(
        r"^\s+[0-9a-f]+ (-?\d+)\(gp\) ([0-9a-f]+)\s*$", got, re.M) if int(initial, 16) in addresses]
    return slots


def calls_through(functions, name, slots):
    """Whether the functions call NAME (a pattern) by name, or load t9 ($25
    to llvm-objdump) from one of the GOT slots (lw or ld t9,OFFSET(reg),
    then jalr t9)."""
    pattern = re.compile(rf"\b(?:{name})" + "".join(
        rf"|(?:\bt9|\$25),\s*{re.escape(slot)}\(\$?\w+\)" for slot in slots))
    return any(pattern.search(insn) for body in functions.values() for insn in body)


def stack_protector(path):
    """The program's own code checks a stack canary: it calls
    __stack_chk_fail, by name or, on MIPS, through its GOT slot."""
    functions = own_functions(path)
    if not calls_through(functions, "__stack_chk_fail",
                         mips_got_slots(path, "__stack_chk_fail")):
        raise Failed(f"no call to __stack_chk_fail in {sorted(functions)}")


def fortified(path):
    """The program's own code calls the C library's checked functions
    (__fprintf_chk, __snprintf_chk) that _FORTIFY_SOURCE puts in place of
    the plain ones: by name or, on MIPS, through their GOT slots."""
    functions = own_functions(path)
    if not calls_through(functions, r"__\w+_chk", mips_got_slots(path, r"__\w+_chk")):
        raise Failed(f"no call to a checked (__*_chk) function in {sorted(functions)}")


def cet_landing_pads(path):
    """main starts with an end-branch landing pad (x86 CET)."""
    first = own_functions(path)["main"][0]
    if not first.startswith(("endbr64", "endbr32")):
        raise Failed(f"main starts with {first!r}, not endbr64 or endbr32")


def pointer_authentication(path):
    """main signs its return address (aarch64 pointer authentication)."""
    body = own_functions(path)["main"]
    # paciasp is hint #25 to an objdump that does not name it.
    if not any(re.match(r"paciasp|hint\s+#0x19\b|hint\s+#25\b", insn) for insn in body):
        raise Failed("no paciasp in main:\n" + "\n".join(body[:8]))


# Instructions that ARMv6 and later added, as an ARMv7 disassembly names them.
ARMV6_AND_LATER = re.compile(r"(ldrex|strex)[bhd]?|clrex|dmb|dsb|isb|rev(16|sh)?|[us]xt[bh]"
                             r"|[us]xta[bh]|movw|movt|[us]bfx|bf[ic]|rbit")


def armv5te(path):
    """The program runs on ARMv5TE, Debian's armel: its attributes say v5TE,
    and no function but musl's compare-and-swap and barrier for ARMv6 and
    ARMv7 (which it takes only where the kernel reports them) holds an
    instruction of ARMv6 or later. (lld keeps the attributes of its first
    input, so they alone do not show what the other objects ask for.)"""
    # GNU readelf: "Tag_CPU_arch: v5TE"; llvm-readelf: "TagName: CPU_arch",
    # then "Description: ARM v5TE".
    attributes = readelf("--arch-specific", path)
    found = re.search(r"Tag_CPU_arch: (\S+)|TagName: CPU_arch\s+Description: ARM (\S+)",
                      attributes)
    arch = found and (found.group(1) or found.group(2))
    if arch != "v5TE":
        raise Failed(f"Tag_CPU_arch {arch}, not v5TE")
    code = objdump("-d", "--no-show-raw-insn", "--triple=armv7a-linux-musleabi", path)
    later, function = set(), None
    for line in code.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            function = header.group(1)
            continue
        fields = line.split()
        if (len(fields) > 1 and ARMV6_AND_LATER.fullmatch(fields[1])
                and not re.fullmatch(r"__a_(cas|barrier)_v[67]", function or "")):
            later.add(f"{function}: {fields[1]}")
    if later:
        raise Failed("instructions of ARMv6 or later: " + ", ".join(sorted(later)[:12]))


# A variant of a glibc string function: one member of libc.a each
# (memmove-evex-unaligned-erms.o, memmove-sse2-unaligned-erms.o, ...).
VARIANT = re.compile(r"^(?P<function>[a-z0-9_]+?)-(?:sse|ssse|avx|evex)")


def text_by_member(link_map):
    """[(address, size, member)] of the libc.a members' code in a link map."""
    found = []
    for address, size, member in re.findall(
            r"^ \.text\S*\s+0x([0-9a-f]+)\s+0x([0-9a-f]+) \S*/libc\.a\((\S+)\)$",
            open(link_map, encoding="utf-8").read(), re.M):
        if int(size, 16):
            found.append((int(address, 16), int(size, 16), member))
    return found


def startup_layout(path):
    """The start-up layout took: _start and main lie in the section that
    holds the code start-up runs, and so does every variant of each glibc
    string function it calls, whichever the processor picks."""
    sections = readelf("--section-headers", path)
    first = re.search(r"\s\.text\.hello_startup\s+PROGBITS\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                      sections)
    if not first:
        raise Failed("no .text.hello_startup section:\n" + sections)
    start, size = int(first.group(1), 16), int(first.group(2), 16)
    symbols = readelf("--symbols", path)
    for name in ("_start", "main"):
        found = re.search(rf"^\s*\d+:\s+([0-9a-f]+)\s.*\s{name}$", symbols, re.M)
        if not found:
            raise Failed(f"no symbol {name}")
        if not start <= int(found.group(1), 16) < start + size:
            raise Failed(f"{name} at {found.group(1)}, outside .text.hello_startup"
                         f" ({start:#x}, {size:#x} bytes)")
    code = text_by_member(path + ".map")
    inside = {member for address, _, member in code if start <= address < start + size}
    called = {VARIANT.match(m).group("function") for m in inside if VARIANT.match(m)}
    if not called:
        raise Failed("no variant of a glibc string function in .text.hello_startup")
    outside = sorted({m for _, _, m in code if m.split("-")[0] in called} - inside)
    if outside:
        raise Failed("variants of the string functions start-up calls, outside "
                     f".text.hello_startup: {', '.join(outside)}")


# Functions that every musl program's start-up runs, from its start to its
# exit, and the span at the head of .text they must lie in: the code one
# run touches is some 25 kB.
MUSL_START_UP = ("_start", "_start_c", "__libc_start_main", "__init_libc", "main", "fwrite",
                 "__stdio_write", "exit")
MUSL_START_UP_SPAN = 32 * 1024


def startup_order(path):
    """The start-up order took: .init and .fini lie before .text, and the
    functions start-up runs at its head."""
    sections = {name: (int(address, 16), int(size, 16)) for name, address, size in re.findall(
        r"\s(\.\w+)\s+PROGBITS\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
        readelf("--section-headers", path))}
    if ".text" not in sections:
        raise Failed("no .text section")
    start = sections[".text"][0]
    for name in (".init", ".fini"):
        if name in sections and sections[name][0] > start:
            raise Failed(f"{name} at {sections[name][0]:#x}, after .text ({start:#x})")
    symbols = dict((name, int(address, 16)) for address, name in re.findall(
        r"^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+(?:FUNC|NOTYPE)\s.*\s(\S+)$",
        readelf("--symbols", path), re.M))
    for name in MUSL_START_UP:
        if name not in symbols:
            raise Failed(f"no symbol {name}")
        if not start <= symbols[name] < start + MUSL_START_UP_SPAN:
            raise Failed(f"{name} at {symbols[name]:#x}, not in the first "
                         f"{MUSL_START_UP_SPAN:,} bytes of .text ({start:#x})")
