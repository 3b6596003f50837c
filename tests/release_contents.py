#!/usr/bin/env python3
"""Checks each SBOM of a release against the artifact it describes.

    release_contents.py OUTDIR CONTENTS

OUTDIR is the release; CONTENTS holds each artifact extracted into a folder
of the artifact's name. For every OUTDIR/X.cdx.json:

- its SHA-256 of the artifact is X's, and of the executable the one in X;
- the shared libraries it says are linked dynamically are exactly those
  the executable asks for (readelf), and each library linked statically is
  named in the .deb's Static-Built-Using, or, in an archive, in
  THIRD-PARTY-NOTICES with its version, with its copyright file in
  licenses/;
- where glibc's libc.a is linked in, the release holds glibc-source of that
  very version.

Prints one line for each failure and exits 1 if there was any.
"""

import hashlib
import json
import os
import re
import subprocess
import sys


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


def deb_field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", deb, name],
                          check=True, capture_output=True, text=True).stdout.strip()


def check(out, contents, sbom_name):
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
    if artifact_name.endswith(".deb"):
        built_using = deb_field(artifact, "Static-Built-Using")
        for component in static:
            if f"{component['name']} (= {component['version']})" not in built_using:
                problems.append(f"Static-Built-Using '{built_using}' lacks {component['name']}")
        if deb_field(artifact, "Built-Using"):
            problems.append("Built-Using names sources, but no licence asks for them")
    else:
        notices_path = find(root, {"THIRD-PARTY-NOTICES"})
        notices = open(notices_path, encoding="utf-8").read() if notices_path else ""
        for component in libraries:
            name, version = component["name"], component["version"]
            link = prop(component, "hello-world:link")
            if f"{name} {version}, linked {link}ally" not in notices:
                problems.append(f"THIRD-PARTY-NOTICES does not name {name} {version} ({link})")
            licence = os.path.join(os.path.dirname(notices_path or root), "licenses",
                                   f"{name}.copyright")
            if not os.path.isfile(licence):
                problems.append(f"no licenses/{name}.copyright")
    for component in static:
        files = prop(component, "hello-world:files").split(", ")
        if component["name"] == "glibc" and "libc.a" in files:
            source = os.path.join(out, f"glibc-source_{component['version']}_all.deb")
            if not os.path.isfile(source):
                problems.append(f"libc.a of glibc {component['version']} is linked in, "
                                f"and the release has no {os.path.basename(source)}")
            elif deb_field(source, "Version") != component["version"]:
                problems.append(f"{os.path.basename(source)} holds glibc "
                                f"{deb_field(source, 'Version')}")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out, contents = argv
    sboms = sorted(name for name in os.listdir(out) if name.endswith(".cdx.json"))
    shipped = sorted(name for name in os.listdir(out) if re.match(
        r"hello-world.*(\.deb|-(linux-.*|wasi)\.tar\.gz|\.zip)$", name))
    failed = False
    if [name[: -len(".cdx.json")] for name in sboms] != shipped:
        print(f"FAIL the SBOMs {sboms} are not one for each of {shipped}")
        failed = True
    for name in sboms:
        problems = check(out, contents, name)
        for problem in problems:
            print(f"FAIL {name}: {problem}")
        if not problems:
            print(f"ok   {name}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
