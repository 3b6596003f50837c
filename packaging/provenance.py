#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""The release's provenance: an in-toto statement with the SLSA provenance
v1 predicate, for packaging/release/provenance.sh to sign.

    provenance.py statement OUTDIR STATEMENT --commit C --time T BUILD...
    provenance.py pae STATEMENT PAE
    provenance.py envelope STATEMENT KEYID SIGNATURE ENVELOPE

statement: its subjects are every file of OUTDIR (the release) but its
signature of SHA256SUMS and the provenance itself, each with its SHA-256;
its resolved dependencies are the source commit C and every Debian package
that a build used: the one that holds each build's compiler and linker, and
the one that holds each file its link map names (the C library, the C++
runtime, the start files), the cross toolchains among them, each with its
version and architecture and the builds (BUILD: NAME=FOLDER, the CMake
build folder) that used it; a file of the musl runtime, which
tools/musl-runtime.sh built, is named by the source package it was built
from. T is SOURCE_DATE_EPOCH.

pae: the bytes a DSSE signature signs (its pre-authentication encoding)
for the statement. envelope: the DSSE envelope of the statement with one
signature (binary OpenPGP, made over the PAE), as one JSON line.
"""

import base64
import glob
import hashlib
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from linkmap import package_of  # noqa: E402

PAYLOAD_TYPE = "application/vnd.in-toto+json"
BUILD_TYPE = "urn:hello-world:packaging/release.sh:v1"
# The inputs a link map names: archives, objects and shared libraries.
INPUT = re.compile(r"(/[^\s()]+\.(?:a|o|so(?:\.[0-9.]+)?))\b")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def cache_entry(cache, name):
    for line in open(cache, encoding="utf-8", errors="replace"):
        if line.startswith(name + ":") and "=" in line:
            return line.split("=", 1)[1].strip()
    return ""


def tools_of(build):
    """The compiler, linker and archiver a build ran, as files: as CMake
    found them (the compiler in its CMakeCXXCompiler.cmake, which a
    toolchain file's setting does not put in the cache)."""
    tools = []
    files = glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake"))
    for file in files[:1]:
        found = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', open(file).read(), re.M)
        if found:
            tools.append(found.group(1))
    cache = os.path.join(build, "CMakeCache.txt")
    tools += [cache_entry(cache, name) for name in ("CMAKE_LINKER", "CMAKE_AR")]
    found = [tool for tool in tools if tool and os.path.isabs(tool) and os.path.exists(tool)]
    # A command is often a link to the versioned one, of another package
    # (g++-aarch64-linux-gnu's to g++-12-aarch64-linux-gnu's): both.
    return list(dict.fromkeys(found + [os.path.realpath(tool) for tool in found]))


def inputs_of(build):
    """Every file from outside the build that its link maps name."""
    files = set()
    for name in os.listdir(build):
        if name.endswith(".map"):
            text = open(os.path.join(build, name), encoding="utf-8", errors="replace").read()
            files |= {path for path in INPUT.findall(text) if os.path.exists(path)}
    return files


def version_of(package):
    name = package.split(":")[0]
    shown = subprocess.run(["dpkg-query", "--show", "--showformat",
                            "${Version} ${Architecture}", package],
                           capture_output=True, text=True, check=True).stdout.split()
    return name, shown[0], shown[1]


def dependencies(builds):
    """{purl: (descriptor, set of builds)} of what the builds used."""
    found = {}
    packages = {}
    for label, build in builds:
        for path in tools_of(build) + sorted(inputs_of(build)):
            if path not in packages:
                packages[path] = package_of(path)
            held = packages[path]
            if held.startswith("runtime\t"):
                _, _, source, version = held.split("\t")
                purl = f"pkg:deb/debian/{source}@{version}?arch=source&distro=debian-12"
                descriptor = {"uri": purl, "name": source,
                              "annotations": {"built": "tools/musl-runtime.sh"}}
            else:
                name, version, arch = version_of(held)
                purl = f"pkg:deb/debian/{name}@{version}?arch={arch}&distro=debian-12"
                descriptor = {"uri": purl, "name": name}
            found.setdefault(purl, (descriptor, set()))[1].add(label)
    return found


def statement(out, commit, time, builds):
    skip = {"SHA256SUMS.asc"}
    subjects = [{"name": name, "digest": {"sha256": sha256(os.path.join(out, name))}}
                for name in sorted(os.listdir(out))
                if os.path.isfile(os.path.join(out, name)) and name not in skip
                and not name.endswith(".intoto.jsonl")]
    resolved = [{"name": "hello-world", "digest": {"gitCommit": commit}}]
    for purl, (descriptor, used) in sorted(dependencies(builds).items()):
        resolved.append({**descriptor, "annotations": {
            **descriptor.get("annotations", {}), "builds": sorted(used)}})
    return {
        "_type": "https://in-toto.io/Statement/v1",
        "subject": subjects,
        "predicateType": "https://slsa.dev/provenance/v1",
        "predicate": {
            "buildDefinition": {
                "buildType": BUILD_TYPE,
                "externalParameters": {"commit": commit},
                "internalParameters": {"SOURCE_DATE_EPOCH": str(time)},
                "resolvedDependencies": resolved,
            },
            "runDetails": {"builder": {"id": BUILD_TYPE}},
        },
    }


def pae(payload):
    """DSSE's pre-authentication encoding of PAYLOAD (bytes)."""
    kind = PAYLOAD_TYPE.encode()
    return b"DSSEv1 %d %s %d %s" % (len(kind), kind, len(payload), payload)


def main(argv):
    if argv[:1] == ["statement"] and len(argv) >= 3:
        out, output = argv[1], argv[2]
        rest = argv[3:]
        commit = rest[rest.index("--commit") + 1]
        time = rest[rest.index("--time") + 1]
        builds = [tuple(b.split("=", 1)) for b in rest if "=" in b and not b.startswith("--")]
        with open(output, "w", encoding="utf-8") as file:
            json.dump(statement(out, commit, time, builds), file, sort_keys=True,
                      separators=(",", ":"))
        return 0
    if argv[:1] == ["pae"] and len(argv) == 3:
        with open(argv[2], "wb") as file:
            file.write(pae(open(argv[1], "rb").read()))
        return 0
    if argv[:1] == ["envelope"] and len(argv) == 5:
        payload = open(argv[1], "rb").read()
        signatures = []
        if argv[3] != "-":
            signatures.append({"keyid": argv[2], "sig": base64.b64encode(
                open(argv[3], "rb").read()).decode()})
        with open(argv[4], "w", encoding="utf-8") as file:
            json.dump({"payloadType": PAYLOAD_TYPE,
                       "payload": base64.b64encode(payload).decode(),
                       "signatures": signatures}, file, sort_keys=True, separators=(",", ":"))
            file.write("\n")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
