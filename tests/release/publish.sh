#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks packaging/publish.sh on a signed release:
#
#     tests/release/publish.sh OUTDIR
#
# with the release's secret key in HELLO_SIGNING_KEY, as .ci/check sets it:
# - published now, the apt repository's Release carries the publication's
#   Date and a Valid-Until seven days later, and apt, added as INSTALL.md
#   says, reads it and fetches the release's .deb; the RPM and pacman
#   repositories' signatures verify with the release's keyring;
# - published with a validity that has run out (a replay of an older
#   publication), apt refuses it as expired;
# - publish.sh refuses a release whose SHA256SUMS no longer matches.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
if [ ! -f "$out/SHA256SUMS.asc" ]; then
    echo "::: this release is unsigned: there is nothing to publish"
    exit 0
fi
if [ -z "${HELLO_SIGNING_KEY:-}" ]; then
    echo "::: no HELLO_SIGNING_KEY: the publication is not checked" >&2
    exit 1
fi
echo "::: packaging/publish.sh"
publish=$tests/../packaging/publish.sh
native=$(cd "$out" && ls hello-world_*_"$(dpkg --print-architecture)".deb)
now=$(date +%s)
if "$publish" "$out" "$work/fresh" >"$work/publish.log" 2>&1; then
    release=$work/fresh/apt/dists/stable/Release
    grep -qx "Date: $(date -R -u -d "@$now")" "$release" ||
        grep -qx "Date: $(date -R -u -d "@$((now + 1))")" "$release" ||
        fail "the published Release is not dated now: $(grep '^Date:' "$release")"
    date=$(date -u -d "$(sed -n 's/^Date: //p' "$release")" +%s)
    until=$(date -u -d "$(sed -n 's/^Valid-Until: //p' "$release")" +%s 2>/dev/null || echo 0)
    [ $((until - date)) -eq $((7 * 86400)) ] ||
        fail "the published Release is not valid for seven days: $(grep '^Valid-Until:' "$release")"
    for signed in apt/dists/stable/InRelease "apt/dists/stable/Release.gpg apt/dists/stable/Release" \
        "rpm/repodata/repomd.xml.asc rpm/repodata/repomd.xml"; do
        read -r -a files <<<"$signed"
        gpgv --homedir "$work" --keyring "$out/hello-world-archive-keyring.gpg" \
            "${files[@]/#/$work/fresh/}" >/dev/null 2>&1 || fail "$signed does not verify"
    done
    for db in "$work"/fresh/pacman/*/hello-world.db.tar.zst; do
        gpgv --homedir "$work" --keyring "$out/hello-world-archive-keyring.gpg" \
            "$(dirname "$db")/hello-world.db.sig" "$db" >/dev/null 2>&1 ||
            fail "$db's signature does not verify"
    done
    apt_client
    sources "$work/fresh/apt"
    apt_fetches "$native" "the published repository"
else
    cat "$work/publish.log" >&2
    fail "packaging/publish.sh could not publish the release"
fi
# A publication whose validity has run out: what a mirror that froze
# serves once the maintainer has published again. (A key signs nothing
# dated before it was made, and CI's is minutes old: the publication is
# valid for no days, and a second passes.)
if HELLO_VALID_DAYS=0 "$publish" "$out" "$work/stale" >"$work/publish.log" 2>&1; then
    sleep 2
    rm -rf "$client/lists" && mkdir -p "$client/lists/partial"
    sources "$work/stale/apt"
    if "${apt_[@]}" update >"$work/apt.log" 2>&1 && ! grep -q '^[WE]:' "$work/apt.log"; then
        fail "apt reads a repository whose Valid-Until has passed"
    fi
    grep -q 'is expired' "$work/apt.log" ||
        fail "apt did not say the stale repository is expired: $(cat "$work/apt.log")"
else
    cat "$work/publish.log" >&2
    fail "packaging/publish.sh could not publish the release in the past"
fi
# A release changed after it was signed is not published.
cp -a "$out" "$work/changed"
change_byte "$work/changed/$native"
! "$publish" "$work/changed" "$work/changed-publication" >"$work/publish.log" 2>&1 ||
    fail "packaging/publish.sh publishes a release whose SHA256SUMS no longer matches"
exit "$failed"
