#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Makes a release of the commit checked out, into OUTDIR, which must be
# empty or not exist yet:
#
#     packaging/release.sh OUTDIR [SOURCEDIR]
#
#   hello-world_<version>_<arch>.deb      one for each package preset whose
#                                         toolchain names a Debian
#                                         architecture
#   hello-world_<version>_<arch>.buildinfo
#                                         how each was built (clearsigned
#                                         where the release is signed); it
#                                         records the build's date and
#                                         machine, so SHA256SUMS leaves it
#                                         out
#   hello-world-<version>-<target>.tar.gz or .zip
#                                         one for each package preset
#   hello-world-<version>-1.<arch>.rpm    one for each static program whose
#                                         toolchain names an RPM architecture
#   hello-world-<version>-1.src.rpm       their source RPM, which holds the
#                                         source tarball and their archives
#   hello-world-<version>-1-<arch>.pkg.tar.zst, PKGBUILD
#                                         the same for Arch Linux, and the
#                                         PKGBUILD they were made with
#   hello-world-<version>-apt.tar         an apt repository of the .debs,
#                                         signed where the release is
#   hello-world-<version>-rpm.tar         an RPM repository of the RPMs,
#                                         likewise
#   hello-world-<version>-pacman.tar      a pacman repository of the Arch
#                                         packages, likewise
#   hello-world-<version>-oci.tar         the container image of the static
#                                         programs (packaging/oci-image.py)
#   hello-world-<version>.tar.gz          the program's source
#   <each of the above but the sources and the PKGBUILD>.cdx.json
#                                         its CycloneDX SBOM
#   SHA256SUMS                            over all of them
#   hello-world-release-key.asc, hello-world-archive-keyring.gpg,
#   SHA256SUMS.asc, <each Arch package>.sig
#                                         the public key, armored and as
#                                         a keyring, and the signatures,
#                                         where HELLO_SIGNING_KEY names a
#                                         key (below); its RPMs are signed
#                                         too
#
# then checks them with tests/release_test.sh. Each archive carries
# THIRD-PARTY-NOTICES and licenses/, written from its link map by
# packaging/components.py. SOURCEDIR, if given, receives the Debian source
# tree the packages were built from (SOURCEDIR/hello-world), which
# autopkgtest takes. The release is built from the commit's files alone, in
# a folder of its own: a changed file stops it. It builds from a git clone
# of its own or from the unpacked source tarball of a release, whose
# packaging/source-record names the commit, its time and its files
# (packaging/source.py); both give the same bytes. The version is
# project(VERSION) in CMakeLists.txt, and debian/changelog must name the
# same. Every time stamped into a file is the commit's (SOURCE_DATE_EPOCH,
# unless the caller sets it), so two runs give the same bytes. The
# maintainer of the packages is DEBFULLNAME <DEBEMAIL> when both are set,
# as for dch, else the placeholder in debian/control. Needs no root, but
# user namespaces (unshare), which the musl runtime's build and makepkg run
# in: fakeroot records root as the archives' owner, and the .deb and RPM
# builds need no root at all.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTDIR [SOURCEDIR]" >&2
    exit 2
fi
# The tools of the release itself; each package preset's compilers are
# its toolchain file's, which CMake checks when it configures them all,
# before any is built.
missing=()
for tool in cmake cpack fakeroot dpkg-buildpackage dpkg-deb dh apt-get apt-ftparchive python3 \
    gzip sha256sum readelf lintian llvm-dwarfdump-14 rpmbuild createrepo_c makepkg repo-add \
    unshare; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ -n "${HELLO_SIGNING_KEY:-}" ]; then
    for tool in gpg gpgconf gpgv rpmsign; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "$0: missing: ${missing[*]} (.ci/setup installs every tool the release needs)" >&2
    exit 1
fi
if [ -e "$1" ] && [ -n "$(ls -A "$1")" ]; then
    echo "$0: $1 is not empty; a release goes into a folder of its own" >&2
    exit 1
