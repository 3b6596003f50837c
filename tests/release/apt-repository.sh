#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a signed release's apt repository:
#
#     tests/release/apt-repository.sh OUTDIR
#
# added as INSTALL.md says, by an apt-get with a configuration, state and
# dpkg root of its own: it installs the native .deb, upgrades an older
# hello-world (0.1) to the release's and purges it, leaving nothing
# behind, and refuses a copy whose InRelease or package was changed.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"

# The apt repository, added as INSTALL.md says (its .sources stanza, with
# the served folder and the release's keyring in place of <url> and the
# installed keyring), by an apt-get with a configuration of its own (read
# through APT_CONFIG, so that none of this machine's apt.conf.d, hooks
# included, applies), its state and a dpkg root of its own: it reads the
# repository and fetches the native .deb; it upgrades an older hello-world in that
# root to the release's and purges it, leaving nothing behind; and it
# refuses a copy whose InRelease was changed.
native=$(cd "$out" && ls hello-world_*_"$(dpkg --print-architecture)".deb)
if [ -f "$out/SHA256SUMS.asc" ]; then
    echo "::: the apt repository, as INSTALL.md adds it"
    apt_client
    tar -xf "$out"/hello-world-*-apt.tar -C "$work/served"
    cp -a "$work/served/apt" "$work/served/changed"
    for signature in InRelease Release.gpg; do
        [ -f "$work/served/apt/dists/stable/$signature" ] || fail "the repository has no $signature"
    done
    touch "$work/served/changed/dists/stable/InRelease"
    sed -i '0,/^Label: hello-world$/s//Label: hello-world!/' "$work/served/changed/dists/stable/InRelease"
    sources "$work/served/apt"
    apt_fetches "$native" "the repository"
    # An older hello-world (the release's, repacked as version 0.1) in the
    # root; apt-get upgrade, as root there, installs the release's.
    dpkg-deb --raw-extract "$out/$native" "$work/old-deb"
    sed -i 's/^Version: .*/Version: 0.1/' "$work/old-deb/DEBIAN/control"
    dpkg-deb --root-owner-group --build "$work/old-deb" "$work/old.deb" >/dev/null
    # apt-get as root of the dpkg root, with none of this machine's dpkg
    # configuration.
    apt_root=(own_dpkg env APT_CONFIG="$client/apt.conf" apt-get -o APT::Sandbox::User=root
        --yes)
    if own_dpkg dpkg --root="$root" --log=/dev/null --install "$work/old.deb" \
        >>"$work/apt.log" 2>&1 && "${apt_root[@]}" upgrade >>"$work/apt.log" 2>&1; then
        upgraded=$(dpkg-query --admindir="$root/var/lib/dpkg" --show --showformat='${Version}' \
            hello-world)
        wanted=${native#hello-world_}
        [ "$upgraded" = "${wanted%%_*}" ] ||
            fail "apt-get upgrade left hello-world $upgraded"
        runs "apt-get upgrade: /usr/bin/hello-world" "$root/usr/bin/hello-world"
        "${apt_root[@]}" purge hello-world >>"$work/apt.log" 2>&1 ||
            fail "apt-get could not purge it"
        left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
        [ -z "$left" ] || fail "apt-get purge left files behind: $left"
    else
        cat "$work/apt.log" >&2
        fail "apt-get could not upgrade hello-world 0.1 from the repository"
    fi
    rm -rf "$client/lists" && mkdir -p "$client/lists/partial"
    sources "$work/served/changed"
    ! "${apt_[@]}" update >"$work/apt.log" 2>&1 || fail "apt reads a changed InRelease"
    # A .deb with a byte changed in the pool: its checksum in Packages,
    # which InRelease signs, no longer holds.
    cp -a "$work/served/apt" "$work/served/pool-changed"
    change_byte "$work/served/pool-changed/pool/main/$native"
    rm -rf "$client/lists" "$client/downloads"
    mkdir -p "$client/lists/partial" "$client/downloads"
    sources "$work/served/pool-changed"
    "${apt_[@]}" update >"$work/apt.log" 2>&1 || fail "apt could not read the repository"
    ! (cd "$client/downloads" && "${apt_[@]}" download hello-world) >>"$work/apt.log" 2>&1 ||
        fail "apt fetches a .deb whose bytes Packages does not give"
fi
exit "$failed"
