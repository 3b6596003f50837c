# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the .debs.
#
#   hello-world_<version>_<arch>.deb, with its .cdx.json
#                                         one for each package preset whose
#                                         toolchain names a Debian
#                                         architecture ($architectures)
#   hello-world_<version>_<arch>.buildinfo
#                                         how each was built (clearsigned
#                                         where the release is signed); it
#                                         records the build's date and
#                                         machine, so SHA256SUMS leaves it
#                                         out
#
# Each .deb is built as Debian builds it (debian/rules), in a tree of its
# own, all of them at once, as many as there are processors. Debian
# Policy 10.1 forbids linking glibc statically, so they load the system's
# glibc, with the C++ runtime linked in, because loading libstdc++ costs
# more than the rest of the start (HACKING.md's debian row). A foreign
# architecture's libc6 is unpacked into a root with a dpkg database of its
# own, never installed: this archive's libc6 for armel, mipsel, mips64el
# and s390x is of another version than the native one, which multiarch
# refuses beside it. dpkg-shlibdeps computes the dependency from that
# database, and qemu runs the .deb's program with that root. Each build's
# .buildinfo records its date, environment and installed packages, so two
# builds' differ and SHA256SUMS (which the reproducibility check compares)
# leaves them out; the checks hold each to its .deb's SHA-256. SOURCEDIR,
# the script's second argument, receives the native one's tree, which
# autopkgtest takes.

# host_libc ARCH: Debian's C library for ARCH, unpacked into
# $work/libc-ARCH with a dpkg database of its own that records its files
# where they are (never installed: the archive's libc6 for a foreign
# architecture may be of another version than this machine's, which
# multiarch refuses beside it). dpkg-shlibdeps computes the .deb's
# dependency from it, and qemu runs the .deb's program with it.
host_libc() {
    local root=$work/libc-$1 db=$work/libc-$1/var/lib/dpkg deb part
    mkdir -p "$work/download-$1"
    (cd "$work/download-$1" && apt-get download "libc6:$1" >"$work/apt-$1.log" 2>&1) || {
        cat "$work/apt-$1.log" >&2
        echo "$0: cannot download libc6:$1 (dpkg --add-architecture $1; apt-get update)" >&2
        exit 1
    }
    deb=$(ls "$work/download-$1"/libc6_*_"$1".deb)
    dpkg-deb -x "$deb" "$root"
    # An absolute link (mips64el's /lib64/ld.so.1) must lead into the root,
    # wherever the root is moved to: relative.
    find "$root" -type l -lname '/*' -exec sh -c \
        'for link; do ln -sfnr "$0$(readlink "$link")" "$link"; done' "$root" {} +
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

# deb ARCH: the .deb for ARCH, its .buildinfo and its SBOM, as Debian
# builds it; its emulator line in $work/emulators-ARCH.
deb() {
    local arch=$1 deb=hello-world_${version}_$1.deb host='' debsrc options build_options
    local changelog_time buildinfo build
    : >"$work/emulators-$arch"
    if [ "$arch" != "$native" ]; then
        host_libc "$arch"
        host=$work/libc-$arch
        # Its program runs under the archive's emulator (none for x86, which
        # this machine runs with its own i386 libraries) and that libc6.
        echo "$deb ${qemu[$arch]:+${qemu[$arch]} -L $host}" >"$work/emulators-$arch"
    fi
    tree "$work/deb-$arch"
    debsrc=$work/deb-$arch/hello-world
    if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
        sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$debsrc/debian/control"
        sed -i "0,/^ -- .*  /s//\\ -- $maintainer  /" "$debsrc/debian/changelog"
    fi
    if [ -n "$sourcedir" ] && [ "$arch" = "$native" ]; then
        rm -rf "$sourcedir/hello-world"
        mkdir -p "$sourcedir"
        cp -a "$debsrc" "$sourcedir/"
    fi
    options=(-us -uc -b)
    # No debug symbols' package: the release does not ship one, and its
    # .buildinfo would list it. The .deb is the same bytes either way.
    build_options="${DEB_BUILD_OPTIONS:-} noautodbgsym"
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
    # The whole upload, as lintian judges it at its strictest.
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
    # Its glibc start files came from where debian/rules declares them to
    # (the multiarch libc6-dev, or the cross package), as the SBOM traces
    # them: another glibc, which another machine's packages could give,
    # stops the release.
    if [ "$arch" != "$native" ]; then
        local declared linked
        if grep -qE "^multiarch_libc := (.* )?$arch( |\$)" "$debsrc/debian/rules"; then
            declared=$(dpkg-query --show --showformat '${Version}' "libc6-dev:$arch")
        else
            declared=$(dpkg-query --show --showformat '${Version}' "libc6-dev-$arch-cross")
            declared=${declared%cross*}
        fi
        linked=$(python3 -c 'import json, sys
print(" ".join(sorted({c["version"] for c in json.load(open(sys.argv[1]))["components"]
                       if c["name"] == "glibc" and "purl" in c})))' "$out/$deb.cdx.json")
        if [ "$linked" != "$declared" ]; then
            echo "$0: $deb links glibc $linked's start files, not the declared $declared" >&2
            exit 1
        fi
    fi
}

native=$(dpkg --print-architecture)
at_once=$(nproc)
for arch in "${architectures[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
        wait -n || true
    done
    # A build that fails ends its subshell (set -e) before the status
    # file is written.
    {
        deb "$arch" >"$work/deb-$arch.out" 2>&1
        echo built >"$work/deb-$arch.status"
    } &
done
wait
for arch in "${architectures[@]}"; do
    echo "::: hello-world_${version}_$arch.deb"
    cat "$work/deb-$arch.out"
    [ -f "$work/deb-$arch.status" ] || exit 1
    cat "$work/emulators-$arch" >>"$work/emulators"
done
