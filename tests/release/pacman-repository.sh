#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a signed release's pacman repository:
#
#     tests/release/pacman-repository.sh OUTDIR EMULATORS
#
# added as INSTALL.md says, with a keyring of pacman's own that trusts the
# release's key: pacman installs each Arch package from it, runs it,
# verifies it and removes it, leaving nothing behind; refuses a copy whose
# database was changed; and pacman -Syu upgrades an older hello-world
# (0.1), installed as a file, to the release's.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 2
if [ ! -f "$out/SHA256SUMS.asc" ]; then
    echo "::: this release is unsigned: its pacman repository is not checked"
    exit 0
fi
echo "::: the pacman repository, as INSTALL.md adds it"

pacman_repo_() {
    local pacman=("${as_root[@]}" pacman --config "$work/pacman-repo.conf" --root "$root"
        --dbpath "$root/var/lib/pacman" --gpgdir "$work/pacman-keys"
        --cachedir "$root/var/cache/pacman" --logfile /dev/null --noconfirm)
    case $1 in
    install) mkdir -p "$root/var/lib/pacman" && "${pacman[@]}" --sync --refresh hello-world ;;
    upgrade) "${pacman[@]}" --sync --refresh --sysupgrade ;;
    verify) "${pacman[@]}" -Qkk hello-world ;;
    remove) "${pacman[@]}" --remove hello-world && rm -rf "$root/var/cache" ;;
    esac
}
# readme_stanza FOLDER: the pacman.conf for $arch with INSTALL.md's
# [hello-world] stanza, for the repository in FOLDER.
readme_stanza() {
    printf '%s\n' "[options]" "Architecture = $arch"
    sed -n "/^    cat >>\/etc\/pacman.conf <<'END'$/,/^    END$/p" "$tests/../INSTALL.md" |
        sed -e '1d' -e '$d' -e 's/^    //' -e "s|<url>|file://$1|"
}
mkdir -p "$work/served-pacman"
tar -xf "$out"/hello-world-*-pacman.tar -C "$work/served-pacman"
cp -a "$work/served-pacman/pacman" "$work/served-pacman/changed"
for db in "$work"/served-pacman/changed/*/hello-world.db.tar.zst; do
    printf x >>"$db"
done

pacman_keyring "$out/hello-world-release-key.asc"
for package in "$out"/hello-world-[0-9]*.pkg.tar.zst; do
    name=$(basename "$package")
    arch=${name%.pkg.tar.zst}
    arch=${arch##*-}
    root=$work/pacman-$arch
    # From the repository, added as INSTALL.md says; and not from a
    # copy whose database was changed.
    rm -rf "$root"
    readme_stanza "$work/served-pacman/pacman" >"$work/pacman-repo.conf"
    cycle "$name" "$root" var/lib/pacman pacman_repo_
    rm -rf "$root"
    readme_stanza "$work/served-pacman/changed" >"$work/pacman-repo.conf"
    ! pacman_repo_ install >"$work/pacman.log" 2>&1 ||
        fail "pacman installs from a repository whose database was changed"
    rm -rf "$root"
    if [ "$arch" = "$(uname -m)" ]; then
        # pacman -Syu from the repository upgrades an older hello-world,
        # installed as a file, to the release's.
        mkdir -p "$work/old-pkg/usr/bin"
        printf '#!/bin/sh\necho 0.1\n' >"$work/old-pkg/usr/bin/hello-world"
        chmod 0755 "$work/old-pkg/usr/bin/hello-world"
        printf '%s\n' "pkgname = hello-world" "pkgbase = hello-world" "pkgver = 0.1-1" \
            "pkgdesc = An older hello-world, to upgrade from" "arch = $arch" "size = 20" \
            >"$work/old-pkg/.PKGINFO"
        (cd "$work/old-pkg" && bsdtar --zstd --uid 0 --gid 0 -cf "$work/old.pkg.tar.zst" \
            .PKGINFO usr)
        # The older package is unsigned: pacman.conf takes it as it is.
        printf '%s\n' "[options]" "Architecture = $arch" "SigLevel = Never" \
            "LocalFileSigLevel = Never" >"$work/pacman.conf"
        readme_stanza "$work/served-pacman/pacman" >"$work/pacman-repo.conf"
        if package=$work/old.pkg.tar.zst pacman_ install >"$work/pacman.log" 2>&1 &&
            pacman_repo_ upgrade >>"$work/pacman.log" 2>&1; then
            runs "pacman -Syu: /usr/bin/hello-world" "$root/usr/bin/hello-world"
        else
            cat "$work/pacman.log" >&2
            fail "pacman could not upgrade hello-world 0.1 from the repository"
        fi
        rm -rf "$work/old-pkg" "$root"
    fi
done
exit "$failed"
