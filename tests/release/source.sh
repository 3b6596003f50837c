#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's source tarball:
#
#     tests/release/source.sh OUTDIR
#
# it builds, and the program it builds prints the line.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"

version=$(find "$out" -maxdepth 1 -regex '.*/hello-world-[0-9.]*\.tar\.gz' -printf '%f\n')
version=${version%.tar.gz}
echo "::: $version.tar.gz builds"
tar -xzf "$out/$version.tar.gz" -C "$work" || { fail "$version.tar.gz does not unpack" && exit 1; }
if cmake -S "$work/$version" -B "$work/source-build" -DBUILD_TESTING=OFF >"$work/source.log" 2>&1 &&
    cmake --build "$work/source-build" >>"$work/source.log" 2>&1; then
    greets "$version.tar.gz: the program built from it" '\n' "$work/source-build/hello-world"
else
    cat "$work/source.log" >&2
    fail "$version.tar.gz does not build"
fi
exit "$failed"
