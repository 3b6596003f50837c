# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the RPMs.
#
#   hello-world-<version>-1.<arch>.rpm, with its .cdx.json
#                                         one for each static program whose
#                                         toolchain names an RPM
#                                         architecture ($rpms)
#   hello-world-<version>-1.src.rpm, with its .cdx.json
#                                         their source RPM, which holds the
#                                         source tarball and their archives
#
# They repackage the static programs' archives
# (packaging/hello-world.spec.in). Each RPM is rebuilt, as a user would
# rebuild it, from the source RPM: the recipe takes its times from its
# changelog entry's day, so the rebuild needs nothing set, and the checks
# repeat it for each RPM. rpmlint's remaining findings are in
# packaging/rpmlint.toml, each with its reason. Signing, where the release
# is signed, changes the RPMs' bytes: it comes before their SBOMs.

# The source RPM, of the source tarball and the archives of the static
# programs, and the RPMs, each rebuilt from it for its processor as a
# user would (rpmbuild --rebuild): the RPM recipe takes its times from its
# %changelog entry, so nothing of this build's environment goes in. Each
# RPM's SBOM is its archive's; the source RPM's, all of theirs.
if [ ${#rpms[@]} -gt 0 ]; then
    srpm=hello-world-$version-1.src.rpm
    echo "::: $srpm"
    mkdir -p "$work/rpm/SOURCES" "$work/rpm/SPECS"
    cp "$out/hello-world-$version.tar.gz" "$work/rpm/SOURCES/"
    arches=() sources=() per_arch=() sboms=() n=0
    for entry in "${rpms[@]}"; do
        read -r _ archive arch _ <<<"$entry"
        n=$((n + 1))
        arches+=("$arch")
        sboms+=("$out/$archive.cdx.json")
        cp "$out/$archive" "$work/rpm/SOURCES/"
        sources+=("Source$n:$(printf '%*s' $((9 - ${#n})) '')${archive/$version/%\{version\}}")
        per_arch+=("%ifarch $arch"
            "License:        $(python3 "$components" licence "$out/$archive.cdx.json")"
            "%global hello_archive %{SOURCE$n}" "%endif")
    done
    # The source RPM (built for noarch) holds every archive: their licences.
    per_arch+=("%ifnarch ${arches[*]}" "License:        $(python3 "$components" licence "${sboms[@]}")"
        "%endif")
    recipe=$work/rpm/SPECS/hello-world.spec
    sed -e "s|@VERSION@|$version|g" -e "s|@PACKAGER@|$maintainer|g" -e "s|@DATE@|$when|" \
        -e "/^@ARCHES@$/{r /dev/stdin" -e "d}" "$src/packaging/hello-world.spec.in" >"$recipe" \
        < <(printf '%s\n' "${sources[@]}" "ExclusiveArch:  ${arches[*]}" "${per_arch[@]}")
    find "$work/rpm/SOURCES" "$recipe" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
    # fakeroot: the source RPM records its files' owners.
    env -u SOURCE_DATE_EPOCH fakeroot rpmbuild -bs --target noarch --define "_topdir $work/rpm" \
        "$recipe" >"$work/rpm.log" 2>&1 || {
        cat "$work/rpm.log" >&2
        exit 1
    }
    cp "$work/rpm/SRPMS/$srpm" "$work/$srpm"
    for entry in "${rpms[@]}"; do
        read -r _ _ arch emulator <<<"$entry"
        rpm=hello-world-$version-1.$arch.rpm
        echo "::: $rpm"
        echo "$rpm $emulator" >>"$work/emulators"
        env -u SOURCE_DATE_EPOCH rpmbuild --rebuild --target "$arch" \
            --define "_topdir $work/rpm-rebuild" "$work/$srpm" >"$work/rpm.log" 2>&1 || {
            cat "$work/rpm.log" >&2
            exit 1
        }
        cp "$work/rpm-rebuild/RPMS/$arch/$rpm" "$out/"
    done
    cp "$work/$srpm" "$out/"
    # Signing changes the RPMs' bytes: before their SBOMs and SHA256SUMS.
    if [ -n "$sign" ]; then
        rpmsign --addsign --define "__gpg $sign" --define "_gpg_name $signing_key" \
            "$out"/hello-world-"$version"-1.*.rpm >"$work/rpmsign.log" 2>&1 || {
            cat "$work/rpmsign.log" >&2
            exit 1
        }
    fi
    python3 "$components" repackaged "$out/$srpm" "$out/$srpm.cdx.json" "${sboms[@]}"
    for entry in "${rpms[@]}"; do
        read -r _ archive arch _ <<<"$entry"
        rpm=hello-world-$version-1.$arch.rpm
        python3 "$components" repackaged "$out/$rpm" "$out/$rpm.cdx.json" "$out/$archive.cdx.json"
    done
fi
