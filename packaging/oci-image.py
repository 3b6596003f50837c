#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Writes the release's container image: an OCI image layout, as one tar.

    oci-image.py RELEASE OUTPUT --version V --revision COMMIT --platforms FILE

RELEASE is a release folder (packaging/release.sh). Every Linux archive in
it whose SBOM names nothing loaded from the system (the static programs)
becomes one image of a multi-platform image index; OUTPUT gets the layout,
and OUTPUT.cdx.json its SBOM, made from the archives'. The index is named
localhost/hello-world:V, a name outside every registry's namespace:
containerd reads it from io.containerd.image.name, and tools of the
image-layout's own (podman, skopeo) take the tag V from
org.opencontainers.image.ref.name. Each image is also named on its own,
localhost/hello-world:V-PLATFORM (amd64, arm64-v8, ...), since a tool that
picks no platform (umoci) finds V ambiguous. Beside index.json, a Docker
manifest.json lists the same images under the same V-PLATFORM tags for
Docker's classic image store, which reads nothing else and keeps one
image per tag. Each image is FROM scratch
with one layer: /hello-world (0755) and, in /usr/share/doc/hello-world/,
LICENSE, THIRD-PARTY-NOTICES and licenses/ from the archive. Owners are 0,
every time is SOURCE_DATE_EPOCH, and nothing else varies, so the same
release gives the same bytes.
"""

import argparse
import datetime
import glob
import gzip
import hashlib
import io
import json
import os
import sys
import tarfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import components  # noqa: E402  (beside this file)

INDEX = "application/vnd.oci.image.index.v1+json"
MANIFEST = "application/vnd.oci.image.manifest.v1+json"
CONFIG = "application/vnd.oci.image.config.v1+json"
LAYER = "application/vnd.oci.image.layer.v1.tar+gzip"
NAME = "localhost/hello-world"
DOC = "usr/share/doc/hello-world"


class Layout:
    """The blobs of an image layout, by digest."""

    def __init__(self):
        self.blobs = {}

    def add(self, data, media_type, **extra):
        digest = "sha256:" + hashlib.sha256(data).hexdigest()
        self.blobs[digest] = data
        return {"mediaType": media_type, "digest": digest, "size": len(data), **extra}

    def add_json(self, document, media_type, **extra):
        return self.add(canonical(document), media_type, **extra)


def canonical(document):
    return json.dumps(document, sort_keys=True, separators=(",", ":")).encode()


def tar_of(files, epoch):
    """A tar of (path, mode, bytes or None for a folder), sorted, owned by 0."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for path, mode, data in sorted(files):
            info = tarfile.TarInfo(path)
            info.mode, info.mtime, info.uid, info.gid = mode, epoch, 0, 0
            info.uname = info.gname = ""
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def gzipped(data):
    buffer = io.BytesIO()
    # No name and a zero time in the gzip header: the bytes depend on the data alone.
    with gzip.GzipFile(fileobj=buffer, mode="wb", compresslevel=9, mtime=0, filename="") as out:
        out.write(data)
    return buffer.getvalue()


def platform_of(text):
    """An OCI platform from its short form: architecture[/variant]."""
    architecture, _, variant = text.partition("/")
    platform = {"architecture": architecture, "os": "linux"}
    if variant:
        platform["variant"] = variant
    return platform


def blob_path(descriptor):
    return "blobs/sha256/" + descriptor["digest"].split(":")[1]


def docker_tag(platform):
    """The platform in a tag: amd64, arm64-v8."""
    return "-".join(filter(None, (platform["architecture"], platform.get("variant"))))


def static_archives(release, platforms):
    """{archive path: platform} of the archives whose program loads nothing;
    PLATFORMS has a line for each archive whose target names one (its
    toolchain file's HELLO_OCI_PLATFORM): the archive's name, the platform."""
    known = dict(line.split() for line in open(platforms, encoding="utf-8") if line.strip())
    found = {}
    for archive in sorted(glob.glob(os.path.join(release, "hello-world-*-linux-*.tar.gz"))):
        sbom = json.load(open(archive + ".cdx.json", encoding="utf-8"))
        links = {p["value"] for c in sbom["components"] for p in c.get("properties", [])
                 if p["name"] == "hello-world:link"}
        if links == {"static"}:
            if os.path.basename(archive) not in known:
                raise SystemExit(f"{archive}: its target names no OCI platform")
            found[archive] = platform_of(known[os.path.basename(archive)])
    if not found:
        raise SystemExit(f"{release}: no static Linux program to make an image of")
    return found


