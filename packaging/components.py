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
    components.py glibc-version MAP EXECUTABLE
        Print the source package and version that a glibc libc.a linked in
        came from, or nothing when glibc is not linked in statically.

A part is a file the link map names (an archive that gave members, an
object, a shared library the executable needs), traced with dpkg to the
package that installed it and that package's source. The licence of each
source package is in LICENCES; a part from any other source is an error, so
that a new library in the link cannot ship without its notice.
"""

import argparse
import collections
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

# SPDX licence expressions of the source packages that can be linked in.
# gdtoa's licence (Lucent) has no SPDX identifier.
GCC_RUNTIME = "GPL-3.0-or-later WITH GCC-exception-3.1"
LICENCES = {
    "glibc": "LGPL-2.1-or-later",
    # glibc, as the cross packages ship it
    "cross-toolchain-base": "LGPL-2.1-or-later",
    "cross-toolchain-base-mipsen": "LGPL-2.1-or-later",
    "cross-toolchain-base-ports": "LGPL-2.1-or-later",
    "gcc-12": GCC_RUNTIME,
    "gcc-12-cross": GCC_RUNTIME,
    "gcc-12-cross-mipsen": GCC_RUNTIME,
    "gcc-12-cross-ports": GCC_RUNTIME,
    "gcc-mingw-w64": GCC_RUNTIME,
    "mingw-w64": "ZPL-2.1 AND LicenseRef-gdtoa",
    # libc++, libc++abi and the compiler's builtins for WebAssembly.
    "llvm-toolchain-14": "Apache-2.0 WITH LLVM-exception",
    # WASI's C library: its own code under any of three, and musl's (MIT).
    "wasi-libc": "(Apache-2.0 WITH LLVM-exception OR Apache-2.0 OR MIT) AND MIT",
}
# What each licence asks of a binary release, in a line or two.
DUTIES = {
    "glibc": "The GNU Lesser General Public License 2.1 "
             "(licenses/LGPL-2.1) applies to these parts. The exact source of "
             "this glibc is in the release beside this archive "
             "(glibc-source_{version}_all.deb), and the program's own source "
             "(hello-world-{project}.tar.gz) lets you relink it with a "
             "modified library.",
    "mingw-w64": "the mingw-w64 runtime, under the Zope Public License 2.1, and "
                 "its gdtoa code, whose notice asks to be reproduced: both are "
                 "in licenses/mingw-w64.copyright.",
}
COMMON_LICENSES = "/usr/share/common-licenses"


class Failed(Exception):
    pass


@dataclass
class Component:
    source: str
    version: str
    link: str  # static | dynamic
    packages: set = field(default_factory=set)
    files: collections.Counter = field(default_factory=collections.Counter)

    @property
    def licence(self):
        return LICENCES[self.source]

    @property
    def purl(self):
        version = self.version.replace("+", "%2B").replace(":", "%3A")
        return f"pkg:deb/debian/{self.source}@{version}?arch=source"


def query(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failed(f"{' '.join(command)}: {result.stderr.strip()}")
    return result.stdout


def package_of(path):
    """The installed package that holds path, as dpkg records it."""
    for candidate in dict.fromkeys([path, os.path.normpath(path), os.path.realpath(path)]):
        result = subprocess.run(["dpkg-query", "--search", candidate],
                                capture_output=True, text=True)
        if result.returncode == 0:
            # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
            return result.stdout.splitlines()[0].split(": ", 1)[0].split(", ")[0]
    raise Failed(f"{path}: no installed package holds it")


def linked_files(map_path, executable):
    """{path: (link, members, name)} of what the link used from outside the
    build; a shared library's name is the one the executable asks for."""
    text = open(map_path, encoding="utf-8", errors="replace").read()
    files = {}
    # "Archive member included to satisfy reference by file (symbol)": one
    # line a member that went in, "archive(member)".
    members = re.findall(r"^(/[^(\s]+\.a)\(", text, re.M)
    loaded = re.findall(r"^LOAD (\S+)$", text, re.M)
    if not loaded:
        # lld's map (wasm-ld) names each input section as archive(member) or
        # object: one entry a member that went in.
        members = [archive for archive, _ in
                   sorted(set(re.findall(r"\s(/[^(\s]+\.a)\(([^)]+)\)", text)))]
        loaded = sorted(set(re.findall(r"\s(/[^(\s]+\.o)\b(?!\))", text)))
    for archive in members:
        link, count, name = files.get(archive, ("static", 0, os.path.basename(archive)))
        files[archive] = (link, count + 1, name)
    for path in loaded:
        if path.endswith(".o") and path.startswith("/"):
            files[path] = ("static", 1, os.path.basename(path))
    for name in needed(executable):
        files[shared_library(name, loaded)] = ("dynamic", 0, name)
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
        component.files[name] += members
    return sorted(found.values(), key=lambda c: (c.link != "static", c.source))


