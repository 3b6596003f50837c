#!/usr/bin/env python3
"""What went into an executable, read from its link map, and what the
licences of those parts ask a release to carry.

    components.py notices MAP EXECUTABLE OUTDIR
        Write OUTDIR/THIRD-PARTY-NOTICES and OUTDIR/licenses/: each part the
        link pulled in, how it was linked, its licence, and the Debian
        copyright file of its package with every licence text it refers to.
    components.py sbom MAP EXECUTABLE ARTIFACT OUTPUT --build-dir DIR
        Write a CycloneDX 1.5 JSON SBOM of ARTIFACT (the archive or package
        that ships EXECUTABLE) to OUTPUT; the tools are the compiler and
        linker of the CMake build in DIR, and CMake, as dpkg has them.
    components.py static-built-using MAP EXECUTABLE
        Print the Static-Built-Using field of a .deb: the source packages of
        what is linked in statically.
    components.py repackaged ARTIFACT OUTPUT SBOM...
        Write the SBOM of ARTIFACT, a package of the programs that the
        archives of these SBOMs ship (an RPM, an Arch package, the container
        image), from theirs: the same programs and parts, each archive's
        under a bom-ref of its own name where there are several.
    components.py licence SBOM...
        Print the SPDX expression of everything the SBOMs' artifacts hold:
        hello-world's MIT and each part's licence, joined by AND.

A part is a file the link map names (an archive that gave members, an
object, a shared library the executable needs), traced with dpkg to the
package that installed it and that package's source. The licence of each
source package is in LICENCES; a part from any other source is an error, so
that a new library in the link cannot ship without its notice.
"""

import argparse
import collections
import fnmatch
import functools
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import uuid
from dataclasses import dataclass, field