fi
# The Python helpers import each other: no bytecode beside them, which
# would leave the source tree unclean.
export PYTHONDONTWRITEBYTECODE=1
repo=$(cd "$(dirname "$0")/.." && pwd -P)
work=$(mktemp -d)
# The signing key's gpg-agent, if any, goes with the folder.
trap '[ ! -d "$work/gnupg" ] || gpgconf --homedir "$work/gnupg" --kill all; rm -rf "$work"' EXIT
# What the release is made of: the commit checked out, where the script
# lies in a git clone of its own, or else the record in an unpacked source
# tarball of a release. A tree inside another clone is neither: git would
# name the outer clone's commit.
record=$work/source-record
top=$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null || true)
if [ "$top" = "$repo" ]; then
    python3 "$repo/packaging/source.py" record "$repo" "$record"
elif [ -f "$repo/packaging/source-record" ]; then
    cp "$repo/packaging/source-record" "$record"
else
    echo "$0: $repo is neither a git clone of its own (git's top level:" \
        "${top:-none}) nor an unpacked source tarball of a release" \
        "(no packaging/source-record)" >&2
    exit 1
fi
commit=$(sed -n 's/^commit //p' "$record")
mkdir -p "$1"
out=$(cd "$1" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(sed -n 's/^time //p' "$record")}
# A zip stores local times; the locale is the tools' messages and sorting.
# gettext reads LANGUAGE over any locale but C: readelf's "Name:" would come
# out translated, and the checks that read it would fail.
export TZ=UTC LC_ALL=C.UTF-8
unset LANGUAGE
umask 022
components=$repo/packaging/components.py

