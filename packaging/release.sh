#!/bin/bash
# Makes a release of the commit checked out, into OUTDIR, which must be
# empty or not exist yet:
#
#     packaging/release.sh OUTDIR [SOURCEDIR]
#
#   hello-world_<version>_<arch>.deb      one for each package preset with a
#                                         Debian architecture
#   hello-world-<version>-<target>.tar.gz, .zip
#                                         one for each package preset: the
#                                         static musl programs, the glibc
#                                         ones where musl cannot be built,
#                                         Windows and WASI
#   hello-world-<version>.tar.gz          the program's source
#   glibc-source_<glibc>_all.deb          the exact source of the C library,
#                                         where a static program links glibc
#   <each of the above but the sources>.cdx.json   its CycloneDX SBOM
#   hello-world-<version>-oci.tar         the container image of the static
#                                         programs (packaging/oci-image.py)
#   SHA256SUMS                            over all of them
#
# then checks them with tests/release_test.sh. Each archive carries
# THIRD-PARTY-NOTICES and licenses/, written from its link map by
# packaging/components.py. SOURCEDIR, if given, receives the Debian source
# tree the packages were built from (SOURCEDIR/hello-world), which
# autopkgtest takes. The release is built from the commit's files alone
# (uncommitted changes never ship), in a folder of its own. The version is
# project(VERSION) in CMakeLists.txt, and debian/changelog must name the
# same. Every time stamped into a file is the commit's (SOURCE_DATE_EPOCH,
# unless the caller sets it), so two runs give the same bytes. The
# maintainer of the packages is DEBFULLNAME <DEBEMAIL> when both are set,
# as for dch, else the placeholder in debian/control. Needs no root:
# fakeroot records root as the archives' owner, and the .deb builds need
# no root at all.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTDIR [SOURCEDIR]" >&2
    exit 2
fi
missing=()
for tool in git cmake cpack fakeroot dpkg-buildpackage dpkg-deb dh apt-get python3 gzip \
    sha256sum readelf i686-w64-mingw32-g++-win32 aarch64-linux-gnu-g++ i686-linux-gnu-g++ \
    arm-linux-gnueabihf-g++ s390x-linux-gnu-g++ lintian llvm-dwarfdump-14; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
for library in /usr/lib/aarch64-linux-gnu/libc.a /usr/lib/i386-linux-gnu/libc.a; do
    [ -f "$library" ] || missing+=("$library (libc6-dev:arm64, libc6-dev:i386)")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "$0: missing: ${missing[*]} (HACKING.md, Making a release, lists the packages)" >&2
    exit 1
fi
if [ -e "$1" ] && [ -n "$(ls -A "$1")" ]; then
    echo "$0: $1 is not empty; a release goes into a folder of its own" >&2
    exit 1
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
components=$repo/packaging/components.py

# tree DIR: the commit's files in DIR/hello-world.
tree() {
    mkdir -p "$1"
    git -C "$repo" archive --prefix=hello-world/ HEAD | tar -x -C "$1"
}
tree "$work/archives"
src=$work/archives/hello-world

version=$(sed -n 's/^project(hello-world VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
changelog=$(cd "$src" && dpkg-parsechangelog --show-field Version)
if [ "$version" != "$changelog" ]; then
    echo "$0: CMakeLists.txt says $version, debian/changelog $changelog" >&2
    exit 1
fi
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
    maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
    echo "::: this release carries the placeholder maintainer $maintainer" \
        "(set DEBFULLNAME and DEBEMAIL to sign it with yours)"
fi

# sbom BUILDDIR MAP EXECUTABLE ARTIFACT: the artifact's SBOM beside it.
sbom() {
    python3 "$components" sbom "$2" "$3" "$4" "$4.cdx.json" --build-dir "$1" --version "$version"
}

# The musl programs' runtime, built from Debian's source packages into the
# tree the musl presets find it in.
echo "::: the musl runtime"
"$src/tools/musl-runtime.sh" "$src/build/musl-runtime" >"$work/musl-runtime.log" 2>&1 || {
    cat "$work/musl-runtime.log" >&2
    exit 1
}
# The LLVM runtimes' upstream licence files (libc++, libc++abi,
# compiler-rt), which Debian's copyright file leaves out, for the WASI
# module's Debian-built libc++: from the source the musl runtime was built
# from, which must be its version.
upstream=$work/upstream
wasm=$(dpkg-query --show --showformat '${source:Version}' libc++-14-dev-wasm32)
built=$(dpkg-query --show --showformat '${source:Version}' clang-14)
if [ "$wasm" != "$built" ]; then
    echo "$0: the WASI libc++ is llvm-toolchain-14 $wasm, the musl runtime's source $built" >&2
    exit 1
fi
mkdir -p "$upstream"
ln -s "$src/build/musl-runtime/src/llvm" "$upstream/llvm-toolchain-14"

# The archives, with CPack, one for each package preset. Each build says
# in release-target.txt (cmake/packaging.cmake) which Debian architecture
# it is, if any, and what runs its program here, for the checks.
presets=$(cd "$src" && cmake --list-presets=package | sed -n 's/^  "\([^"]*\)".*/\1/p')
glibc=("")
architectures=()
: >"$work/emulators"
: >"$work/platforms"
for preset in $presets; do
    echo "::: $preset"
    build=$src/build/$preset
    cmake -S "$src" --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" >/dev/null
    map=$(ls "$build"/hello-world*.map)
    python3 "$components" notices "$map" "${map%.map}" "$build/notices" --version "$version" \
        --upstream "$upstream"
    linked=$(python3 "$components" glibc-version "$map" "${map%.map}")
    [ -z "$linked" ] || glibc+=("$linked")
    package=$(cd "$src" && fakeroot cpack --preset "$preset" |
        sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
    cp "$package" "$out/"
    target=$build/release-target.txt
    architecture=$(sed -n 's/^debian-arch=//p' "$target")
    [ -z "$architecture" ] || architectures+=("$architecture")
    echo "$(basename "$package") $(sed -n 's/^emulator=//p' "$target")" >>"$work/emulators"
    platform=$(sed -n 's/^oci-platform=//p' "$target")
    [ -z "$platform" ] || echo "$(basename "$package") $platform" >>"$work/platforms"
    mkdir "$work/$preset"
    case $package in
    *.zip) (cd "$work/$preset" && unzip -q "$package") ;;
    *) tar -xzf "$package" -C "$work/$preset" ;;
    esac
    sbom "$build" "$map" "$(find "$work/$preset" -type f \( -name hello-world -o -name hello-world.exe -o -name hello-world.wasm \))" \
        "$out/$(basename "$package")"