def layer_files(archive):
    """The image's files, taken from the archive's install tree."""
    files = [(d, 0o755, None) for d in ("usr", "usr/share", "usr/share/doc", DOC)]
    with tarfile.open(archive) as tar:
        for member in tar.getmembers():
            path = member.name.split("/", 1)[1] if "/" in member.name else ""
            if path == "bin/hello-world":
                files.append(("hello-world", 0o755, tar.extractfile(member).read()))
            elif path.startswith("share/doc/hello-world/") and path.split("/")[3] in (
                    "LICENSE", "THIRD-PARTY-NOTICES", "licenses"):
                target = DOC + "/" + path.split("/", 3)[3]
                if member.isdir():
                    files.append((target, 0o755, None))
                else:
                    files.append((target, 0o644, tar.extractfile(member).read()))
    if not any(path == "hello-world" for path, _, _ in files):
        raise SystemExit(f"{archive}: no bin/hello-world")
    return files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("release")
    parser.add_argument("output")
    parser.add_argument("--version", required=True)
    parser.add_argument("--revision", required=True)
    parser.add_argument("--platforms", required=True,
                        help="lines of an archive's name and its OCI platform")
    args = parser.parse_args(argv)
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    created = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    created = created.strftime("%Y-%m-%dT%H:%M:%SZ")
    archives = static_archives(args.release, args.platforms)
    # No org.opencontainers.image.source: it is a URL, and the release has
    # none; the source tarball travels beside the image.
    annotations = {
        "org.opencontainers.image.created": created,
        "org.opencontainers.image.licenses": components.licence_of(
            [archive + ".cdx.json" for archive in archives]),
        "org.opencontainers.image.revision": args.revision,
        "org.opencontainers.image.title": "hello-world",
        "org.opencontainers.image.version": args.version,
    }

    layout = Layout()
    images = []
    docker = []
    for archive, platform in sorted(archives.items()):
        tar = tar_of(layer_files(archive), epoch)
        layer = layout.add(gzipped(tar), LAYER)
        config = layout.add_json({
            "created": created,
            **platform,
            "config": {"Entrypoint": ["/hello-world"]},
            "rootfs": {"type": "layers",
                       "diff_ids": ["sha256:" + hashlib.sha256(tar).hexdigest()]},
        }, CONFIG)
        images.append(layout.add_json({
            "schemaVersion": 2, "mediaType": MANIFEST, "config": config, "layers": [layer],
            "annotations": annotations,
        }, MANIFEST, platform=platform))
        docker.append({"Config": blob_path(config), "Layers": [blob_path(layer)],
                       "RepoTags": [f"{NAME}:{args.version}-{docker_tag(platform)}"]})
    index = layout.add_json({"schemaVersion": 2, "mediaType": INDEX, "manifests": images,
                             "annotations": annotations}, INDEX,
                            annotations={"io.containerd.image.name": f"{NAME}:{args.version}",
                                         "org.opencontainers.image.ref.name": args.version})
    named = [{**image, "annotations": {
        "io.containerd.image.name": f"{NAME}:{args.version}-{docker_tag(image['platform'])}",
        "org.opencontainers.image.ref.name": f"{args.version}-{docker_tag(image['platform'])}"}}
        for image in images]

    files = [("blobs", 0o755, None), ("blobs/sha256", 0o755, None),
             ("oci-layout", 0o644, canonical({"imageLayoutVersion": "1.0.0"})),
             ("index.json", 0o644, canonical({"schemaVersion": 2, "mediaType": INDEX,
                                              "manifests": [index] + named})),
             ("manifest.json", 0o644, canonical(docker))]
    files += [(blob_path({"digest": digest}), 0o644, data)
              for digest, data in layout.blobs.items()]
    with open(args.output, "wb") as out:
        out.write(tar_of(files, epoch))
    # The SBOM names the image by its digests too, as a registry or an
    # engine shows them once it is loaded: the index, and each platform's
    # manifest and layer.
    digests = [{"name": "hello-world:oci-index", "value": index["digest"]}]
    digests += [{"name": "hello-world:oci-manifest", "value": " ".join((
        "/".join(filter(None, (image["platform"]["architecture"],
                               image["platform"].get("variant")))),
        image["digest"], json.loads(layout.blobs[image["digest"]])["layers"][0]["digest"]))}
        for image in images]
    components.repackaged(args.output, args.output + ".cdx.json",
                          [archive + ".cdx.json" for archive in sorted(archives)],
                          properties=digests, kind="container")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