# SPDX licence expressions of the source packages that can be linked in,
# for those whose Debian copyright file is not machine-readable. Where it
# is, each linked member's licence is that of its own source file there.
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
GLIBC = "LGPL-2.1-or-later"
LICENCES = {
    "glibc": GLIBC,
    # glibc, as the cross packages ship it
    "cross-toolchain-base": GLIBC,
    "cross-toolchain-base-mipsen": GLIBC,
    "cross-toolchain-base-ports": GLIBC,
    "gcc-12": GCC_RUNTIME,
    "gcc-12-cross": GCC_RUNTIME,
    "gcc-12-cross-mipsen": GCC_RUNTIME,
    "gcc-12-cross-ports": GCC_RUNTIME,
    "gcc-mingw-w64": GCC_RUNTIME,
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
# <source>-<licence>.txt, cut from the files themselves.
# (source, pattern): licence
IN_FILES = {("llvm-toolchain-14", "libcxx/src/ryu/*"): "BSL-1.0"}
COMMON_LICENSES = "/usr/share/common-licenses"
# SPDX ids whose text Debian's common licences hold under another name.
COMMON_TEXTS = {"GPL-3.0-or-later": "GPL-3", "LGPL-2.1-or-later": "LGPL-2.1"}
DWARFDUMP = "llvm-dwarfdump-14"  # reads ELF, COFF and WebAssembly objects alike


class Failed(Exception):
    pass


@dataclass
class Component:
    source: str
    version: str
    link: str  # static | dynamic
    packages: set = field(default_factory=set)
    files: collections.Counter = field(default_factory=collections.Counter)
    # Each linked member (archive(member) or object) with its source file and
    # licence, where the package's copyright file says so file by file.
    members: dict = field(default_factory=dict)
    texts: dict = field(default_factory=dict)  # LicenseRef-X: its text
    names: dict = field(default_factory=dict)  # an SPDX id: Debian's name for it
    upstream: dict = field(default_factory=dict)  # source file: UPSTREAM's file for it

    def members_licence(self, files):
        """The licences of the members built from FILES."""
        return " AND ".join(sorted({licence for source, licence in self.members.values()
                                    if source in files}))

    @property
    def system(self):
        """A dynamic glibc: the target system's, not the build's package."""
        return self.link == "dynamic" and LICENCES.get(self.source) == GLIBC

    @property
    def name(self):
        return "glibc" if self.system else self.source

    @property
    def licences(self):
        """The distinct licences of what is linked, as SPDX expressions."""
        if self.members:
            return sorted({licence for _, licence in self.members.values()})
        return [LICENCES[self.source]]

    @property
    def licence(self):
        parts = self.licences
        if len(parts) == 1:
            return parts[0]
        return " AND ".join(f"({part})" if " OR " in part or " AND " in part else part
                            for part in parts)

    @property
    def purl(self):
        if self.system:
            return None
        # Canonical: a Debian version's characters (: + ~ . -) stand as
        # they are, as packageurl's own libraries write them.
        return f"pkg:deb/debian/{self.source}@{self.version}?arch=source"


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


@functools.lru_cache(maxsize=None)
def sources_in(path):
    """{member (None for an object): the source file its debug information
    records} of an archive or object, read by one llvm-dwarfdump run."""
    info = subprocess.run([DWARFDUMP, "--debug-info", "--recurse-depth=0", path],
                          capture_output=True, text=True).stdout
    found, member = {}, None
    for line in info.splitlines():
        header = re.match(r"^(.+?)(?:\((.+)\))?:\s+file format ", line)
        if header:
            member = header.group(2)
            continue
        name = re.match(r'^\s+DW_AT_name\s*\("([^"]+)"\)', line)
        if name and member not in found:
            found[member] = name.group(1)
    return found


def source_file_of(archive, member):
    """The source file an object was compiled from, as its debug
    information records it, or None. In a runtime that
    tools/musl-runtime.sh built, a folder the build recorded unmapped (an
    assembly file's, /mnt/src/musl/...) becomes the name it stands for,
    as its share/FOLDERS says."""
    recorded = sources_in(archive).get(member)
    if recorded is None:
        return None
    root = runtime_root(archive)
    folders = os.path.join(root, "share", "FOLDERS") if root else None
    if folders and os.path.isfile(folders):
        for line in open(folders, encoding="utf-8"):
            folder, name = line.split()
            if recorded.startswith(folder + "/"):
                return name + recorded[len(folder):]
    return recorded


def runtime_root(path):
    """The runtime folder (holding share/SOURCES) a file lies in, or None."""
    root = os.path.dirname(os.path.realpath(path))
    while root != "/" and not os.path.isfile(os.path.join(root, "share", "SOURCES")):
        root = os.path.dirname(root)
    return root if root != "/" else None


def query(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failed(f"{' '.join(command)}: {result.stderr.strip()}")
    return result.stdout


def package_of(path):
    """The installed package that holds path, as dpkg records it, or, for a
    file of a runtime that tools/musl-runtime.sh built from Debian's source
    packages, "runtime ROOT SOURCE VERSION" (tab-separated), as its
    share/SOURCES says."""
    root = runtime_root(path)
    if root:
        relative = os.path.relpath(os.path.realpath(path), root)
        for line in open(os.path.join(root, "share", "SOURCES"), encoding="utf-8"):
            listed, source, version = line.split()
            if listed == relative:
                return f"runtime\t{root}\t{source}\t{version}"
        raise Failed(f"{path}: {root}/share/SOURCES does not name it")
    for candidate in dict.fromkeys([path, os.path.normpath(path), os.path.realpath(path)]):
        result = subprocess.run(["dpkg-query", "--search", candidate],
                                capture_output=True, text=True)
        if result.returncode == 0:
            # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
            return result.stdout.splitlines()[0].split(": ", 1)[0].split(", ")[0]
    raise Failed(f"{path}: no installed package holds it")


def linked_files(map_path, executable):
    """{path: (link, members, name)} of what the link used from outside the
    build: the members an archive gave (None for an object linked as it is,
    none for a shared library); a shared library's name is the one the
    executable asks for."""
    text = open(map_path, encoding="utf-8", errors="replace").read()
    files = {}
    # "Archive member included to satisfy reference by file (symbol)": one
    # line a member that went in, "archive(member)".
    members = re.findall(r"^(/[^(\s]+\.a)\(([^)]+)\)", text, re.M)
    loaded = re.findall(r"^LOAD (\S+)$", text, re.M)
    if not loaded:
        # lld's map (wasm-ld) names each input section as archive(member) or
        # object: one entry a member that went in.
        members = sorted(set(re.findall(r"\s(/[^(\s]+\.a)\(([^)]+)\)", text)))
        loaded = sorted(set(re.findall(r"\s(/[^(\s]+\.o)\b(?!\))", text)))
    for archive, member in members:
        files.setdefault(archive, ("static", [], os.path.basename(archive)))[1].append(member)
    for path in loaded:
        if path.endswith(".o") and path.startswith("/"):
            files[path] = ("static", [None], os.path.basename(path))
    for name in needed(executable):
        files[shared_library(name, loaded)] = ("dynamic", [], name)
    return files


def shared_library(name, loaded):
    """The file the link took the shared library name from: one it loaded,
    or one that a linker script it loaded (libm.so) names."""
    for path in loaded:
        if os.path.basename(path) == name:
            return path
    stem = re.sub(r"\.so\..*$", ".so", name)
    for path in loaded:
        if os.path.basename(path) != stem:
            continue
        if os.path.basename(os.path.realpath(path)) == name:
            return path
        with open(path, "rb") as file:
            script = file.read(4096)
        named = re.search(rb"(/\S*/" + re.escape(name.encode()) + rb")\b", script)
        if not script.startswith(b"\x7fELF") and named:
            return named.group(1).decode()
    raise Failed(f"the executable needs {name}, which the link map does not show")


def needed(executable):
    """The shared libraries an ELF executable asks for (none for a PE: its
    DLLs are the system's)."""
    with open(executable, "rb") as file:
        if file.read(4) != b"\x7fELF":
            return []
    dynamic = query(os.environ.get("READELF", "readelf"), "--wide", "--dynamic", executable)
    return re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)


def components(map_path, executable):
    found = {}
    for path, (link, members, name) in sorted(linked_files(map_path, executable).items()):
        package = package_of(path)
        if package.startswith("runtime\t"):
            source, version = package.split("\t")[2:]
        else:
            source, version = query("dpkg-query", "--show", "--showformat",
                                    "${source:Package} ${source:Version}", package).split()
        if source not in LICENCES:
            raise Failed(f"{path} comes from the source package {source}, whose licence "
                         "this release does not know: add it to LICENCES")
        key = (source, link)
        component = found.setdefault(key, Component(source, version, link))
        if component.version != version:
            raise Failed(f"two versions of {source} linked: {component.version}, {version}")
        component.packages.add(package)
        component.files[name] += len(members)
        if link == "static" and name == "libc.a" and LICENCES[source] == GLIBC:
            raise Failed(f"{path}: glibc is linked in statically, and a release ships no "
                         "glibc source; its static programs are the musl ones")
        if LICENCES[source] is None:
            read_member_licences(component, package, path, members)
    for component in found.values():
        if component.system:
            component.version = glibc_needed(executable)
    return sorted(found.values(), key=lambda c: (c.link != "static", c.source))


def read_member_licences(component, package, path, members):
    """Each member's licence, from its source file's entry in the package's
    machine-readable copyright file."""
    if not Copyright.readable(copyright_of(package)):
        raise Failed(f"{copyright_of(package)} is not machine-readable, and LICENCES has "
                     f"no licence for {component.source}")
    copyright = Copyright(copyright_of(package))
    for member in members:
        source_file = source_file_of(path, member)
        upstream = re.sub(r"^[0-9]+:|-[^-]*$", "", component.version)
        relative, name, patterns, text = copyright.licence_of(source_file or "",
                                                              f"{component.source}-{upstream}")
        if name is None:
            raise Failed(f"{copyright_of(package)} gives no licence for {relative}")
        override = next((given for (source, debian, pattern), given in UPSTREAM.items()
                         if (source, debian) == (component.source, name)
                         and pattern in patterns), None)
        if override and source_file:
            licence, component.upstream[relative] = override
        else:
            licence = spdx(name, copyright, component, patterns, text)
        for (source, pattern), also in IN_FILES.items():
            if source == component.source and fnmatch.fnmatchcase(relative, pattern):
                licence = f"{licence} AND {also}"
        legacy = LEGACY.get((component.source, relative.split("/")[0]))
        if legacy:
            licence = f"{licence} AND {legacy}"
        label = f"{os.path.basename(path)}({member})" if member else os.path.basename(path)
        component.members[label] = (relative if source_file else "-", licence)


def glibc_needed(executable):
    """The oldest glibc that has every symbol version the executable asks for."""
    versions = re.findall(r"Name: GLIBC_([0-9.]+)",
                          query(os.environ.get("READELF", "readelf"), "--wide",
                                "--version-info", executable))
    if not versions:
        raise Failed(f"{executable} asks for no GLIBC_ symbol version")
    return max(versions, key=lambda v: tuple(map(int, v.split("."))))


def copyright_of(package):
    if package.startswith("runtime\t"):
        root, source = package.split("\t")[1:3]
        return os.path.join(root, "share", f"{source}.copyright")
    return f"/usr/share/doc/{package.split(':')[0]}/copyright"


def built_here(part):
    """The runtime's folder, where the part was built from its source
    package by tools/musl-runtime.sh, or None."""
    runtimes = [p.split("\t")[1] for p in part.packages if p.startswith("runtime\t")]
    return runtimes[0] if runtimes else None


def write_notices(map_path, executable, outdir, project, upstream):
    parts = components(map_path, executable)
    licenses = os.path.join(outdir, "licenses")
    os.makedirs(licenses, exist_ok=True)
    lines = [
        f"hello-world {project}: third-party notices",
        "",
        "hello-world is under the MIT License (LICENSE). Its executable also",
        "contains, or loads at run time, parts of these packages, as Debian 12",
        "builds them. Each package's Debian copyright file is in licenses/, with",
        "the licence texts it refers to.",
    ]
    for part in parts:
        files = ", ".join(f"{name} ({count} members)" if count > 1 else name
                          for name, count in sorted(part.files.items()))
        lines += ["", f"{part.name} {part.version}, linked {part.link}ally",
                  f"  Licence: {part.licence}", f"  Files: {files}"]
        if part.system:
            lines += ["  " + line for line in wrap(
                f"The target system's C library, glibc {part.version} or later (the "
                "newest symbol version the program asks for), loaded at run time; "
                "not part of this archive.")]
        elif part.link == "dynamic":
            lines.append("  Loaded from the system at run time; not part of this archive.")
        if built_here(part):
            lines += ["  " + line for line in wrap(
                f"Built from Debian's source package {part.source} {part.version} by "
                "tools/musl-runtime.sh, in the program's source.")]
        elif part.licence == GCC_RUNTIME:
            lines.append("  Under the GCC Runtime Library Exception: no condition on the program.")
        if part.members:
            lines.append("  Each member's licence is its source file's, as the copyright")
            lines.append("  file gives it:")
            for licence in part.licences:
                sources = sorted({f if f != "-" else "(objects that record no source file)"
                                  for f, lic in part.members.values() if lic == licence})
                lines += ["    " + line for line in wrap(f"{licence}: {', '.join(sources)}", 70)]
        for cited in sorted(set(part.upstream.values())):
            files = sorted(f for f, c in part.upstream.items() if c == cited)
            lines += ["  " + line for line in wrap(
                f"Where upstream's licence file and the copyright file disagree, upstream's "
                f"holds: {', '.join(files)} are under "
                f"{part.members_licence(files)}, as {part.source}'s {cited} says "
                f"(licenses/{part.source}-{cited}).")]
            shutil.copyfile(os.path.join(built_here(part), "share", f"{part.source}-{cited}"),
                            os.path.join(licenses, f"{part.source}-{cited}"))
        for package in sorted(part.packages):
            shutil.copyfile(copyright_of(package), os.path.join(licenses, f"{part.name}.copyright"))
        copy_texts(part, licenses, upstream)
    with open(os.path.join(outdir, "THIRD-PARTY-NOTICES"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def copy_texts(part, licenses, upstream):
    """Puts into licenses/ the text of every licence the part (or its
    members) is under, and no other: Debian's common licence, the copyright
    file's own text, or the upstream LICENSE.TXT of the LLVM runtimes'
    legacy licence. (An exception's text, as the GCC Runtime Library
    Exception's, is in the copyright file.) A licence without a text is an
    error."""
    copyright = Copyright(copyright_of(sorted(part.packages)[0])) if part.members else None
    for licence in part.licences:
        for word in re.findall(r"[A-Za-z0-9.+-]+", re.sub(r"WITH \S+", "", licence)):
            if word in ("AND", "OR") or word.startswith("LicenseRef-"):
                continue  # a LicenseRef's text is its copyright file's own
            debian = part.names.get(word, word)
            common = COMMON_TEXTS.get(word, word)
            if os.path.isfile(os.path.join(COMMON_LICENSES, common)):
                shutil.copyfile(os.path.join(COMMON_LICENSES, common),
                                os.path.join(licenses, common))
            elif copyright and debian in copyright.texts:
                pass
            elif word in ("NCSA", "MIT") and any(s == part.source for s, _ in LEGACY):
                pass  # in the upstream files below
            elif (part.source, word) in {(s, w) for (s, _), w in IN_FILES.items()}:
                shutil.copyfile(os.path.join(built_here(part), "share",
                                             f"{part.source}-{word}.txt"),
                                os.path.join(licenses, word))
            else:
                raise Failed(f"no text for the licence {word} of {part.source}")
    for (source, top) in LEGACY:
        used = any(f.split("/")[0] == top for f, _ in part.members.values())
        if source != part.source or not used:
            continue
        text = os.path.join(upstream or "", source, top, "LICENSE.TXT")
        if built_here(part):
            text = os.path.join(built_here(part), "share", f"{source}-{top}-LICENSE.TXT")
        elif not upstream or not os.path.isfile(text):
            raise Failed(f"{source}'s {top}/LICENSE.TXT, for its legacy licence: "
                         "--upstream DIR must hold it")
        shutil.copyfile(text, os.path.join(licenses, f"{source}-{top}-LICENSE.TXT"))


def wrap(text, width=74):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    return lines + [line]


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def tools_of(build_dir):
    """(package, version) of the build's compiler, linker and CMake: the
    packages that hold the programs, not those of links to them."""
    cache = open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8").read()
    compiler = open(glob.glob(os.path.join(build_dir, "CMakeFiles", "*",
                                           "CMakeCXXCompiler.cmake"))[0], encoding="utf-8").read()
    paths = [re.search(rf'^set\({name} "(.+)"\)$', compiler, re.M).group(1)
             for name in ("CMAKE_CXX_COMPILER", "CMAKE_LINKER")]
    paths.append(re.search(r"^CMAKE_COMMAND:\w+=(.+)$", cache, re.M).group(1))
    tools = set()
    for path in paths:
        # The file itself, not a symlink to it: /usr/bin/clang++ belongs to
        # the metapackage clang, the compiler it points at to clang-14.
        package = package_of(os.path.realpath(shutil.which(path) or path)).split(":")[0]
        tools.add((package, query("dpkg-query", "--show", "--showformat", "${Version}",
                                  package)))
    return tools


def library(part):
    """The SBOM's component for a part. Where a licence is not SPDX's, the
    licences are listed one by one, each LicenseRef- with its text."""
    properties = [
        {"name": "hello-world:link", "value": part.link},
        {"name": "hello-world:files", "value": ", ".join(sorted(part.files))},
    ]
    if part.members:
        properties.append({"name": "hello-world:members", "value": "; ".join(
            f"{member} {source} {licence}"  # source "-": not recorded in the object
            for member, (source, licence) in sorted(part.members.items()))})
    if part.upstream:
        # Each source file whose licence is its upstream file's, not the
        # copyright file's, and that file, in licenses/.
        properties.append({"name": "hello-world:upstream-licence", "value": "; ".join(
            f"{source} {part.source}-{cited}" for source, cited in sorted(part.upstream.items()))})
    if part.texts:
        properties.append({"name": "hello-world:licence", "value": part.licence})
        licences = [{"license": {"name": word, "text": {"content": part.texts[word]}}}
                    if word in part.texts else {"license": {"id": word}}
                    for word in part.licences]
    else:
        licences = [{"expression": part.licence}]
    component = {
        "type": "library", "bom-ref": f"{part.name}-{part.link}",
        "name": part.name, "version": part.version,
        "licenses": licences, "properties": properties,
    }
    if part.purl:
        component["purl"] = part.purl
    if part.system:
        properties.append({"name": "hello-world:loaded", "value":
                           f"the target system's glibc, {part.version} or later"})
    return component


def document_of(artifact, project, tools, components, dependencies, programs):
    """An SBOM of ARTIFACT (hello-world's, MIT), which ships the components
    whose bom-refs PROGRAMS are."""
    artifact_hash = sha256(artifact)
    name = os.path.basename(artifact)
    return {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        # Derived from the artifact, so that a rebuild gives the same SBOM.
        "serialNumber": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, 'sha256:' + artifact_hash)}",
        "version": 1,
        "metadata": {
            "tools": {"components": [
                {"type": "application", "name": tool, "version": version}
                for tool, version in sorted(tools)]},
            "component": {
                "type": "file", "bom-ref": name, "name": name, "version": project,
                "hashes": [{"alg": "SHA-256", "content": artifact_hash}],
                "licenses": [{"license": {"id": "MIT"}}],
            },
        },
        "components": components,
        "dependencies": [{"ref": name, "dependsOn": programs}] + dependencies,
    }


def write_json(document, output):
    with open(output, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, sort_keys=True)
        out.write("\n")


def sbom(map_path, executable, artifact, output, project, tools):
    parts = components(map_path, executable)
    program = {
        "type": "application", "bom-ref": "hello-world", "name": "hello-world",
        "version": project,
        "hashes": [{"alg": "SHA-256", "content": sha256(executable)}],
        "licenses": [{"license": {"id": "MIT"}}],
    }
    refs = [f"{p.name}-{p.link}" for p in parts]
    write_json(document_of(artifact, project, tools, [program] + [library(p) for p in parts],
                           [{"ref": "hello-world", "dependsOn": refs}]
                           + [{"ref": ref} for ref in refs], ["hello-world"]), output)


def repackaged(artifact, output, sboms, properties=()):
    """The SBOM of a package made of the archives that SBOMS describe; the
    package's own PROPERTIES, if any, go with its metadata."""
    documents = [json.load(open(path, encoding="utf-8")) for path in sboms]
    project = documents[0]["metadata"]["component"]["version"]
    tools, components, dependencies, programs = set(), [], [], []
    for document in documents:
        # One archive keeps its bom-refs; several are told apart by name.
        prefix = document["metadata"]["component"]["name"] + "/" if len(documents) > 1 else ""
        tools |= {(t["name"], t["version"]) for t in document["metadata"]["tools"]["components"]}
        for component in document["components"]:
            components.append({**component, "bom-ref": prefix + component["bom-ref"]})
        programs += [prefix + ref for ref in document["dependencies"][0]["dependsOn"]]
        for dependency in document["dependencies"][1:]:
            entry = {"ref": prefix + dependency["ref"]}
            if "dependsOn" in dependency:
                entry["dependsOn"] = [prefix + ref for ref in dependency["dependsOn"]]
            dependencies.append(entry)
    document = document_of(artifact, project, tools, components, dependencies, programs)
    if properties:
        document["metadata"]["component"]["properties"] = list(properties)
    write_json(document, output)


def licence_of(sboms):
    """The SPDX expression of everything in the artifacts of these SBOMs."""
    expressions = {"MIT"}
    for path in sboms:
        for component in json.load(open(path, encoding="utf-8"))["components"]:
            for licence in component.get("licenses", []):
                named = licence.get("license", {})
                expressions.add(licence.get("expression") or named.get("id") or named["name"])
    return " AND ".join(f"({e})" if " " in e else e for e in sorted(expressions))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    repackage = commands.add_parser("repackaged")
    repackage.add_argument("artifact")
    repackage.add_argument("output")
    repackage.add_argument("sboms", nargs="+")
    commands.add_parser("licence").add_argument("sboms", nargs="+")
    for command in ("notices", "sbom", "static-built-using"):
        sub = commands.add_parser(command)
        sub.add_argument("map")
        sub.add_argument("executable")
        if command == "notices":
            sub.add_argument("outdir")
        if command == "sbom":
            sub.add_argument("artifact")
            sub.add_argument("output")
            sub.add_argument("--build-dir", required=True)
        if command in ("notices", "sbom"):
            sub.add_argument("--version", required=True, help="hello-world's version")
        if command == "notices":
            sub.add_argument("--upstream", help="upstream licence files, by source package")
    args = parser.parse_args(argv)
    try:
        if args.command == "notices":
            write_notices(args.map, args.executable, args.outdir, args.version, args.upstream)
        elif args.command == "sbom":
            sbom(args.map, args.executable, args.artifact, args.output, args.version,
                 tools_of(args.build_dir))
        elif args.command == "licence":
            print(licence_of(args.sboms))
        elif args.command == "repackaged":
            repackaged(args.artifact, args.output, args.sboms)
        else:
            print(", ".join(sorted({f"{p.source} (= {p.version})"
                                    for p in components(args.map, args.executable)
                                    if p.link == "static"})))
    except Failed as failure:
        print(f"components.py: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
