#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a signed release's image signatures as INSTALL.md has a user
# check them:
#
#     tests/release/image-signatures.sh OUTDIR
#
# The image is pushed, with INSTALL.md's line, to a registry on localhost
# (Debian's docker-registry, in the check's folder), its signatures
# unpacked, and registries.d and policy.json written from INSTALL.md's
# lines, with the check's own folders for the system's; then skopeo and
# podman (as root only) pull it, and refuse it unsigned, signed by another
# key, and under another tag. skopeo and podman read registries.d from
# /etc/containers only: there, a copy of the machine's folder with the
# check's files, in a mount namespace of its own.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
signatures=$(find "$out" -maxdepth 1 -name 'hello-world-*-oci-signatures.tar' -printf '%f\n')
if [ ! -f "$out/SHA256SUMS.asc" ]; then
    echo "::: this release is unsigned: its image has no signatures to check"
    exit 0
fi
if [ -z "$signatures" ]; then
    fail "a signed release without hello-world-<version>-oci-signatures.tar"
    exit "$failed"
fi
version=${signatures#hello-world-}
version=${version%-oci-signatures.tar}
readme=$tests/../INSTALL.md
echo "::: $signatures, as INSTALL.md checks the image"

# Credentials, which the registry asks none of, from a file of the
# check's own: as a user other than root, skopeo and podman would read
# /run/containers/<uid>/auth.json. (Not exported: docker-registry takes
# any REGISTRY_* variable for its own configuration.)
auth=(env REGISTRY_AUTH_FILE="$work/auth.json")
echo '{}' >"$work/auth.json"
# podman with its store, its run state and its events in the check's
# folder; as root only (its locks are the machine's, in /dev/shm), as
# tests/oci_test.py runs it.
podman_=(podman --root "$work/podman/root" --runroot "$work/podman/run" --tmpdir "$work/podman/tmp"
    --events-backend none --storage-driver vfs)
if [ "$(id -u)" -ne 0 ]; then
    echo "::: podman left out: it needs root"
    podman_=()
fi
# The registry, on a port free now.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
registry=127.0.0.1:$port
printf '%s\n' "version: 0.1" "storage:" "  filesystem:" "    rootdirectory: $work/registry" \
    "http:" "  addr: $registry" >"$work/registry.yml"
docker-registry serve "$work/registry.yml" >"$work/registry.log" 2>&1 &
servers+=($!)
started "$work/registry.log" 'listening on' || { fail "docker-registry did not start" && exit "$failed"; }

# stanza FILE: INSTALL.md's lines that write FILE, with the check's
# registry and folders in place of the user's.
# (Of the machine's own, only what names registries: the rest, such as
# networks/, may be root's alone.)
etc=$work/etc-containers
mkdir -p "$etc/registries.d" "$work/sigstore"
for file in /etc/containers/registries.conf /etc/containers/registries.conf.d; do
    [ ! -e "$file" ] || cp -a "$file" "$etc/"
done
stanza() {
    sed -n "\\|^    cat >$1 <<'END'\$|,/^    END\$/p" "$readme" | sed -e '1d' -e '$d' -e 's/^    //' \
        -e "s|<registry>|$registry|g" -e "s|/var/lib/containers/sigstore|$work/sigstore|g" \
        -e "s|/etc/containers/keys/hello-world.gpg|$work/hello-world.gpg|g"
}
stanza /etc/containers/registries.d/hello-world.yaml >"$etc/registries.d/hello-world.yaml"
stanza /etc/containers/policy.json >"$etc/policy.json"
grep -q "$work/sigstore" "$etc/registries.d/hello-world.yaml" ||
    fail "INSTALL.md's registries.d file names no lookaside: $(cat "$etc/registries.d/hello-world.yaml")"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$etc/policy.json" ||
    fail "INSTALL.md's policy.json is not JSON: $(cat "$etc/policy.json")"
cp "$out/hello-world-archive-keyring.gpg" "$work/hello-world.gpg"
for line in "    tar -xf $signatures -C /var/lib/containers/sigstore" \
    "    install -D -m 644 hello-world-archive-keyring.gpg /etc/containers/keys/hello-world.gpg"; do
    grep -qxF "${line//$version/<version>}" "$readme" || fail "INSTALL.md has no line '$line'"
done
push=$(sed -n 's/^    skopeo copy --all --preserve-digests /skopeo copy --all --preserve-digests /p' "$readme")
[ -n "$push" ] || fail "INSTALL.md has no skopeo line that pushes the image"
read -r -a push <<<"${push//<version>/$version}"
push=("${push[@]//<registry>/$registry}")
push=("${push[@]/oci-archive:hello-world-/oci-archive:$out/hello-world-}")
if ! "${auth[@]}" "${push[@]}" --dest-tls-verify=false >"$work/push.log" 2>&1; then
    cat "$work/push.log" >&2
    fail "the image could not be pushed as INSTALL.md pushes it"
    exit "$failed"
fi
# Another tag of the same image, which no signature names.
other=("${push[@]}")
other[-1]=${other[-1]%:"$version"}:other
"${auth[@]}" "${other[@]}" --dest-tls-verify=false >>"$work/push.log" 2>&1

# with_etc COMMAND...: COMMAND with the check's /etc/containers.
with_etc() {
    # shellcheck disable=SC2016 # the inner shell's arguments
    "${as_root[@]}" unshare --mount sh -c 'mount --bind "$1" /etc/containers && shift && exec "$@"' \
        sh "$etc" "${auth[@]}" "$@"
}
# pulls TAG: skopeo and podman both take TAG from the registry.
pulls() {
    rm -rf "$work/pulled" "$work/podman"
    with_etc skopeo copy --remove-signatures --src-tls-verify=false "docker://$registry/hello-world:$1" \
        "oci:$work/pulled:$1" >"$work/pull.log" 2>&1 &&
        { [ ${#podman_[@]} -eq 0 ] || with_etc "${podman_[@]}" pull --tls-verify=false \
            "docker://$registry/hello-world:$1" >>"$work/pull.log" 2>&1; }
}
# refused WHAT TAG: skopeo and podman each refuse TAG, for the policy.
refused() {
    rm -rf "$work/pulled" "$work/podman"
    ! with_etc skopeo copy --remove-signatures --src-tls-verify=false \
        "docker://$registry/hello-world:$2" "oci:$work/pulled:$2" >"$work/pull.log" 2>&1 ||
        fail "skopeo pulls $1"
    grep -q 'Source image rejected' "$work/pull.log" || fail "skopeo did not reject $1: $(cat "$work/pull.log")"
    [ ${#podman_[@]} -ne 0 ] || return 0
    ! with_etc "${podman_[@]}" pull --tls-verify=false "docker://$registry/hello-world:$2" \
        >"$work/pull.log" 2>&1 ||
        fail "podman pulls $1"
    grep -q 'Source image rejected' "$work/pull.log" || fail "podman did not reject $1: $(cat "$work/pull.log")"
}

# Unsigned first: the lookaside folder empty.
refused "the image without its signatures" "$version"
tar -xf "$out/$signatures" -C "$work/sigstore"
pulls "$version" || fail "skopeo or podman refuses the signed image: $(cat "$work/pull.log")"
refused "the image under a tag its signatures do not name" other
# The same signatures' payloads, signed by another key.
mkdir -m 700 "$work/mirror-key"
GNUPGHOME=$work/mirror-key gpg --batch --quiet --passphrase '' --quick-gen-key \
    'a mirror <mirror@hello-world.example>' ed25519 sign 1d
for signature in "$work"/sigstore/*/signature-1; do
    # (The mirror lacks the release's key: gpg gives the payload and fails.)
    { GNUPGHOME=$work/mirror-key gpg --batch --quiet --decrypt "$signature" 2>/dev/null || true; } |
        GNUPGHOME=$work/mirror-key gpg --batch --yes --sign --output "$signature.mirror" 2>/dev/null
    GNUPGHOME=$work/mirror-key gpg --batch --quiet --verify "$signature.mirror" 2>/dev/null ||
        fail "the check could not sign $signature with the mirror's key"
    mv "$signature.mirror" "$signature"
done
refused "the image signed by another key" "$version"
rm -rf "$work/podman"
exit "$failed"
