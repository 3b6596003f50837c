# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""The checks of a Windows executable (artifact_test.py's table names
them): header fields read straight from the file, resources with wrestool
(Debian package icoutils). HELLO_VERSION is the version the build was
configured with.
"""

import datetime
import os
import re
import struct
import subprocess
import xml.etree.ElementTree as ET

from reading import Failed, objdump, tool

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

# The optional header up to DllCharacteristics: PE32+ has no BaseOfData and
# an 8-byte ImageBase, so the fields after them lie one place earlier.
OPTIONAL_HEADERS = {0x10B: ("PE32", "<HBBIIIIIIIIIHHHHHHIIIIHH", 0),
                    0x20B: ("PE32+", "<HBBIIIIIQIIHHHHHHIIIIHH", -1)}


def headers(path):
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


def resource(path, type_id, what):
    """The raw bytes of resource TYPE_ID with id 1."""
    listing = tool("wrestool", "--list", path)
    if not re.search(rf"--type={type_id} --name=1\b", listing):
        raise Failed(f"no {what} resource (type {type_id}, id 1): {listing!r}")
    return subprocess.run(["wrestool", "--extract", "--raw", f"--type={type_id}", "--name=1", path],
                          check=True, capture_output=True).stdout


def stripped(path):
    """No COFF symbol table and no DWARF sections."""
    header = headers(path)
    if header["NumberOfSymbols"] or header["PointerToSymbolTable"]:
        raise Failed(f"{header['NumberOfSymbols']} COFF symbols in a symbol table")
    debug = re.findall(r"\s(\.debug\S*)", objdump("--section-headers", path))
    if debug:
        raise Failed(f"debug sections: {debug}")


def no_link_time(path):
    """A header stamp of 0, not the time of the link: rebuilds give the same bytes."""
    stamp = headers(path)["TimeDateStamp"]
    if stamp != 0:
        when = datetime.datetime.fromtimestamp(stamp, datetime.timezone.utc)
        raise Failed(f"TimeDateStamp is {stamp}, that is {when:%Y-%m-%d %H:%M:%S} UTC")


def windows_xp(path):
    """Subsystem and operating system version 5.01 for a PE32, 5.02 for a
    PE32+: Windows XP and later, and XP's 64-bit edition and later."""
    header = headers(path)
    want = (5, 1) if header["Kind"] == "PE32" else (5, 2)
    for field in ("SubsystemVersion", "OperatingSystemVersion"):
        if header[field] != want:
            raise Failed(f"{field} is {header[field][0]}.{header[field][1]:02}, "
                         f"not {want[0]}.{want[1]:02}")


def page_aligned_file(path):
    """Sections aligned to 4 kB pages in the file, as in memory: Wine maps
    such an image rather than copying it in page by page."""
    alignment = headers(path)["FileAlignment"]
    if alignment != 4096:
        raise Failed(f"the file alignment is {alignment}, not 4096")


def no_seh(path):
    """A PE32 declares that it registers no structured exception handler
    (NO_SEH: C++ exceptions unwind with DWARF there). A PE32+ must not: on
    x86-64 the compiler unwinds through SEH tables."""
    header = headers(path)
    flags = header["DllCharacteristics"]
    declared = bool(flags & IMAGE_DLLCHARACTERISTICS_NO_SEH)
    if declared != (header["Kind"] == "PE32"):
        raise Failed(f"a {header['Kind']} whose DllCharacteristics {flags:#06x} "
                     f"{'says' if declared else 'does not say'} NO_SEH")


def security_flags(path):
    """Terminal Server aware, relocatable (ASLR) and with DEP; a PE32+ also
    relocatable anywhere in the 64-bit address space (HIGH_ENTROPY_VA)."""
    header = headers(path)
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


def version_resource(path):
    """A version resource with the project's version, name and file name."""
    version = os.environ.get("HELLO_VERSION")
    if not version:
        raise Failed("HELLO_VERSION is not set")
    raw = resource(path, 16, "version")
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


def console(path):
    """A PE32 for i386 or a PE32+ for x86-64, which Windows starts in a
    console."""
    header = headers(path)
    machine, name = PE_MACHINES[header["Kind"]]
    if header["Machine"] != machine:
        raise Failed(f"a {header['Kind']} not for {name} (machine {machine:#x}): "
                     f"{header['Machine']:#x}")
    if header["Subsystem"] != 3:
        raise Failed(f"not the console subsystem (3): {header['Subsystem']}")


def system_dlls_only(path):
    """Imports from Windows' own DLLs only."""
    headers = objdump("--private-headers", path)
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    if not dlls:
        raise Failed("no import table found")
    if dlls - WINDOWS_SYSTEM_DLLS:
        others = sorted(dlls - WINDOWS_SYSTEM_DLLS)
        raise Failed(f"imports DLLs that Windows does not ship: {others}")


def manifest_as_invoker(path):
    """The manifest resource (type 24, id 1) asks for no elevation."""
    manifest = resource(path, 24, "manifest")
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
