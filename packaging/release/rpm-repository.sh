# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the RPM repository.
#
#   hello-world-<version>-rpm.tar, with its .cdx.json
#                                         an RPM repository of the RPMs and
#                                         the keyring package, signed where
#                                         the release is

# The RPM repository of the RPMs and the keyring package: createrepo_c's
# metadata, dated by the
# release (primary.xml records each RPM's time, so the copies take it
# too), with repomd.xml signed and the key beside it as repomd.xml.key,
# where zypper and dnf look for them, where the release is signed.
if [ ${#rpms[@]} -gt 0 ]; then
    echo "::: hello-world-$version-rpm.tar"
    rpm_repository=$work/rpm-repository/rpm
    mkdir -p "$rpm_repository"
    cp "$out"/hello-world-"$version"-1.*.rpm "$rpm_repository/"
    keyring_rpm=()
    for package in "${keyring_packages[@]}"; do
        [ "${package%.rpm}" = "$package" ] || keyring_rpm=("$out/$package")
    done
    [ ${#keyring_rpm[@]} -eq 0 ] || cp "${keyring_rpm[@]}" "$rpm_repository/"
    touch -d "@$SOURCE_DATE_EPOCH" "$rpm_repository"/*.rpm
    createrepo_c --no-database --revision "$SOURCE_DATE_EPOCH" --set-timestamp-to-revision \
        "$rpm_repository" >"$work/createrepo.log" 2>&1 || {
        cat "$work/createrepo.log" >&2
        exit 1
    }
    if [ -n "$sign" ]; then
        "$sign" --armor --detach-sign --output "$rpm_repository/repodata/repomd.xml.asc" \
            "$rpm_repository/repodata/repomd.xml"
        gpg --batch --armor --export "$signing_key" >"$rpm_repository/repodata/repomd.xml.key"
    fi
    find "$work/rpm-repository" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar -C "$work/rpm-repository" --sort=name --owner=0 --group=0 --numeric-owner \
        --mode=u=rwX,go=rX -cf "$out/hello-world-$version-rpm.tar" rpm
    python3 "$components" repackaged "$out/hello-world-$version-rpm.tar" \
        "$out/hello-world-$version-rpm.tar.cdx.json" "$out"/hello-world-"$version"-1.*.rpm.cdx.json \
        "${keyring_rpm[@]/%/.cdx.json}"
fi
