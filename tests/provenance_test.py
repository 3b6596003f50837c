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
compiler that a toolchain file names, or the native g++, is not among its
resolved dependencies with the Debian package that holds it.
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


def compilers():
    """The compilers the toolchain files name (a target's file, or the
    shared file it includes, with its HELLO_TRIPLE), and the native g++."""
    named = {"g++"}
    folder = os.path.join(HERE, "..", "cmake", "toolchains")
    setting = re.compile(r"^set\(CMAKE_CXX_COMPILER ([^)\s]+)\)", re.M)
    including = re.compile(r"^include\(\$\{CMAKE_CURRENT_LIST_DIR\}/(\S+)\)", re.M)
    texts = {os.path.basename(path): open(path, encoding="utf-8").read()
             for path in glob.glob(os.path.join(folder, "*.cmake"))}
    shared = {name for text in texts.values() for name in including.findall(text)}
    for name, text in texts.items():
        if name in shared:
            continue  # a shared file: the targets' files that include it
        for included in including.findall(text):
            text += texts[included]
        triple = re.search(r"^set\(HELLO_TRIPLE ([^)\s]+)\)", text, re.M)
        for compiler in setting.findall(text):
            named.add(compiler.replace("${HELLO_TRIPLE}", triple.group(1) if triple else ""))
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
    for compiler in compilers():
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
