# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the image.
#
#   hello-world-<version>-oci.tar, with its .cdx.json
#                                         the container image of the static
#                                         programs (packaging/oci-image.py),
#                                         one for each of $work/platforms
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
