#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's checksums and signatures:
#
#     tests/release/signatures.sh OUTDIR
#
# - SHA256SUMS names every other file but its signature and the
#   .buildinfo files and the provenance, and matches each; each .deb's .buildinfo gives its
#   SHA-256;
# - where the release is signed: SHA256SUMS.asc and each Arch package's
#   .sig and every .buildinfo verify with the release's keyring (and not
#   for a changed file), the keyring and the armored key hold one key, and
#   every RPM's signature checks with that key imported (and not with a
#   byte changed).
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"

echo "::: checksums"
(cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS"
unlisted=$(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc \
    ! -name '*.buildinfo' ! -name '*.intoto.jsonl' -printf '%f\n' | sort |
    comm -23 - <(cut -d' ' -f3 SHA256SUMS | sort))
[ -z "$unlisted" ] || fail "not in SHA256SUMS: $unlisted"
# Each .deb's .buildinfo (which records the build's date and machine, and
# so is not in SHA256SUMS) gives the .deb's own checksum.
for deb in "$out"/hello-world_*.deb; do
    buildinfo=${deb%.deb}.buildinfo
    sum=$(sha256sum "$deb" | cut -d' ' -f1)
    grep -qx " $sum $(stat -c %s "$deb") $(basename "$deb")" "$buildinfo" 2>/dev/null ||
        fail "$(basename "$buildinfo") does not give $(basename "$deb")'s SHA-256"
done

# The signatures, with the public key the release ships. Each check is
# also made on a changed copy, which must not verify: a check that cannot
# fail proves nothing.
if [ -f "$out/SHA256SUMS.asc" ]; then
    echo "::: signatures"
    keyring=$out/hello-world-archive-keyring.gpg
    mkdir -m 700 "$work/gpgv"
    gpgv_=(gpgv --homedir "$work/gpgv" --keyring "$keyring")
    fingerprints=$(key_of "$keyring")
    if [ -z "$fingerprints" ] ||
        [ "$fingerprints" != "$(key_of "$out/hello-world-release-key.asc")" ]; then
        fail "the keyring and the .asc do not hold one key"
    fi
    # verifies FILE SIGNATURE: the signature is good, and not for a changed FILE.
    verifies() {
        "${gpgv_[@]}" "$2" "$1" >"$work/gpgv.log" 2>&1 || {
            cat "$work/gpgv.log" >&2
            fail "$(basename "$2") does not verify"
        }
        { cat "$1" && printf x; } >"$work/changed"
        ! "${gpgv_[@]}" "$2" "$work/changed" >/dev/null 2>&1 ||
            fail "$(basename "$2") verifies a changed $(basename "$1")"
    }
    verifies "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
    for buildinfo in "$out"/hello-world_*.buildinfo; do
        "${gpgv_[@]}" "$buildinfo" >"$work/gpgv.log" 2>&1 || {
            cat "$work/gpgv.log" >&2
            fail "$(basename "$buildinfo") is not signed with the release's key"
            continue
        }
        sed 's/^Build-Architecture: /Build-Architecture: x/' "$buildinfo" >"$work/changed"
        ! "${gpgv_[@]}" "$work/changed" >/dev/null 2>&1 ||
            fail "$(basename "$buildinfo")'s signature verifies a changed copy"
    done
    for package in "$out"/hello-world-*.pkg.tar.zst; do
        verifies "$package" "$package.sig"
    done
    rpmdb=$work/rpmdb-keys
    mkdir -p "$rpmdb"
    rpm --dbpath "$rpmdb" --import "$out/hello-world-release-key.asc"
    for package in "$out"/hello-world-*.rpm; do
        [ "$(rpm --dbpath "$rpmdb" --checksig "$package" 2>&1)" = \
            "$package: digests signatures OK" ] || fail "$(basename "$package") is not signed"
        cp "$package" "$work/changed.rpm"
        change_byte "$work/changed.rpm"
        ! rpm --dbpath "$rpmdb" --checksig "$work/changed.rpm" >/dev/null 2>&1 ||
            fail "$(basename "$package") checks with a changed byte"
    done
else
    echo "::: this release is unsigned: no signature is checked"
fi
exit "$failed"
