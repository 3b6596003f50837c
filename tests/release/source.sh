#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's sources:
#
#     tests/release/source.sh OUTDIR
#
# the source tarball builds, and the program it builds prints the line;
# the Debian source package's .dsc is signed with the release's key where
# the release is, lintian finds nothing in it at its strictest, and
# dpkg-source unpacks it into the source tarball's files (.gitignore
# apart), from which dpkg-buildpackage builds the release's .deb.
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
rm -rf "$work/source-build"

dsc=hello-world_${version#hello-world-}.dsc
echo "::: $dsc"
if [ -f "$out/SHA256SUMS.asc" ]; then
    mkdir -m 700 "$work/gpgv"
    gpgv --homedir "$work/gpgv" --keyring "$out/hello-world-archive-keyring.gpg" "$out/$dsc" \
        >"$work/gpgv.log" 2>&1 || { cat "$work/gpgv.log" >&2 && fail "$dsc is not signed with the release's key"; }
fi
lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$out/$dsc" ||
    fail "lintian: $dsc"
# (dpkg-source checks the tarball's size and checksums against the .dsc;
# the signature it cannot check without a keyring of its own, above.)
if dpkg-source --extract "$out/$dsc" "$work/dsc" >"$work/dsc.log" 2>&1; then
    # (dpkg-source leaves out version control's files: .gitignore.)
    diff -r -x .gitignore "$work/$version" "$work/dsc" >"$work/diff.log" ||
        fail "$dsc unpacks into other files than $version.tar.gz: $(head -20 "$work/diff.log")"
    # Built as a Debian user builds it, with nothing set: the release's .deb.
    native=hello-world_${version#hello-world-}_$(dpkg --print-architecture).deb
    if (cd "$work/dsc" && env -u SOURCE_DATE_EPOCH -u DEB_BUILD_OPTIONS dpkg-buildpackage -b -us -uc) \
        >"$work/build.log" 2>&1; then
        cmp -s "$work/$native" "$out/$native" || fail "$dsc builds another $native than the release's"
    else
        tail -30 "$work/build.log" >&2
        fail "dpkg-buildpackage could not build $dsc"
    fi
else
    cat "$work/dsc.log" >&2
    fail "dpkg-source could not unpack $dsc"
fi
exit "$failed"
