# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""What the licences of the source packages that can be linked in are:
a table for those whose Debian copyright file is not machine-readable, and
a reader of those that are, for packaging/components.py. Every Debian
licence name becomes an SPDX expression here.
"""

import collections
import fnmatch
import os
import re

# SPDX licence expressions of the source packages that can be linked in,
# for those whose Debian copyright file is not machine-readable. Where it
# is, each linked member's licence is that of its own source file there.
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
GLIBC = "LGPL-2.1-or-later"
LICENCES = {
    "glibc": GLIBC,
    "gcc-12": GCC_RUNTIME,
    "mingw-w64": None,
    "llvm-toolchain-14": None,
    "musl": None,
    "wasi-libc": None,
}
# Debian's short licence names that SPDX names otherwise; any other name
# that SPDX lacks becomes LicenseRef-<name>, defined in the SBOM with the
# text its copyright file gives.
SPDX = {
    "BSD-2-clause": "BSD-2-Clause",
    "BSD-3-clause": "BSD-3-Clause",
    "Expat": "MIT",
    "APACHE-2-LLVM-EXCEPTIONS": "Apache-2.0 WITH LLVM-exception",
}
KNOWN_SPDX = {"Apache-2.0", "BSD-2-Clause", "BSD-3-Clause", "BSL-1.0", "CC0-1.0", "ISC", "MIT",
              "NCSA", "ZPL-2.1", "LGPL-2.1-or-later", "Apache-2.0 WITH LLVM-exception"}
# What Debian's copyright file of the LLVM runtimes leaves out: their
# upstream LICENSE.TXT gives code from before the relicensing also under the
# legacy licence, NCSA or MIT at the user's choice. The release extracts
# those files from the source package (--upstream DIR).
LEGACY = {("llvm-toolchain-14", top): "(NCSA OR MIT)"
          for top in ("libcxx", "libcxxabi", "compiler-rt")}
# Where a source package's upstream licence file and its Debian copyright
# file disagree, upstream's wins. musl's COPYRIGHT puts the whole of musl
# under MIT, and lets the public headers and the start files (Debian's
# public-domain paragraph, the one with crt/*) omit its notice; the
# public-domain text that Debian's file keeps "has been removed" upstream.
# (source, Debian's licence, a pattern of its paragraph):
# (licence, the upstream file that says so, in the runtime's share/ as
# <source>-<file>)
UPSTREAM = {("musl", "public-domain", "crt/*"): ("MIT", "COPYRIGHT")}
# Licences that source files give in their own headers beside the one the
# copyright file names: libc++'s Ryu files are also under the Boost
# Software License, which the runtime's share/ holds as
# <source>-<licence>.txt, cut from the files themselves; and so is
# charconv.cpp, which includes Ryu's include/ryu/digit_table.h and defines
# its table (std::__DIGIT_TABLE).
# (source, pattern): licence
IN_FILES = {("llvm-toolchain-14", "libcxx/src/ryu/*"): "BSL-1.0",
            ("llvm-toolchain-14", "libcxx/src/charconv.cpp"): "BSL-1.0"}
# Members of a runtime built from a source file under another licence than
# the package's, which LICENCES gives: libstdc++'s demangler is libiberty's
# cp-demangle.c (libstdc++-v3/libsupc++/Makefile.am builds cp-demangle.o
# from ../../libiberty/cp-demangle.c), under GPL-2.0-or-later with
# libiberty's permission to link the compiled file into any program (the
# file's lines 7-19), which SPDX names GCC-exception-2.0.
# (source, archive, member): (source file, licence)
IN_MEMBERS = {("gcc-12", "libstdc++.a", "cp-demangle.o"):
              ("libiberty/cp-demangle.c", "GPL-2.0-or-later WITH GCC-exception-2.0")}
# glibc's start files carry no debug information: the source files each is
# built from are glibc's own build's (csu/Makefile: Scrt1.o is start.S,
# abi-note.c and init.c), in the sysdeps folders of the processor that the
# file's target triplet names (start.S's, crti.S's, the ABI note's files).
# Each file's licence is read from its header in glibc's upstream source:
# LGPL-2.1 or later, most of them with glibc's permission to link the
# compiled file into any program, which SPDX lists, word for word, as
# GCC-exception-2.0-note.
GLIBC_EXCEPTION = "LGPL-2.1-or-later WITH GCC-exception-2.0-note"
GLIBC_EXCEPTION_WORDS = "unlimited permission to link the compiled version of this file"
X86_NOTE = ("sysdeps/x86/abi-note.c", "sysdeps/x86/isa-level.c", "csu/abi-note.c")
GLIBC_FOLDERS = {
    "x86_64-linux-gnu": ("sysdeps/x86_64", "sysdeps/x86_64", X86_NOTE),
    "i386-linux-gnu": ("sysdeps/i386", "sysdeps/i386", X86_NOTE),
    "aarch64-linux-gnu": ("sysdeps/aarch64", "sysdeps/aarch64", ("csu/abi-note.c",)),
    "arm-linux-gnueabi": ("sysdeps/arm", "sysdeps/arm", ("csu/abi-note.c",)),
    "arm-linux-gnueabihf": ("sysdeps/arm", "sysdeps/arm", ("csu/abi-note.c",)),
    "mipsel-linux-gnu": ("sysdeps/mips", "sysdeps/mips/mips32", ("csu/abi-note.c",)),
    "mips64el-linux-gnuabi64": ("sysdeps/mips", "sysdeps/mips/mips64/n64", ("csu/abi-note.c",)),
    "powerpc64le-linux-gnu": ("sysdeps/powerpc/powerpc64", "sysdeps/powerpc/powerpc64",
                              ("csu/abi-note.c",)),
    "s390x-linux-gnu": ("sysdeps/s390/s390-64", "sysdeps/s390/s390-64", ("csu/abi-note.c",)),
}


def glibc_start_sources(triplet):
    """{start file (or archive(member)): glibc's source files it is built
    from} for a target triplet."""
    if triplet not in GLIBC_FOLDERS:
        raise Failed(f"glibc's start files for {triplet}: GLIBC_FOLDERS does not know them")
    start, crti, note = GLIBC_FOLDERS[triplet]
    return {"Scrt1.o": (f"{start}/start.S", *note, "csu/init.c"),
            "crti.o": (f"{crti}/crti.S",), "crtn.o": (f"{crti}/crtn.S",),
            "libc_nonshared.a(stack_chk_fail_local.oS)": ("debug/stack_chk_fail_local.c",)}


def glibc_licence(path):
    """The licence a glibc source file's header gives."""
    header = " ".join(open(path, encoding="utf-8", errors="replace").read(4096).split())
    if "either version 2.1 of the License, or (at your option) any later version" not in header:
        raise Failed(f"{path}: its header gives no LGPL-2.1-or-later")
    return GLIBC_EXCEPTION if GLIBC_EXCEPTION_WORDS in header else GLIBC


