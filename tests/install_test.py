#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Installs the build into a staging folder and checks what landed there.

    install_test.py CMAKE BUILD_DIR CONFIG

Runs `cmake --install --strip` with a prefix of its own under DESTDIR, as a
packager does, then runs the installed program and renders its manual page.
A plain cmake --install writes the build tree's install_manifest.txt, the
record from which a real install is removed; this one installs the default
component by name (every install rule is in it), which CMake records in
install_manifest_Unspecified.txt instead, and that record must name exactly
the files staged.
"""

import os
import subprocess
import sys
import tempfile

from promises import LINE

PREFIX = "/opt/hello-world"
COMPONENT = "Unspecified"


class Failed(Exception):
    pass


def main(cmake, build_dir, config):
    with tempfile.TemporaryDirectory() as stage:
        subprocess.run([cmake, "--install", build_dir, "--config", config,
                        "--prefix", PREFIX, "--strip", "--component", COMPONENT],
                       env=dict(os.environ, DESTDIR=stage), check=True,
                       stdout=subprocess.DEVNULL)
        root = stage + PREFIX
        staged = {os.path.join(d, f)[len(stage):] for d, _, files in os.walk(stage)
                  for f in files}
        record = os.path.join(build_dir, f"install_manifest_{COMPONENT}.txt")
        recorded = set(open(record, encoding="utf-8").read().split("\n")) - {""}
        if staged != recorded:
            raise Failed(f"{record} names {sorted(recorded)}, the install staged "
                         f"{sorted(staged)}")

        program = os.path.join(root, "bin", "hello-world")
        done = subprocess.run([program], capture_output=True, timeout=10)
        if (done.returncode, done.stdout, done.stderr) != (0, LINE, b""):
            raise Failed(f"the installed program gave {done!r}")
        sections = subprocess.run(["readelf", "--section-headers", program],
                                  capture_output=True, text=True, check=True).stdout
        if ".symtab" in sections:
            raise Failed("--strip left the symbol table in the installed program")

        page = os.path.join(root, "share", "man", "man1", "hello-world.1")
        if not os.path.isfile(page):
            raise Failed(f"no manual page at {page}")
        with open(page) as f:
            if "@" in f.readline():
                raise Failed("the manual page's version was not filled in")
        try:
            render = subprocess.run(["groff", "-ww", "-man", "-z", page],
                                    capture_output=True, text=True)
        except FileNotFoundError:
            raise Failed("groff is not installed (Debian package groff-base)") from None
        if render.returncode != 0 or render.stderr:
            raise Failed(f"the manual page renders with warnings:\n{render.stderr}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        main(*sys.argv[1:])
    except Failed as failure:
        sys.exit(f"FAIL install: {failure}")
