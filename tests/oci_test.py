#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""Checks the release's container image, hello-world-<version>-oci.tar.

    oci_test.py OUTDIR VERSION PLATFORMS

PLATFORMS has a line for each archive whose target names an OCI platform
(packaging/release.sh writes it from the toolchain files): the archive's
name, then the platform as architecture[/variant].

- the layout walks cleanly: its first reference, named
  localhost/hello-world:VERSION (io.containerd.image.name) and VERSION
  (org.opencontainers.image.ref.name), is an image index, and each image
  of it follows under VERSION-PLATFORM, which leads skopeo and umoci to
  that platform's image; every blob's digest and size as its descriptor says;
  one image for each static Linux program of the release (an archive whose
  SBOM names nothing loaded from the system), with the platform of its
  processor;
- each image: one gzip layer that Python's tarfile reads to its end blocks, whose
  digest uncompressed is the config's diff_id, holding /hello-world (0755,
  owner 0, the very bytes of the archive's bin/hello-world), the licence
  and the notices, all stamped with the image's creation time; a config
  with Entrypoint ["/hello-world"], the platform, and no history or labels;
- manifest.json lists the same images for Docker's classic store, each
  tagged localhost/hello-world:VERSION-PLATFORM, and skopeo's docker-archive
  reads every tag under that name; INSTALL.md's docker lines load the
  archive and run names it holds;
- the image's SBOM gives the image's SHA-256, the digests of its index
  and of each platform's manifest and layer, and each archive's program
  and parts under the archive's name;
- skopeo reads each platform's os, architecture and entrypoint;
- runc runs each platform this machine does not run itself, under
  qemu-user-static in a binfmt_misc of the test's own user namespace,
  and each prints the line;