done

# The Debian packages, as Debian builds them.
native=$(dpkg --print-architecture)
for arch in "${architectures[@]}"; do
    deb=hello-world_${version}_$arch.deb
    echo "::: $deb"
    tree "$work/deb-$arch"
    debsrc=$work/deb-$arch/hello-world
    if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
        sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$debsrc/debian/control"
        sed -i "0,/^ -- .*  /s//\\ -- $maintainer  /" "$debsrc/debian/changelog"
    fi
    if [ $# -eq 2 ] && [ "$arch" = "$native" ]; then
        rm -rf "$2/hello-world"
        mkdir -p "$2"
        cp -a "$debsrc" "$2/"
    fi
    options=(-us -uc -b)
    build_options=${DEB_BUILD_OPTIONS:-}
    if [ "$arch" != "$native" ]; then
        # The tests run on the build machine only; the cross packages are
        # tested from their archives, under qemu.
        # shellcheck disable=SC2054 # -P takes a comma-separated list
        options+=(-a"$arch" -Pcross,nocheck -d)
        build_options+=" nocheck"
    fi
    if ! (cd "$debsrc" && DEB_BUILD_OPTIONS=$build_options dpkg-buildpackage "${options[@]}") \
        >"$work/deb-$arch.log" 2>&1; then
        cat "$work/deb-$arch.log" >&2
        exit 1
    fi
    # The whole upload, the debug symbols' package included, as lintian
    # judges it at its strictest.
    lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental \
        "$work/deb-$arch/hello-world_${version}_$arch.changes"
    cp "$work/deb-$arch/$deb" "$out/"
    dpkg-deb -x "$out/$deb" "$work/deb-$arch/contents"
    build=$(ls -d "$debsrc"/obj-*)
    sbom "$build" "$build/hello-world.map" "$work/deb-$arch/contents/usr/bin/hello-world" "$out/$deb"
done

# The container image of the static programs, from the archives just made.
echo "::: hello-world-$version-oci.tar"
python3 "$repo/packaging/oci-image.py" "$out" "$out/hello-world-$version-oci.tar" \
    --version "$version" --revision "$(git -C "$repo" rev-parse HEAD)" \
    --platforms "$work/platforms"

# The sources: the program's, and the C library's that the static programs
# link, in the very version they link (one for all of them).
echo "::: sources"
git -C "$repo" archive --format=tar --prefix="hello-world-$version/" HEAD |
    gzip -9n >"$out/hello-world-$version.tar.gz"
# Where a static program links glibc's libc.a, one version, of Debian's glibc
# source package itself (a cross package's glibc has no source to ship
# beside it). The musl programs link none, so a release usually ships none.
versions=$(printf '%s\n' "${glibc[@]}" | sed '/^$/d' | sort -u)
if [ -n "$versions" ]; then
    if [ "$(echo "$versions" | wc -l)" -ne 1 ] || [ "${versions%% *}" != glibc ]; then
        echo "$0: the static programs link glibc from '$versions', not one version of glibc" >&2
        exit 1
    fi
    versions=${versions#glibc }
    (cd "$work" && apt-get download "glibc-source=$versions" >/dev/null) || {
        echo "$0: cannot download glibc-source $versions, the source of the C library linked" >&2
        exit 1
    }
    cp "$work/glibc-source_${versions//:/%3a}_all.deb" "$out/"
fi

(cd "$out" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum) \
    >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$out/"
"$repo/tests/release_test.sh" "$out" "$work/emulators" "$work/platforms"
