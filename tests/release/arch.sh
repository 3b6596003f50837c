#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's Arch packages:
#
#     tests/release/arch.sh OUTDIR EMULATORS
#
# every Arch package installs with pacman into a root of its own with its
# program, manual page, licence and notices, runs (in a chroot of that
# root where this machine runs it, else under its emulator), verifies
# (pacman -Qkk) and is removed without a file left behind; where the
# release is signed, pacman takes it only with its .sig good, from a
# keyring of its own that trusts the release's key, and refuses it beside
# another file's signature.
#
# A user other than root installs them in a user namespace of its own, as
# root there.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 2

signatures=Never
if [ -f "$out/SHA256SUMS.asc" ]; then
    signatures=Required
    pacman_keyring "$out/hello-world-release-key.asc"
fi
for package in "$out"/hello-world-[0-9]*.pkg.tar.zst; do
    name=$(basename "$package")
    echo "::: $name"
    arch=${name%.pkg.tar.zst}
    arch=${arch##*-}
    root=$work/pacman-$arch
    printf '%s\n' "[options]" "Architecture = $arch" "SigLevel = $signatures" \
        "LocalFileSigLevel = $signatures" >"$work/pacman.conf"
    cycle "$name" "$root" var/lib/pacman pacman_
    rm -rf "$root"
    if [ "$signatures" = Required ]; then
        # The same package beside another file's signature: refused.
        mkdir -p "$work/forged" "$root"
        cp "$package" "$work/forged/"
        cp "$out/SHA256SUMS.asc" "$work/forged/$name.sig"
        ! package=$work/forged/$name pacman_ install >"$work/pacman.log" 2>&1 ||
            fail "pacman installs $name beside another file's signature"
        rm -rf "$work/forged" "$root"
    fi
done
exit "$failed"
