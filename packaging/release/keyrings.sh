# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the keyring
# packages, where the release is signed and HELLO_REPOSITORY_URL says where
# its repositories are served (the folder packaging/publish.sh fills).
#
#   hello-world-apt-source_<version>_all.deb, with its .cdx.json
#                                         the release keys as
#                                         /usr/share/keyrings/hello-world-archive-keyring.pgp
#                                         and apt's entry for <url>/apt
#   hello-world-release-<version>-1.noarch.rpm, with its .cdx.json
#                                         the release keys as
#                                         /etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world
#                                         and the .repo files of dnf and
#                                         zypper for <url>/rpm, signed
#   hello-world-keyring-<version>-1-any.pkg.tar.zst, with its .cdx.json and .sig
#                                         the release keys in
#                                         /usr/share/pacman/keyrings/, with
#                                         the trusted and revoked lists that
#                                         pacman-key --populate reads
#
# A user checks the download, installs the one for the system, and takes
# hello-world from the repository that it names; the repositories hold
# it too, so that a new key, an extended expiry or a revocation, once in
# keys/, reaches users with their system's own upgrade. Each holds every
# key of the release keys' folder (HELLO_RELEASE_KEYS, else keys/),
# revoked ones too: apt refuses what a revoked key signed only if the
# keyring still holds the key with its revocation.

keyring_packages=()
if [ -n "$sign" ] && [ -z "${HELLO_REPOSITORY_URL:-}" ]; then
    echo "::: no HELLO_REPOSITORY_URL: no keyring packages (they name where the repositories are)"
