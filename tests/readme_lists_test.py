#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""The lists the README and INSTALL.md show their readers, held against
the release itself.

    readme_lists_test.py RELEASE VERSION PLATFORMS

RELEASE is a release folder (packaging/release.sh), PLATFORMS the file of
archive names and image platforms it wrote. INSTALL.md names each file a
release holds in its table, one row a kind of file: its first name in
full, for amd64 or x86-64, and the others by what stands in place of that
processor (`hello-world_<version>_amd64.deb`, `_arm64`, ...). Fails when a
row names a file the release lacks, when the release has a file no row
names, when the processors the README's first paragraph lists are not
those of the Linux archives, when the image's platforms or Docker tags in
INSTALL.md are not those of the image, and when the README, INSTALL.md or
HACKING counts the .debs' release architectures otherwise than the
release has them. An unsigned release (no SHA256SUMS.asc) need not have
the rows of signatures and key, nor one made without a repository address
those of the keyring packages.
"""

import fnmatch
import os
import re
import sys

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
README = os.path.join(TOP, "README.md")
INSTALL = os.path.join(TOP, "INSTALL.md")
# The processor the first name of a row is for.
FIRST = re.compile(r"([-_.])(amd64|x86_64)(?=[-_.]|$)")
NUMBERS = {str(n): word for n, word in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve".split())}

# The files of a signed release that an unsigned one lacks.
SIGNING = (".asc", ".sig", "-keyring.gpg", "-oci-signatures.tar")
# The keyring packages (and their SBOMs and signature), which only a
# signed release made with HELLO_REPOSITORY_URL has.
KEYRINGS = re.compile(r"hello-world-(apt-source_|release-|keyring-)")

failures = []


def fail(what):
    failures.append(what)
    print(f"FAIL {what}")


def table_names(readme, version):
    """The file names (and globs) of the install table, in full."""
    names = []
    for row in re.findall(r"^\| (`[^|]*`) \|", readme, re.M):
        first, *others = re.findall(r"`([^`]+)`", row)
        first = first.replace("<version>", version)
        names.append(first)
        for other in others:
            found = FIRST.search(first)
            if not found or other[0] != found.group(1):
                fail(f"the README row of {first} names {other}, which replaces no processor")
                continue
            names.append(first[:found.start()] + other + first[found.end():])
    return names


def platforms_of(path):
    return sorted(line.split()[1] for line in open(path, encoding="utf-8") if line.strip())


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, version, platforms = argv
    readme = open(README, encoding="utf-8").read()
    install = open(INSTALL, encoding="utf-8").read()
    names = table_names(install, version)
    files = sorted(os.listdir(out))
    # A release made without a signing key lacks the signatures and the key.
    signed = "SHA256SUMS.asc" in files
    if not signed:
        print("the release is unsigned: its signatures and key are not looked for")
    keyrings = any(KEYRINGS.match(f) for f in files)
    if not keyrings:
        print("the release has no keyring packages: they are not looked for")
    for name in names:
        if not signed and name.endswith(SIGNING) or not keyrings and KEYRINGS.match(name):
            continue
        if not any(fnmatch.fnmatchcase(f, name) for f in files):
            fail(f"INSTALL.md names {name}, which the release lacks")
    for name in files:
        if not any(fnmatch.fnmatchcase(name, pattern) for pattern in names):
            fail(f"the release has {name}, which no row of INSTALL.md names")

    archives = sorted(re.sub(r"^x86_64$", "x86-64", m.group(1)) for m in (
        re.fullmatch(rf"hello-world-{re.escape(version)}-linux-(.+)\.tar\.gz", f)
        for f in files) if m)
    said = re.search(r"It runs on Linux\s+on (\w+) processors \(([^)]*)\)", readme)
    listed = sorted(re.split(r",\s*", said.group(2))) if said else []
    if listed != archives or not said or said.group(1) != NUMBERS.get(str(len(archives))):
        fail(f"the README's first paragraph names {said and said.group(1)} processors "
             f"{listed}, the Linux archives are for {archives}")

    # The .debs' architectures, counted where the README and HACKING
    # count them.
    debs = [f for f in files if f.endswith(".deb") and not f.endswith("_all.deb")]
    for name in ("README.md", "INSTALL.md", "HACKING.md"):
        text = open(os.path.join(TOP, name), encoding="utf-8").read()
        for said in re.findall(r"(\w+) release\s+architectures", text):
            if said != NUMBERS.get(str(len(debs))):
                fail(f"{name} counts {said} release architectures, the release has "
                     f"{len(debs)} .debs")

    image = platforms_of(platforms)
    row = re.search(r"`hello-world-<version>-oci\.tar` \| a container image for ([^(|]+)", install)
    listed = sorted(re.split(r",\s*|\s+and\s+", row.group(1).strip())) if row else []
    if listed != image:
        fail(f"INSTALL.md's image platforms are {listed}, the image's {image}")
    tags = re.search(r"run the image of your processor by\s+its tag \(([^)]*)\)", install)
    listed = sorted(re.findall(r"`-([^`]+)`", tags.group(1))) if tags else []
    if listed != sorted(p.replace("/", "-") for p in image):
        fail(f"INSTALL.md's Docker tags are {listed}, the image's platforms {image}")
    if not failures:
        print(f"INSTALL.md's lists name the {len(files)} files of the release and its "
              f"{len(image)} image platforms")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
