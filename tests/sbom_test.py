#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Checks each SBOM of a release against the artifact it describes.

    sbom_test.py OUTDIR CONTENTS [SOURCES]

OUTDIR is the release; CONTENTS holds each artifact extracted into a folder
of the artifact's name. There is one SBOM for each archive and package,
for the container image, which tests/oci_test.py checks, and for the apt,
RPM and pacman repositories, whose SBOMs must give the tar's SHA-256 and
exactly their packages' components, for the source RPM, whose SBOM holds
exactly the components of the archives in it, and for the keyring
packages, whose SBOMs give their SHA-256 and no component. For every other
OUTDIR/X.cdx.json:

- its SHA-256 of the artifact is X's, and of the executable the one in X;
- the shared libraries it says are linked dynamically are exactly those
  the executable asks for (readelf), and each library linked statically is
  named in the .deb's Static-Built-Using, or, in an archive, an RPM or an
  Arch package, in THIRD-PARTY-NOTICES with its version, with its
  copyright file in licenses/, which holds no common licence text that
  nothing linked is under;
- no program links glibc's libc.a: the release ships no glibc source;
- each of glibc's start files in a .deb names the files of glibc's source
  it is built from, which SOURCES has, and has their headers' licences;
- each member whose licence the SBOM gives from its source file has that
  file's licence in the shipped copyright file (the last Files paragraph
  that matches it), or, where the SBOM says upstream's licence file holds
  instead, that file ships in licenses/; the component's licences are
  exactly its members';
- each such source file is a file of its package's source, where SOURCES
  (lines of a source package and the folder of its unpacked source) has
  it: a path that lies about where a member came from fails here;
- no licence expression names a LicenseRef-, and each listed LicenseRef-
  comes with its text;
- a program that holds libstdc++'s demangler credits it to libiberty's
  cp-demangle.c, under GPL-2.0-or-later WITH GCC-exception-2.0;
- an archive's notices list each member's source files under each licence
  of its expression.

Prints one line for each failure and exits 1 if there was any.
"""

import fnmatch
import hashlib
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging"))
# Debian's short licence names that SPDX spells otherwise: one table, the
# one the SBOMs are written with.
from licences import SPDX as SPDX_OF  # noqa: E402
# The SPDX ids whose text Debian's common licences hold under another
# name, and where they are.
from licences import COMMON_LICENSES, COMMON_TEXTS  # noqa: E402


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def find(folder, names):
    """The first file by one of these names under folder, in bin/ if any."""
    for directory, _, files in sorted(os.walk(folder), key=lambda walk: "/bin" not in walk[0]):
        for name in files:
            if name in names:
                return os.path.join(directory, name)
    return None


def needed(executable):
    with open(executable, "rb") as file:
        if file.read(4) != b"\x7fELF":
            return set()
    dynamic = subprocess.run(["readelf", "--wide", "--dynamic", executable],
                             check=True, capture_output=True, text=True).stdout
    return set(re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic))


LEGACY = " AND (NCSA OR MIT)"  # the LLVM runtimes' upstream legacy licence
# Licences a source file may give in its own words, beside its copyright
# file's: the words, and the SPDX id the member's licence must then add.
IN_FILES = {"Boost Software License - Version 1.0": "BSL-1.0"}
# libstdc++'s demangler, by a string only it holds, and what the SBOM must
# say of it.
DEMANGLER_WORDS = b"{default arg#"
DEMANGLER = "libstdc++.a(cp-demangle.o) libiberty/cp-demangle.c " \
    "GPL-2.0-or-later WITH GCC-exception-2.0"


def words_of(text):
    """A licence text's words, whatever its indentation and its " ." lines."""
    return [word for word in (text or "").split() if word != "."]


