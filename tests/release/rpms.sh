#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's RPMs and source RPM:
#
#     tests/release/rpms.sh OUTDIR EMULATORS
#
# - every RPM, the keyring package's too, passes rpmlint
#   (packaging/rpmlint.toml), where the release is signed with no
#   unsigned RPM among them; each of the program's names the source RPM
#   the release ships, which holds the release's own source tarball and
#   archives, and rebuilt from it here gives the same RPM;
# - every RPM installs into a root of its own with its program, manual
#   page, licence and notices, runs (in a chroot of that root where this
#   machine runs it, else under its emulator), verifies (rpm -V) and is
#   removed without a file left behind.
#
# A user other than root installs them in a user namespace of its own, as
# root there.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 2

rpmlint_config=$tests/../packaging/rpmlint.toml
if [ -f "$out/SHA256SUMS.asc" ]; then
    # Signed RPMs answer rpmlint's no-signature, which it reports of an
    # unsigned release. rpmlint checks the signature against the machine's
    # own rpm keyring, which the release's key must not join, and reports
    # unknown-key: tests/release/signatures.sh verifies it with that key.
    sed 's/^\( *\)"no-signature",$/\1"unknown-key",/' "$rpmlint_config" >"$work/rpmlint.toml"
    grep -q '"unknown-key",' "$work/rpmlint.toml" || fail "rpmlint.toml has no no-signature filter"
    rpmlint_config=$work/rpmlint.toml
fi
# header RPM: the digest of an RPM's header, which holds its payload's.
header() { rpm -qp --qf '%{SHA256HEADER}' "$1" 2>/dev/null; }
for package in "$out"/hello-world-*.rpm; do
    name=$(basename "$package")
    echo "::: $name"
    rpmlint -c "$rpmlint_config" "$package" >"$work/rpmlint.log" 2>&1 || {
        cat "$work/rpmlint.log" >&2
        fail "rpmlint: $name"
    }
    # The keyring package holds no program (tests/release/keyrings.sh).
    case $name in *.src.rpm | hello-world-release-*) continue ;; esac
    # Its source RPM is the release's, and rebuilt here, by this user with
    # nothing set, gives this RPM: the same header (which holds the
    # payload's digest), the signature apart.
    srpm=$(rpm -qp --qf '%{SOURCERPM}' "$package" 2>/dev/null)
    if [ ! -f "$out/$srpm" ]; then
        fail "$name names the source RPM $srpm, which the release does not ship"
    else
        arch=$(rpm -qp --qf '%{ARCH}' "$package" 2>/dev/null)
        if env -u SOURCE_DATE_EPOCH rpmbuild --rebuild --target "$arch" \
            --define "_topdir $work/rebuild" "$out/$srpm" >"$work/rebuild.log" 2>&1; then
            [ "$(header "$work/rebuild/RPMS/$arch/$name")" = "$(header "$package")" ] ||
                fail "$name: rebuilt from $srpm, it differs"
        else
            cat "$work/rebuild.log" >&2
            fail "$name: rpmbuild could not rebuild it from $srpm"
        fi
        rm -rf "$work/rebuild"
    fi
    root=$work/rpm-${name%.rpm}
    mkdir -p "$root"
    cycle "$name" "$root" var/lib/rpm rpm_
done
# The source RPM holds the release's own source tarball and archives.
for srpm in "$out"/hello-world-*.src.rpm; do
    [ -f "$srpm" ] || continue
    extract "$srpm" "$work/srpm"
    for file in "$work/srpm"/*; do
        [ "${file##*/}" = hello-world.spec ] || cmp -s "$file" "$out/${file##*/}" ||
            fail "$(basename "$srpm") holds a ${file##*/} that is not the release's"
    done
    [ -f "$work/srpm/$(basename "$srpm" -1.src.rpm).tar.gz" ] ||
        fail "$(basename "$srpm") holds no source tarball"
    rm -rf "$work/srpm"
done
exit "$failed"