- as root: the amd64 image, run by crun, writes the 14 bytes and exits 0,
  and with /dev/full as its standard output reports and exits 1; the
  INSTALL.md's podman lines, as they stand, pull this machine's image as
  localhost/hello-world:VERSION and run it (where podman's default runtime
  starts no container here, with the flags that let runc, and this says
  so); Debian's Docker
  (a dockerd of the test's own) loads the archive and runs the amd64 and
  386 tags with --pull=never, the line with status 0 and status 1 on
  /dev/full; and containerd (likewise its own) takes INSTALL.md's ctr
  lines: it imports the archive and runs the image by its name.

Prints each failure and exits 1 if there was any.
"""

import datetime
import gzip
import hashlib
import io
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time

from promises import LINE, REPORT

INDEX = "application/vnd.oci.image.index.v1+json"
MANIFEST = "application/vnd.oci.image.manifest.v1+json"
NAME = "localhost/hello-world"
failures = []


def fail(what):
    failures.append(what)
    print(f"FAIL {what}")


def static_programs(out, platforms):
    """{platform: (bin/hello-world bytes, archive name)} of the static Linux
    archives, those whose SBOM names nothing loaded from the system, by
    their platform as architecture[/variant] (arm/v5 and arm/v7 are two)."""
    programs = {}
    for line in open(platforms, encoding="utf-8"):
        if not line.strip():
            continue
        name, platform = line.split()
        archive = os.path.join(out, name)
        sbom = json.load(open(archive + ".cdx.json", encoding="utf-8"))
        if any(p["value"] == "dynamic" for c in sbom["components"]
               for p in c.get("properties", [])):
            continue
        with tarfile.open(archive) as tar:
            member = next(m for m in tar.getmembers() if m.name.endswith("/bin/hello-world"))
            programs[platform] = (tar.extractfile(member).read(), name)
    return programs


def check_sbom(out, archive, programs, digests):
    """The image's SBOM: the image's hash, its index's, manifests' and
    layers' digests (DIGESTS, as the layout has them), and each archive's
    program and parts, under the archive's name."""
    sbom = json.load(open(archive + ".cdx.json", encoding="utf-8"))
    image = hashlib.sha256(open(archive, "rb").read()).hexdigest()
    if sbom["metadata"]["component"]["hashes"] != [{"alg": "SHA-256", "content": image}]:
        fail("the image's SBOM does not give the image's SHA-256")
    given = sorted((p["name"], p["value"])
                   for p in sbom["metadata"]["component"].get("properties", []))
    if given != sorted(digests):
        fail(f"the image's SBOM gives the digests {given}, the image has {sorted(digests)}")
    found = {c["bom-ref"]: c for c in sbom["components"]}
    archives_components = 0
    for platform, (program, name) in sorted(programs.items()):
        own = json.load(open(os.path.join(out, name + ".cdx.json"), encoding="utf-8"))
        archives_components += len(own["components"])
        expected = {f"{name}/{c['bom-ref']}": c for c in own["components"]}
        if {ref: found.get(ref, {}).get("hashes") for ref in expected} != {
                ref: c.get("hashes") for ref, c in expected.items()}:
            fail(f"the image's SBOM does not hold {name}'s components")
        digest = [{"alg": "SHA-256", "content": hashlib.sha256(program).hexdigest()}]
        if found.get(f"{name}/hello-world", {}).get("hashes") != digest:
            fail(f"the image's SBOM does not give the {platform} program's SHA-256")
    if len(found) != archives_components:
        fail("the image's SBOM holds components that no archive's has")


def blob(layout, descriptor):
    """The bytes a descriptor points at, checked against its digest and size."""
    algorithm, digest = descriptor["digest"].split(":")
    path = os.path.join(layout, "blobs", algorithm, digest)
    if not os.path.isfile(path):
        fail(f"no blob {descriptor['digest']}")
        return b"{}"
    data = open(path, "rb").read()
    if hashlib.sha256(data).hexdigest() != digest or len(data) != descriptor["size"]:
        fail(f"blob {descriptor['digest']}: {len(data)} bytes, not the digest and size "
             f"{descriptor['size']} of its descriptor")
    return data


def path_of(descriptor):
    return "blobs/" + descriptor["digest"].replace(":", "/")


def check_layer(data, program, created):
    """The layer's files, read strictly; returns the layer uncompressed."""
    tar_bytes = gzip.decompress(data)
    try:
        with tarfile.open(fileobj=io.BytesIO(tar_bytes), mode="r:", errorlevel=2) as tar:
            members = {m.name: m for m in tar.getmembers()}
            # tarfile stops at a missing end without a word: two zero blocks
            # must follow the last member.
            if tar_bytes[tar.offset:tar.offset + 1024] != bytes(1024):
                fail("a layer has no end-of-archive blocks")
            entry = members.get("hello-world")
            if not entry or entry.mode != 0o755 or entry.uid or entry.gid:
                fail(f"no /hello-world with mode 0755 and owner 0: {entry}")
            elif tar.extractfile(entry).read() != program:
                fail("/hello-world is not the archive's bin/hello-world")
            for name in ("LICENSE", "THIRD-PARTY-NOTICES"):
                if f"usr/share/doc/hello-world/{name}" not in members:
                    fail(f"no /usr/share/doc/hello-world/{name}")
            stamps = {m.mtime for m in members.values()}
            if stamps != {created}:
                fail(f"the files' times are {sorted(stamps)}, not {created}")
    except (tarfile.TarError, EOFError) as error:
        fail(f"a layer is not a whole tar: {error}")
    return tar_bytes


def short(platform):
    """An OCI platform as architecture[/variant]."""
    return "/".join(filter(None, (platform.get("architecture"), platform.get("variant"))))


def walk(layout, version, programs, digests):
    """Checks the layout; returns {platform: layer tar bytes}, and adds to
    DIGESTS the index's digest and each platform's manifest and layer
    digests, as the image's SBOM gives them."""
    if json.load(open(os.path.join(layout, "oci-layout"))) != {"imageLayoutVersion": "1.0.0"}:
        fail("oci-layout is not version 1.0.0")
    top = json.load(open(os.path.join(layout, "index.json")))
    refs = top.get("manifests", [])
    names = {"io.containerd.image.name": f"{NAME}:{version}",
             "org.opencontainers.image.ref.name": version}
    if not refs or refs[0].get("mediaType") != INDEX or refs[0].get("annotations") != names:
        fail(f"index.json does not begin with an image index named {names}: {refs}")
        return {}
    index = json.loads(blob(layout, refs[0]))
    # Then each image under a name of its own, for tools that pick no
    # platform from an index.
    tags = [f"{version}-{short(entry.get('platform', {})).replace('/', '-')}"
            for entry in index.get("manifests", [])]
    named = [{**entry, "annotations": {"io.containerd.image.name": f"{NAME}:{tag}",
                                       "org.opencontainers.image.ref.name": tag}}
             for entry, tag in zip(index.get("manifests", []), tags)]
    if refs[1:] != named:
        fail(f"index.json does not name each image of the index on its own: {refs[1:]}")
    digests.append(("hello-world:oci-index", refs[0]["digest"]))
    created = index.get("annotations", {}).get("org.opencontainers.image.created", "")
    for key in ("version", "licenses", "revision", "created"):
        if not index.get("annotations", {}).get(f"org.opencontainers.image.{key}"):
            fail(f"the index has no org.opencontainers.image.{key} annotation")
    # The source's annotation is a URL where there is one; the release has
    # none to give (its source tarball travels beside the image).
    source = index.get("annotations", {}).get("org.opencontainers.image.source")
    if source is not None and not re.match(r"[a-z][a-z0-9+.-]*://\S+$", source):
        fail(f"org.opencontainers.image.source is not a URL: {source}")
    epoch = int(datetime.datetime.strptime(created, "%Y-%m-%dT%H:%M:%SZ").replace(
        tzinfo=datetime.timezone.utc).timestamp()) if created else 0
    layers = {}
    docker = json.load(open(os.path.join(layout, "manifest.json")))
    if len(docker) != len(index.get("manifests", [])):
        fail(f"manifest.json has {len(docker)} images, the index "
             f"{len(index.get('manifests', []))}")
    for entry in index.get("manifests", []):
        platform = entry.get("platform", {})
        architecture, name = platform.get("architecture"), short(platform)
        manifest = json.loads(blob(layout, entry))
        config = json.loads(blob(layout, manifest["config"]))
        if entry.get("mediaType") != MANIFEST or len(manifest.get("layers", [])) != 1:
            fail(f"{name}: not an image manifest with one layer")
            continue
        if platform.get("os") != "linux" or config.get("os") != "linux" or \
                config.get("architecture") != architecture or \
                config.get("variant") != platform.get("variant"):
            fail(f"{name}: platform {platform}, config os {config.get('os')}, architecture "
                 f"{config.get('architecture')} and variant {config.get('variant')}")
        if config.get("config", {}).get("Entrypoint") != ["/hello-world"]:
            fail(f"{name}: the entrypoint is {config.get('config')}")
        if "history" in config or config.get("config", {}).get("Labels"):
            fail(f"{name}: the config has history or labels")
        if name not in programs:
            fail(f"an image for {name}, which has no static program")
            continue
        tar_bytes = check_layer(blob(layout, manifest["layers"][0]), programs[name][0], epoch)
        if config.get("rootfs", {}).get("diff_ids") != [
                "sha256:" + hashlib.sha256(tar_bytes).hexdigest()]:
            fail(f"{name}: the diff_id is not the layer's digest")
        layers[name] = tar_bytes
        digests.append(("hello-world:oci-manifest", " ".join(
            (name, entry["digest"], manifest["layers"][0]["digest"]))))
        tag = name.replace("/", "-")
        expected = {"Config": path_of(manifest["config"]), "Layers": [path_of(
            manifest["layers"][0])], "RepoTags": [f"{NAME}:{version}-{tag}"]}
        if expected not in docker:
            fail(f"manifest.json has no {expected}")
    if set(layers) != set(programs):
        fail(f"images for {sorted(layers)}, static programs for {sorted(programs)}")
    return layers


def run(command, **options):
    # Standard input is never the caller's: CI may run this with it closed,
    # and a runtime that hands its descriptors to the container fails then.
    return subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL, **options)