def copyright_licence(copyright_path, source_file):
    """Debian's licence name for a source file, read from the copyright
    file, and the words of that licence's text: its paragraph's own, or
    else the stand-alone License paragraph's of that name."""
    paragraphs = open(copyright_path, encoding="utf-8").read().split("\n\n")
    licence, own = None, None
    for paragraph in paragraphs:
        files = re.search(r"^Files:((?:.*\n?)(?:[ \t].*\n?)*)", paragraph, re.M)
        name = re.search(r"^License: *(.+)\n?((?:[ \t].*\n?)*)", paragraph, re.M)
        if files and name and any(fnmatch.fnmatchcase(source_file, pattern)
                                  for pattern in files.group(1).split()):
            licence, own = name.group(1).strip(), words_of(name.group(2))
    if licence is not None and not own:
        for paragraph in paragraphs:
            alone = re.match(r"License: *(.+)\n((?:[ \t].*\n?)*)", paragraph.strip("\n"))
            if alone and alone.group(1).strip() == licence:
                own = words_of(alone.group(2))
    return licence, own


def licence_problems(component, licenses, source_tree=None):
    """What is wrong with the member licences of a component, whose
    unpacked source, if known, is SOURCE_TREE."""
    problems = []
    declared = [entry.get("license", {}).get("id") or entry.get("license", {}).get("name")
                or entry.get("expression") for entry in component["licenses"]]
    for entry in component["licenses"]:
        if "LicenseRef-" in entry.get("expression", ""):
            problems.append(f"{component['name']}: the expression {entry['expression']} "
                            "names a LicenseRef- that nothing defines")
        named = entry.get("license", {}).get("name", "")
        if named.startswith("LicenseRef-") and not entry["license"].get("text", {}).get("content"):
            problems.append(f"{component['name']}: {named} has no text")
    members = [p["value"] for p in component.get("properties", [])
               if p["name"] == "hello-world:members"]
    if not members:
        return problems
    copyright = os.path.join(licenses, f"{component['name']}.copyright")
    upstream = dict(entry.split(" ", 1) for p in component.get("properties", [])
                    if p["name"] == "hello-world:upstream-licence"
                    for entry in p["value"].split("; "))
    found = set()
    for entry in members[0].split("; "):
        member, source, licence = entry.split(" ", 2)
        found.add(licence)
        content = ""
        if source_tree and source != "-":
            try:
                with open(os.path.join(source_tree, source), encoding="utf-8",
                          errors="replace") as f:
                    content = f.read()
            except OSError:
                problems.append(f"{member}: {source} is not a file of {component['name']}'s "
                                f"source ({source_tree})")
            # What the file compiles in of its own folder's headers too
            # (libc++'s charconv.cpp includes Ryu's digit table).
            for header in re.findall(r'^#\s*include\s+"([^"]+)"', content, re.M):
                path = os.path.join(source_tree, os.path.dirname(source), header)
                if os.path.isfile(path):
                    content += open(path, encoding="utf-8", errors="replace").read()
        if source in upstream:
            if not os.path.isfile(os.path.join(licenses, upstream[source])):
                problems.append(f"{member}: {source} is under its upstream licence file, "
                                f"and licenses/ has no {upstream[source]}")
            continue
        expected, expected_text = copyright_licence(copyright, "x" if source == "-" else source)
        if expected is None:
            problems.append(f"{member}: {source} has no licence in {copyright}")
            continue
        spdx = " AND ".join(SPDX_OF.get(w, w) for w in re.split(r"\s+and\s+", expected))
        if licence.endswith(LEGACY):
            top = source.split("/")[0]
            text = os.path.join(licenses, f"{component['name']}-{top}-LICENSE.TXT")
            if not os.path.isfile(text):
                problems.append(f"{member}: the legacy licence, without {text}")
            licence = licence[: -len(LEGACY)]
        for words, also in IN_FILES.items():
            if (words in content) != licence.endswith(f" AND {also}"):
                problems.append(f"{member} ({source}): the SBOM says {licence}, and the "
                                f"file {'does' if words in content else 'does not'} give {also}")
            elif words in content:
                licence = licence[: -len(f" AND {also}")]
                if not os.path.isfile(os.path.join(licenses, also)):
                    problems.append(f"{member}: {also}, without licenses/{also}")
        if licence.startswith("LicenseRef-") and (
                licence == f"LicenseRef-{expected}" or
                licence.startswith(f"LicenseRef-{expected}-")):
            # Its own text: the one of the paragraph that names the file.
            given = [entry["license"].get("text", {}).get("content")
                     for entry in component["licenses"]
                     if entry.get("license", {}).get("name") == licence]
            if not given or words_of(given[0]) != expected_text:
                problems.append(f"{member} ({source}): the text of {licence} is not its "
                                f"paragraph's in {copyright}")
        elif licence != spdx:
            problems.append(f"{member} ({source}): the SBOM says {licence}, its copyright "
                            f"file {expected}")
    if any(p["name"] == "hello-world:licence" for p in component["properties"]):
        rest = set(declared) ^ found  # listed one by one
    else:
        # One expression: the members' licences joined by AND, nothing else.
        rest = declared[0]
        for licence in sorted(found, key=len, reverse=True):
            rest = rest.replace(f"({licence})", "", 1) if f"({licence})" in rest \
                else rest.replace(licence, "", 1)
        rest = set(re.sub(r"[()\s]|AND", "", rest)) or set()
    if rest:
        problems.append(f"{component['name']}: declares {declared}, its members are under "
                        f"{sorted(found)}")
    return problems


