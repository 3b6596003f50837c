#!/bin/bash
# Makes a release of the commit checked out, into OUTDIR:
#
#     packaging/release.sh OUTDIR [SOURCEDIR]
#
#   hello_<version>_<arch>.deb              amd64, and arm64 and i386 cross-built
#   hello-<version>-linux-<processor>.tar.gz  each Linux target's install tree
#   hello-<version>-windows-x86.zip         hello.exe, README.md and LICENSE
#   SHA256SUMS                              over all of them
#
# then checks them with tests/release_test.sh. SOURCEDIR, if given, receives
# the Debian source tree the packages were built from (SOURCEDIR/hello,
# with its debian/changelog), which autopkgtest takes. The release is built from the
# commit's files alone (uncommitted changes never ship), in a folder of its
# own. The version is project(VERSION) in CMakeLists.txt; every time stamped
# into a package is the commit's (SOURCE_DATE_EPOCH, unless the caller sets
# it), so two runs give the same bytes. Needs no root: fakeroot records root
# as the archives' owner, and the .deb builds need no root at all.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTDIR [SOURCEDIR]" >&2
    exit 2
fi
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
mkdir -p "$1"
out=$(cd "$1" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}
# A zip stores local times; the locale is the tools' messages and sorting.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tree DIR: the commit's files in DIR/hello.
tree() {
    mkdir -p "$1"
    git -C "$repo" archive --prefix=hello/ HEAD | tar -x -C "$1"
}

# The archives, with CPack.
tree "$work/archives"
src=$work/archives/hello
for preset in default linux-aarch64 linux-i686 linux-armhf linux-s390x windows-x86; do
    echo "::: $preset"
    cmake -S "$src" --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$src/build/$preset" >/dev/null
    package=$(cd "$src" && fakeroot cpack --preset "$preset" |
        sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
    cp "$package" "$out/"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$src/build/default/CMakeCache.txt")

# The Debian packages, as Debian builds them. debian/changelog is written
# here, so that the version is said in one place.
maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
native=$(dpkg --print-architecture)
for arch in amd64 arm64 i386; do
    echo "::: hello_${version}_$arch.deb"
    tree "$work/deb-$arch"
    cat >"$work/deb-$arch/hello/debian/changelog" <<CHANGELOG
hello ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGELOG
    if [ $# -eq 2 ] && [ "$arch" = "$native" ]; then
        rm -rf "$2/hello"
        mkdir -p "$2"
        cp -a "$work/deb-$arch/hello" "$2/"
    fi
    options=(-us -uc -b)
    build_options=${DEB_BUILD_OPTIONS:-}
    if [ "$arch" != "$native" ]; then
        # The tests run on the build machine only; the cross packages are
        # tested from their archives, under qemu.
        options+=(-a"$arch" -Pcross,nocheck -d)
        build_options+=" nocheck"
    fi
    if ! (cd "$work/deb-$arch/hello" &&
        DEB_BUILD_OPTIONS=$build_options dpkg-buildpackage "${options[@]}") \
        >"$work/deb-$arch.log" 2>&1; then
        cat "$work/deb-$arch.log" >&2
        exit 1
    fi
    cp "$work/deb-$arch/hello_${version}_$arch.deb" "$out/"
done

(cd "$out" && sha256sum hello_"$version"_*.deb hello-"$version"-*.tar.gz \
    hello-"$version"-*.zip >SHA256SUMS)
"$repo/tests/release_test.sh" "$out"
