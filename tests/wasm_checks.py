# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""The checks of a WebAssembly module (artifact_test.py's table names
them): its sections read straight from the file.
"""

from reading import Failed


def read_sections(path):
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


def entries(payload, exports):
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


def wasi_command(path):
    """A WASI command: it imports from wasi_snapshot_preview1 alone, and
    exports _start and its memory."""
    sections = read_sections(path)
    imports = [names for payload in sections.get(2, [])
               for names, _ in entries(payload, False)]
    modules = sorted({names[0] for names in imports})
    if modules != ["wasi_snapshot_preview1"]:
        raise Failed(f"imports from {modules}, not wasi_snapshot_preview1 alone")
    exports = {names[0]: kind for payload in sections.get(7, [])
               for names, kind in entries(payload, True)}
    if exports.get("_start") != 0 or exports.get("memory") != 2:
        raise Failed(f"exports {sorted(exports)}, not the function _start and the memory")
