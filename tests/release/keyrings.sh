#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a signed release's keyring packages as a user takes them:
#
#     tests/release/keyrings.sh OUTDIR
#
# with the release's secret key in HELLO_SIGNING_KEY, as .ci/check sets it.
# The release is published (packaging/publish.sh) and served over HTTP at
# the address its packages name, and each system's client, in a root of
# its own, follows INSTALL.md: it installs the keyring package from the
# checked file, then hello-world from the repository, and runs it. Then:
# - a mirror there that re-signs the metadata with a key of its own and
#   serves that key is refused by apt, dnf, zypper and pacman; so is a copy
#   without its signatures, with an index changed (the pacman database
#   compressed again), with the package changed, or with another package
#   under its name;
# - the release key revoked, with a new key beside it, in a newer keyring
#   package that arrives through the repository: apt and pacman take the
#   upgrade, then refuse the repository the revoked key signed and read the
#   one the new key signed; dnf takes the new key from the upgraded file,
#   and zypper once rpm has imported it (neither reads the revocation:
#   INSTALL.md says so);
# - a copy signed with a key that has expired is refused by apt and
#   pacman;
# - the packages hold exactly the release keys (HELLO_RELEASE_KEYS, else
#   keys/), the revoked ones out of the trusted list. (lintian and rpmlint
#   judge them in tests/release/debs.sh and rpms.sh.)
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
deb=$(find "$out" -maxdepth 1 -name 'hello-world-apt-source_*_all.deb' -printf '%f\n')
release_rpm=$(find "$out" -maxdepth 1 -name 'hello-world-release-*.noarch.rpm' -printf '%f\n')
pkg=$(find "$out" -maxdepth 1 -name 'hello-world-keyring-*-any.pkg.tar.zst' -printf '%f\n')
if [ ! -f "$out/SHA256SUMS.asc" ] || [ -z "$deb$release_rpm$pkg" ]; then
    echo "::: no keyring packages (an unsigned release, or one made without" \
        "HELLO_REPOSITORY_URL): none is checked"
    exit 0
fi
if [ -z "${HELLO_SIGNING_KEY:-}" ]; then
    echo "::: no HELLO_SIGNING_KEY: the keyring packages are not checked" >&2
    exit 1
fi
if [ -z "$deb" ] || [ -z "$release_rpm" ] || [ -z "$pkg" ]; then
    fail "the release lacks a keyring package: ${deb:-no .deb} ${release_rpm:-no RPM}" \
        "${pkg:-no Arch package}"
    exit "$failed"
