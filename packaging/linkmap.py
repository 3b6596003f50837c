# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""What went into an executable, read from its link map: each part (an
archive that gave members, an object, a shared library the executable
needs), traced with dpkg to the package that installed it and that
package's source, and each member's licence from its source file's entry
in the package's copyright file, for packaging/components.py to write.
"""

import collections
import fnmatch
import functools
import os
import re
import subprocess
from dataclasses import dataclass, field

from licences import (GLIBC, IN_FILES, IN_MEMBERS, LEGACY, LICENCES, UPSTREAM, Copyright, Failed,
                      copyright_of, glibc_licence, glibc_start_sources, spdx)

DWARFDUMP = "llvm-dwarfdump-14"  # reads ELF, COFF and WebAssembly objects alike
# Source packages that only package another's code for a cross target: the
# part is that code's, at the version the package's Built-Using names.
CROSS = {"cross-toolchain-base": "glibc", "cross-toolchain-base-mipsen": "glibc",
         "cross-toolchain-base-ports": "glibc", "gcc-12-cross": "gcc-12",
         "gcc-12-cross-mipsen": "gcc-12", "gcc-12-cross-ports": "gcc-12",
         "gcc-mingw-w64": "gcc-12"}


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
    packaged_by: str = ""  # the cross package's own source and version, if any
    # Members under another licence than LICENCES gives the package
    # (IN_MEMBERS): member: (source file, licence).
    others: dict = field(default_factory=dict)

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

    @staticmethod
    def parts(licence):
        """A member's licences joined by AND, one by one."""
        return licence.split(" AND ") if "(" not in licence else [licence]

    @property
    def licences(self):
        """The distinct licences of what is linked, as SPDX expressions (a
        member's licences joined by AND count one by one)."""
        if self.members:
            return sorted({part for _, licence in self.members.values()
                           for part in self.parts(licence)})
        return sorted({LICENCES[self.source], *(licence for _, licence in self.others.values())})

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
        # they are, as packageurl's own libraries write them; the
        # distribution as Debian's own tools qualify it.
        return f"pkg:deb/debian/{self.source}@{self.version}?arch=source&distro=debian-12"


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


def components(map_path, executable, upstream=None):
    """The parts the link pulled in. Where glibc's start files are linked
    in, UPSTREAM/glibc-<version> must hold glibc's upstream source for
    their licences, unless UPSTREAM is None (their source and version
    alone are wanted)."""
    found = {}
    for path, (link, members, name) in sorted(linked_files(map_path, executable).items()):
        package = package_of(path)
        if package.startswith("runtime\t"):
            source, version = package.split("\t")[2:]
        else:
            source, version = query("dpkg-query", "--show", "--showformat",
                                    "${source:Package} ${source:Version}", package).split()
        packaged_by = ""
        if source in CROSS:
            built_using = dict(re.findall(r"([a-z0-9.+-]+) \(= ([^)]+)\)", query(
                "dpkg-query", "--show", "--showformat", "${Built-Using}", package)))
            if CROSS[source] not in built_using:
                raise Failed(f"{package}'s Built-Using names no {CROSS[source]}: {built_using}")
            packaged_by = f"{source} {version}"
            source, version = CROSS[source], built_using[CROSS[source]]
        if source not in LICENCES:
            raise Failed(f"{path} comes from the source package {source}, whose licence "
                         "this release does not know: add it to LICENCES")
        key = (source, link)
        component = found.setdefault(key, Component(source, version, link,
                                                    packaged_by=packaged_by))
        if component.version != version:
            raise Failed(f"two versions of {source} linked: {component.version}, {version}")
        component.packages.add(package)
        component.files[name] += len(members)
        if link == "static" and name == "libc.a" and LICENCES[source] == GLIBC:
            raise Failed(f"{path}: glibc is linked in statically, and a release ships no "
                         "glibc source; its static programs are the musl ones")
        for member in members:
            other = IN_MEMBERS.get((source, os.path.basename(path), member))
            if other:
                component.others[f"{os.path.basename(path)}({member})"] = other
        if LICENCES[source] is None:
            read_member_licences(component, package, path, members)
        elif link == "static" and LICENCES[source] == GLIBC and upstream is not None:
            read_glibc_licences(component, path, members, upstream)
    for component in found.values():
        if component.system:
            # The target system's, whoever packaged the one linked against.
            component.version, component.packaged_by = glibc_needed(executable), ""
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


def read_glibc_licences(component, path, members, upstream):
    """Each glibc start file's source files and their licences, from their
    headers in glibc's upstream source."""
    tree = os.path.join(upstream, "glibc-" + re.sub(r"^[0-9]+:|-[^-]*$", "", component.version))
    if not os.path.isdir(tree):
        raise Failed(f"{path}: glibc's start files are linked in, and {tree} is not there")
    triplet = next((part for part in os.path.realpath(path).split("/")
                    if re.fullmatch(r"[a-z0-9_]+-linux-gnu\w*", part)), None)
    sources = glibc_start_sources(triplet)
    for member in members:
        label = f"{os.path.basename(path)}({member})" if member else os.path.basename(path)
        if label not in sources:
            raise Failed(f"{label} of glibc: glibc_start_sources does not name its source")
        licences = {glibc_licence(os.path.join(tree, name)) for name in sources[label]}
        component.members[label] = (",".join(sources[label]), " AND ".join(sorted(licences)))


def glibc_needed(executable):
    """The oldest glibc that has every symbol version the executable asks for."""
    versions = re.findall(r"Name: GLIBC_([0-9.]+)",
                          query(os.environ.get("READELF", "readelf"), "--wide",
                                "--version-info", executable))
    if not versions:
        raise Failed(f"{executable} asks for no GLIBC_ symbol version")
    return max(versions, key=lambda v: tuple(map(int, v.split("."))))


def built_here(part):
    """The runtime's folder, where the part was built from its source
    package by tools/musl-runtime.sh, or None."""
    runtimes = [p.split("\t")[1] for p in part.packages if p.startswith("runtime\t")]
    return runtimes[0] if runtimes else None