def readme_lines(tool, version, archive):
    """INSTALL.md's command lines for TOOL, for this release's image, from
    its Containers section up to the image's signatures (which
    tests/release/image-signatures.sh checks)."""
    readme = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "INSTALL.md"),
                  encoding="utf-8").read()
    readme = readme[readme.index("## Containers"):readme.index("### The image's signatures")]
    # Split first: the archive's path may hold a space.
    return [[word.replace("<version>", version).replace(os.path.basename(archive), archive)
             for word in shlex.split(line)]
            for line in re.findall(rf"^    ({tool} .*)$", readme, re.M)]


def check_docker_names(layout, archive, version):
    """Docker's classic store reads manifest.json: skopeo's docker-archive
    reads it too, and finds each tag, outside docker.io/library; the
    INSTALL.md's docker run lines name images the archive holds."""
    tags = set()
    for entry in json.load(open(os.path.join(layout, "manifest.json"))):
        for tag in entry["RepoTags"]:
            found = run(["skopeo", "inspect", f"docker-archive:{archive}:{tag}"])
            if found.returncode:
                fail(f"skopeo docker-archive: {found.stderr}")
                continue
            seen = json.loads(found.stdout)
            tags.add(tag)
            platform = tag[len(f"{NAME}:{version}-"):]
            if seen["Name"] != NAME or platform.split("-")[0] != seen["Architecture"]:
                fail(f"skopeo docker-archive reads {tag} as {seen['Name']}, "
                     f"{seen['Architecture']}")
    lines = readme_lines("docker", version, archive)
    if ["docker", "load", "-i", archive] not in lines:
        fail(f"INSTALL.md has no 'docker load -i' of the image: {lines}")
    for line in lines:
        if line[:2] != ["docker", "run"]:
            continue
        if "--pull=never" not in line:
            fail(f"INSTALL.md's {shlex.join(line)} may pull from a registry (no --pull=never)")
        if line[-1] not in tags | {f"{NAME}:{version}"}:
            fail(f"INSTALL.md runs {line[-1]}, which the image archive does not name")


