# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the pacman
# repository.
#
#   hello-world-<version>-pacman.tar, with its .cdx.json
#                                         a pacman repository of the Arch
#                                         packages and the keyring package,
#                                         signed where the release is

# The pacman repository of the Arch packages: for each architecture, its
# package, the keyring package and the database that repo-add writes,
# re-tarred with the release's time (repo-add stamps the current one),
# each signed where the release is.
if [ ${#pacman[@]} -gt 0 ]; then
    echo "::: hello-world-$version-pacman.tar"
    keyring_pkg=()
    for name in "${keyring_packages[@]}"; do
        [ "${name%.pkg.tar.zst}" = "$name" ] || keyring_pkg=("$name")
    done
    keyring_sbom=("${keyring_pkg[@]/#/$out/}")
    for entry in "${pacman[@]}"; do
        read -r _ _ arch _ <<<"$entry"
        package=hello-world-$version-1-$arch.pkg.tar.zst
        folder=$work/pacman-repository/pacman/$arch
        mkdir -p "$folder"
        for name in "$package" "${keyring_pkg[@]}"; do
            cp "$out/$name" "$folder/"
            [ -z "$sign" ] || cp "$out/$name.sig" "$folder/"
        done
        (cd "$folder" && repo-add --quiet hello-world.db.tar.zst "$package" \
            "${keyring_pkg[@]}") \
            >"$work/repo-add.log" 2>&1 || {
            cat "$work/repo-add.log" >&2
            exit 1
        }
        for db in hello-world.db hello-world.files; do
            rm -rf "$work/db" && mkdir "$work/db"
            tar --zstd -xf "$folder/$db.tar.zst" -C "$work/db"
            # tar extracts with the user's umask unless run as root.
            (cd "$work/db" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 \
                --group=0 --numeric-owner --mode=u=rwX,go=rX --zstd -cf - -- *) \
                >"$folder/$db.tar.zst"
        done
        [ -z "$sign" ] || "$sign" --detach-sign --output "$folder/hello-world.db.sig" \
            "$folder/hello-world.db.tar.zst"
    done
    find "$work/pacman-repository" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    tar -C "$work/pacman-repository" --sort=name --owner=0 --group=0 --numeric-owner \
        --mode=u=rwX,go=rX -cf "$out/hello-world-$version-pacman.tar" pacman
    python3 "$components" repackaged "$out/hello-world-$version-pacman.tar" \
        "$out/hello-world-$version-pacman.tar.cdx.json" \
        "$out"/hello-world-"$version"-1-*.pkg.tar.zst.cdx.json \
        "${keyring_sbom[@]/%/.cdx.json}"
fi
