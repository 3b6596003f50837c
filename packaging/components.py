#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""What went into an executable, read from its link map, and what the
licences of those parts ask a release to carry.

    components.py notices MAP EXECUTABLE OUTDIR
        Write OUTDIR/THIRD-PARTY-NOTICES and OUTDIR/licenses/: each part the
        link pulled in, how it was linked, its licence, and the Debian
        copyright file of its package with the text of each licence that
        what is linked of it is under.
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
    components.py keyring ARTIFACT OUTPUT --version VERSION
        Write the SBOM of ARTIFACT, a keyring package: hello-world's keys
        and repository entry, which ships no program and no part.
    components.py licence SBOM...
        Print the SPDX expression of everything the SBOMs' artifacts hold:
        hello-world's MIT and each part's licence, joined by AND.

A part is a file the link map names (an archive that gave members, an
object, a shared library the executable needs), traced with dpkg to the
package that installed it and that package's source. The licence of each
source package is in LICENCES (packaging/licences.py); a part from any
other source is an error, so that a new library in the link cannot ship
without its notice. This file writes what the two readers beside it find:
packaging/linkmap.py (the link map, traced to packages and each member's
source file) and packaging/licences.py (licences and copyright files).
"""

import argparse
import glob
import hashlib
import json
import os
import re
import shutil
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The two readers, beside this file: the licence table and copyright files,
# and the link map with the packages it traces each part to.
from licences import (COMMON_LICENSES, COMMON_TEXTS, GCC_RUNTIME, IN_FILES,  # noqa: E402
                      LEGACY, Copyright, Failed, copyright_of)
from linkmap import built_here, components, package_of, query  # noqa: E402


def write_notices(map_path, executable, outdir, project, upstream):
    parts = components(map_path, executable, upstream)
    licenses = os.path.join(outdir, "licenses")
    os.makedirs(licenses, exist_ok=True)
    lines = [
        f"hello-world {project}: third-party notices",
        "",
        "hello-world is under the MIT License (LICENSE). Its executable also",
        "contains, or loads at run time, parts of these packages, as Debian 12",
        "builds them. Each package's Debian copyright file is in licenses/, with",
        "the text of each licence that what is linked of it is under.",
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
        elif GCC_RUNTIME in part.licences:
            lines.append("  Under the GCC Runtime Library Exception: no condition on the program.")
        for member, (source, licence) in sorted(part.others.items()):
            lines += ["  " + line for line in wrap(
                f"But {member} is built from {source}, which is under {licence}: "
                "its exception lets the compiled file be linked into any program.")]
        if part.packaged_by:
            lines += ["  " + line for line in wrap(
                f"As Debian's {part.packaged_by} packages it for this target, built from "
                f"{part.source} {part.version}.")]
        if part.members:
            lines.append("  Each member's licence is its source file's, as the copyright")
            lines.append("  file gives it:")
            for licence in part.licences:
                # A member under "A AND B" is listed under each of them; one
                # built from several files (glibc's Scrt1.o) by each file.
                sources = sorted({f if f != "-" else "(objects that record no source file)"
                                  for files, lic in part.members.values()
                                  if licence in part.parts(lic) for f in files.split(",")})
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
    if part.others:
        # Members under another licence than the package's (licences.py's
        # IN_MEMBERS), each with its source file.
        properties.append({"name": "hello-world:other-licences", "value": "; ".join(
            f"{member} {source} {licence}"
            for member, (source, licence) in sorted(part.others.items()))})
    if part.packaged_by:
        # A cross package that builds this code: the source package it
        # names in its Built-Using is the code's.
        properties.append({"name": "hello-world:packaged-by", "value": part.packaged_by})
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


def document_of(artifact, project, tools, components, dependencies, programs, kind="file"):
    """An SBOM of ARTIFACT (hello-world's, MIT), which ships the components
    whose bom-refs PROGRAMS are. KIND is CycloneDX's type for the artifact:
    a file, or the image's container."""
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
                "type": kind, "bom-ref": name, "name": name, "version": project,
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


def sbom(map_path, executable, artifact, output, project, tools, upstream):
    parts = components(map_path, executable, upstream)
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


def repackaged(artifact, output, sboms, properties=(), kind="file"):
    """The SBOM of a package made of the archives that SBOMS describe; the
    package's own PROPERTIES, if any, go with its metadata, and KIND is its
    CycloneDX type."""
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
    document = document_of(artifact, project, tools, components, dependencies, programs, kind)
    if properties:
        document["metadata"]["component"]["properties"] = list(properties)
    write_json(document, output)


def keyring(artifact, output, project):
    """The SBOM of a keyring package, which holds keys and the entry of
    hello-world's repository: no program, no part."""
    write_json(document_of(artifact, project, [], [], [], []), output)


def licence_of(sboms):
    """The SPDX expression of everything in the artifacts of these SBOMs."""
    return expression_of([component for path in sboms
                          for component in json.load(open(path, encoding="utf-8"))["components"]])


def expressions_of(components):
    """The distinct SPDX expressions of hello-world (MIT) and these
    components, sorted."""
    expressions = {"MIT"}
    for component in components:
        for licence in component.get("licenses", []):
            named = licence.get("license", {})
            expressions.add(licence.get("expression") or named.get("id") or named["name"])
    return sorted(expressions)


def expression_of(components):
    """The SPDX expression of hello-world (MIT) and these components."""
    return " AND ".join(f"({e})" if " " in e else e for e in expressions_of(components))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    repackage = commands.add_parser("repackaged")
    repackage.add_argument("artifact")
    repackage.add_argument("output")
    repackage.add_argument("sboms", nargs="+")
    keys = commands.add_parser("keyring")
    keys.add_argument("artifact")
    keys.add_argument("output")
    keys.add_argument("--version", required=True, help="hello-world's version")
    licence = commands.add_parser("licence")
    licence.add_argument("sboms", nargs="+")
    # PKGBUILD's form: each licence an element of a shell array.
    licence.add_argument("--list", action="store_true")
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
        if command in ("notices", "sbom"):
            sub.add_argument("--upstream", required=True,
                             help="upstream licence files and glibc's source, by source package")
    args = parser.parse_args(argv)
    try:
        if args.command == "notices":
            write_notices(args.map, args.executable, args.outdir, args.version, args.upstream)
        elif args.command == "sbom":
            sbom(args.map, args.executable, args.artifact, args.output, args.version,
                 tools_of(args.build_dir), args.upstream)
        elif args.command == "licence" and args.list:
            shipped = [c for path in args.sboms
                       for c in json.load(open(path, encoding="utf-8"))["components"]]
            print(" ".join(f"'{e}'" for e in expressions_of(shipped)))
        elif args.command == "licence":
            print(licence_of(args.sboms))
        elif args.command == "keyring":
            keyring(args.artifact, args.output, args.version)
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