def check_podman(archive, version):
    """The INSTALL.md's podman lines, as they stand: the pull takes this
    machine's image of the index under the index's own name, and the run
    prints the line. Where this machine lets podman's default runtime
    start no container, the run is made again with the flags it needs
    here, and this says which and why."""
    lines = readme_lines("podman", version, archive)
    if [line[:2] for line in lines] != [["podman", "pull"], ["podman", "run"]]:
        fail(f"INSTALL.md's podman lines are not one pull and one run: {lines}")
        return
    if "--pull=never" not in lines[1]:
        fail(f"INSTALL.md's {shlex.join(lines[1])} may pull from a registry (no --pull=never)")
    pulled = run(lines[0], timeout=300)
    seen = run(["podman", "image", "inspect", "--format", "{{.Architecture}}", f"{NAME}:{version}"])
    if pulled.returncode or seen.stdout.strip() != b"amd64":
        fail(f"{shlex.join(lines[0])}: {pulled.stdout + pulled.stderr}; "
             f"{NAME}:{version} is {seen.stdout + seen.stderr}")
        return
    ran = run(lines[1], timeout=120)
    refused = re.search(rb"setrlimit|cgroups in hybrid mode", ran.stderr)
    if ran.returncode == 126 and refused:
        # crun cannot set the container's limits without CAP_SYS_RESOURCE,
        # nor work with a hybrid cgroup layout; runc, with limits it may
        # keep, can.
        flags = ["--runtime", "runc", "--ulimit", "nofile=1024:1024",
                 "--ulimit", "nproc=1024:1024"]
        print(f"{shlex.join(lines[1])}: {ran.stderr.decode().strip()}; "
              f"run again with {shlex.join(flags)}")
        ran = run([*lines[1][:2], *flags, *lines[1][2:]], timeout=120)
    if (ran.returncode, ran.stdout) != (0, LINE):
        fail(f"{shlex.join(lines[1])}: status {ran.returncode}, {ran.stdout + ran.stderr}")
    run(["podman", "rmi", f"{NAME}:{version}"])


