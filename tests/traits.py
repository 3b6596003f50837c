# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""What both test tables share: the closed vocabulary of a build's traits,
the check of a table's rows, and --list.

Each row of a table (a case in hello_test.py, a check in artifact_test.py)
names the traits a build must have for the row to apply; the build hands
over the traits it has (tests/CMakeLists.txt, from what the CMake modules
decided). A word outside TRAITS, or two rows of one name, is an error, never
a quietly smaller table.
"""

TRAITS = {
    "posix": "POSIX signals and terminals, gdb and strace on the program",
    "windows": "Windows and its C runtime: CR LF line ends, no SIGPIPE",
    "glibc-malloc": "the program allocates with the shared glibc's malloc, which "
                    "MALLOC_TOP_PAD_ in the environment can starve (a static glibc "
                    "dies in its own start-up before main; a sanitizer's allocator "
                    "ignores the setting)",
    "wasi": "a WASI runtime (Node's): no signals and no terminal; a closed standard "
            "descriptor is replaced with /dev/null before the module runs",
    "elf": "an ELF executable, read with the toolchain's readelf and objdump",
    "wasm": "a WebAssembly module, read from its sections",
    "pe": "a Windows PE executable",
    "static-pie": "linked as a static PIE",
    "pie": "linked as a PIE that the system's loader starts",
    "static-cxx-runtime": "the C++ runtime and libgcc linked in, the C library shared",
    "dt-relr": "relative relocations packed into DT_RELR",
    "startup-layout": "linked with the start-up layout's script (glibc, GNU ld)",
    "startup-order": "linked with the start-up layout's symbol order (musl, lld)",
    "hardened": "built with the compiler's and linker's hardening",
    "fortify": "built with _FORTIFY_SOURCE where the C library's headers check what the "
               "program calls (glibc with GCC; not musl, wasi-libc or MinGW's, nor clang)",
    "glibc": "linked with glibc, statically or shared",
    "musl": "linked statically with musl, whose static start-up applies no RELRO: the "
            "program's first constructor does",
    "release": "an optimised build without debug information (Release, MinSizeRel)",
    "large-pages": "a processor whose Linux kernels may use pages of 16 or 64 KiB "
                   "(aarch64, POWER, MIPS): a static program, run under qemu-user, which can "
                   "give it such pages",
    "x86": "an x86 processor (32 or 64 bits)",
    "aarch64": "a 64-bit Arm processor",
    "armv5": "a 32-bit Arm processor of ARMv5TE (Debian's armel), which has no atomic "
             "instructions",
}


class UnknownTrait(SystemExit):
    pass


def known(words, where):
    """The words as a set, each of them a trait."""
    words = frozenset(words)
    unknown = sorted(words - TRAITS.keys())
    if unknown:
        raise UnknownTrait(f"{where}: unknown trait {', '.join(unknown)}; the traits are "
                           f"{', '.join(TRAITS)}")
    return words


def parse(text):
    """The traits a build hands over, as --traits a,b,c."""
    return known(filter(None, text.split(",")), "--traits")


def check_table(rows):
    """rows: (name, needs) pairs. Refuses a duplicate name or an unknown trait."""
    seen = set()
    for name, needs in rows:
        if name in seen:
            raise SystemExit(f"two rows are named {name}")
        seen.add(name)
        known(needs, name)


def applicable(rows, traits):
    """The names of the rows whose needs the traits meet."""
    return [name for name, needs in rows if needs <= traits]