# tree DIR: the commit's files in DIR/hello-world, with the record; a file
# that is not the commit's stops the release.
tree() {
    python3 "$repo/packaging/source.py" tree "$record" "$repo" "$1/hello-world"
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

# The signing key: HELLO_SIGNING_KEY names a file that holds an
# ASCII-armored OpenPGP secret key without a passphrase. It goes into a
# GnuPG home of the release's own, never the user's keyring. It must be
# one of the release keys of the commit's keys/ folder (its public key as
# <fingerprint>.asc), which the README lists for users to check against,
# and it must expire. The checks, which sign with a throwaway key, name a
# copy of that folder with their key added in HELLO_RELEASE_KEYS. Every
# signature is dated SOURCE_DATE_EPOCH, or the key's creation where that
# is later (gpg signs nothing before it), so that the key's holder gets
# the same bytes again. $sign runs gpg so.
sign=
if [ -n "${HELLO_SIGNING_KEY:-}" ]; then
    export GNUPGHOME=$work/gnupg
    mkdir -m 700 "$GNUPGHOME"
    gpg --batch --quiet --import "$HELLO_SIGNING_KEY" 2>"$work/gpg.log" || {
        cat "$work/gpg.log" >&2
        exit 1
    }
    signing_key=$(gpg --batch --with-colons --list-secret-keys |
        awk -F: '$1 == "fpr" && !key { key = $10 } END { print key }')
    created=$(gpg --batch --with-colons --list-secret-keys |
        awk -F: '$1 == "sec" && !at { at = $6 } END { print at }')
    if [ -z "$signing_key" ]; then
        echo "$0: $HELLO_SIGNING_KEY holds no secret key" >&2
        exit 1
    fi
    published=${HELLO_RELEASE_KEYS:-$src/keys}/$signing_key.asc
    if [ ! -f "$published" ] || [ "$(gpg --batch --with-colons --show-keys "$published" |
        awk -F: '$1 == "fpr" { print $10; exit }')" != "$signing_key" ]; then
        echo "$0: the signing key $signing_key is not a release key: the commit has no" \
            "${HELLO_RELEASE_KEYS:-keys}/$signing_key.asc (HACKING.md says how a key is added)" >&2
        exit 1
    fi
    expiry=$(gpg --batch --with-colons --list-secret-keys |
        awk -F: '$1 == "sec" { print $7; exit }')
    if [ -z "$expiry" ]; then
        echo "$0: the signing key $signing_key never expires; give it an expiry" \
            "(HACKING.md says how)" >&2
        exit 1
    fi
    signed_at=$((created > SOURCE_DATE_EPOCH ? created : SOURCE_DATE_EPOCH))
    sign=$work/sign
    printf '#!/bin/sh
exec gpg --batch --no-tty --faked-system-time %s! --default-key %s "$@"
' \
        "$signed_at" "$signing_key" >"$sign"
    chmod 755 "$sign"
    echo "::: signing with $signing_key"
else
    echo "::: this release is unsigned (set HELLO_SIGNING_KEY to sign it)"
fi

# sbom BUILDDIR MAP EXECUTABLE ARTIFACT: the artifact's SBOM beside it.
sbom() {
    python3 "$components" sbom "$2" "$3" "$4" "$4.cdx.json" --build-dir "$1" --version "$version" \
        --upstream "$upstream"
}

# The musl programs' runtime, built from Debian's source packages into the
# tree the musl presets find it in. A runtime already built, in the folder
# HELLO_MUSL_RUNTIME names (CI's), is taken where its recipe is this
# commit's; the script builds any other.
echo "::: the musl runtime"
if [ -n "${HELLO_MUSL_RUNTIME:-}" ]; then
    mkdir -p "$src/build"
    cp -al "$HELLO_MUSL_RUNTIME" "$src/build/musl-runtime" 2>/dev/null || {
        rm -rf "$src/build/musl-runtime"
        cp -a "$HELLO_MUSL_RUNTIME" "$src/build/musl-runtime"
    }
fi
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
# glibc's upstream source, whose file headers give the licences of the
# start files that the .debs link in: glibc-source's, of the version of
# this machine's libc6-dev (the cross packages' glibc is the same upstream
# version, which the SBOMs check).
glibc=$(dpkg-query --show --showformat '${source:Version}' "libc6-dev:$(dpkg --print-architecture)")
(cd "$work" && apt-get download "glibc-source=$glibc") >"$work/glibc.log" 2>&1 || {
    cat "$work/glibc.log" >&2
    exit 1
}
dpkg-deb -x "$work/glibc-source_${glibc#*:}_all.deb" "$work/glibc-source"
tar -xJf "$work"/glibc-source/usr/src/glibc/glibc-*.tar.xz -C "$upstream" \
    --wildcards 'glibc-*/csu/*' 'glibc-*/debug/*' 'glibc-*/sysdeps/*'
rm -r "$work/glibc-source" "$work/glibc-source_${glibc#*:}_all.deb"
glibc_tree=$(ls -d "$upstream"/glibc-*)

# The archives, with CPack, one for each package preset. Each build says
# in release-target.txt (cmake/packaging.cmake) what runs its program here,
# for the checks, its C library and link, and which Debian, OCI, RPM and
# Arch architecture it is, where it has one. Only a static program on musl
# needs nothing of the system, so only such a one may go into an RPM, an
# Arch package or the image; and each archive comes from one preset.
presets=$(cd "$src" && cmake --list-presets=package | sed -n 's/^  "\([^"]*\)".*/\1/p')
architectures=()
rpms=()
pacman=()
declare -A qemu made_by
: >"$work/emulators"
: >"$work/platforms"
for preset in $presets; do
    cmake -S "$src" --preset "$preset" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log" >&2
        exit 1
    }
    target=$src/build/$preset/release-target.txt
    archive=$(sed -n 's/^archive=//p' "$target")
    if [ -n "${made_by[$archive]:-}" ]; then
        echo "$0: the package presets ${made_by[$archive]} and $preset both make $archive" >&2
        exit 1
    fi
    made_by[$archive]=$preset
    kind="$(sed -n 's/^c-library=//p' "$target") $(sed -n 's/^link=//p' "$target")"
    for key in oci-platform rpm-arch pacman-arch; do
        if [ "$kind" != "musl static-pie" ] && grep -q "^$key=." "$target"; then
            echo "$0: $preset ($kind) names an $key, but only a static program on musl" \
                "goes into an RPM, an Arch package or the image" >&2
            exit 1
        fi
    done
