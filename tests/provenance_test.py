#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""A release's provenance, held against the release itself.

    provenance_test.py RELEASE

RELEASE is a release folder (packaging/release.sh). Its
hello-world-<version>.intoto.jsonl is one DSSE envelope of an in-toto
statement with the SLSA provenance v1 predicate. Fails when the envelope's
signature does not verify with the release's keyring (over DSSE's
pre-authentication encoding; a signed release only), when a file of the
release is not a subject with its SHA-256 or a subject is not a file of
the release, when the statement names no source commit, and when a
compiler that made the release (a package preset's, as its toolchain file
names it, and each .deb's architecture's g++) is not among its resolved
dependencies with the Debian package that holds it.
"""

import base64
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "packaging"))
from provenance import PAYLOAD_TYPE, pae  # noqa: E402

failures = []


def fail(what):
    failures.append(what)
    print(f"FAIL {what}")


def sha256(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()


def compilers(out):
    """The compilers that made the release: each package preset's, as its
    toolchain file names it (or the shared file it includes, with its
    HELLO_TRIPLE), and for each .deb its architecture's g++, as Debian's
    build of it runs (the native one's plain g++)."""
    top = os.path.join(HERE, "..")
    presets = json.load(open(os.path.join(top, "CMakePresets.json"), encoding="utf-8"))
    configure = {p["name"]: p for p in presets["configurePresets"]}
    folder = os.path.join(top, "cmake", "toolchains")
    setting = re.compile(r"^set\(CMAKE_CXX_COMPILER ([^)\s]+)\)", re.M)
    including = re.compile(r"^include\(\$\{CMAKE_CURRENT_LIST_DIR\}/(\S+)\)", re.M)
    named = set()
    for package in presets.get("packagePresets", []):
        toolchain = configure[package["configurePreset"]].get("toolchainFile", "")
        path = os.path.join(folder, os.path.basename(toolchain))
        text = open(path, encoding="utf-8").read()
        for included in including.findall(text):
            text += open(os.path.join(folder, included), encoding="utf-8").read()
        triple = re.search(r"^set\(HELLO_TRIPLE ([^)\s]+)\)", text, re.M)
        for compiler in setting.findall(text):
            named.add(compiler.replace("${HELLO_TRIPLE}", triple.group(1) if triple else ""))
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                            text=True, check=True).stdout.strip()
    for deb in glob.glob(os.path.join(out, "hello-world_*.deb")):
        arch = deb[:-len(".deb")].rsplit("_", 1)[1]
        if arch == native:
            named.add("g++")
            continue
        gnu = subprocess.run(["dpkg-architecture", f"-a{arch}", "-qDEB_HOST_GNU_TYPE"],
                             capture_output=True, text=True, check=True).stdout.strip()
        named.add(f"{gnu}-g++")
    return sorted(named)


def package_of(command):
    """The Debian package that holds the file a command runs, or None."""
    path = subprocess.run(["sh", "-c", 'command -v "$1"', "sh", command],
                          capture_output=True, text=True).stdout.strip()
    if not path:
        return None
    found = subprocess.run(["dpkg-query", "--search", os.path.realpath(path)],
                           capture_output=True, text=True)
    if found.returncode:
        return None
    return found.stdout.splitlines()[0].split(": ", 1)[0].split(", ")[0].split(":")[0]


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[0]
    found = glob.glob(os.path.join(out, "hello-world-*.intoto.jsonl"))
    if len(found) != 1:
        fail(f"the release holds {len(found)} provenance files, not one")
        return 1
    envelope = json.loads(open(found[0], encoding="utf-8").read())
    payload = base64.b64decode(envelope["payload"])
    if envelope["payloadType"] != PAYLOAD_TYPE:
        fail(f"the envelope's payload is {envelope['payloadType']}")
    if os.path.isfile(os.path.join(out, "SHA256SUMS.asc")):
        signatures = envelope.get("signatures", [])
        if not signatures:
            fail("the provenance of a signed release carries no signature")
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "pae"), "wb") as file:
                file.write(pae(payload))
            for number, signature in enumerate(signatures):
                path = os.path.join(tmp, f"signature-{number}")
                with open(path, "wb") as file:
                    file.write(base64.b64decode(signature["sig"]))
                checked = subprocess.run(
                    ["gpgv", "--homedir", tmp, "--keyring",
                     os.path.abspath(os.path.join(out, "hello-world-archive-keyring.gpg")),
                     path, os.path.join(tmp, "pae")], capture_output=True, text=True)
                if checked.returncode:
                    fail(f"the provenance's signature {number} does not verify: "
                         f"{checked.stderr.strip()}")
    statement = json.loads(payload)
    if (statement.get("_type") != "https://in-toto.io/Statement/v1"
            or statement.get("predicateType") != "https://slsa.dev/provenance/v1"):
        fail("not an in-toto statement v1 with the SLSA provenance v1 predicate")
    subjects = {s["name"]: s["digest"]["sha256"] for s in statement["subject"]}
    files = sorted(name for name in os.listdir(out) if os.path.isfile(os.path.join(out, name))
                   and name != "SHA256SUMS.asc" and not name.endswith(".intoto.jsonl"))
    for name in files:
        if name not in subjects:
            fail(f"{name} is not a subject")
        elif subjects[name] != sha256(os.path.join(out, name)):
            fail(f"{name}: its SHA-256 is not the one the provenance gives")
    for name in sorted(set(subjects) - set(files)):
        fail(f"the subject {name} is not a file of the release")
    resolved = statement["predicate"]["buildDefinition"]["resolvedDependencies"]
    if not any(re.fullmatch(r"[0-9a-f]{40}", r.get("digest", {}).get("gitCommit", ""))
               for r in resolved):
        fail("the provenance names no source commit")
    packages = {r["name"] for r in resolved if r.get("uri", "").startswith("pkg:deb/")}
    for compiler in compilers(out):
        package = package_of(compiler)
        if package is None:
            fail(f"no installed package holds the compiler {compiler}")
        elif package not in packages:
            fail(f"the compiler {compiler} ({package}) is not a resolved dependency")
    if failures:
        return 1
    print(f"the provenance covers the {len(files)} files of the release and names "
          f"{len(packages)} packages, every compiler's among them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
