# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the source.
#
#   hello-world-<version>.tar.gz          the program's source, with
#                                         packaging/source-record, from
#                                         which it makes the same release
#   hello-world_<version>.dsc, hello-world_<version>.tar.xz
#                                         the Debian source package, from
#                                         which dpkg-buildpackage makes the
#                                         .debs; the .dsc clearsigned where
#                                         the release is

# The program's source, which the source RPM holds too.
echo "::: sources"
python3 "$repo/packaging/source.py" archive "$record" "$src" "hello-world-$version/" \
    "$out/hello-world-$version.tar.gz"

# The Debian source package: dpkg-source's of the commit's tree (its
# format, 3.0 (native), makes one tarball), with the maintainer the .debs
# carry; dpkg-source dates the tarball's files SOURCE_DATE_EPOCH at most.
tree "$work/dsc"
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$work/dsc/hello-world/debian/control"
    sed -i "0,/^ -- .*  /s//\\ -- $maintainer  /" "$work/dsc/hello-world/debian/changelog"
fi
(cd "$work/dsc" && dpkg-source --build hello-world) >"$work/dsc.log" 2>&1 || {
    cat "$work/dsc.log" >&2
    exit 1
}
cp "$work/dsc/hello-world_$version.tar.xz" "$out/"
if [ -n "$sign" ]; then
    "$sign" --clearsign --output "$out/hello-world_$version.dsc" "$work/dsc/hello-world_$version.dsc"
else
    cp "$work/dsc/hello-world_$version.dsc" "$out/"
fi
