# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the apt repository.
#
#   hello-world-<version>-apt.tar, with its .cdx.json
#                                         an apt repository of the .debs and
#                                         the keyring package, signed where
#                                         the release is

# The apt repository of the .debs and the keyring package, as a static
# web server serves it: a pool, each architecture's Packages (which lists
# the keyring package, of architecture all, too), and the Release that
# lists them,
# signed inline (InRelease) and detached (Release.gpg) where the release
# is signed. Dated SOURCE_DATE_EPOCH, so a rebuild gives the same bytes.
echo "::: hello-world-$version-apt.tar"
apt=$work/apt-repository/apt
mkdir -p "$apt/pool/main"
cp "$out"/hello-world_"$version"_*.deb "$apt/pool/main/"
deb_arches=()
for deb in "$apt"/pool/main/*.deb; do
    arch=${deb##*_}
    deb_arches+=("${arch%.deb}")
done
keyring_deb=()
for package in "${keyring_packages[@]}"; do
    [ "${package%.deb}" = "$package" ] || keyring_deb=("$out/$package")
done
[ ${#keyring_deb[@]} -eq 0 ] || cp "${keyring_deb[@]}" "$apt/pool/main/"
for arch in "${deb_arches[@]}"; do
    mkdir -p "$apt/dists/stable/main/binary-$arch"
    (cd "$apt" && apt-ftparchive --arch "$arch" packages pool/main) \
        >"$apt/dists/stable/main/binary-$arch/Packages"
    gzip -9n -k "$apt/dists/stable/main/binary-$arch/Packages"
done
release_field=APT::FTPArchive::Release
(cd "$apt" && apt-ftparchive -o "$release_field::Origin=hello-world" \
    -o "$release_field::Label=hello-world" -o "$release_field::Suite=stable" \
    -o "$release_field::Codename=stable" -o "$release_field::Components=main" \
    -o "$release_field::Architectures=${deb_arches[*]}" \
    -o "$release_field::Date=$(date -R -u -d "@$SOURCE_DATE_EPOCH")" release dists/stable) \
    >"$work/Release"
mv "$work/Release" "$apt/dists/stable/Release"
if [ -n "$sign" ]; then
    "$sign" --clearsign --output "$apt/dists/stable/InRelease" "$apt/dists/stable/Release"
    "$sign" --armor --detach-sign --output "$apt/dists/stable/Release.gpg" \
        "$apt/dists/stable/Release"
fi
find "$apt" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar -C "$work/apt-repository" --sort=name --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX -cf "$out/hello-world-$version-apt.tar" apt
python3 "$components" repackaged "$out/hello-world-$version-apt.tar" \
    "$out/hello-world-$version-apt.tar.cdx.json" "$out"/hello-world_"$version"_*.deb.cdx.json \
    "${keyring_deb[@]/%/.cdx.json}"