done
for preset in $presets; do
    echo "::: $preset"
    build=$src/build/$preset
    cmake --build "$build" >/dev/null
    map=$(ls "$build"/hello-world*.map)
    python3 "$components" notices "$map" "${map%.map}" "$build/notices" --version "$version" \
        --upstream "$upstream"
    package=$(cd "$src" && fakeroot cpack --preset "$preset" |
        sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
    cp "$package" "$out/"
    target=$build/release-target.txt
    emulator=$(sed -n 's/^emulator=//p' "$target")
    echo "$(basename "$package") $emulator" >>"$work/emulators"
    architecture=$(sed -n 's/^debian-arch=//p' "$target")
    if [ -n "$architecture" ]; then
        architectures+=("$architecture")
        qemu[$architecture]=${emulator%% *}
    fi
    platform=$(sed -n 's/^oci-platform=//p' "$target")
    [ -z "$platform" ] || echo "$(basename "$package") $platform" >>"$work/platforms"
    rpm=$(sed -n 's/^rpm-arch=//p' "$target")
    [ -z "$rpm" ] || rpms+=("$preset $(basename "$package") $rpm $emulator")
    arch=$(sed -n 's/^pacman-arch=//p' "$target")
    [ -z "$arch" ] || pacman+=("$preset $(basename "$package") $arch $emulator")
    mkdir "$work/$preset"
    case $package in
    *.zip) (cd "$work/$preset" && unzip -q "$package") ;;
    *) tar -xzf "$package" -C "$work/$preset" ;;
    esac
    sbom "$build" "$map" "$(find "$work/$preset" -type f \( -name hello-world -o -name hello-world.exe -o -name hello-world.wasm \))" \
        "$out/$(basename "$package")"
done

# host_libc ARCH: Debian's C library for ARCH, unpacked into
# $work/libc-ARCH with a dpkg database of its own that records its files
# where they are (never installed: the archive's libc6 for a foreign
# architecture may be of another version than this machine's, which
# multiarch refuses beside it). dpkg-shlibdeps computes the .deb's
# dependency from it, and qemu runs the .deb's program with it.
host_libc() {
    local root=$work/libc-$1 db=$work/libc-$1/var/lib/dpkg deb part
    (cd "$work" && apt-get download "libc6:$1" >"$work/apt.log" 2>&1) || {
        cat "$work/apt.log" >&2
        echo "$0: cannot download libc6:$1 (dpkg --add-architecture $1; apt-get update)" >&2
        exit 1
    }
    deb=$(ls "$work"/libc6_*_"$1".deb)
    dpkg-deb -x "$deb" "$root"
    # An absolute link (mips64el's /lib64/ld.so.1) must lead into the root.
    find "$root" -type l -lname '/*' -exec sh -c \
        'for link; do ln -sfn "$0$(readlink "$link")" "$link"; done' "$root" {} +
    mkdir -p "$db/info" "$db/updates" "$work/control-$1"
    touch "$db/available"
    echo 1 >"$db/info/format"
    dpkg-deb -e "$deb" "$work/control-$1"
    sed '/^Package:/a Status: install ok installed' "$work/control-$1/control" >"$db/status"
    for part in shlibs symbols; do
        cp "$work/control-$1/$part" "$db/info/libc6:$1.$part"
    done
    (cd "$root" && find . -mindepth 1 ! -path './var*' | sed "s|^\.|$root|") \
        >"$db/info/libc6:$1.list"
}

