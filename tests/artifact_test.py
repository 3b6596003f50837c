#!/usr/bin/env python3
"""Checks of the built executable itself, read with the binutils that made it
(a WebAssembly module's sections are read straight from the file).

    artifact_test.py --list --traits TRAIT,...
        Print the names of the checks that apply to a build with these traits.
    artifact_test.py CHECK FILE
        Run one check on the executable FILE.

Each check names the traits of the build it applies to, in the words of
traits.py, as the case table does.

READELF and OBJDUMP name the toolchain's tools (readelf, objdump when unset);
HELLO_VERSION is the version the build was configured with. Resources are
read with wrestool (Debian package icoutils), and PE header fields straight
from the file. Each check fails with what it found when the property it
names is missing.
"""

import datetime
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import traits as vocabulary

# What a stock Windows provides: the kernel and its C runtime. A C++ runtime,
# libgcc or winpthread DLL here means the .exe does not run on its own.
WINDOWS_SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
IMAGE_DLLCHARACTERISTICS = {
    "DYNAMIC_BASE": 0x0040,
    "NX_COMPAT": 0x0100,
    "TERMINAL_SERVER_AWARE": 0x8000,
}
IMAGE_DLLCHARACTERISTICS_NO_SEH = 0x0400
IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA = 0x0020
# The program's own functions, as objdump names them (the report may be
# inlined into main).
OWN_FUNCTIONS = ("main", "(anonymous namespace)::report_write_error(int)")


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


def elf_static_pie(path):
    """Position-independent, with no program interpreter and no shared library."""
    segments, dynamic = position_independent(path)
    if "INTERP" in segments:
        raise Failed("has a program interpreter, so it links dynamically:\n" + segments)
    if "(NEEDED)" in dynamic:
        raise Failed("needs shared libraries:\n" + dynamic)


def elf_pie(path):
    """Position-independent, loaded by the system's dynamic loader."""
    segments, _ = position_independent(path)
    if "INTERP" not in segments:
        raise Failed("no program interpreter, so not an ordinary PIE:\n" + segments)


def elf_c_library_only(path):
    """Needs no shared library but the C library's own (libc, libm, the
    loader): the C++ runtime and libgcc are linked in."""
    _, dynamic = position_independent(path)
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
    others = [name for name in needed
              if not re.match(r"(libc|libm|ld-linux.*|ld64|ld)\.so", name)]
    if not needed or others:
        raise Failed(f"needs {needed}, not the C library alone")


def elf_packed_relative_relocs(path):
    """Relative relocations packed into DT_RELR, not left as plain ones."""
    dynamic = readelf("--dynamic", path)
    if not re.search(r"\(RELR\)", dynamic):
        raise Failed("no DT_RELR entry:\n" + dynamic)


def elf_no_executable_stack(path):
    """A GNU_STACK segment that is not executable."""
    segments = readelf("--program-headers", path)
    stack = re.search(r"^\s*GNU_STACK\s.*?\s(R?W?E?)\s+0x[0-9a-f]+$", segments, re.M)
    if not stack:
        raise Failed("no GNU_STACK segment, so the stack may be executable:\n" + segments)
    if "E" in stack.group(1):
        raise Failed(f"the stack is executable: {stack.group(0).strip()}")


def elf_no_text_relocations(path):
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


def elf_stack_protector(path):
    """The program's own code checks a stack canary: it calls
    __stack_chk_fail, by name or, on MIPS, through its GOT slot."""
    functions = own_functions(path)
    if not calls_through(functions, "__stack_chk_fail",
                         mips_got_slots(path, "__stack_chk_fail")):
        raise Failed(f"no call to __stack_chk_fail in {sorted(functions)}")


def elf_fortified(path):
    """The program's own code calls the C library's checked functions
    (__fprintf_chk, __snprintf_chk) that _FORTIFY_SOURCE puts in place of
    the plain ones: by name or, on MIPS, through their GOT slots."""
    functions = own_functions(path)
    if not calls_through(functions, r"__\w+_chk", mips_got_slots(path, r"__\w+_chk")):
        raise Failed(f"no call to a checked (__*_chk) function in {sorted(functions)}")


def elf_cet_landing_pads(path):
    """main starts with an end-branch landing pad (x86 CET)."""
    first = own_functions(path)["main"][0]
    if not first.startswith(("endbr64", "endbr32")):
        raise Failed(f"main starts with {first!r}, not endbr64 or endbr32")


def elf_pointer_authentication(path):
    """main signs its return address (aarch64 pointer authentication)."""
    body = own_functions(path)["main"]
    # paciasp is hint #25 to an objdump that does not name it.
    if not any(re.match(r"paciasp|hint\s+#0x19\b|hint\s+#25\b", insn) for insn in body):
        raise Failed("no paciasp in main:\n" + "\n".join(body[:8]))


