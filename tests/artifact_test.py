#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Checks of the built executable itself, read with the binutils that made it
(a WebAssembly module's sections are read straight from the file).

    artifact_test.py --list --traits TRAIT,...
        Print the names of the checks that apply to a build with these traits.
    artifact_test.py CHECK FILE
        Run one check on the executable FILE.

Each check names the traits of the build it applies to, in the words of
traits.py, as the case table does.

The checks themselves are in elf_checks.py, pe_checks.py and
wasm_checks.py, and read the file as reading.py says. Each check fails
with what it found when the property it names is missing.
"""

import sys

import elf_checks as elf
import pe_checks as pe
import traits as vocabulary
import wasm_checks as wasm
from reading import Failed

ELF = frozenset({"elf"})
PE = frozenset({"pe"})

# Each check and the traits of the builds it applies to.
CHECKS = [
    ("elf-full-relro", elf.full_relro, ELF),
    ("elf-static-pie", elf.static_pie, ELF | {"static-pie"}),
    ("elf-pie", elf.pie, ELF | {"pie"}),
    ("elf-c-library-only", elf.c_library_only, ELF | {"static-cxx-runtime"}),
    ("elf-packed-relative-relocs", elf.packed_relative_relocs, ELF | {"dt-relr"}),
    ("elf-no-executable-stack", elf.no_executable_stack, ELF),
    ("elf-no-text-relocations", elf.no_text_relocations, ELF),
    ("elf-stack-protector", elf.stack_protector, ELF | {"hardened"}),
    ("elf-fortified", elf.fortified, ELF | {"hardened", "fortify"}),
    ("elf-cet-landing-pads", elf.cet_landing_pads, ELF | {"hardened", "x86"}),
    ("elf-pointer-authentication", elf.pointer_authentication, ELF | {"hardened", "aarch64"}),
    ("elf-startup-layout", elf.startup_layout, ELF | {"startup-layout"}),
    ("elf-startup-order", elf.startup_order, ELF | {"startup-order"}),
    ("elf-armv5te", elf.armv5te, ELF | {"armv5"}),
    ("pe-console", pe.console, PE),
    ("pe-system-dlls-only", pe.system_dlls_only, PE),
    ("pe-manifest-as-invoker", pe.manifest_as_invoker, PE),
    ("pe-stripped", pe.stripped, PE | {"release"}),
    ("pe-no-link-time", pe.no_link_time, PE),
    ("pe-windows-xp", pe.windows_xp, PE),
    ("pe-page-aligned-file", pe.page_aligned_file, PE),
    ("pe-security-flags", pe.security_flags, PE),
    ("pe-no-seh", pe.no_seh, PE | {"hardened"}),
    ("pe-version-resource", pe.version_resource, PE),
    ("wasm-wasi-command", wasm.wasi_command, frozenset({"wasm"})),]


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
