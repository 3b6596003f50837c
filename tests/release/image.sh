#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's container image:
#
#     tests/release/image.sh OUTDIR EMULATORS PLATFORMS
#
# tests/oci_test.py checks the image, its SBOM and INSTALL.md's lines for
# it, and runs it under each engine, as root.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 3

version=$(find "$out" -maxdepth 1 -name 'hello-world-*-oci.tar' -printf '%f\n')
version=${version#hello-world-}
version=${version%-oci.tar}
echo "::: hello-world-$version-oci.tar"
python3 "$tests/oci_test.py" "$out" "$version" "$platforms" || fail "the container image"
exit "$failed"