def check_docker(archive, version):
    """Debian's Docker for real: a dockerd of the test's own, with its data,
    exec root, pid file and socket in a folder of its own and no network,
    loads the archive by INSTALL.md's load line and runs the amd64 and 386
    tags as its run lines do (--pull=never): the line and status 0, and
    status 1 with /dev/full as standard output. The daemon is stopped by
    its PID."""
    lines = readme_lines("docker", version, archive)
    if ["docker", "load", "-i", archive] not in lines:
        return  # check_docker_names says so
    with tempfile.TemporaryDirectory() as home:
        socket = f"unix://{home}/docker.sock"
        log = os.path.join(home, "dockerd.log")
        with open(log, "wb") as out:
            daemon = subprocess.Popen(
                ["/usr/sbin/dockerd", "--iptables=false", "--ip-masq=false", "--bridge=none",
                 "--storage-driver=overlay2", f"--data-root={home}/data",
                 f"--exec-root={home}/exec", f"--pidfile={home}/docker.pid", "-H", socket],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        docker = ["/usr/bin/docker", "-H", socket]
        try:
            wait_for(daemon, [*docker, "version"])
            loaded = run([*docker, "load", "-i", archive], timeout=300)
            if loaded.returncode:
                fail(f"docker load: {loaded.stdout + loaded.stderr}")
                return
            for tag in ("amd64", "386"):
                image = f"{NAME}:{version}-{tag}"
                command = [*docker, "run", "--rm", "--pull=never", image]
                ran = run(command, timeout=120)
                if (ran.returncode, ran.stdout) != (0, LINE):
                    fail(f"docker run {image}: status {ran.returncode}, "
                         f"{ran.stdout + ran.stderr}")
                full = subprocess.run(command, stdin=subprocess.DEVNULL,
                                      stdout=open("/dev/full", "wb"), stderr=subprocess.PIPE,
                                      timeout=120)
                if full.returncode != 1:
                    fail(f"docker run {image} >/dev/full: status {full.returncode}")
        finally:
            stop(daemon, log)
            unmount_under(home)


def unmount_under(folder):
    """Unmounts what a daemon left mounted under FOLDER, deepest first:
    dockerd 20.10 bind-mounts its data root onto itself and leaves that
    mount when it stops, where the folder is no file system of its own."""
    points = []
    with open("/proc/self/mountinfo") as mounts:
        for line in mounts:
            # The mount point, with the kernel's octal escapes undone.
            point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m[1], 8)), line.split()[4])
            if point.startswith(os.path.realpath(folder) + "/"):
                points.append(point)
    for point in sorted(points, key=len, reverse=True):
        run(["umount", "--lazy", point])


def wait_for(daemon, probe):
    """Waits up to a minute until the daemon answers PROBE, or has ended."""
    for _ in range(120):
        if daemon.poll() is not None or run(probe).returncode == 0:
            return
        time.sleep(0.5)


def stop(daemon, log):
    """Stops a daemon by its PID; prints the end of its log if it failed."""
    daemon.terminate()
    try:
        daemon.wait(timeout=60)
    except subprocess.TimeoutExpired:
        daemon.kill()
        daemon.wait()
    if daemon.returncode not in (0, -signal.SIGTERM):
        print(open(log, errors="replace").read()[-2000:])


