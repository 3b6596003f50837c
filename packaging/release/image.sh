# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the image.
#
#   hello-world-<version>-oci.tar, with its .cdx.json
#                                         the container image of the static
#                                         programs (packaging/oci-image.py),
#                                         one for each of $work/platforms

# The container image of the static programs, from the archives just made.
echo "::: hello-world-$version-oci.tar"
python3 "$repo/packaging/oci-image.py" "$out" "$out/hello-world-$version-oci.tar" \
    --version "$version" --revision "$commit" \
    --platforms "$work/platforms"