def notice_problems(component, notices):
    """What THIRD-PARTY-NOTICES leaves out of a component's members: each
    member's source files, under each licence of its expression (a member
    under "A AND B" under both), in the component's paragraph."""
    entries = [p["value"] for p in component.get("properties", [])
               if p["name"] == "hello-world:members"]
    if not entries:
        return []
    members = [entry.split(" ", 2) for entry in entries[0].split("; ")]
    parts = {licence: licence.split(" AND ") if "(" not in licence else [licence]
             for _, _, licence in members}
    start = notices.find(f"\n{component['name']} {component['version']}, linked ")
    paragraph = notices[start:notices.find("\n\n", start + 1)] if start >= 0 else ""
    # Each licence's list: from its line ("    LICENCE:") to the next's.
    heads = sorted((found.start(), found.end(), licence)
                   for licence in {p for ps in parts.values() for p in ps}
                   for found in re.finditer(rf"^    {re.escape(licence)}:", paragraph, re.M))
    listed = {}
    for n, (_, end, licence) in enumerate(heads):
        stop = heads[n + 1][0] if n + 1 < len(heads) else len(paragraph)
        listed[licence] = set(paragraph[end:stop].replace(",", " ").split())
    problems = []
    for _, sources, licence in members:
        for source in (sources.split(",") if sources != "-" else []):
            for part in parts[licence]:
                if source not in listed.get(part, ()):
                    problems.append(f"THIRD-PARTY-NOTICES lists {source} ({component['name']}) "
                                    f"under no {part}")
    return problems


def glibc_problems(component, tree):
    """What is wrong with the licences of glibc's start files, which name
    the files of glibc's upstream source (TREE) they are built from: each
    member's licence is its files' headers', and the part's their sum."""
    entries = [p["value"] for p in component["properties"] if p["name"] == "hello-world:members"]
    files = next(p["value"] for p in component["properties"]
                 if p["name"] == "hello-world:files").split(", ")
    if not entries:
        return [f"glibc {component['version']}: {', '.join(files)} with no member licences"]
    if tree is None:
        return ["the checks were given no glibc source"]
    problems, found = [], set()
    for entry in entries[0].split("; "):
        member, sources, licence = entry.split(" ", 2)
        expected = set()
        for source in sources.split(","):
            try:
                header = " ".join(open(os.path.join(tree, source), encoding="utf-8",
                                       errors="replace").read(4096).split())
            except OSError:
                problems.append(f"{member}: {source} is not a file of glibc's source ({tree})")
                continue
            if "GNU Lesser General Public License" not in header:
                problems.append(f"{member}: {source} is not under the LGPL")
            exception = "unlimited permission to link the compiled version of this file"
            expected.add("LGPL-2.1-or-later" + (" WITH GCC-exception-2.0-note"
                                                if exception in header else ""))
        if licence != " AND ".join(sorted(expected)):
            problems.append(f"{member} ({sources}): the SBOM says {licence}, its files' "
                            f"headers {sorted(expected)}")
        found |= expected
    listed = {entry.split(" ", 1)[0].split("(")[0] for entry in entries[0].split("; ")}
    if listed != set(files):
        problems.append(f"glibc: members of {sorted(listed)}, files {sorted(files)}")
    declared = component["licenses"][0].get("expression", "")
    if sorted(declared.split(" AND ")) != sorted(found):
        problems.append(f"glibc: declares {declared}, its members are under {sorted(found)}")
    return problems


