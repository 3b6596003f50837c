# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the archives.
#
#   hello-world-<version>-<target>.tar.gz or .zip, with its .cdx.json
#                                         one for each package preset
#
# Sets what the kinds after it read: $presets, the Debian architectures
# ($architectures, with each one's emulator in $qemu), the static programs
# for RPMs and Arch packages ($rpms, $pacman: "preset archive arch
# emulator"), and writes $work/emulators and $work/platforms for the
# checks and the image.
#
# The notices and SBOMs come from the link map every build writes
# (packaging/components.py writes them from what its two readers find:
# linkmap.py, the link map traced to packages and source files, and
# licences.py, the licence table and copyright files; their docstrings say
# how). A library from a source it does not know stops the release until
# its licence is added to licences.py. glibc's start files, which the
# .debs link in, carry no debug information: licences.py names the files
# of glibc's source each is built from, and the release reads their
# licences from their headers in glibc-source, at the version of the build
# machine's libc6-dev.

# The archives, with CPack, one for each package preset. Each build says
# in release-target.txt (cmake/packaging.cmake) what runs its program here,
# for the checks, its C library and link, and which Debian, OCI, RPM and
# Arch architecture it is, where it has one. Only a static program on musl
# needs nothing of the system, so only such a one may go into an RPM, an
# Arch package or the image; and each archive comes from one preset.
presets=$(cd "$src" && cmake --list-presets=package | sed -n 's/^  "\([^"]*\)".*/\1/p')
architectures=()
rpms=()
pacman=()
declare -A qemu made_by
: >"$work/emulators"
: >"$work/platforms"
for preset in $presets; do
    cmake -S "$src" --preset "$preset" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log" >&2
        exit 1
    }
    target=$src/build/$preset/release-target.txt
    archive=$(sed -n 's/^archive=//p' "$target")
    if [ -n "${made_by[$archive]:-}" ]; then
        echo "$0: the package presets ${made_by[$archive]} and $preset both make $archive" >&2
        exit 1
    fi
    made_by[$archive]=$preset
    kind="$(sed -n 's/^c-library=//p' "$target") $(sed -n 's/^link=//p' "$target")"
    for key in oci-platform rpm-arch pacman-arch; do
        if [ "$kind" != "musl static-pie" ] && grep -q "^$key=." "$target"; then
            echo "$0: $preset ($kind) names an $key, but only a static program on musl" \
                "goes into an RPM, an Arch package or the image" >&2
            exit 1
        fi
    done
done
for preset in $presets; do
    echo "::: $preset"
    build=$src/build/$preset
    cmake --build "$build" >/dev/null
    map=$(ls "$build"/hello-world*.map)
    python3 "$components" notices "$map" "${map%.map}" "$build/notices" --version "$version" \
        --upstream "$upstream"
    package=$(cd "$src" && fakeroot cpack --preset "$preset" |
        sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
    cp "$package" "$out/"
    target=$build/release-target.txt
    emulator=$(sed -n 's/^emulator=//p' "$target")
    echo "$(basename "$package") $emulator" >>"$work/emulators"
    architecture=$(sed -n 's/^debian-arch=//p' "$target")
    if [ -n "$architecture" ]; then
        architectures+=("$architecture")
        qemu[$architecture]=${emulator%% *}
    fi
    platform=$(sed -n 's/^oci-platform=//p' "$target")
    [ -z "$platform" ] || echo "$(basename "$package") $platform" >>"$work/platforms"
    rpm=$(sed -n 's/^rpm-arch=//p' "$target")
    [ -z "$rpm" ] || rpms+=("$preset $(basename "$package") $rpm $emulator")
    arch=$(sed -n 's/^pacman-arch=//p' "$target")
    [ -z "$arch" ] || pacman+=("$preset $(basename "$package") $arch $emulator")
    mkdir "$work/$preset"
    case $package in
    *.zip) (cd "$work/$preset" && unzip -q "$package") ;;
    *) tar -xzf "$package" -C "$work/$preset" ;;
    esac
    sbom "$build" "$map" "$(find "$work/$preset" -type f \( -name hello-world -o -name hello-world.exe -o -name hello-world.wasm \))" \
        "$out/$(basename "$package")"
done