def check_containerd(archive, version):
    """containerd for real: a containerd of the test's own (its root, state
    and socket in a folder of its own, without its Kubernetes service)
    takes INSTALL.md's ctr lines as they stand: the import, then the run
    of the image's name for this machine's platform, the line and status
    0. (ctr copies the output through a pipe of its own, so /dev/full
    tells nothing.)"""
    lines = readme_lines("ctr", version, archive)
    if [line[:3] for line in lines] != [["ctr", "images", "import"], ["ctr", "run", "--rm"]] \
            or lines[1][-2] != f"{NAME}:{version}":
        fail(f"INSTALL.md's ctr lines are not one import and one run of {NAME}:{version}: {lines}")
        return
    with tempfile.TemporaryDirectory() as home:
        config = os.path.join(home, "config.toml")
        with open(config, "w") as f:
            f.write(f'version = 2\nroot = "{home}/root"\nstate = "{home}/state"\n'
                    f'[grpc]\n  address = "{home}/containerd.sock"\n'
                    '[plugins."io.containerd.grpc.v1.cri"]\n  disable = true\n')
        log = os.path.join(home, "containerd.log")
        with open(log, "wb") as out:
            daemon = subprocess.Popen(["containerd", "--config", config], stdin=subprocess.DEVNULL,
                                      stdout=out, stderr=subprocess.STDOUT)
        ctr = ["ctr", "--address", f"{home}/containerd.sock"]
        try:
            wait_for(daemon, [*ctr, "version"])
            imported = run([*ctr, *lines[0][1:]], timeout=300)
            if imported.returncode:
                fail(f"{shlex.join(lines[0])}: {imported.stdout + imported.stderr}")
                return
            ran = run([*ctr, *lines[1][1:]], timeout=120)
            if (ran.returncode, ran.stdout) != (0, LINE):
                fail(f"{shlex.join(lines[1])}: status {ran.returncode}, {ran.stdout + ran.stderr}")
        finally:
            stop(daemon, log)


def check_by_platform_names(layout, version, layers):
    """Each platform's own name leads skopeo and umoci, which picks no
    platform from an index, to that platform's image: umoci unpacks the
    very program of its layer."""
    for name, tar_bytes in layers.items():
        tag = f"{version}-{name.replace('/', '-')}"
        seen = run(["skopeo", "inspect", f"oci:{layout}:{tag}"])
        if seen.returncode or json.loads(seen.stdout)["Architecture"] != name.split("/")[0]:
            fail(f"skopeo inspect oci:…:{tag}: {seen.stdout + seen.stderr}")
        with tempfile.TemporaryDirectory() as home:
            bundle = os.path.join(home, "bundle")
            unpacked = run(["umoci", "unpack", "--rootless", "--image", f"{layout}:{tag}", bundle])
            with tarfile.open(fileobj=io.BytesIO(tar_bytes)) as tar:
                program = tar.extractfile("hello-world").read()
            path = os.path.join(bundle, "rootfs", "hello-world")
            if unpacked.returncode or not os.path.exists(path) or \
                    open(path, "rb").read() != program:
                fail(f"umoci unpack --image …:{tag}: status {unpacked.returncode}, "
                     f"{unpacked.stderr.decode(errors='replace').strip()}")


# The qemu-user-static handler (its binfmt.d file) of each platform this
# machine does not run itself.
QEMU_OF = {"arm64/v8": "aarch64", "arm/v7": "arm", "arm/v5": "arm", "mipsle": "mipsel",
           "mips64le": "mips64el", "ppc64le": "ppc64le", "riscv64": "riscv64", "s390x": "s390x"}
