#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Makes a release of the commit checked out, into OUTDIR, which must be
# empty or not exist yet:
#
#     packaging/release.sh OUTDIR [SOURCEDIR]
#
# Each kind of release file is made by a file of its own in
# packaging/release/, sourced below in order, whose header says what it
# writes and why: the archives (one for each package preset), the .debs,
# the source, the RPMs, the Arch packages, the keyring packages, the apt,
# RPM and pacman repositories, the image, the checksums and signatures,
# and last the provenance. Beside each package, archive and the image goes
# its CycloneDX SBOM (<file>.cdx.json). This script prepares what they
# share: the commit's tree, the version, the maintainer, the signing key,
# the musl runtime and the upstream sources that the notices cite; a new
# kind is one file there and one line here. It then checks them with
# tests/release_test.sh, which runs each kind's checks in tests/release/.
# Each archive carries THIRD-PARTY-NOTICES and licenses/, written from its
# link map by packaging/components.py. SOURCEDIR, if given, receives the
# Debian source tree the packages were built from (SOURCEDIR/hello-world),
# which autopkgtest takes. The release is built from the commit's files
# alone, in a folder of its own: a changed file stops it. It builds from a
# git clone of its own or from the unpacked source tarball of a release,
# whose packaging/source-record names the commit, its time and its files
# (packaging/source.py); both give the same bytes. The version is
# project(VERSION) in CMakeLists.txt, and debian/changelog must name the
# same. Every time stamped into a file is the commit's (SOURCE_DATE_EPOCH,
# unless the caller sets it), so two runs give the same bytes. The
# maintainer of the packages is DEBFULLNAME <DEBEMAIL> when both are set,
# as for dch, else the placeholder in debian/control. Needs no root, but
# user namespaces (unshare), which the musl runtime's build and makepkg
# run in: fakeroot records root as the archives' owner, and the .deb and
# RPM builds need no root at all.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 OUTDIR [SOURCEDIR]" >&2
    exit 2
fi
sourcedir=${2:-}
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
# A version is cut once: its changelog entry is for a distribution, not
# UNRELEASED, and NEWS.md's first section is this version's, so that a
# user who has the version before gets these bytes by an upgrade.
distribution=$(cd "$src" && dpkg-parsechangelog --show-field Distribution)
if [ "$distribution" = UNRELEASED ]; then
    echo "$0: debian/changelog's entry for $version is UNRELEASED" >&2
    exit 1
fi
news=$(sed -n 's/^## //p' "$src/NEWS.md" | sed -n 1p)
if [ "$news" != "$version" ]; then
    echo "$0: NEWS.md's first section is \"$news\", not $version (HACKING.md says how a" \
        "version is cut)" >&2
    exit 1
fi
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
    # The manual page names it, as the place to report a bug.
    sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$src/debian/control"
else
    maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
    echo "::: this release carries the placeholder maintainer $maintainer" \
        "(set DEBFULLNAME and DEBEMAIL to sign it with yours)"
fi

# revoked KEY: the armored public key in the file KEY carries its
# revocation.
revoked() { gpg --batch --with-colons --show-keys "$1" | awk -F: '$1 == "pub" { exit $2 != "r" }'; }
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
    if revoked "$published"; then
        echo "$0: the signing key $signing_key is revoked in $published: sign with another" \
            "release key" >&2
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
# makepkg_in FOLDER: makepkg's package of FOLDER's PKGBUILD, with
# FOLDER/makepkg.conf. makepkg refuses to run as root, and records the
# folder it builds in: it runs as a user other than root, in a user
# namespace, with its folder mounted at /mnt, so that every build records
# the same.
makepkg_in() {
    # shellcheck disable=SC2016 # the folder is the inner shell's $1
    PACKAGER=$maintainer unshare --map-root-user --mount sh -c 'mount --bind "$1" /mnt &&
        cd /mnt && exec unshare --user --map-user=1000 --map-group=1000 \
        makepkg --config /mnt/makepkg.conf --nodeps' sh "$1" >"$work/pacman.log" 2>&1 || {
        cat "$work/pacman.log" >&2
        exit 1
    }
}
# An RPM changelog's date of the release.
when=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%a %b %d %Y')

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

# Each kind of release file, in order: what each one reads, the ones
# before it made.
kinds=$repo/packaging/release
# shellcheck source=packaging/release/archives.sh
. "$kinds/archives.sh"
# shellcheck source=packaging/release/debs.sh
. "$kinds/debs.sh"
# shellcheck source=packaging/release/source.sh
. "$kinds/source.sh"
# shellcheck source=packaging/release/rpms.sh
. "$kinds/rpms.sh"
# shellcheck source=packaging/release/arch.sh
. "$kinds/arch.sh"
# shellcheck source=packaging/release/keyrings.sh
. "$kinds/keyrings.sh"
# shellcheck source=packaging/release/apt-repository.sh
. "$kinds/apt-repository.sh"
# shellcheck source=packaging/release/rpm-repository.sh
. "$kinds/rpm-repository.sh"
# shellcheck source=packaging/release/pacman-repository.sh
. "$kinds/pacman-repository.sh"
# shellcheck source=packaging/release/image.sh
. "$kinds/image.sh"
# shellcheck source=packaging/release/signatures.sh
. "$kinds/signatures.sh"
# shellcheck source=packaging/release/provenance.sh
. "$kinds/provenance.sh"

# What the checks read besides the release: the emulators (with the
# foreign libc6 roots they name), the image's platforms, and the sources
# whose licence texts the notices cite. With SOURCEDIR they are kept in
# SOURCEDIR/checks (hard links, where the file system allows), so that
# tests/release_test.sh, or any one kind's check, runs again on the
# finished release:
#
#     tests/release_test.sh OUTDIR SOURCEDIR/checks/{emulators,platforms,sources}
inputs=$work/checks
mkdir -p "$inputs"
for root in "$work"/libc-*; do
    [ ! -d "$root" ] || mv "$root" "$inputs/"
done
cp -al "$src/build/musl-runtime/src" "$inputs/src" 2>/dev/null ||
    cp -a "$src/build/musl-runtime/src" "$inputs/src"
mv "$glibc_tree" "$inputs/"
# (The WASI runner is the commit's own file, in the release's copy of the
# tree: the clone's is the same.)
sed -e "s|$work/libc-|$inputs/libc-|g" -e "s|$src/|$repo/|g" "$work/emulators" \
    >"$inputs/emulators"
cp "$work/platforms" "$inputs/platforms"
printf '%s\n' "musl $inputs/src/musl" "llvm-toolchain-14 $inputs/src/llvm" \
    "glibc $inputs/$(basename "$glibc_tree")" >"$inputs/sources"
if [ -n "$sourcedir" ]; then
    rm -rf "$sourcedir/checks"
    mkdir -p "$sourcedir"
    mv "$inputs" "$sourcedir/checks"
    inputs=$(cd "$sourcedir/checks" && pwd)
    sed -i "s|$work/checks/|$inputs/|g" "$inputs/emulators" "$inputs/sources"
fi
"$repo/tests/release_test.sh" "$out" "$inputs/emulators" "$inputs/platforms" "$inputs/sources"