fi
readme=$tests/../INSTALL.md
release_key=$(key_of "$out/hello-world-release-key.asc")
version=${deb#hello-world-apt-source_}
version=${version%_all.deb}

echo "::: the keyring packages' contents"
for package in "$deb" "$release_rpm" "$pkg"; do
    extract "$out/$package" "$work/contents/$package"
done
# The release keys, and those of them not revoked, as pacman's trusted
# list names them; the release's own key among them.
release_keys=() trusted=()
for key in "${HELLO_RELEASE_KEYS:-$tests/../keys}"/*.asc; do
    release_keys+=("$(key_of "$key")")
    gpg --homedir "$work/gpg-home" --batch --with-colons --show-keys "$key" | grep -q '^pub:r:' ||
        trusted+=("$(key_of "$key"):4:")
done
[[ " ${release_keys[*]} " = *" $release_key "* ]] || fail "the release's key is not a release key"
for keys in "$deb/usr/share/keyrings/hello-world-archive-keyring.pgp" \
    "$release_rpm/etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world" "$pkg/usr/share/pacman/keyrings/hello-world.gpg"; do
    [ "$(key_of "$work/contents/$keys" | sort)" = "$(printf '%s\n' "${release_keys[@]}" | sort)" ] ||
        fail "$keys holds $(key_of "$work/contents/$keys" | tr '\n' ' ')not the release keys"
done
[ "$(sort "$work/contents/$pkg/usr/share/pacman/keyrings/hello-world-trusted")" = \
    "$(printf '%s\n' "${trusted[@]}" | sort)" ] || fail "$pkg's trusted list is not the release keys'"

# The address the packages name, all three the same.
sources=$work/contents/$deb/etc/apt/sources.list.d/hello-world.sources
url=$(sed -n 's|^URIs: \(.*\)/apt$|\1|p' "$sources")
for repo in "$release_rpm/etc/yum.repos.d/hello-world.repo" "$release_rpm/etc/zypp/repos.d/hello-world.repo"; do
    grep -qx "baseurl=$url/rpm" "$work/contents/$repo" || fail "$repo does not name $url/rpm"
    grep -qx "gpgkey=file:///etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world" "$work/contents/$repo" ||
        fail "$repo takes a key other than the installed one"
done
port=${url##*:}
if [ "${url%:*}" != http://127.0.0.1 ] || [ -z "$port" ] || [ -n "${port//[0-9]/}" ]; then
    fail "the packages name $url, which is not http://127.0.0.1:PORT: it cannot be served here"
    exit "$failed"
fi

# The site: what the address serves, as links that the check moves from
# one copy to another; first the release, published now.
site=$work/site
mkdir -p "$site"
"$tests/../packaging/publish.sh" "$out" "$work/published" >"$work/publish.log" 2>&1 || {
    cat "$work/publish.log" >&2
    fail "packaging/publish.sh could not publish the release"
    exit "$failed"
}
# now_serving FOLDER: the site serves FOLDER's apt, rpm and pacman.
now_serving() {
    local kind
    for kind in apt rpm pacman; do
        ln -sfn "$1/$kind" "$site/$kind"
    done
}
now_serving "$work/published"
serve "$site" "$port"

# Copies of the publication that a mirror or the path to it could serve
# in its place, each with its signatures left as they were: the
# signatures removed; an index changed (apt's Packages, the RPM
# repository's primary.xml, the pacman database, compressed again so that
# only its signature can tell); this processor's package with a byte
# changed; and another package under its name (another processor's).
machine=$(uname -m)
deb_arch=$(dpkg --print-architecture)
tampered=(unsigned index package other)
for copy in "${tampered[@]}"; do
    cp -a "$work/published" "$work/$copy"
done
rm "$work"/unsigned/apt/dists/stable/{InRelease,Release.gpg} "$work"/unsigned/rpm/repodata/repomd.xml.asc \
    "$work"/unsigned/pacman/*/hello-world.db.sig
packages=$work/index/apt/dists/stable/main/binary-$deb_arch/Packages
sed -i 's/^Description: .*/Description: another program/' "$packages"
gzip -9nf -k "$packages"
primary=$(ls "$work"/index/rpm/repodata/*-primary.xml.gz)
gzip -dc "$primary" | sed 's|<summary>[^<]*</summary>|<summary>another program</summary>|' |
    gzip -9n >"$work/primary.xml.gz"
mv "$work/primary.xml.gz" "$primary"
mkdir "$work/db"
tar --zstd -xf "$work/index/pacman/$machine/hello-world.db.tar.zst" -C "$work/db"
sed -i '/^%DESC%$/{n;s/.*/another program/}' "$work"/db/hello-world-[0-9]*/desc
(cd "$work/db" && tar --zstd -cf "$work/index/pacman/$machine/hello-world.db.tar.zst" -- *)
native_deb=hello-world_${version}_$deb_arch.deb
native_rpm=hello-world-$version-1.$machine.rpm
native_pkg=hello-world-$version-1-$machine.pkg.tar.zst
change_byte "$work/package/apt/pool/main/$native_deb"
change_byte "$work/package/rpm/$native_rpm"
change_byte "$work/package/pacman/$machine/$native_pkg"
# another NAME FOLDER GLOB: the first file in FOLDER that GLOB matches but
# NAME is not.
another() { find "$2" -maxdepth 1 -name "$3" ! -name "$1" ! -name '*.src.rpm' | sort | sed -n 1p; }
cp "$(another "$native_deb" "$work/other/apt/pool/main" 'hello-world_*.deb')" \
    "$work/other/apt/pool/main/$native_deb"
cp "$(another "$native_rpm" "$work/other/rpm" "hello-world-$version-1.*.rpm")" \
    "$work/other/rpm/$native_rpm"
other_pkg=$(another "$native_pkg" "$work/published/pacman/aarch64" "hello-world-$version-1-*.pkg.tar.zst")
[ "$machine" != aarch64 ] ||
    other_pkg=$(another "$native_pkg" "$work/published/pacman/x86_64" "hello-world-$version-1-*.pkg.tar.zst")
cp "$other_pkg" "$work/other/pacman/$machine/$native_pkg"
cp "$other_pkg.sig" "$work/other/pacman/$machine/$native_pkg.sig"
# refuses CLIENT TAKES: TAKES (a command that reads the site and installs
# hello-world again) fails for each tampered copy.
refuses() {
    local copy
    for copy in "${tampered[@]}"; do
        now_serving "$work/$copy"
        ! "$2" >>"$work/$1-tampered.log" 2>&1 || fail "$1 takes hello-world from the $copy copy"
    done
    now_serving "$work/published"
}

# Keys: a mirror's, and the new release key that the revocation brings.
gpg_home() { mkdir -m 700 "$1" && GNUPGHOME=$1 gpg --batch --quiet --passphrase '' "${@:2}"; }
gpg_home "$work/mirror-key" --quick-gen-key 'a mirror <mirror@hello-world.example>' ed25519 sign 1d
gpg_home "$work/new-key" --quick-gen-key 'new releases <new@hello-world.example>' ed25519 sign 1d
gpg_home "$work/old-key" --import "$HELLO_SIGNING_KEY"
new_key=$(GNUPGHOME=$work/new-key gpg --batch --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }')
# The release key revoked, exported as its holder would publish it.
# (gpg asks its questions even with --command-fd, and refuses --batch.)
GNUPGHOME=$work/old-key gpg --no-tty --yes --command-fd 0 --pinentry-mode loopback --passphrase '' \
    --output "$work/revocation.asc" --gen-revoke "$release_key" >/dev/null 2>&1 <<'END'
y
1
leaked

y
END
gpg_home "$work/revoked-key" --import "$out/hello-world-release-key.asc" "$work/revocation.asc"
GNUPGHOME=$work/revoked-key gpg --batch --armor --export "$release_key" >"$work/revoked.asc"
GNUPGHOME=$work/new-key gpg --batch --armor --export "$new_key" >"$work/new.asc"
gpg --homedir "$work/gpg-home" --batch --with-colons --show-keys "$work/revoked.asc" |
    grep -q '^pub:r:' || fail "the check's revocation of the release key did not take"
# sign_with HOME GPG-ARGS...: a signature by HOME's key.
sign_with() { GNUPGHOME=$1 gpg --batch --yes --no-tty "${@:2}" 2>/dev/null; }
# signed_copy NAME SIGNER...: $work/NAME, a copy of the publication whose
# apt, RPM and pacman metadata SIGNER (a command that takes gpg's
# arguments, as sign_with HOME does) has signed again.
signed_copy() {
    local copy=$work/$1 db
    shift
    cp -a "$work/published" "$copy"
    "$@" --clearsign --output "$copy/apt/dists/stable/InRelease" "$copy/apt/dists/stable/Release"
    "$@" --armor --detach-sign --output "$copy/apt/dists/stable/Release.gpg" \
        "$copy/apt/dists/stable/Release"
    "$@" --armor --detach-sign --output "$copy/rpm/repodata/repomd.xml.asc" \
        "$copy/rpm/repodata/repomd.xml"
    for db in "$copy"/pacman/*/hello-world.db.tar.zst; do
        "$@" --detach-sign --output "$(dirname "$db")/hello-world.db.sig" "$db"
    done
}

# apt: the .deb installed into a dpkg root of the check's own; apt reads
# the entry it installed, and its keyring in place of the machine's
# /usr/share/keyrings (a mount namespace of its own), nothing else.
echo "::: $deb, then hello-world, with apt"
apt_client
sed -i "s|^Dir::Etc::SourceParts .*|Dir::Etc::SourceParts \"$root/etc/apt/sources.list.d\";|" \
    "$client/apt.conf"
# apt_get ARGS...: apt-get as root of the dpkg root, reading the root's
# keyrings.
apt_get() {
    # shellcheck disable=SC2016 # the inner shell's arguments
    own_dpkg sh -c 'mount --bind "$1" /usr/share/keyrings && shift && exec "$@"' sh \
        "$root/usr/share/keyrings" env APT_CONFIG="$client/apt.conf" apt-get \
        -o APT::Sandbox::User=root --yes "$@"
}
# apt_reads: apt-get update, with no lists kept from before, reads the
# site without a warning or an error. (A list kept from before would be
# kept again where the web server answers that a file written in the same
# second is not modified.)
apt_reads() {
    rm -rf "$client/lists" && mkdir -p "$client/lists/partial" &&
        apt_get update >"$work/apt.log" 2>&1 && ! grep -q '^[WE]:' "$work/apt.log"
}
grep -qxF "    apt install ./hello-world-apt-source_<version>_all.deb" "$readme" ||
    fail "INSTALL.md does not install $deb"
if own_dpkg dpkg --root="$root" --log=/dev/null --install "$out/$deb" >"$work/dpkg.log" 2>&1 &&
    apt_reads && apt_get install hello-world >>"$work/apt.log" 2>&1; then
    runs "apt, from the repository $deb names: /usr/bin/hello-world" "$root/usr/bin/hello-world"
else
    cat "$work/dpkg.log" "$work/apt.log" >&2
    fail "apt could not install hello-world from the repository $deb names"
fi

# The mirror: each repository's metadata signed again with the mirror's
# key, which it serves too.
signed_copy mirror sign_with "$work/mirror-key"
GNUPGHOME=$work/mirror-key gpg --batch --armor --export >"$work/mirror/rpm/repodata/repomd.xml.key"
now_serving "$work/mirror"
! apt_reads || fail "apt reads a mirror signed with its own key"
now_serving "$work/published"
# *_takes: the client, with nothing kept from before (lists, packages),
# reads the site and installs hello-world again from it.
apt_takes() {
    rm -rf "$client/cache/archives" && mkdir -p "$client/cache/archives/partial" &&
        apt_reads && apt_get install --reinstall hello-world >>"$work/apt.log" 2>&1
}
apt_takes || fail "apt does not take hello-world again from the repository: $(cat "$work/apt.log")"
refuses apt apt_takes

# The revocation: the release key revoked and the new key, in a newer
# .deb (the release's, repacked as <version>.1), which a repository signed
# with the release key still offers; then the site serves the release's
# repository (signed with the revoked key) and one signed with the new key.
dpkg-deb --raw-extract "$out/$deb" "$work/revoking-deb"
sed -i "s/^Version: .*/Version: $version.1/" "$work/revoking-deb/DEBIAN/control"
cat <(gpg --dearmor <"$work/revoked.asc") <(gpg --dearmor <"$work/new.asc") \
    >"$work/revoking-deb/usr/share/keyrings/hello-world-archive-keyring.pgp"
(cd "$work/revoking-deb" && find usr -type f | sort | xargs md5sum) >"$work/revoking-deb/DEBIAN/md5sums"
cp -a "$work/published" "$work/revoking"
dpkg-deb --root-owner-group --build "$work/revoking-deb" \
    "$work/revoking/apt/pool/main/hello-world-apt-source_${version}.1_all.deb" >/dev/null
# apt_repository FOLDER HOME: FOLDER's apt repository indexed again and
# signed with HOME's key.
apt_repository() {
    local arches
    arches=$(sed -n 's/^Architectures: //p' "$1/apt/dists/stable/Release")
    for apt_arch in $arches; do
        (cd "$1/apt" && apt-ftparchive --arch "$apt_arch" packages pool/main) \
            >"$1/apt/dists/stable/main/binary-$apt_arch/Packages"
        gzip -9nf -k "$1/apt/dists/stable/main/binary-$apt_arch/Packages"
    done
    (cd "$1/apt" && apt-ftparchive -o APT::FTPArchive::Release::Origin=hello-world \
        -o APT::FTPArchive::Release::Label=hello-world -o APT::FTPArchive::Release::Suite=stable \
        -o APT::FTPArchive::Release::Codename=stable -o APT::FTPArchive::Release::Components=main \
        -o "APT::FTPArchive::Release::Architectures=$arches" release dists/stable) >"$work/Release"
    mv "$work/Release" "$1/apt/dists/stable/Release"
    sign_with "$2" --clearsign --output "$1/apt/dists/stable/InRelease" "$1/apt/dists/stable/Release"
    rm -f "$1/apt/dists/stable/Release.gpg"
}
apt_repository "$work/revoking" "$work/old-key"
cp -a "$work/published" "$work/renewed"
apt_repository "$work/renewed" "$work/new-key"
sign_with "$work/new-key" --armor --detach-sign --output "$work/renewed/rpm/repodata/repomd.xml.asc" \
    "$work/renewed/rpm/repodata/repomd.xml"
now_serving "$work/revoking"
if apt_reads && apt_get upgrade >>"$work/apt.log" 2>&1; then
    [ "$(dpkg-query --admindir="$root/var/lib/dpkg" --show --showformat='${Version}' \
        hello-world-apt-source)" = "$version.1" ] || fail "apt-get upgrade did not take the newer $deb"
    now_serving "$work/published"
    ! apt_reads || fail "apt reads a repository signed with a key its keyring package revoked"
    grep -q REVKEYSIG "$work/apt.log" || fail "apt did not say the key is revoked: $(cat "$work/apt.log")"
    now_serving "$work/renewed"
    apt_reads || fail "apt does not read the repository signed with the new key: $(cat "$work/apt.log")"
else
    cat "$work/apt.log" >&2
    fail "apt could not upgrade $deb from the repository"
fi
now_serving "$work/published"

# pacman: the Arch package installed into a root of the check's own, with
# a keyring of the check's own; its install script
# runs pacman-key --populate hello-world in the root, which is done here
# with the root's keyrings in place of the machine's (Debian's pacman-key
# reads /usr/share/keyrings, Arch's /usr/share/pacman/keyrings).
echo "::: $pkg, then hello-world, with pacman"
root=$work/pacman-root
mkdir -p "$root/var/lib/pacman"
printf '%s\n' "[options]" "Architecture = $machine" "LocalFileSigLevel = Required" >"$work/pacman.conf"
sed -n "/^    cat >>\/etc\/pacman.conf <<'END'$/,/^    END$/p" "$readme" |
    sed -e '1d' -e '$d' -e 's/^    //' -e "s|<url>|$url/pacman|" >>"$work/pacman.conf"
grep -q '^SigLevel = Required DatabaseRequired$' "$work/pacman.conf" ||
    fail "INSTALL.md's pacman.conf stanza does not require signatures: $(cat "$work/pacman.conf")"
pacman_=("${as_root[@]}" pacman --config "$work/pacman.conf" --root "$root"
    --dbpath "$root/var/lib/pacman" --gpgdir "$work/pacman-keys" --cachedir "$root/var/cache/pacman"
    --logfile /dev/null --noconfirm)
# pacman_reads ARGS...: pacman -Sy ARGS, with no database kept from before
# (as for apt).
pacman_reads() { rm -rf "$root/var/lib/pacman/sync" && "${pacman_[@]}" --sync --refresh "$@"; }
# populate: what the keyring package's install script does.
populate() {
    # shellcheck disable=SC2016 # the inner shell's arguments
    "${as_root[@]}" unshare --mount sh -c 'mount --bind "$1" /usr/share/keyrings && shift &&
        exec "$@"' sh "$root/usr/share/pacman/keyrings" \
        pacman-key --gpgdir "$work/pacman-keys" --populate hello-world >>"$work/pacman.log" 2>&1
}
for line in "    pacman-key --add hello-world-release-key.asc" "    pacman-key --lsign-key <fingerprint>" \
    "    pacman -U hello-world-keyring-<version>-1-any.pkg.tar.zst"; do
    grep -qxF "$line" "$readme" || fail "INSTALL.md has no line '$line'"
done
# INSTALL.md's lines: the checked key trusted, then the package installed
# with its signature (which pacman reads beside it).
if pacman_keyring "$out/hello-world-release-key.asc" &&
    "${pacman_[@]}" --upgrade "$out/$pkg" >>"$work/pacman.log" 2>&1 && populate &&
    "${pacman_[@]}" --sync --refresh hello-world >>"$work/pacman.log" 2>&1; then
    runs "pacman, from the repository: /usr/bin/hello-world" "$root/usr/bin/hello-world"
else
    cat "$work/pacman-key.log" "$work/pacman.log" >&2
    fail "pacman could not install hello-world from the repository"
fi
now_serving "$work/mirror"
! pacman_reads >"$work/pacman.log" 2>&1 ||
    fail "pacman reads a mirror signed with its own key"
now_serving "$work/published"
pacman_takes() { rm -rf "$root/var/cache/pacman" && pacman_reads hello-world; }
pacman_takes >"$work/pacman.log" 2>&1 ||
    fail "pacman does not take hello-world again from the repository: $(cat "$work/pacman.log")"
refuses pacman pacman_takes
# The revocation, as for apt: a newer keyring package (the release's
# repacked as <version>.1-1, signed with the release key) in a repository
# the release key signed; then the release's repository and one signed
# with the new key.
mkdir -p "$work/revoking-pkg"
tar --zstd -xf "$out/$pkg" -C "$work/revoking-pkg"
keyrings=$work/revoking-pkg/usr/share/pacman/keyrings
cat "$work/revoked.asc" "$work/new.asc" >"$keyrings/hello-world.gpg"
echo "$new_key:4:" >"$keyrings/hello-world-trusted"
echo "$release_key" >"$keyrings/hello-world-revoked"
sed -i "s/^pkgver = .*/pkgver = $version.1-1/" "$work/revoking-pkg/.PKGINFO"
rm "$work/revoking-pkg/.MTREE"
newer=hello-world-keyring-$version.1-1-any.pkg.tar.zst
(cd "$work/revoking-pkg" && bsdtar --zstd --uid 0 --gid 0 -cf "$work/$newer" .PKGINFO .INSTALL usr)
# pacman_repository FOLDER HOME [PACKAGE]: FOLDER's pacman database for
# this processor, with PACKAGE (signed with the release key) added,
# signed with HOME's key.
pacman_repository() {
    local folder=$1/pacman/$machine
    if [ $# -eq 3 ]; then
        cp "$3" "$folder/"
        sign_with "$work/old-key" --detach-sign --output "$folder/$(basename "$3").sig" "$3"
        (cd "$folder" && repo-add --quiet hello-world.db.tar.zst "$(basename "$3")") >/dev/null 2>&1
    fi
    sign_with "$2" --detach-sign --output "$folder/hello-world.db.sig" "$folder/hello-world.db.tar.zst"
}
cp -a "$work/published" "$work/revoking-pacman"
pacman_repository "$work/revoking-pacman" "$work/old-key" "$work/$newer"
pacman_repository "$work/renewed" "$work/new-key"
now_serving "$work/revoking-pacman"
if pacman_reads --sysupgrade >"$work/pacman.log" 2>&1 && populate; then
    grep -q "^$version.1-1\$" <(sed -n '/^%VERSION%$/{n;p}' "$root"/var/lib/pacman/local/hello-world-keyring-*/desc) ||
        fail "pacman -Syu did not take the newer $pkg"
    now_serving "$work/published"
    ! pacman_reads >>"$work/pacman.log" 2>&1 ||
        fail "pacman reads a repository signed with a key its keyring package revoked"
    now_serving "$work/renewed"
    pacman_reads >>"$work/pacman.log" 2>&1 ||
        fail "pacman does not read the repository signed with the new key: $(cat "$work/pacman.log")"
else
    cat "$work/pacman.log" >&2
    fail "pacman could not upgrade $pkg from the repository"
fi
now_serving "$work/published"

# dnf and zypper: the RPM installed into a root of each one's own, whose
# .repo file each then reads (the check's repository folder pointing at
# the root's).
echo "::: $release_rpm, then hello-world, with dnf and zypper"
grep -qxF "    dnf install ./hello-world-release-<version>-1.noarch.rpm" "$readme" ||
    fail "INSTALL.md does not install $release_rpm with dnf"
dnf_root=$work/dnf-root
dnf_=("${as_root[@]}" dnf --installroot="$dnf_root" --releasever=1
    --setopt=reposdir="$dnf_root/etc/yum.repos.d" --assumeyes)
# The key path in the .repo files is the root's: dnf reads gpgkey= as it
# stands, outside the root.
keys_in_root() {
    sed -i "s|^gpgkey=file://|gpgkey=file://$1|" "$1/etc/yum.repos.d/hello-world.repo" \
        "$1/etc/zypp/repos.d/hello-world.repo"
}
if "${dnf_[@]}" --disablerepo='*' install "$out/$release_rpm" >"$work/dnf.log" 2>&1 && keys_in_root "$dnf_root" &&
    "${dnf_[@]}" install hello-world >>"$work/dnf.log" 2>&1; then
    runs "dnf, from the repository: /usr/bin/hello-world" "$dnf_root/usr/bin/hello-world"
    now_serving "$work/mirror"
    ! "${dnf_[@]}" --refresh upgrade >>"$work/dnf.log" 2>&1 ||
        fail "dnf upgrade reports success from a mirror signed with its own key"
    now_serving "$work/published"
    dnf_takes() { "${dnf_[@]}" clean all && "${dnf_[@]}" reinstall hello-world; }
    dnf_takes >>"$work/dnf.log" 2>&1 ||
        fail "dnf does not take hello-world again from the repository: $(tail -5 "$work/dnf.log")"
    refuses dnf dnf_takes
    # A new key in the file, as the package's upgrade brings it: dnf takes
    # it from there for the repository the new key signed.
    cat "$work/revoked.asc" "$work/new.asc" >"$dnf_root/etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world"
    now_serving "$work/renewed"
    "${dnf_[@]}" --refresh upgrade >>"$work/dnf.log" 2>&1 ||
        fail "dnf does not take the new key from its file: $(tail -5 "$work/dnf.log")"
else
    cat "$work/dnf.log" >&2
    fail "dnf could not install hello-world from the repository $release_rpm names"
fi
for home in "$dnf_root"/var/cache/dnf/*/pubring; do
    [ ! -d "$home" ] || gpgconf --homedir "$home" --kill all
done
now_serving "$work/published"
zypper_root=$work/zypper-root
zypper_=("${as_root[@]}" zypper --root "$zypper_root" --non-interactive)
for line in "    rpm --import hello-world-release-key.asc" \
    "    zypper install ./hello-world-release-<version>-1.noarch.rpm" "    zypper install hello-world"; do
    grep -qxF "$line" "$readme" || fail "INSTALL.md has no line '$line'"
done
mkdir -p "$zypper_root"
rpm --root "$zypper_root" --initdb
rpm --root "$zypper_root" --import "$out/hello-world-release-key.asc" 2>/dev/null
if "${zypper_[@]}" install "$out/$release_rpm" >"$work/zypper.log" 2>&1 && keys_in_root "$zypper_root" &&
    "${zypper_[@]}" install hello-world >>"$work/zypper.log" 2>&1; then
    runs "zypper, from the repository: /usr/bin/hello-world" "$zypper_root/usr/bin/hello-world"
    now_serving "$work/mirror"
    ! "${zypper_[@]}" refresh --force >>"$work/zypper.log" 2>&1 ||
        fail "zypper refreshes from a mirror signed with its own key"
    now_serving "$work/published"
    zypper_takes() {
        "${zypper_[@]}" clean --all && "${zypper_[@]}" refresh --force &&
            "${zypper_[@]}" install --force hello-world
    }
    zypper_takes >>"$work/zypper.log" 2>&1 ||
        fail "zypper does not take hello-world again from the repository: $(tail -5 "$work/zypper.log")"
    refuses zypper zypper_takes
    # A new key in the file: zypper takes it once rpm has imported it.
    cat "$work/revoked.asc" "$work/new.asc" >"$zypper_root/etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world"
    now_serving "$work/renewed"
    if ! rpm --root "$zypper_root" --import "$zypper_root/etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world" ||
        ! "${zypper_[@]}" refresh --force >>"$work/zypper.log" 2>&1; then
        fail "zypper does not take the new key from its file: $(tail -5 "$work/zypper.log")"
    fi
else
    cat "$work/zypper.log" >&2
    fail "zypper could not install hello-world from the repository $release_rpm names"
fi

# An expired key: one made three days ago that expired two days ago, as
# a keyring package would carry it, and a copy of the publication that it
# signed while it was valid. apt and pacman, each with that key alone,
# refuse the copy.
echo "::: a repository signed with a key that has expired, with apt and pacman"
then=$(($(date +%s) - 3 * 86400))
mkdir -m 700 "$work/expired-key"
GNUPGHOME=$work/expired-key gpg --batch --quiet --passphrase '' --faked-system-time "$then!" \
    --quick-gen-key 'expired releases <expired@hello-world.example>' ed25519 sign 1d 2>/dev/null
GNUPGHOME=$work/expired-key gpg --batch --armor --export >"$work/expired.asc"
# shellcheck disable=SC2317 # run by signed_copy
expired_sign() { sign_with "$work/expired-key" --faked-system-time "$((then + 3600))!" "$@"; }
signed_copy expired expired_sign
[ -s "$work/expired/apt/dists/stable/InRelease" ] || fail "the check could not sign with the expired key"
now_serving "$work/expired"
rm -rf "$work/apt-client" "$work/apt-root"
apt_client
sed -i "s|^Dir::Etc::SourceParts .*|Dir::Etc::SourceParts \"$root/etc/apt/sources.list.d\";|" \
    "$client/apt.conf"
own_dpkg dpkg --root="$root" --log=/dev/null --install "$out/$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2 && fail "dpkg could not install $deb"; }
gpg --dearmor <"$work/expired.asc" >"$root/usr/share/keyrings/hello-world-archive-keyring.pgp"
! apt_reads || fail "apt reads a repository signed with a key that has expired"
grep -q EXPKEYSIG "$work/apt.log" || fail "apt did not say the key has expired: $(cat "$work/apt.log")"
root=$work/pacman-root
rm -rf "$work/pacman-keys"
pacman_keyring "$work/expired.asc"
! pacman_takes >"$work/pacman.log" 2>&1 ||
    fail "pacman takes hello-world from a repository signed with a key that has expired"
exit "$failed"