# In a user and mount namespace of the test's own: a binfmt_misc of that
# namespace (Linux 6.7 and later give one), each handler registered with F
# so that the kernel opens qemu now, then runc for each bundle.
FOREIGN_RUNS = """set -e
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
for handler in "$1"/handlers/*; do cat "$handler" >/proc/sys/fs/binfmt_misc/register; done
for bundle in "$1"/bundles/*; do
    status=0
    runc --root "$1/runc" run --bundle "$bundle" "hello-world-$$-${bundle##*/}" \
        >"$bundle.out" 2>"$bundle.err" </dev/null || status=$?
    echo "$status" >"$bundle.status"
done
"""


def check_foreign_platforms(layers):
    """Every platform of the image that this machine does not run itself,
    run by runc: in a user namespace of the test's own with its own
    binfmt_misc, whose handlers are qemu-user-static unpacked from its
    Debian package, never installed. The machine's own binfmt_misc is
    never touched: installing qemu-user-static could register handlers
    for the whole machine, after which a cross test that forgot its
    emulator would pass."""
    foreign = sorted(set(layers) & set(QEMU_OF))
    with tempfile.TemporaryDirectory() as home:
        got = run(["apt-get", "download", "qemu-user-static"], cwd=home)
        debs = [f for f in os.listdir(home) if f.endswith(".deb")]
        if got.returncode or len(debs) != 1:
            fail(f"apt-get download qemu-user-static: {got.stdout + got.stderr}")
            return
        qemu = os.path.join(home, "qemu")
        subprocess.run(["dpkg-deb", "-x", os.path.join(home, debs[0]), qemu], check=True)
        os.makedirs(os.path.join(home, "handlers"))
        for handler in sorted({QEMU_OF[name] for name in foreign}):
            line = open(os.path.join(qemu, "usr/lib/binfmt.d", f"qemu-{handler}.conf")).read()
            fields = line.strip().split(":")
            fields[-2] = os.path.join(qemu, "usr/bin", f"qemu-{handler}-static")
            fields[-1] = "F"
            with open(os.path.join(home, "handlers", handler), "w") as f:
                f.write(":".join(fields))
        for name in foreign:
            bundle = os.path.join(home, "bundles", name.replace("/", "-"))
            os.makedirs(os.path.join(bundle, "rootfs"))
            with tarfile.open(fileobj=io.BytesIO(layers[name])) as tar:
                tar.extractall(os.path.join(bundle, "rootfs"))
            run(["runc", "spec", "--rootless"], cwd=bundle, check=True)
            config = json.load(open(os.path.join(bundle, "config.json")))
            config["process"].update(args=["/hello-world"], terminal=False)
            config["root"]["readonly"] = True
            # The container's root is the namespace's root, whoever made it.
            config["linux"]["uidMappings"] = config["linux"]["gidMappings"] = [
                {"containerID": 0, "hostID": 0, "size": 1}]
            json.dump(config, open(os.path.join(bundle, "config.json"), "w"))
        done = run(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                    FOREIGN_RUNS, "sh", home], timeout=600)
        if done.returncode and b"binfmt_misc" in done.stderr:
            print("this kernel gives a user namespace no binfmt_misc of its own (Linux 6.7 "
                  f"and later do), so the foreign platforms were not run: {done.stderr}")
            return
        if done.returncode:
            fail(f"the foreign platforms' runs: {done.stdout + done.stderr}")
            return
        ran = []
        for name in foreign:
            bundle = os.path.join(home, "bundles", name.replace("/", "-"))
            found = (open(bundle + ".status").read().strip(), open(bundle + ".out", "rb").read(),
                     open(bundle + ".err", "rb").read())
            if found != ("0", LINE, b""):
                fail(f"runc, {name} under qemu-user-static: status, output and error {found}")
            else:
                ran.append(name)
    print(f"runc ran the image for {', '.join(ran)}, each under its qemu-user-static "
          "in a binfmt_misc of the test's own")