# Instructions that ARMv6 and later added, as an ARMv7 disassembly names them.
ARMV6_AND_LATER = re.compile(r"(ldrex|strex)[bhd]?|clrex|dmb|dsb|isb|rev(16|sh)?|[us]xt[bh]"
                             r"|[us]xta[bh]|movw|movt|[us]bfx|bf[ic]|rbit")


def elf_armv5te(path):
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


def elf_startup_layout(path):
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


def elf_startup_order(path):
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


# The optional header up to DllCharacteristics: PE32+ has no BaseOfData and
# an 8-byte ImageBase, so the fields after them lie one place earlier.
OPTIONAL_HEADERS = {0x10B: ("PE32", "<HBBIIIIIIIIIHHHHHHIIIIHH", 0),
                    0x20B: ("PE32+", "<HBBIIIIIQIIHHHHHHIIIIHH", -1)}


def pe_header(path):
    """The COFF file header and the start of the optional header."""
    with open(path, "rb") as f:
        data = f.read(4096)
    (pe_at,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_at:pe_at + 4] != b"PE\0\0":
        raise Failed("no PE signature")
    coff = struct.unpack_from("<HHIIIHH", data, pe_at + 4)
    (magic,) = struct.unpack_from("<H", data, pe_at + 24)
    if magic not in OPTIONAL_HEADERS:
        raise Failed(f"neither a PE32 nor a PE32+ optional header: magic {magic:#x}")
    kind, layout, shift = OPTIONAL_HEADERS[magic]
    fields = struct.unpack_from(layout, data, pe_at + 24)
    optional = {index: fields[index + shift] for index in range(11, 24)}
    return {
        "Kind": kind,
        "Machine": coff[0],
        "TimeDateStamp": coff[2],
        "FileAlignment": optional[11],
        "PointerToSymbolTable": coff[3],
        "NumberOfSymbols": coff[4],
        "OperatingSystemVersion": (optional[12], optional[13]),
        "SubsystemVersion": (optional[16], optional[17]),
        "Subsystem": optional[22],
        "DllCharacteristics": optional[23],
    }


def pe_resource(path, type_id, what):
    """The raw bytes of resource TYPE_ID with id 1."""
    listing = tool("wrestool", "--list", path)
    if not re.search(rf"--type={type_id} --name=1\b", listing):
        raise Failed(f"no {what} resource (type {type_id}, id 1): {listing!r}")
    return subprocess.run(["wrestool", "--extract", "--raw", f"--type={type_id}", "--name=1", path],
                          check=True, capture_output=True).stdout


def pe_stripped(path):
    """No COFF symbol table and no DWARF sections."""
    header = pe_header(path)
    if header["NumberOfSymbols"] or header["PointerToSymbolTable"]:
        raise Failed(f"{header['NumberOfSymbols']} COFF symbols in a symbol table")
    debug = re.findall(r"\s(\.debug\S*)", objdump("--section-headers", path))
    if debug:
        raise Failed(f"debug sections: {debug}")


def pe_no_link_time(path):
    """A header stamp of 0, not the time of the link: rebuilds give the same bytes."""
    stamp = pe_header(path)["TimeDateStamp"]
    if stamp != 0:
        when = datetime.datetime.fromtimestamp(stamp, datetime.timezone.utc)
        raise Failed(f"TimeDateStamp is {stamp}, that is {when:%Y-%m-%d %H:%M:%S} UTC")


def pe_windows_xp(path):
    """Subsystem and operating system version 5.01 for a PE32, 5.02 for a
    PE32+: Windows XP and later, and XP's 64-bit edition and later."""
    header = pe_header(path)
    want = (5, 1) if header["Kind"] == "PE32" else (5, 2)
    for field in ("SubsystemVersion", "OperatingSystemVersion"):
        if header[field] != want:
            raise Failed(f"{field} is {header[field][0]}.{header[field][1]:02}, "
                         f"not {want[0]}.{want[1]:02}")


def pe_page_aligned_file(path):
    """Sections aligned to 4 kB pages in the file, as in memory: Wine maps
    such an image rather than copying it in page by page."""
    alignment = pe_header(path)["FileAlignment"]
    if alignment != 4096:
        raise Failed(f"the file alignment is {alignment}, not 4096")


def pe_no_seh(path):
    """A PE32 declares that it registers no structured exception handler
    (NO_SEH: C++ exceptions unwind with DWARF there). A PE32+ must not: on
    x86-64 the compiler unwinds through SEH tables."""
    header = pe_header(path)
    flags = header["DllCharacteristics"]
    declared = bool(flags & IMAGE_DLLCHARACTERISTICS_NO_SEH)
    if declared != (header["Kind"] == "PE32"):
        raise Failed(f"a {header['Kind']} whose DllCharacteristics {flags:#06x} "
                     f"{'says' if declared else 'does not say'} NO_SEH")


