#!/usr/bin/env python3
"""Installs the build into a staging folder and checks what landed there.

    install_test.py CMAKE BUILD_DIR CONFIG

Runs `cmake --install --strip` with a prefix of its own under DESTDIR, as a
packager does, then runs the installed program and renders its manual page.
cmake --install rewrites the build tree's install_manifest.txt, the record
from which a real install is removed, so the test puts back what was there.
"""

import contextlib
import os
import subprocess
import sys
import tempfile

PREFIX = "/opt/hello-world"


class Failed(Exception):
    pass


def main(cmake, build_dir, config):
    record = os.path.join(build_dir, "install_manifest.txt")
    kept = open(record, "rb").read() if os.path.exists(record) else None
    try:
        staged_install(cmake, build_dir, config)
    finally:
        if kept is None:
            with contextlib.suppress(FileNotFoundError):
                os.remove(record)
        else:
            with open(record, "wb") as f:
                f.write(kept)


def staged_install(cmake, build_dir, config):
    with tempfile.TemporaryDirectory() as stage:
        subprocess.run([cmake, "--install", build_dir, "--config", config,
                        "--prefix", PREFIX, "--strip"],
                       env=dict(os.environ, DESTDIR=stage), check=True,
                       stdout=subprocess.DEVNULL)
        root = stage + PREFIX

        program = os.path.join(root, "bin", "hello-world")
        done = subprocess.run([program], capture_output=True, timeout=10)
        if (done.returncode, done.stdout, done.stderr) != (0, b"Hello, World!\n", b""):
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