def check_with_tools(layout, archive, version, layers):
    reference = f"oci:{layout}:{version}"
    for name in layers:
        architecture, _, variant = name.partition("/")
        chosen = ["--override-arch", architecture] + (
            ["--override-variant", variant] if variant else [])
        inspected = run(["skopeo", "inspect", *chosen, reference])
        config = run(["skopeo", "inspect", "--config", *chosen, reference])
        if inspected.returncode or config.returncode:
            fail(f"skopeo inspect {name}: {inspected.stderr + config.stderr}")
            continue
        # skopeo 1.9 names no variant in its inspect output: the config does.
        seen, chose = json.loads(inspected.stdout), json.loads(config.stdout)
        entrypoint = chose["config"].get("Entrypoint")
        expected = ("linux", architecture, variant or None, ["/hello-world"])
        if (seen["Os"], seen["Architecture"], chose.get("variant"), entrypoint) != expected:
            fail(f"skopeo sees {seen['Os']}/{seen['Architecture']}/{chose.get('variant')}, "
                 f"{entrypoint}")
    check_by_platform_names(layout, version, layers)
    check_docker_names(layout, archive, version)
    check_foreign_platforms(layers)
    if os.geteuid() != 0:
        print("crun and podman left out: they need root")
        return
    with tempfile.TemporaryDirectory() as bundle:
        rootfs = os.path.join(bundle, "rootfs")
        os.mkdir(rootfs)
        with tarfile.open(fileobj=io.BytesIO(layers["amd64"])) as tar:
            tar.extractall(rootfs)
        run(["crun", "spec"], cwd=bundle, check=True)
        config = json.load(open(os.path.join(bundle, "config.json")))
        config["process"].update(args=["/hello-world"], terminal=False)
        config["root"]["readonly"] = True
        json.dump(config, open(os.path.join(bundle, "config.json"), "w"))
        # crun refuses a hybrid cgroup layout: run it in a mount namespace of
        # its own without the cgroup v2 mount, and with no cgroup manager.
        crun = ("umount /sys/fs/cgroup/unified 2>/dev/null; "
                "exec crun --cgroup-manager=disabled run --bundle \"$1\" \"$2\"")
        full = (1, None, REPORT + b": No space left on device\n")
        # With standard output closed crun gives up before the program
        # runs, as INSTALL.md says.
        refused = (1, None, b"fchown std stream 1: Bad file descriptor")
        for name, stdout, expect in (("plain", subprocess.PIPE, (0, LINE, b"")),
                                     ("full", open("/dev/full", "wb"), full),
                                     ("closed", subprocess.DEVNULL, refused)):
            done = subprocess.run(["unshare", "-m", "sh", "-c", crun, "sh", bundle,
                                   f"hello-world-test-{os.getpid()}-{name}"],
                                  stdin=subprocess.DEVNULL, stdout=stdout,
                                  stderr=subprocess.PIPE, timeout=60,
                                  preexec_fn=(lambda: os.close(1)) if name == "closed" else None)
            found = (done.returncode, done.stdout, done.stderr)
            if name == "closed":
                found = (found[0], found[1], expect[2] if expect[2] in found[2] else found[2])
            if found != expect:
                fail(f"crun, standard output {name}: status, output and error {found}")
    check_podman(archive, version)
    check_docker(archive, version)
    check_containerd(archive, version)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, version, platforms = argv
    archive = os.path.join(out, f"hello-world-{version}-oci.tar")
    with tempfile.TemporaryDirectory() as layout:
        try:
            with tarfile.open(archive, errorlevel=2) as tar:
                tar.extractall(layout)
        except (OSError, tarfile.TarError) as error:
            fail(f"{archive}: {error}")
            return 1
        programs = static_programs(out, platforms)
        digests = []
        layers = walk(layout, version, programs, digests)
        check_sbom(out, archive, programs, digests)
        if layers and shutil.which("skopeo"):
            check_with_tools(layout, archive, version, layers)
        elif layers:
            fail("skopeo is needed to check the image (Debian package skopeo)")
    if not failures:
        print(f"the image {os.path.basename(archive)} passes its checks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