def pe_security_flags(path):
    """Terminal Server aware, relocatable (ASLR) and with DEP; a PE32+ also
    relocatable anywhere in the 64-bit address space (HIGH_ENTROPY_VA)."""
    header = pe_header(path)
    flags = header["DllCharacteristics"]
    wanted = dict(IMAGE_DLLCHARACTERISTICS)
    if header["Kind"] == "PE32+":
        wanted["HIGH_ENTROPY_VA"] = IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA
    missing = [name for name, bit in wanted.items() if not flags & bit]
    if missing:
        raise Failed(f"DllCharacteristics {flags:#06x} lacks {missing}")


def version_info_strings(block, strings):
    """Walks a VS_VERSIONINFO tree (wLength, wValueLength, wType, key,
    value, children, each aligned to 32 bits) and collects its strings."""
    length, value_length, value_type = struct.unpack_from("<HHH", block)
    key_end = 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[6:key_end].decode("utf-16-le")
    at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if value_type == 1 else value_length
    value = block[at:at + value_size]
    if value_type == 1 and value_length:
        strings[key] = value.decode("utf-16-le").rstrip("\0")
    at = (at + value_size + 3) & ~3
    while at < length:
        (child_length,) = struct.unpack_from("<H", block, at)
        if child_length == 0:
            break
        version_info_strings(block[at:at + child_length], strings)
        at = (at + child_length + 3) & ~3
    return strings


def pe_version_resource(path):
    """A version resource with the project's version, name and file name."""
    version = os.environ.get("HELLO_VERSION")
    if not version:
        raise Failed("HELLO_VERSION is not set")
    raw = pe_resource(path, 16, "version")
    strings = version_info_strings(raw, {})
    # VS_FIXEDFILEINFO is the root's value: after its three words and the
    # key "VS_VERSION_INFO", aligned to 32 bits.
    fixed = raw[40:92]
    if len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise Failed("no VS_FIXEDFILEINFO in the version resource")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    parts = [int(p) for p in version.split(".")] + [0] * 4
    expected = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    for what, found in (("file", (file_ms, file_ls)), ("product", (product_ms, product_ls))):
        if found != expected:
            raise Failed(f"fixed {what} version {found}, not {version}")
    wanted = {"FileVersion": version, "ProductVersion": version, "ProductName": "hello-world",
              "InternalName": "hello-world", "OriginalFilename": "hello-world.exe"}
    wrong = {k: strings.get(k) for k, v in wanted.items() if strings.get(k) != v}
    if wrong:
        raise Failed(f"version strings {wrong}, expected {wanted}")
    if not strings.get("FileDescription"):
        raise Failed("no FileDescription")


# The machine each kind of PE is built for here.
PE_MACHINES = {"PE32": (0x14C, "i386"), "PE32+": (0x8664, "x86-64")}


def pe_console(path):
    """A PE32 for i386 or a PE32+ for x86-64, which Windows starts in a
    console."""
    header = pe_header(path)
    machine, name = PE_MACHINES[header["Kind"]]
    if header["Machine"] != machine:
        raise Failed(f"a {header['Kind']} not for {name} (machine {machine:#x}): "
                     f"{header['Machine']:#x}")
    if header["Subsystem"] != 3:
        raise Failed(f"not the console subsystem (3): {header['Subsystem']}")


def pe_system_dlls_only(path):
    """Imports from Windows' own DLLs only."""
    headers = objdump("--private-headers", path)
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if not dlls:
        raise Failed("no import table found")
    if dlls - WINDOWS_SYSTEM_DLLS:
        others = sorted(dlls - WINDOWS_SYSTEM_DLLS)
        raise Failed(f"imports DLLs that Windows does not ship: {others}")


def pe_manifest_as_invoker(path):
    """The manifest resource (type 24, id 1) asks for no elevation."""
    manifest = pe_resource(path, 24, "manifest")
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        raise Failed(f"the manifest is not well-formed XML: {error}") from None
    # Windows refuses to start a program whose manifest lacks either (a
    # side-by-side error); Wine starts it all the same.
    if root.tag != f"{ASM_V1}assembly" or root.get("manifestVersion") != "1.0":
        raise Failed(f"the root is {root.tag} with manifestVersion {root.get('manifestVersion')!r},"
                     f" not {ASM_V1}assembly with '1.0'")
    levels = root.findall(f".//{ASM_V3}requestedExecutionLevel")
    if len(levels) != 1:
        raise Failed(f"expected one requestedExecutionLevel, found {len(levels)}")
    found = (levels[0].get("level"), levels[0].get("uiAccess"))
    if found != ("asInvoker", "false"):
        raise Failed(f"level and uiAccess are {found}, not ('asInvoker', 'false')")