COMMON_LICENSES = "/usr/share/common-licenses"
# SPDX ids whose text Debian's common licences hold under another name.
COMMON_TEXTS = {"GPL-2.0-or-later": "GPL-2", "GPL-3.0-or-later": "GPL-3",
                "LGPL-2.1-or-later": "LGPL-2.1"}


class Failed(Exception):
    pass


class Copyright:
    """A machine-readable Debian copyright file: the licence of each source
    file (the last Files paragraph that matches it), and the texts of the
    licences it defines. A Files paragraph may give its licence's text
    itself, and two such texts of one name may differ (musl's file has two
    public-domain texts): each paragraph's licence is then its own text."""

    def __init__(self, path):
        self.paragraphs, self.texts, self.variants = [], {}, collections.defaultdict(list)
        text = open(path, encoding="utf-8", errors="replace").read()
        for block in re.split(r"\n\s*\n", text):
            fields = dict(re.findall(r"^([A-Za-z-]+):[ \t]*((?:.*)(?:\n[ \t].*)*)", block, re.M))
            if "License" not in fields:
                continue
            first, _, body = fields["License"].partition("\n")
            name, body = first.strip(), body if body.strip() else None
            if "Files" in fields:
                self.paragraphs.append((fields["Files"].split(), name, body))
            if body is None:
                continue
            if "Files" not in fields or name not in self.texts:
                self.texts[name] = body  # a stand-alone License paragraph wins
            if body not in self.variants[name]:
                self.variants[name].append(body)

    @staticmethod
    def readable(path):
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.readline().startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/")

    def licence_of(self, source_file, tree):
        """(path in the source tree, Debian's licence name, the patterns of
        its paragraph, the paragraph's own licence text or None) of a source
        file recorded as built in TREE (the source folder,
        <source>-<upstream>), or from a folder the copyright file names."""
        found = (None, [], None)
        tops = {pattern.split("/")[0] for patterns, _, _ in self.paragraphs
                for pattern in patterns if "/" in pattern}
        parts = [part for part in source_file.split("/") if part not in ("", ".")]
        start = next((i + 1 for i, part in enumerate(parts) if part == tree),
                     next((i for i, part in enumerate(parts) if part in tops), 0))
        relative = "/".join(parts[start:])
        for patterns, licence, text in self.paragraphs:
            if any(fnmatch.fnmatchcase(relative, pattern) for pattern in patterns):
                found = (licence, patterns, text)
        return (relative, *found)

    def reference(self, name, patterns, text):
        """The LicenseRef- of a licence name SPDX lacks, and its text: named
        after its paragraph's first pattern where the file gives that name
        more than one text and the paragraph has a text of its own."""
        ref = "LicenseRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", name)
        if text is not None and len(self.variants[name]) > 1 and text != self.texts[name]:
            ref += "-" + re.sub(r"[^A-Za-z0-9.]+", "-", patterns[0]).strip("-")
        return ref, text if text is not None else self.texts.get(name)


def spdx(name, copyright, component, patterns=(), text=None):
    """An SPDX expression for one of Debian's short licence names; a name
    SPDX lacks becomes a LicenseRef- whose text (its paragraph's own TEXT,
    or the copyright file's for that name) goes into component.texts.
    component.names keeps the Debian name of each, to find its text."""
    texts = component.texts
    joiner = " AND " if re.search(r"\sand\s", name) else " OR "
    expression = []
    for debian in re.split(r"\s+(?:and|or)\s+", name):
        word = SPDX.get(debian, debian)
        component.names.setdefault(word, debian)
        if word not in KNOWN_SPDX:
            ref, body = copyright.reference(word, patterns, text if debian == name else None)
            if body is None:
                raise Failed(f"licence {word} has no text in its copyright file")
            texts[ref] = body
            word = ref
        expression.append(word)
    return joiner.join(expression)


def copyright_of(package):
    if package.startswith("runtime\t"):
        root, source = package.split("\t")[1:3]
        return os.path.join(root, "share", f"{source}.copyright")
    return f"/usr/share/doc/{package.split(':')[0]}/copyright"