def deb_field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", deb, name],
                          check=True, capture_output=True, text=True).stdout.strip()


def check(out, contents, sbom_name, sources):
    problems = []
    artifact_name = sbom_name[: -len(".cdx.json")]
    artifact = os.path.join(out, artifact_name)
    sbom = json.load(open(os.path.join(out, sbom_name), encoding="utf-8"))
    root = os.path.join(contents, artifact_name)

    def hash_of(component):
        return {h["alg"]: h["content"] for h in component.get("hashes", [])}.get("SHA-256")

    if hash_of(sbom["metadata"]["component"]) != sha256(artifact):
        problems.append("the artifact's SHA-256 is not the artifact's")
    executable = find(root, {"hello-world", "hello-world.exe", "hello-world.wasm"})
    program = [c for c in sbom["components"] if c["name"] == "hello-world"]
    if not executable or len(program) != 1 or hash_of(program[0]) != sha256(executable):
        problems.append(f"the executable's SHA-256 is not that of {executable}")
        return problems
    libraries = [c for c in sbom["components"] if c["type"] == "library"]

    def prop(component, name):
        return next(p["value"] for p in component["properties"] if p["name"] == name)

    dynamic = {f for c in libraries if prop(c, "hello-world:link") == "dynamic"
               for f in prop(c, "hello-world:files").split(", ")}
    if dynamic != needed(executable):
        problems.append(f"names {sorted(dynamic)} as shared libraries, the executable "
                        f"needs {sorted(needed(executable))}")
    static = [c for c in libraries if prop(c, "hello-world:link") == "static"]
    if not static:
        problems.append("names nothing linked statically")
    # libstdc++'s demangler (its "{default arg#" is in the program) is
    # libiberty's, under GPL-2.0-or-later, not the runtime's GPL-3.0.
    if DEMANGLER_WORDS in open(executable, "rb").read():
        others = " ".join(p["value"] for c in static for p in c.get("properties", [])
                          if p["name"] == "hello-world:other-licences")
        if DEMANGLER not in others:
            problems.append(f"the program holds libstdc++'s demangler, and the SBOM does not "
                            f"credit it as {DEMANGLER}")
    if artifact_name.endswith(".deb"):
        built_using = deb_field(artifact, "Static-Built-Using")
        for component in static:
            if f"{component['name']} (= {component['version']})" not in built_using:
                problems.append(f"Static-Built-Using '{built_using}' lacks {component['name']}")
        if deb_field(artifact, "Built-Using"):
            problems.append("Built-Using names sources, but no licence asks for them")
        for component in static:
            if component["name"] == "glibc":
                problems += glibc_problems(component, sources.get("glibc"))
    else:
        notices_path = find(root, {"THIRD-PARTY-NOTICES"})
        notices = open(notices_path, encoding="utf-8").read() if notices_path else ""
        licenses = os.path.join(os.path.dirname(notices_path or root), "licenses")
        for component in libraries:
            name, version = component["name"], component["version"]
            link = prop(component, "hello-world:link")
            if f"{name} {version}, linked {link}ally" not in notices:
                problems.append(f"THIRD-PARTY-NOTICES does not name {name} {version} ({link})")
            if not os.path.isfile(os.path.join(licenses, f"{name}.copyright")):
                problems.append(f"no licenses/{name}.copyright")
            else:
                problems += licence_problems(component, licenses, sources.get(name))
            problems += notice_problems(component, notices)
        # Only the texts of licences something linked is under.
        wanted = {COMMON_TEXTS.get(word, word) for component in libraries
                  for entry in component["licenses"]
                  for word in re.findall(r"[A-Za-z0-9.+-]+", entry.get("expression") or
                                         entry["license"].get("id", ""))}
        for name in sorted(os.listdir(licenses)) if os.path.isdir(licenses) else ():
            if os.path.isfile(os.path.join(COMMON_LICENSES, name)) and name not in wanted:
                problems.append(f"licenses/{name}: no linked part is under it")
    for component in static:
        files = prop(component, "hello-world:files").split(", ")
        if component["name"] == "glibc" and "libc.a" in files:
            problems.append(f"libc.a of glibc {component['version']} is linked in, and "
                            "the release ships no glibc source")
    return problems


