# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the image.
#
#   hello-world-<version>-oci.tar, with its .cdx.json
#                                         the container image of the static
#                                         programs (packaging/oci-image.py),
#                                         one for each of $work/platforms
#   hello-world-<version>-oci-signatures.tar
#                                         its signatures, where the release
#                                         is signed: a lookaside folder of
#                                         containers' simple signing
#
# A script of our own writes it: umoci 0.4.7 writes no multi-platform
# index and leaves its tar layers without end blocks; buildah needs a
# containers-storage and adds a label, empty annotations and a history
# entry unless each is undone. Its index.json names the index and, after
# it, each processor's image by its Docker tag, since umoci 0.4.7 picks no
# platform and calls an index's name ambiguous. The price, with Debian
# 12's tools: podman load then gives only the per-processor tags (so
# INSTALL.md pulls with oci-archive: instead), and containerd 1.6's ctr
# images import needs --all-platforms. tests/oci_test.py says how each
# engine runs it here.

# The container image of the static programs, from the archives just made.
echo "::: hello-world-$version-oci.tar"
python3 "$repo/packaging/oci-image.py" "$out" "$out/hello-world-$version-oci.tar" \
    --version "$version" --revision "$commit" \
    --platforms "$work/platforms"

# Its signatures: containers' simple signing, which podman and skopeo
# verify through policy.json with an OpenPGP keyring, the release's (the
# other kind Debian 12's skopeo makes, a sigstore signature, needs a key
# of another kind and a tool to publish it). A signature vouches for one
# manifest's digest under one name, localhost/hello-world:<version>, and
# sits, in the lookaside folder that registries.d names, at
# hello-world@sha256=<digest>/signature-1: one for the index and one for
# each processor's image, the one skopeo and podman check when they pull
# the index. The payload is written here, not by skopeo standalone-sign,
# which stamps the current time into it; dated by the release, its
# signature gives the same bytes again.
if [ -n "$sign" ]; then
    echo "::: hello-world-$version-oci-signatures.tar"
    lookaside=$work/oci-signatures
    for digest in $(tar -xOf "$out/hello-world-$version-oci.tar" index.json |
        python3 -c 'import json, sys
print("\n".join(sorted({m["digest"] for m in json.load(sys.stdin)["manifests"]})))'); do
        mkdir -p "$lookaside/hello-world@sha256=${digest#sha256:}"
        printf '{"critical":{"identity":{"docker-reference":"localhost/hello-world:%s"},'\
'"image":{"docker-manifest-digest":"%s"},"type":"atomic container signature"},'\
'"optional":{"creator":"hello-world %s release","timestamp":%s}}' \
            "$version" "$digest" "$version" "$signed_at" |
            "$sign" --sign --output "$lookaside/hello-world@sha256=${digest#sha256:}/signature-1"
    done
    find "$lookaside" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar -C "$lookaside" --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
        -cf "$out/hello-world-$version-oci-signatures.tar" .
fi