# The Debian packages, as Debian builds them.
native=$(dpkg --print-architecture)
for arch in "${architectures[@]}"; do
    deb=hello-world_${version}_$arch.deb
    echo "::: $deb"
    host=
    if [ "$arch" != "$native" ]; then
        host_libc "$arch"
        host=$work/libc-$arch
        # Its program runs under the archive's emulator (none for x86, which
        # this machine runs with its own i386 libraries) and that libc6.
        echo "$deb ${qemu[$arch]:+${qemu[$arch]} -L $host}" >>"$work/emulators"
    fi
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
    # Dated as dpkg-buildpackage dates a build of this tree where nothing
    # sets SOURCE_DATE_EPOCH: by its changelog entry, so that a Debian
    # user's rebuild of the tree gives the same .deb.
    changelog_time=$(dpkg-parsechangelog -l "$debsrc/debian/changelog" -STimestamp)
    if ! (cd "$debsrc" && HELLO_HOST_LIBC=$host DEB_BUILD_OPTIONS=$build_options \
        SOURCE_DATE_EPOCH=$changelog_time dpkg-buildpackage "${options[@]}") \
        >"$work/deb-$arch.log" 2>&1; then
        cat "$work/deb-$arch.log" >&2
        exit 1
    fi
    # The whole upload, the debug symbols' package included, as lintian
    # judges it at its strictest.
    lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental \
        "$work/deb-$arch/hello-world_${version}_$arch.changes"
    cp "$work/deb-$arch/$deb" "$out/"
    # Debian's record of the build: the packages and environment it had,
    # and the checksums of what it made, for a rebuild to compare with.
    buildinfo=hello-world_${version}_$arch.buildinfo
    if [ -n "$sign" ]; then
        "$sign" --clearsign --output "$out/$buildinfo" "$work/deb-$arch/$buildinfo"
    else
        cp "$work/deb-$arch/$buildinfo" "$out/"
    fi
    dpkg-deb -x "$out/$deb" "$work/deb-$arch/contents"
    build=$(ls -d "$debsrc"/obj-*)
    sbom "$build" "$build/hello-world.map" "$work/deb-$arch/contents/usr/bin/hello-world" "$out/$deb"
done

# The program's source, which the source RPM holds too.
echo "::: sources"
python3 "$repo/packaging/source.py" archive "$record" "$src" "hello-world-$version/" \
    "$out/hello-world-$version.tar.gz"

