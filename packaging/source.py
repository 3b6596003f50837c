#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""The release's source: the record of what a source tree was cut from, the
tree's copy for a build, and the source tarball.

    source.py record REPO RECORD
    source.py tree RECORD FROM TO
    source.py archive RECORD TREE PREFIX OUTPUT

record writes RECORD from the commit checked out in the git clone REPO: the
commit's id, its time and each of its files with its sha256 and mode. The
source tarball carries it as packaging/source-record, so that a release
made from the unpacked tarball, where there is no git, knows the commit and
its time, and builds the same bytes (packaging/release.sh).

tree copies RECORD's files from the tree FROM into TO, with RECORD itself,
and fails if a file is missing or differs from the record: a release
ships committed files only.

archive writes the gzip-compressed tarball OUTPUT of RECORD's files in TREE
(each checked against the record again) and of RECORD itself, as
packaging/source-record, each under PREFIX:
sorted, every time stamp the commit's, owned by root, the modes git
records. The same record and files give the same bytes wherever they come
from.
"""

import gzip
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile

# Where the record lies in a tree.
RECORD = "packaging/source-record"
# Its header: the licence (the file is the project's own, as reuse lint
# asks of every file of an unpacked tarball), then what it is.
HEADER = """\
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# What this source tree was cut from, written by packaging/source.py: the
# commit, its time (seconds since 1970), and each of its files with its
# sha256 and mode. A release made from this tree without git takes them
# from here, and refuses a file that differs.
"""


def git(repo, *args):
    return subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True,
                          text=True).stdout


def record(repo, output):
    commit = git(repo, "rev-parse", "HEAD").strip()
    time = git(repo, "log", "-1", "--format=%ct", commit).strip()
    lines = [HEADER, f"commit {commit}\n", f"time {time}\n"]
    for entry in git(repo, "ls-tree", "-r", "-z", "--full-tree", commit).split("\0"):
        if not entry:
            continue
        meta, path = entry.split("\t", 1)
        mode, kind, blob = meta.split()
        if kind != "blob" or mode not in ("100644", "100755"):
            sys.exit(f"source.py: {path} is a {kind} of mode {mode}: only plain files ship")
        data = subprocess.run(["git", "-C", repo, "cat-file", "blob", blob], check=True,
                              capture_output=True).stdout
        lines.append(f"{hashlib.sha256(data).hexdigest()} {mode[-3:]} {path}\n")
    with open(output, "w", encoding="utf-8") as f:
        f.write("".join(lines))


def read(path):
    """(commit, time, [(sha256, mode, path)]) of a record."""
    commit = time = None
    files = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            words = line.rstrip("\n").split(" ", 2)
            if words[0] == "commit":
                commit = words[1]
            elif words[0] == "time":
                time = int(words[1])
            else:
                files.append((words[0], int(words[1], 8), words[2]))
    if not commit or time is None or not files:
        sys.exit(f"source.py: {path} is not a source record")
    return commit, time, files


def tree(record_path, source, target):
    _, _, files = read(record_path)
    problems = []
    for digest, mode, path in files:
        origin = os.path.join(source, path)
        try:
            with open(origin, "rb") as f:
                data = f.read()
        except OSError as error:
            problems.append(f"{path}: {error.strerror}")
            continue
        if hashlib.sha256(data).hexdigest() != digest:
            problems.append(f"{path}: not the file the source record names")
            continue
        copy = os.path.join(target, path)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        with open(copy, "wb") as f:
            f.write(data)
        os.chmod(copy, mode)
    if problems:
        sys.exit("source.py: the tree is not the recorded source:\n  " + "\n  ".join(problems))
    shutil.copyfile(record_path, os.path.join(target, RECORD))


def archive(record_path, source, prefix, output):
    _, time, files = read(record_path)
    entries = {path: mode for _, mode, path in files}
    digests = {path: digest for digest, _, path in files}
    entries[RECORD] = 0o644
    folders = {os.path.dirname(path) for path in entries}
    while "" not in folders:
        folders |= {os.path.dirname(folder) for folder in folders}
    folders.discard("")

    def info(name, kind, mode, size=0):
        member = tarfile.TarInfo(prefix + name)
        member.type, member.mode, member.size, member.mtime = kind, mode, size, time
        member.uid = member.gid = 0
        member.uname = member.gname = "root"
        return member

    with open(output, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as z, \
            tarfile.open(fileobj=z, mode="w", format=tarfile.PAX_FORMAT) as tar:
        tar.addfile(info("", tarfile.DIRTYPE, 0o755))
        for name in sorted(folders | entries.keys()):
            if name in folders:
                tar.addfile(info(name + "/", tarfile.DIRTYPE, 0o755))
                continue
            with open(record_path if name == RECORD else os.path.join(source, name), "rb") as f:
                data = f.read()
            if name in digests and hashlib.sha256(data).hexdigest() != digests[name]:
                sys.exit(f"source.py: {name} is not the file the source record names")
            tar.addfile(info(name, tarfile.REGTYPE, entries[name], len(data)),
                        fileobj=io.BytesIO(data))


def main(argv):
    commands = {"record": (record, 2), "tree": (tree, 3), "archive": (archive, 4)}
    if not argv or argv[0] not in commands or len(argv) - 1 != commands[argv[0]][1]:
        sys.exit(__doc__)
    command, _ = commands[argv[0]]
    command(*argv[1:])


if __name__ == "__main__":
    main(sys.argv[1:])