elif [ -n "$sign" ]; then
    url=${HELLO_REPOSITORY_URL%/}
    keys=$work/keyring-keys
    mkdir -p "$keys"
    # Every release key, armored and as one binary keyring, in the order of
    # their file names, and the fingerprints of those revoked and not.
    : >"$keys/armored"
    : >"$keys/binary"
    : >"$keys/trusted"
    : >"$keys/revoked"
    for key in "${HELLO_RELEASE_KEYS:-$src/keys}"/*.asc; do
        cat "$key" >>"$keys/armored"
        gpg --batch --dearmor <"$key" >>"$keys/binary"
        fingerprint=$(basename "$key" .asc)
        if revoked "$key"; then
            echo "$fingerprint" >>"$keys/revoked"
        else
            echo "$fingerprint:4:" >>"$keys/trusted"
        fi
    done
    package_licence="This package holds the public keys that sign hello-world's releases
and the entry that names its repository.

Copyright: 2026 the hello-world authors
License: MIT"

    # The .deb, made with dpkg-deb from a tree of its own: the keyring, the
    # .sources entry (a conffile) and the documents Debian asks for. Debian
    # lets only a package whose name ends in -apt-source add a source.
    deb=hello-world-apt-source_${version}_all.deb
    echo "::: $deb"
    tree=$work/keyring-deb
    doc=$tree/usr/share/doc/hello-world-apt-source
    mkdir -p "$tree/DEBIAN" "$tree/usr/share/keyrings" "$tree/etc/apt/sources.list.d" "$doc"
    cp "$keys/binary" "$tree/usr/share/keyrings/hello-world-archive-keyring.pgp"
    printf '%s\n' "Types: deb" "URIs: $url/apt" "Suites: stable" "Components: main" \
        "Signed-By: /usr/share/keyrings/hello-world-archive-keyring.pgp" \
        >"$tree/etc/apt/sources.list.d/hello-world.sources"
    echo /etc/apt/sources.list.d/hello-world.sources >"$tree/DEBIAN/conffiles"
    printf '%s\n' "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
        "Upstream-Name: hello-world" "" "Files: *" "Copyright: 2026 the hello-world authors" \
        "License: MIT" "$(sed -e 's/^$/./' -e 's/^/ /' "$src/LICENSE" | sed -n '/Permission/,$p')" \
        >"$doc/copyright"
    printf '%s\n' "hello-world-apt-source ($version) stable; urgency=medium" "" \
        "  * The release keys of hello-world $version." "" \
        " -- $maintainer  $(date -R -u -d "@$SOURCE_DATE_EPOCH")" | gzip -9n >"$doc/changelog.gz"
    # Its size as dpkg-gencontrol counts it, whatever the file system: a
    # KiB for each file begun, and one for each folder.
    size=$(find "$tree" -path "$tree/DEBIAN" -prune -o -mindepth 1 \( -type f -printf '%s\n' \
        -o -printf '1024\n' \) | awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
    cat >"$tree/DEBIAN/control" <<END
Package: hello-world-apt-source
Version: $version
Architecture: all
Maintainer: $maintainer
Installed-Size: $size
Section: misc
Priority: optional
Multi-Arch: foreign
Description: keys and apt entry of hello-world's repository
 The OpenPGP public keys that sign hello-world's releases, as the keyring
 /usr/share/keyrings/hello-world-archive-keyring.pgp, and the apt entry
 /etc/apt/sources.list.d/hello-world.sources that names hello-world's
 repository and takes that keyring, and no other key, for it.
END
    (cd "$tree" && find usr -type f | sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
    find "$tree" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/$deb" >/dev/null
    keyring_packages+=("$deb")

    # The RPM: the keys and the .repo files, one for dnf and one for zypper,
    # which take the installed key, never one from the server. The keys are
    # a configuration file that an upgrade replaces (%config), keeping one
    # the administrator changed as .rpmsave; the .repo files stay as the
    # administrator left them (noreplace).
    rpm=hello-world-release-$version-1.noarch.rpm
    echo "::: $rpm"
    mkdir -p "$work/keyring-rpm/SOURCES" "$work/keyring-rpm/SPECS"
    cp "$keys/armored" "$work/keyring-rpm/SOURCES/RPM-GPG-KEY-hello-world"
    printf '%s\n' "[hello-world]" "name=hello-world" "baseurl=$url/rpm" "enabled=1" \
        "gpgcheck=1" "repo_gpgcheck=1" "gpgkey=file:///etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world" \
        >"$work/keyring-rpm/SOURCES/hello-world.repo"
    # (Debian's dnf, like Fedora's, otherwise skips a repository whose
    # signature does not match, and an upgrade still exits 0; zypper
    # otherwise installs a package whose signature it cannot check from a
    # repository whose metadata it could.)
    { cat "$work/keyring-rpm/SOURCES/hello-world.repo" && echo "skip_if_unavailable=False"; } \
        >"$work/keyring-rpm/SOURCES/hello-world.dnf.repo"
    echo "pkg_gpgcheck=1" >>"$work/keyring-rpm/SOURCES/hello-world.repo"
    printf '%s\n' "$package_licence" >"$work/keyring-rpm/SOURCES/COPYING"
    cat >"$work/keyring-rpm/SPECS/hello-world-release.spec" <<END
Name:           hello-world-release
Version:        $version
Release:        1
Summary:        Keys and repository files of hello-world's repository
License:        MIT
Group:          System Environment/Base
BuildArch:      noarch
Packager:       $maintainer
Source0:        RPM-GPG-KEY-hello-world
Source1:        hello-world.dnf.repo
Source2:        hello-world.repo
Source3:        COPYING

%description
The OpenPGP public keys that sign hello-world's releases, and the
repository files of dnf and zypper that name hello-world's repository and
take those keys, from this package, for it.

%prep
%build

%install
install -D -m 0644 %{SOURCE0} %{buildroot}/etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world
install -D -m 0644 %{SOURCE1} %{buildroot}/etc/yum.repos.d/hello-world.repo
install -D -m 0644 %{SOURCE2} %{buildroot}/etc/zypp/repos.d/hello-world.repo
install -D -m 0644 %{SOURCE3} %{buildroot}/usr/share/licenses/hello-world-release/COPYING

%files
%config /etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world
%config(noreplace) /etc/yum.repos.d/hello-world.repo
%config(noreplace) /etc/zypp/repos.d/hello-world.repo
%license /usr/share/licenses/hello-world-release/COPYING

%changelog
* $when $maintainer - $version-1
- The release keys of hello-world $version.
END
    find "$work/keyring-rpm" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
    rpmbuild -bb --define "_topdir $work/keyring-rpm" --define "use_source_date_epoch_as_buildtime 1" \
        --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
        "$work/keyring-rpm/SPECS/hello-world-release.spec" >"$work/rpm.log" 2>&1 || {
        cat "$work/rpm.log" >&2
        exit 1
    }
    cp "$work/keyring-rpm/RPMS/noarch/$rpm" "$out/"
    rpmsign --addsign --define "__gpg $sign" --define "_gpg_name $signing_key" "$out/$rpm" \
        >"$work/rpmsign.log" 2>&1 || {
        cat "$work/rpmsign.log" >&2
        exit 1
    }
    keyring_packages+=("$rpm")

    # The Arch package, made by makepkg as the Arch packages are (arch.sh):
    # pacman-key --populate hello-world, from its install script, takes the
    # keys, signs the trusted ones locally and disables the revoked ones.
    if [ ${#pacman[@]} -gt 0 ]; then
        package=hello-world-keyring-$version-1-any.pkg.tar.zst
        echo "::: $package"
        build=$work/keyring-pacman
        mkdir -p "$build"
        cp "$keys/armored" "$build/hello-world.gpg"
        cp "$keys/trusted" "$build/hello-world-trusted"
        cp "$keys/revoked" "$build/hello-world-revoked"
        printf '%s\n' "$package_licence" >"$build/COPYING"
        # (Only where pacman's keyring is set up: pacman-key --init makes it.)
        cat >"$build/hello-world-keyring.install" <<'END'
post_upgrade() {
    if usr/bin/pacman-key --list-keys >/dev/null 2>&1; then
        usr/bin/pacman-key --populate hello-world
    fi
}

post_install() {
    if [ -x usr/bin/pacman-key ]; then
        post_upgrade
    fi
}
END
        cat >"$build/PKGBUILD" <<END
pkgname=hello-world-keyring
pkgver=$version
pkgrel=1
pkgdesc="Keys of hello-world's repository"
arch=(any)
license=(MIT)
install=hello-world-keyring.install
source=(hello-world.gpg hello-world-trusted hello-world-revoked COPYING)
sha256sums=($(cd "$build" && sha256sum hello-world.gpg hello-world-trusted hello-world-revoked \
            COPYING | cut -d' ' -f1 | tr '\n' ' '))
package() {
    install -D -m 0644 -t "\$pkgdir/usr/share/pacman/keyrings" \
        hello-world.gpg hello-world-trusted hello-world-revoked
    install -D -m 0644 COPYING "\$pkgdir/usr/share/licenses/hello-world-keyring/COPYING"
}
END
        printf '%s\n' "source /etc/makepkg.conf" "PKGEXT=.pkg.tar.zst" >"$build/makepkg.conf"
        makepkg_in "$build"
        cp "$build/$package" "$out/"
        "$sign" --detach-sign --output "$out/$package.sig" "$out/$package"
        keyring_packages+=("$package")
    fi
    for package in "${keyring_packages[@]}"; do
        python3 "$components" keyring "$out/$package" "$out/$package.cdx.json" --version "$version"
    done
fi