def check_repository(out, sbom_name, kind, packages=None):
    """A repository's SBOM: the tar's SHA-256, and the components of the
    SBOMs of its packages (the files whose names end in KIND, or those
    PACKAGES names), each under its package's name, and nothing else."""
    problems = []
    artifact = os.path.join(out, sbom_name[: -len(".cdx.json")])
    sbom = json.load(open(os.path.join(out, sbom_name), encoding="utf-8"))
    if sbom["metadata"]["component"]["hashes"] != [{"alg": "SHA-256",
                                                    "content": sha256(artifact)}]:
        problems.append("its SHA-256 is not its file's")
    expected = {}
    if packages is None:
        packages = [n for n in os.listdir(out) if n.endswith(kind)]
    for package in sorted(packages):
        own = json.load(open(os.path.join(out, package + ".cdx.json"), encoding="utf-8"))
        expected.update({f"{package}/{c['bom-ref']}": c.get("hashes")
                         for c in own["components"]})
    found = {c["bom-ref"]: c.get("hashes") for c in sbom["components"]}
    if found != expected:
        problems.append(f"holds {sorted(found)}, its packages' SBOMs {sorted(expected)}")
    return problems


# The keyring packages: keys and a repository entry, no program.
KEYRING = re.compile(r"hello-world-(apt-source_.*_all\.deb|release-.*\.noarch\.rpm"
                     r"|keyring-.*-any\.pkg\.tar\.zst)$")


def check_keyring(out, sbom_name):
    """A keyring package's SBOM: its file's SHA-256, and no component."""
    sbom = json.load(open(os.path.join(out, sbom_name), encoding="utf-8"))
    artifact = os.path.join(out, sbom_name[: -len(".cdx.json")])
    problems = []
    if sbom["metadata"]["component"]["hashes"] != [{"alg": "SHA-256",
                                                    "content": sha256(artifact)}]:
        problems.append("its SHA-256 is not its file's")
    if sbom["components"]:
        problems.append(f"a keyring package holds no program, and it names {sbom['components']}")
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    out, contents = argv[:2]
    sources = {}
    if len(argv) == 3:
        with open(argv[2], encoding="utf-8") as f:
            sources = dict(line.split(" ", 1) for line in f.read().splitlines() if line)
    sboms = sorted(name for name in os.listdir(out) if name.endswith(".cdx.json"))
    shipped = sorted(name for name in os.listdir(out) if re.match(
        r"hello-world.*(\.deb|-(linux-.*|wasi)\.tar\.gz|\.zip|\.rpm|\.pkg\.tar\.zst"
        r"|-(oci|apt|rpm|pacman)\.tar)$", name))
    failed = False
    if [name[: -len(".cdx.json")] for name in sboms] != shipped:
        print(f"FAIL the SBOMs {sboms} are not one for each of {shipped}")
        failed = True
    for name in sboms:
        if name.endswith("-oci.tar.cdx.json"):
            continue  # several programs: tests/oci_test.py checks it
        if KEYRING.match(name[: -len(".cdx.json")]):
            problems = check_keyring(out, name)
        elif name.endswith("-apt.tar.cdx.json"):
            problems = check_repository(out, name, ".deb")
        elif name.endswith("-rpm.tar.cdx.json"):
            problems = check_repository(out, name, ".rpm")
        elif name.endswith("-pacman.tar.cdx.json"):
            problems = check_repository(out, name, ".pkg.tar.zst")
        elif name.endswith(".src.rpm.cdx.json"):
            # The archives it holds, as CONTENTS has it unpacked.
            held = os.listdir(os.path.join(contents, name[: -len(".cdx.json")]))
            problems = check_repository(out, name, None, [
                n for n in held if os.path.isfile(os.path.join(out, n + ".cdx.json"))])
        else:
            problems = check(out, contents, name, sources)
        for problem in problems:
            print(f"FAIL {name}: {problem}")
        if not problems:
            print(f"ok   {name}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
