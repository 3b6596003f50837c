#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Publishes a signed release's repositories, fresh, into OUTDIR, for a web
# server to serve:
#
#     packaging/publish.sh RELEASE OUTDIR
#
# The release's own files are reproducible: every signature in them is
# dated by the commit. A repository must instead say how long it may be
# trusted, or a mirror can serve an old, validly signed one for ever (a
# replay: apt, dnf and zypper take it silently, and pacman only warns). So
# the maintainer runs this when first serving a release and again before
# what it signed expires: it checks RELEASE (its SHA256SUMS.asc with its
# keyring, and every checksum), unpacks its apt, RPM and pacman
# repositories into OUTDIR/apt, OUTDIR/rpm and OUTDIR/pacman, and signs
# their metadata again, dated now:
#
# - apt: Release gets the current Date and a Valid-Until HELLO_VALID_DAYS
#   (7 unless set) days after it, and InRelease and Release.gpg are signed
#   again; apt refuses the repository once Valid-Until has passed
#   ("is expired"), so a replay can hold a user back by that long at most;
# - RPM: repomd.xml.asc is signed again (dnf and zypper check no date in
#   it: the README says what they cannot refuse);
# - pacman: each hello-world.db.sig is signed again.
#
# HELLO_SIGNING_KEY names the release key's secret key, as for
# packaging/release.sh, and it must be the key that signed RELEASE.
# HELLO_PUBLISH_TIME (seconds since the epoch, not before the key was
# made) stands for now.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 RELEASE OUTDIR" >&2
    exit 2
fi
release=$(cd "$1" && pwd)
if [ -z "${HELLO_SIGNING_KEY:-}" ]; then
    echo "$0: HELLO_SIGNING_KEY names no key: a publication is signed" >&2
    exit 1
fi
if [ -e "$2" ] && [ -n "$(ls -A "$2")" ]; then
    echo "$0: $2 is not empty; a publication goes into a folder of its own" >&2
    exit 1
fi
mkdir -p "$2"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'gpgconf --homedir "$work/gnupg" --kill all 2>/dev/null; rm -rf "$work"' EXIT
now=${HELLO_PUBLISH_TIME:-$(date +%s)}
days=${HELLO_VALID_DAYS:-7}

# What is published is the release as it was signed.
gpgv --homedir "$work" --keyring "$release/hello-world-archive-keyring.gpg" \
    "$release/SHA256SUMS.asc" "$release/SHA256SUMS" 2>"$work/gpgv.log" || {
    cat "$work/gpgv.log" >&2
    echo "$0: $release/SHA256SUMS.asc does not verify with the release's keyring" >&2
    exit 1
}
(cd "$release" && sha256sum --check --strict --quiet SHA256SUMS) || {
    echo "$0: $release does not match its SHA256SUMS" >&2
    exit 1
}

export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --import "$HELLO_SIGNING_KEY" 2>"$work/gpg.log" || {
    cat "$work/gpg.log" >&2
    exit 1
}
key=$(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }')
released=$(gpg --batch --with-colons --show-keys "$release/hello-world-release-key.asc" |
    awk -F: '$1 == "fpr" { print $10; exit }')
if [ "$key" != "$released" ]; then
    echo "$0: HELLO_SIGNING_KEY is $key; the release was signed with $released" >&2
    exit 1
fi
# sign GPG-ARGS...: a signature dated now.
sign() {
    gpg --batch --no-tty --yes --faked-system-time "$now!" --default-key "$key" "$@" \
        2>"$work/sign.log" || {
        cat "$work/sign.log" >&2
        echo "$0: gpg could not sign at $(date -R -u -d "@$now")" >&2
        exit 1
    }
}

for kind in apt rpm pacman; do
    tar -xf "$release"/hello-world-*-"$kind".tar -C "$out"
done

# apt: the Release file dated now, valid for $days days, signed again.
stable=$out/apt/dists/stable
sed -i -e '/^Valid-Until: /d' -e "s/^Date: .*/Date: $(date -R -u -d "@$now")/" \
    -e "/^Date: /a Valid-Until: $(date -R -u -d "@$((now + days * 86400))")" "$stable/Release"
sign --clearsign --output "$stable/InRelease" "$stable/Release"
sign --armor --detach-sign --output "$stable/Release.gpg" "$stable/Release"

# RPM and pacman: their signatures made again, dated now.
sign --armor --detach-sign --output "$out/rpm/repodata/repomd.xml.asc" \
    "$out/rpm/repodata/repomd.xml"
for db in "$out"/pacman/*/hello-world.db.tar.zst; do
    sign --detach-sign --output "$(dirname "$db")/hello-world.db.sig" "$db"
done
echo "published $(basename "$release"/hello-world-*-apt.tar -apt.tar) into $out," \
    "signed at $(date -R -u -d "@$now"), apt's valid for $days days"