def wasm_sections(path):
    """{section id: [payload, ...]} of a WebAssembly module."""
    data = open(path, "rb").read()
    if data[:8] != b"\0asm\1\0\0\0":
        raise Failed("not a WebAssembly module, version 1")
    sections, at = {}, 8
    while at < len(data):
        kind = data[at]
        size, at = leb128(data, at + 1)
        sections.setdefault(kind, []).append(data[at:at + size])
        at += size
    return sections


def leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def wasm_entries(payload, exports):
    """(names, kind) of each entry of an import section (module and field
    name) or an export section (one name)."""
    count, at = leb128(payload, 0)
    entries = []
    for _ in range(count):
        names = []
        for _ in range(1 if exports else 2):
            size, at = leb128(payload, at)
            names.append(payload[at:at + size].decode())
            at += size
        kind = payload[at]
        at += 1
        if exports or kind == 0:  # an index; an imported function's type
            _, at = leb128(payload, at)
        elif kind in (1, 2):  # a table's element type, then limits; a memory's limits
            at += kind == 1
            flags, at = leb128(payload, at)
            for _ in range(1 + (flags & 1)):
                _, at = leb128(payload, at)
        else:  # a global: its type and mutability
            at += 2
        entries.append((names, kind))
    return entries


def wasm_wasi_command(path):
    """A WASI command: it imports from wasi_snapshot_preview1 alone, and
    exports _start and its memory."""
    sections = wasm_sections(path)
    imports = [names for payload in sections.get(2, [])
               for names, _ in wasm_entries(payload, False)]
    modules = sorted({names[0] for names in imports})
    if modules != ["wasi_snapshot_preview1"]:
        raise Failed(f"imports from {modules}, not wasi_snapshot_preview1 alone")
    exports = {names[0]: kind for payload in sections.get(7, [])
               for names, kind in wasm_entries(payload, True)}
    if exports.get("_start") != 0 or exports.get("memory") != 2:
        raise Failed(f"exports {sorted(exports)}, not the function _start and the memory")


ELF = frozenset({"elf"})
PE = frozenset({"pe"})

# Each check and the traits of the builds it applies to.
CHECKS = [
    ("elf-full-relro", elf_full_relro, ELF),
    ("elf-static-pie", elf_static_pie, ELF | {"static-pie"}),
    ("elf-pie", elf_pie, ELF | {"pie"}),
    ("elf-c-library-only", elf_c_library_only, ELF | {"static-cxx-runtime"}),
    ("elf-packed-relative-relocs", elf_packed_relative_relocs, ELF | {"dt-relr"}),
    ("elf-no-executable-stack", elf_no_executable_stack, ELF),
    ("elf-no-text-relocations", elf_no_text_relocations, ELF),
    ("elf-stack-protector", elf_stack_protector, ELF | {"hardened"}),
    ("elf-fortified", elf_fortified, ELF | {"hardened", "fortify"}),
    ("elf-cet-landing-pads", elf_cet_landing_pads, ELF | {"hardened", "x86"}),
    ("elf-pointer-authentication", elf_pointer_authentication, ELF | {"hardened", "aarch64"}),
    ("elf-startup-layout", elf_startup_layout, ELF | {"startup-layout"}),
    ("elf-startup-order", elf_startup_order, ELF | {"startup-order"}),
    ("elf-armv5te", elf_armv5te, ELF | {"armv5"}),
    ("pe-console", pe_console, PE),
    ("pe-system-dlls-only", pe_system_dlls_only, PE),
    ("pe-manifest-as-invoker", pe_manifest_as_invoker, PE),
    ("pe-stripped", pe_stripped, PE | {"release"}),
    ("pe-no-link-time", pe_no_link_time, PE),
    ("pe-windows-xp", pe_windows_xp, PE),
    ("pe-page-aligned-file", pe_page_aligned_file, PE),
    ("pe-security-flags", pe_security_flags, PE),
    ("pe-no-seh", pe_no_seh, PE | {"hardened"}),
    ("pe-version-resource", pe_version_resource, PE),
    ("wasm-wasi-command", wasm_wasi_command, frozenset({"wasm"})),]


def main(argv):
    rows = [(name, needs) for name, _, needs in CHECKS]
    vocabulary.check_table(rows)
    if len(argv) == 3 and argv[:2] == ["--list", "--traits"]:
        print("\n".join(vocabulary.applicable(rows, vocabulary.parse(argv[2]))))
        return 0
    checks = {name: check for name, check, _ in CHECKS}
    if len(argv) != 2 or argv[0] not in checks:
        print(__doc__ + "\nchecks: " + ", ".join(checks), file=sys.stderr)
        return 2
    try:
        checks[argv[0]](argv[1])
    except Failed as failure:
        print(f"FAIL {argv[0]}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