# The source RPM, of the source tarball and the archives of the static
# programs, and the RPMs, each rebuilt from it for its processor as a
# user would (rpmbuild --rebuild): the RPM recipe takes its times from its
# %changelog entry, so nothing of this build's environment goes in. Each
# RPM's SBOM is its archive's; the source RPM's, all of theirs.
when=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%a %b %d %Y')
if [ ${#rpms[@]} -gt 0 ]; then
    srpm=hello-world-$version-1.src.rpm
    echo "::: $srpm"
    mkdir -p "$work/rpm/SOURCES" "$work/rpm/SPECS"
    cp "$out/hello-world-$version.tar.gz" "$work/rpm/SOURCES/"
    arches=() sources=() per_arch=() sboms=() n=0
    for entry in "${rpms[@]}"; do
        read -r _ archive arch _ <<<"$entry"
        n=$((n + 1))
        arches+=("$arch")
        sboms+=("$out/$archive.cdx.json")
        cp "$out/$archive" "$work/rpm/SOURCES/"
        sources+=("Source$n:$(printf '%*s' $((9 - ${#n})) '')${archive/$version/%\{version\}}")
        per_arch+=("%ifarch $arch"
            "License:        $(python3 "$components" licence "$out/$archive.cdx.json")"
            "%global hello_archive %{SOURCE$n}" "%endif")
    done
    # The source RPM (built for noarch) holds every archive: their licences.
    per_arch+=("%ifnarch ${arches[*]}" "License:        $(python3 "$components" licence "${sboms[@]}")"
        "%endif")
    recipe=$work/rpm/SPECS/hello-world.spec
    sed -e "s|@VERSION@|$version|g" -e "s|@PACKAGER@|$maintainer|g" -e "s|@DATE@|$when|" \
        -e "/^@ARCHES@$/{r /dev/stdin" -e "d}" "$src/packaging/hello-world.spec.in" >"$recipe" \
        < <(printf '%s\n' "${sources[@]}" "ExclusiveArch:  ${arches[*]}" "${per_arch[@]}")
    find "$work/rpm/SOURCES" "$recipe" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
    # fakeroot: the source RPM records its files' owners.
    env -u SOURCE_DATE_EPOCH fakeroot rpmbuild -bs --target noarch --define "_topdir $work/rpm" \
        "$recipe" >"$work/rpm.log" 2>&1 || {
        cat "$work/rpm.log" >&2
        exit 1
    }
    cp "$work/rpm/SRPMS/$srpm" "$work/$srpm"
    for entry in "${rpms[@]}"; do
        read -r _ _ arch emulator <<<"$entry"
        rpm=hello-world-$version-1.$arch.rpm
        echo "::: $rpm"
        echo "$rpm $emulator" >>"$work/emulators"
        env -u SOURCE_DATE_EPOCH rpmbuild --rebuild --target "$arch" \
            --define "_topdir $work/rpm-rebuild" "$work/$srpm" >"$work/rpm.log" 2>&1 || {
            cat "$work/rpm.log" >&2
            exit 1
        }
        cp "$work/rpm-rebuild/RPMS/$arch/$rpm" "$out/"
    done
    cp "$work/$srpm" "$out/"
    # Signing changes the RPMs' bytes: before their SBOMs and SHA256SUMS.
    if [ -n "$sign" ]; then
        rpmsign --addsign --define "__gpg $sign" --define "_gpg_name $signing_key" \
            "$out"/hello-world-"$version"-1.*.rpm >"$work/rpmsign.log" 2>&1 || {
            cat "$work/rpmsign.log" >&2
            exit 1
        }
    fi
    python3 "$components" repackaged "$out/$srpm" "$out/$srpm.cdx.json" "${sboms[@]}"
    for entry in "${rpms[@]}"; do
        read -r _ archive arch _ <<<"$entry"
        rpm=hello-world-$version-1.$arch.rpm
        python3 "$components" repackaged "$out/$rpm" "$out/$rpm.cdx.json" "$out/$archive.cdx.json"
    done
fi
if [ ${#pacman[@]} -gt 0 ]; then
    # One PKGBUILD for every processor, each taking its own archive.
    arches=() sources=() sboms=()
    for entry in "${pacman[@]}"; do
        read -r preset archive arch _ <<<"$entry"
        arches+=("$arch")
        # The archive's own name, with the version as makepkg spells it.
        folder=${archive%.tar.gz}
        folder=${folder/$version/\$pkgver}
        sources+=("source_$arch=(\"$folder.tar.gz\")"
            "sha256sums_$arch=('$(sha256sum "$out/$archive" | cut -d' ' -f1)')"
            "_folder_$arch=\"$folder\"")
        sboms+=("$out/$archive.cdx.json")
    done
    sed -e "s/@VERSION@/$version/" -e "s/@ARCHES@/${arches[*]}/" \
        -e "s/@LICENCE@/$(python3 "$components" licence "${sboms[@]}")/" \
        -e "/@SOURCES@/{r /dev/stdin" -e "d}" "$src/packaging/PKGBUILD.in" \
        >"$out/PKGBUILD" < <(printf '%s\n' "${sources[@]}")
fi
for entry in "${pacman[@]}"; do
    read -r preset archive arch emulator <<<"$entry"
    package=hello-world-$version-1-$arch.pkg.tar.zst
    echo "::: $package"
    echo "$package $emulator" >>"$work/emulators"
    # makepkg refuses to run as root, and records the folder it builds in:
    # it runs as a user other than root, in a user namespace, with its
    # folder mounted at /mnt, so that every build records the same.
    mkdir "$work/pacman-$arch"
    cp "$out/PKGBUILD" "$out/$archive" "$work/pacman-$arch/"
    printf '%s\n' "source /etc/makepkg.conf" "CARCH=$arch" "PKGEXT=.pkg.tar.zst" \
        >"$work/pacman-$arch/makepkg.conf"
    # shellcheck disable=SC2016 # the folder is the inner shell's $1
    PACKAGER=$maintainer unshare --map-root-user --mount sh -c 'mount --bind "$1" /mnt &&
        cd /mnt && exec unshare --user --map-user=1000 --map-group=1000 \
        makepkg --config /mnt/makepkg.conf --nodeps' sh "$work/pacman-$arch" \
        >"$work/pacman.log" 2>&1 || {
        cat "$work/pacman.log" >&2
        exit 1
    }
    cp "$work/pacman-$arch/$package" "$out/"
    [ -z "$sign" ] || "$sign" --detach-sign --output "$out/$package.sig" "$out/$package"
    python3 "$components" repackaged "$out/$package" "$out/$package.cdx.json" \
        "$out/$archive.cdx.json"
done

# The apt repository of the .debs, as a static web server serves it: a
# pool, each architecture's Packages, and the Release that lists them,
# signed inline (InRelease) and detached (Release.gpg) where the release
# is signed. Dated SOURCE_DATE_EPOCH, so a rebuild gives the same bytes.
echo "::: hello-world-$version-apt.tar"
apt=$work/apt-repository/apt
mkdir -p "$apt/pool/main"
cp "$out"/hello-world_"$version"_*.deb "$apt/pool/main/"
deb_arches=()
for deb in "$apt"/pool/main/*.deb; do
    arch=${deb##*_}
    deb_arches+=("${arch%.deb}")
done
for arch in "${deb_arches[@]}"; do
    mkdir -p "$apt/dists/stable/main/binary-$arch"
    (cd "$apt" && apt-ftparchive --arch "$arch" packages pool/main) \
        >"$apt/dists/stable/main/binary-$arch/Packages"
    gzip -9n -k "$apt/dists/stable/main/binary-$arch/Packages"
done
release_field=APT::FTPArchive::Release
(cd "$apt" && apt-ftparchive -o "$release_field::Origin=hello-world" \
    -o "$release_field::Label=hello-world" -o "$release_field::Suite=stable" \
    -o "$release_field::Codename=stable" -o "$release_field::Components=main" \
    -o "$release_field::Architectures=${deb_arches[*]}" \
    -o "$release_field::Date=$(date -R -u -d "@$SOURCE_DATE_EPOCH")" release dists/stable) \
    >"$work/Release"
mv "$work/Release" "$apt/dists/stable/Release"
if [ -n "$sign" ]; then
    "$sign" --clearsign --output "$apt/dists/stable/InRelease" "$apt/dists/stable/Release"
    "$sign" --armor --detach-sign --output "$apt/dists/stable/Release.gpg" \
        "$apt/dists/stable/Release"
fi
find "$apt" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar -C "$work/apt-repository" --sort=name --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX -cf "$out/hello-world-$version-apt.tar" apt
python3 "$components" repackaged "$out/hello-world-$version-apt.tar" \
    "$out/hello-world-$version-apt.tar.cdx.json" "$out"/hello-world_"$version"_*.deb.cdx.json

# The RPM repository of the RPMs: createrepo_c's metadata, dated by the
# release (primary.xml records each RPM's time, so the copies take it
# too), with repomd.xml signed and the key beside it as repomd.xml.key,
# where zypper and dnf look for them, where the release is signed.
if [ ${#rpms[@]} -gt 0 ]; then
    echo "::: hello-world-$version-rpm.tar"
    rpm_repository=$work/rpm-repository/rpm
    mkdir -p "$rpm_repository"
    cp "$out"/hello-world-"$version"-1.*.rpm "$rpm_repository/"
    touch -d "@$SOURCE_DATE_EPOCH" "$rpm_repository"/*.rpm
    createrepo_c --no-database --revision "$SOURCE_DATE_EPOCH" --set-timestamp-to-revision \
        "$rpm_repository" >"$work/createrepo.log" 2>&1 || {
        cat "$work/createrepo.log" >&2
        exit 1
    }
    if [ -n "$sign" ]; then
        "$sign" --armor --detach-sign --output "$rpm_repository/repodata/repomd.xml.asc" \
            "$rpm_repository/repodata/repomd.xml"
        gpg --batch --armor --export "$signing_key" >"$rpm_repository/repodata/repomd.xml.key"
    fi
    find "$work/rpm-repository" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar -C "$work/rpm-repository" --sort=name --owner=0 --group=0 --numeric-owner \
        --mode=u=rwX,go=rX -cf "$out/hello-world-$version-rpm.tar" rpm
    python3 "$components" repackaged "$out/hello-world-$version-rpm.tar" \
        "$out/hello-world-$version-rpm.tar.cdx.json" "$out"/hello-world-"$version"-1.*.rpm.cdx.json
fi

# The pacman repository of the Arch packages: for each architecture, its
# package and the database that repo-add writes, re-tarred with the
# release's time (repo-add stamps the current one), each signed where the
# release is.
if [ ${#pacman[@]} -gt 0 ]; then
    echo "::: hello-world-$version-pacman.tar"
    for entry in "${pacman[@]}"; do
        read -r _ _ arch _ <<<"$entry"
        package=hello-world-$version-1-$arch.pkg.tar.zst
        folder=$work/pacman-repository/pacman/$arch
        mkdir -p "$folder"
        cp "$out/$package" "$folder/"
        [ -z "$sign" ] || cp "$out/$package.sig" "$folder/"
        (cd "$folder" && repo-add --quiet hello-world.db.tar.zst "$package") \
            >"$work/repo-add.log" 2>&1 || {
            cat "$work/repo-add.log" >&2
            exit 1
        }
        for db in hello-world.db hello-world.files; do
            rm -rf "$work/db" && mkdir "$work/db"
            tar --zstd -xf "$folder/$db.tar.zst" -C "$work/db"
            # tar extracts with the user's umask unless run as root.
            (cd "$work/db" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 \
                --group=0 --numeric-owner --mode=u=rwX,go=rX --zstd -cf - -- *) \
                >"$folder/$db.tar.zst"
        done
        [ -z "$sign" ] || "$sign" --detach-sign --output "$folder/hello-world.db.sig" \
            "$folder/hello-world.db.tar.zst"
    done
    find "$work/pacman-repository" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar -C "$work/pacman-repository" --sort=name --owner=0 --group=0 --numeric-owner \
        --mode=u=rwX,go=rX -cf "$out/hello-world-$version-pacman.tar" pacman
    python3 "$components" repackaged "$out/hello-world-$version-pacman.tar" \
        "$out/hello-world-$version-pacman.tar.cdx.json" \
        "$out"/hello-world-"$version"-1-*.pkg.tar.zst.cdx.json
fi

# The container image of the static programs, from the archives just made.
echo "::: hello-world-$version-oci.tar"
python3 "$repo/packaging/oci-image.py" "$out" "$out/hello-world-$version-oci.tar" \
    --version "$version" --revision "$commit" \
    --platforms "$work/platforms"

# The public key, for gpg and for apt's Signed-By.
if [ -n "$sign" ]; then
    gpg --batch --armor --export "$signing_key" >"$out/hello-world-release-key.asc"
    gpg --batch --export "$signing_key" >"$out/hello-world-archive-keyring.gpg"
fi

(cd "$out" && find . -maxdepth 1 -type f ! -name '*.buildinfo' -printf '%f\n' | sort |
    xargs sha256sum) >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$out/"
[ -z "$sign" ] || "$sign" --armor --detach-sign --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
printf '%s\n' "musl $src/build/musl-runtime/src/musl" \
    "llvm-toolchain-14 $src/build/musl-runtime/src/llvm" "glibc $glibc_tree" >"$work/sources"
"$repo/tests/release_test.sh" "$out" "$work/emulators" "$work/platforms" "$work/sources"
