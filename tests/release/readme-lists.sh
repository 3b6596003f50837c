#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks the README's lists against a release:
#
#     tests/release/readme-lists.sh OUTDIR EMULATORS PLATFORMS
#
# tests/readme_lists_test.py holds the README's install table, image
# platforms and Docker tags against the release's files and image.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 3

version=$(find "$out" -maxdepth 1 -regex '.*/hello-world-[0-9.]*\.tar\.gz' -printf '%f\n')
version=${version%.tar.gz}
echo "::: the README's lists"
python3 "$tests/readme_lists_test.py" "$out" "${version#hello-world-}" "$platforms" ||
    fail "the README's lists"
exit "$failed"
