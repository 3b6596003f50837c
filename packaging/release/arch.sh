# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the Arch packages.
#
#   hello-world-<version>-1-<arch>.pkg.tar.zst, with its .cdx.json and .sig
#                                         one for each static program whose
#                                         toolchain names an Arch
#                                         architecture ($pacman), signed
#                                         where the release is
#   PKGBUILD                              the recipe they were made with
#
# They repackage the static programs' archives (packaging/PKGBUILD.in).
# makepkg makes them through release.sh's makepkg_in, which says how.

if [ ${#pacman[@]} -gt 0 ]; then
    # One PKGBUILD for every processor, each taking its own archive.
    arches=() sources=() sboms=()
    for entry in "${pacman[@]}"; do
        read -r preset archive arch _ <<<"$entry"
        arches+=("$arch")
        # The archive's own name, with the version as makepkg spells it.
        folder=${archive%.tar.gz}
        folder=${folder/$version/\$pkgver}
        sources+=("source_$arch=(\"$folder.tar.gz\")"
            "sha256sums_$arch=('$(sha256sum "$out/$archive" | cut -d' ' -f1)')"
            "_folder_$arch=\"$folder\"")
        sboms+=("$out/$archive.cdx.json")
    done
    sed -e "s/@VERSION@/$version/" -e "s/@ARCHES@/${arches[*]}/" \
        -e "s/@LICENCES@/$(python3 "$components" licence --list "${sboms[@]}")/" \
        -e "/@SOURCES@/{r /dev/stdin" -e "d}" "$src/packaging/PKGBUILD.in" \
        >"$out/PKGBUILD" < <(printf '%s\n' "${sources[@]}")
fi
for entry in "${pacman[@]}"; do
    read -r preset archive arch emulator <<<"$entry"
    package=hello-world-$version-1-$arch.pkg.tar.zst
    echo "::: $package"
    echo "$package $emulator" >>"$work/emulators"
    mkdir "$work/pacman-$arch"
    cp "$out/PKGBUILD" "$out/$archive" "$work/pacman-$arch/"
    printf '%s\n' "source /etc/makepkg.conf" "CARCH=$arch" "PKGEXT=.pkg.tar.zst" \
        >"$work/pacman-$arch/makepkg.conf"
    makepkg_in "$work/pacman-$arch"
    cp "$work/pacman-$arch/$package" "$out/"
    [ -z "$sign" ] || "$sign" --detach-sign --output "$out/$package.sig" "$out/$package"
    python3 "$components" repackaged "$out/$package" "$out/$package.cdx.json" \
        "$out/$archive.cdx.json"
done