def copyright_of(package):
    return f"/usr/share/doc/{package.split(':')[0]}/copyright"


def write_notices(map_path, executable, outdir, project):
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
        lines += ["", f"{part.source} {part.version}, linked {part.link}ally",
                  f"  Licence: {part.licence}", f"  Files: {files}"]
        if part.link == "dynamic":
            lines.append("  Loaded from the system at run time; not part of this archive.")
        elif part.source in DUTIES and ("libc.a" in part.files or part.source != "glibc"):
            duty = DUTIES[part.source].format(version=part.version, project=project)
            lines += ["  " + line for line in wrap(duty)]
        elif part.licence == GCC_RUNTIME:
            lines.append("  Under the GCC Runtime Library Exception: no condition on the program.")
        for package in sorted(part.packages):
            source = copyright_of(package)
            target = os.path.join(licenses, f"{part.source}.copyright")
            shutil.copyfile(source, target)
            text = open(source, encoding="utf-8", errors="replace").read()
            referred = re.findall(COMMON_LICENSES + r"/([A-Za-z0-9+-]+(?:\.[0-9]+)?)", text)
            for name in sorted(set(referred)):
                if os.path.isfile(os.path.join(COMMON_LICENSES, name)):
                    shutil.copyfile(os.path.join(COMMON_LICENSES, name),
                                    os.path.join(licenses, name))
    with open(os.path.join(outdir, "THIRD-PARTY-NOTICES"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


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
    """(package, version) of the build's compiler, linker and CMake."""
    cache = open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8").read()
    compiler = open(glob.glob(os.path.join(build_dir, "CMakeFiles", "*",
                                           "CMakeCXXCompiler.cmake"))[0], encoding="utf-8").read()
    paths = [re.search(rf'^set\({name} "(.+)"\)$', compiler, re.M).group(1)
             for name in ("CMAKE_CXX_COMPILER", "CMAKE_LINKER")]
    paths.append(re.search(r"^CMAKE_COMMAND:\w+=(.+)$", cache, re.M).group(1))
    tools = set()
    for path in paths:
        package = package_of(shutil.which(path) or path).split(":")[0]
        tools.add((package, query("dpkg-query", "--show", "--showformat", "${Version}",
                                  package)))
    return tools


def sbom(map_path, executable, artifact, output, project, tools):
    parts = components(map_path, executable)
    artifact_hash = sha256(artifact)
    name = os.path.basename(artifact)
    document = {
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
        "components": [
            {
                "type": "application", "bom-ref": "hello-world", "name": "hello-world",
                "version": project,
                "hashes": [{"alg": "SHA-256", "content": sha256(executable)}],
                "licenses": [{"license": {"id": "MIT"}}],
            }
        ] + [
            {
                "type": "library", "bom-ref": f"{part.source}-{part.link}",
                "name": part.source, "version": part.version, "purl": part.purl,
                "licenses": [{"expression": part.licence}],
                "properties": [
                    {"name": "hello-world:link", "value": part.link},
                    {"name": "hello-world:files", "value": ", ".join(sorted(part.files))},
                ],
            }
            for part in parts
        ],
        "dependencies": [
            {"ref": name, "dependsOn": ["hello-world"]},
            {"ref": "hello-world", "dependsOn": [f"{p.source}-{p.link}" for p in parts]},
        ] + [{"ref": f"{p.source}-{p.link}"} for p in parts],
    }
    with open(output, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, sort_keys=True)
        out.write("\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    for command in ("notices", "sbom", "static-built-using", "glibc-version"):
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
    args = parser.parse_args(argv)
    try:
        if args.command == "notices":
            write_notices(args.map, args.executable, args.outdir, args.version)
        elif args.command == "sbom":
            sbom(args.map, args.executable, args.artifact, args.output, args.version,
                 tools_of(args.build_dir))
        elif args.command == "static-built-using":
            print(", ".join(sorted({f"{p.source} (= {p.version})"
                                    for p in components(args.map, args.executable)
                                    if p.link == "static"})))
        else:
            print("\n".join(sorted({f"{p.source} {p.version}"
                                    for p in components(args.map, args.executable)
                                    if p.link == "static" and "libc.a" in p.files
                                    and LICENCES[p.source] == LICENCES["glibc"]})))
    except Failed as failure:
        print(f"components.py: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
