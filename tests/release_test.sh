#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release that packaging/release.sh wrote into OUTDIR:
#
#     tests/release_test.sh OUTDIR EMULATORS PLATFORMS SOURCES
#
# EMULATORS and PLATFORMS, which packaging/release.sh writes from the
# builds' release-target.txt, have a line for each archive and package:
# its file name, then the command that runs its program here, if any; and
# for each static archive its platform in the container image. SOURCES has
# a line for each source package the musl runtime was built from: its
# name and the folder of its unpacked source.
#
# - SHA256SUMS names every other file but its signature and the
#   .buildinfo files, and matches each; each .deb's .buildinfo gives its
#   SHA-256;
# - where the release is signed: SHA256SUMS.asc and each Arch package's
#   .sig and every .buildinfo verify with the release's keyring (and not
#   for a changed file),
#   the keyring and the armored key hold one key, every RPM's signature
#   checks with that key imported (and not with a byte changed), and
#   rpmlint finds no unsigned RPM; apt and pacman install from the
#   repositories as the README adds them, upgrade an older hello-world
#   (0.1) to the release's from them, and refuse a copy whose signed
#   index was changed (apt also one whose package was); the RPM
#   repository's checks are tests/rpm_repository_test.sh's;
# - lintian, with every tag shown (-I -E --pedantic), finds nothing in any .deb
#   that is not overridden with its reason;
# - the native .deb asks for the shared C library (Debian Policy 10.1),
#   installs into a throwaway root (dpkg --root with an empty database),
#   where hello-world prints its line and man finds its page, and purging
#   it leaves no file behind;
# - every .deb's program prints the line, and on /dev/full reports and
#   exits 1, under its emulator with its architecture's libc6;
# - every RPM passes rpmlint (packaging/rpmlint.toml); each names the
#   source RPM the release ships, which holds the release's own source
#   tarball and archives, and rebuilt from it here gives the same RPM;
#   every RPM and Arch package installs into a root of its own with its program, manual
#   page, licence and notices, runs the same way (in a chroot of that root
#   where this machine runs it), verifies (rpm -V, pacman -Qkk) and is
#   removed without a file left behind;
# - each .tar.gz holds one folder with bin/hello-world (.wasm for WASI), the
#   manual page, README.md, NEWS.md, LICENSE, THIRD-PARTY-NOTICES and
#   licenses/, and its program prints the line (under its emulator: qemu-user
#   for another processor, Node for WASI);
# - the .zip holds hello-world.exe and the same documents in one folder,
#   and hello-world.exe writes its 15 bytes under Wine;
# - every SBOM passes the strict CycloneDX 1.5 validator (and its purls
#   and licence expressions parse, tests/sbom/validate.mjs), and
#   tests/sbom_test.py checks it against its artifact: the hashes,
#   the shared libraries the executable asks for, the notices, and that
#   no program links glibc statically;
# - the source archive builds, and the program it builds prints the line;
# - tests/oci_test.py checks the container image and its SBOM, and runs it
#   as root;
# - tests/readme_lists_test.py holds the README's install table, image
#   platforms and Docker tags against the release's files and image.
#
# A user other than root installs the packages in a user namespace of its
# own, as root there.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 OUTDIR EMULATORS PLATFORMS SOURCES" >&2
    exit 2
fi
# shellcheck source=tests/release_lib.sh
. "$(dirname "$0")/release_lib.sh"
out=$(cd "$1" && pwd)
# extract ARCHIVE DIR: the archive's files under DIR.
extract() {
    mkdir -p "$2"
    case $1 in
    *.deb) dpkg-deb -x "$1" "$2" ;;
    *.zip) unzip -q "$1" -d "$2" ;;
    *.tar.gz) tar -xzf "$1" -C "$2" ;;
    *.rpm) rpm2cpio "$1" | (cd "$2" && cpio --quiet -idm) ;;
    *.pkg.tar.zst) tar --zstd -xf "$1" -C "$2" ;;
    esac
}

echo "::: checksums"
(cd "$out" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS"
unlisted=$(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc \
    ! -name '*.buildinfo' -printf '%f\n' | sort |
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
rpmlint_config=$tests/../packaging/rpmlint.toml
if [ -f "$out/SHA256SUMS.asc" ]; then
    echo "::: signatures"
    keyring=$out/hello-world-archive-keyring.gpg
    mkdir -m 700 "$work/gpgv"
    gpgv_=(gpgv --homedir "$work/gpgv" --keyring "$keyring")
    # key_of FILE: the fingerprints of the keys FILE holds.
    key_of() {
        gpg --homedir "$work/gpgv" --batch --with-colons --show-keys "$1" |
            awk -F: '$1 == "fpr" { print $10 }'
    }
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
    # Signed RPMs answer rpmlint's no-signature, which it reports of an
    # unsigned release. rpmlint checks the signature against the machine's
    # own rpm keyring, which the release's key must not join, and reports
    # unknown-key: the check above verified it with that key.
    sed 's/^\( *\)"no-signature",$/\1"unknown-key",/' "$rpmlint_config" >"$work/rpmlint.toml"
    grep -q '"unknown-key",' "$work/rpmlint.toml" || fail "rpmlint.toml has no no-signature filter"
    rpmlint_config=$work/rpmlint.toml
else
    echo "::: this release is unsigned: no signature is checked"
fi

echo "::: lintian"
for deb in "$out"/hello-world_*.deb; do
    lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$deb" ||
        fail "lintian: $(basename "$deb")"
done

# own_dpkg COMMAND...: COMMAND (dpkg, or apt-get, which runs dpkg) with
# none of this machine's dpkg configuration, whose hooks would run on the
# machine itself (needrestart's status-logger touches /run): in a mount
# namespace of its own, where an empty folder stands in for
# /etc/dpkg/dpkg.cfg.d; as root of a user namespace where the caller is
# not root.
mkdir -p "$work/no-dpkg-config"
own_dpkg() {
    local namespace=(unshare --mount)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --map-root-user --mount)
    # shellcheck disable=SC2016 # the inner shell's arguments
    "${namespace[@]}" sh -c 'mount --bind "$1" /etc/dpkg/dpkg.cfg.d && shift && exec "$@"' \
        sh "$work/no-dpkg-config" "$@"
}

native=$(cd "$out" && ls hello-world_*_"$(dpkg --print-architecture)".deb)
echo "::: $native in a throwaway root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg=(own_dpkg dpkg --root="$root" --log=/dev/null)
# The throwaway root has no libc6 to satisfy the dependency: the program
# runs on this machine's.
"${dpkg[@]}" --force-depends --install "$out/$native" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg could not install $native"
}
readelf --wide --program-headers --dynamic "$root/usr/bin/hello-world" >"$work/elf"
if ! grep -q 'Requesting program interpreter' "$work/elf" ||
    ! grep -q 'NEEDED.*\[libc\.so\.6\]' "$work/elf"; then
    fail "$native: the program does not load the shared C library"
fi
greets "installed hello-world" '\n' "$root/usr/bin/hello-world"
page=$(man --manpath="$root/usr/share/man" -w hello-world 2>/dev/null) || true
[ "$page" = "$root/usr/share/man/man1/hello-world.1.gz" ] || fail "man found '$page' for hello-world"
"${dpkg[@]}" --purge hello-world >/dev/null
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$left" ] || fail "purge left files behind: $left"

# emulator FILE: the command that runs FILE's program here, from EMULATORS
# (none: it runs as it is).
emulators=$2
emulator() {
    local line
    line=$(grep -F "$1 " "$emulators" || true)
    echo "${line#"$1"}"
}
# packaged WHAT ROOT: an install under ROOT holds the program, its manual
# page, and its licence and notices where the system's packages keep them.
packaged() {
    local file
    for file in usr/bin/hello-world usr/share/man/man1/hello-world.1.gz \
        usr/share/licenses/hello-world/LICENSE usr/share/licenses/hello-world/THIRD-PARTY-NOTICES \
        usr/share/licenses/hello-world/licenses; do
        [ -e "$2/$file" ] || fail "$1 installs no /$file"
    done
}
# run_installed WHAT ROOT EMULATOR...: the installed program runs: in a
# chroot of ROOT where this machine runs it itself (the root holds nothing
# but the package), else under its emulator.
run_installed() {
    local what=$1 root=$2
    shift 2
    if [ $# -eq 0 ]; then
        runs "$what" /usr/bin/hello-world "${as_root[@]}" chroot "$root"
    else
        runs "$what" "$root/usr/bin/hello-world" "$@"
    fi
}
for deb in "$out"/hello-world_*.deb; do
    name=$(basename "$deb")
    echo "::: $name runs"
    extract "$deb" "$work/$name"
    read -r -a run <<<"$(emulator "$name")"
    runs "$name: /usr/bin/hello-world" "$work/$name/usr/bin/hello-world" "${run[@]}"
done

# cycle NAME ROOT DB MANAGER: MANAGER (rpm_ or pacman_: MANAGER install,
# verify, remove) installs package NAME into ROOT, whose database is in DB;
# the install holds and runs what it should, verifies, and its removal
# leaves nothing but the database behind.
cycle() {
    local name=$1 root=$2 db=$3 manager=$4 tool=${4%_} left
    if "$manager" install >"$work/$tool.log" 2>&1; then
        packaged "$name" "$root"
        read -r -a run <<<"$(emulator "$name")"
        run_installed "$name: /usr/bin/hello-world" "$root" "${run[@]}"
        "$manager" verify >>"$work/$tool.log" 2>&1 || {
            cat "$work/$tool.log" >&2
            fail "$tool: $name does not verify"
        }
        "$manager" remove >>"$work/$tool.log" 2>&1 || fail "$tool could not remove $name"
        left=$(find "$root" -path "$root/$db" -prune -o ! -type d -print)
        [ -z "$left" ] || fail "$tool: removing $name left files behind: $left"
    else
        cat "$work/$tool.log" >&2
        fail "$tool could not install $name"
    fi
}
# Debian's rpm warns, on standard error, that it is not Debian's package
# manager.
rpm_() {
    local rpm=("${as_root[@]}" rpm --root "$root" --dbpath /var/lib/rpm)
    case $1 in
    install) "${rpm[@]}" --initdb && "${rpm[@]}" --install --ignorearch "$package" ;;
    verify) "${rpm[@]}" --verify hello-world ;;
    remove) "${rpm[@]}" --erase hello-world ;;
    esac
}
pacman_() {
    local pacman=("${as_root[@]}" pacman --config "$work/pacman.conf" --root "$root"
        --dbpath "$root/var/lib/pacman" --gpgdir "$work/pacman-keys" --logfile /dev/null
        --noconfirm)
    case $1 in
    install) mkdir -p "$root/var/lib/pacman" && "${pacman[@]}" --upgrade "$package" ;;
    verify) "${pacman[@]}" -Qkk hello-world ;;
    remove) "${pacman[@]}" --remove hello-world ;;
    esac
}

# The RPM repository, served and added as the README says.
"$tests/rpm_repository_test.sh" "$out" || fail "the RPM repository"

# header RPM: the digest of an RPM's header, which holds its payload's.
header() { rpm -qp --qf '%{SHA256HEADER}' "$1" 2>/dev/null; }
for package in "$out"/hello-world-*.rpm; do
    name=$(basename "$package")
    echo "::: $name"
    rpmlint -c "$rpmlint_config" "$package" >"$work/rpmlint.log" 2>&1 || {
        cat "$work/rpmlint.log" >&2
        fail "rpmlint: $name"
    }
    [ "${name%.src.rpm}" = "$name" ] || continue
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

# The apt repository, added as the README says (its .sources stanza, with
# the served folder and the release's keyring in place of <url> and the
# installed keyring), by an apt-get with a configuration of its own (read
# through APT_CONFIG, so that none of this machine's apt.conf.d, hooks
# included, applies), its state and a dpkg root of its own: it reads the
# repository and fetches the native .deb; it upgrades an older hello-world in that
# root to the release's and purges it, leaving nothing behind; and it
# refuses a copy whose InRelease was changed.
if [ -f "$out/SHA256SUMS.asc" ]; then
    echo "::: the apt repository, as the README adds it"
    client=$work/apt-client
    root=$work/apt-root
    mkdir -p "$work/served" "$client/sources" "$client/parts" "$client/state" \
        "$client/lists/partial" "$client/cache/archives/partial" "$client/downloads" \
        "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    arch=$(dpkg --print-architecture)
    # The root's C library stands for this machine's, on which the
    # program runs: its package's name, version and architecture only.
    dpkg-query --show --showformat='Package: ${Package}\nStatus: install ok installed\n'\
'Architecture: ${Architecture}\nMulti-Arch: ${Multi-Arch}\nVersion: ${Version}\n'\
'Maintainer: ${Maintainer}\nDescription: ${binary:Summary}\n\n' "libc6:$arch" \
        >"$root/var/lib/dpkg/status"
    touch "$root/var/lib/dpkg/info/libc6:$arch.list"
    cat >"$client/apt.conf" <<END
Dir::Etc::Main "/dev/null";
Dir::Etc::Parts "$client/parts";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$client/sources";
Dir::Etc::Trusted "/dev/null";
Dir::Etc::TrustedParts "/dev/null";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "/dev/null";
Dir::State "$client/state";
Dir::State::Lists "$client/lists";
Dir::State::status "$root/var/lib/dpkg/status";
Dir::Cache "$client/cache";
Dir::Log "$client";
APT::Architectures { "$arch"; };
Debug::NoLocking "1";
DPkg::Options { "--root=$root"; "--log=/dev/null"; };
END
    tar -xf "$out"/hello-world-*-apt.tar -C "$work/served"
    cp -a "$work/served/apt" "$work/served/changed"
    for signature in InRelease Release.gpg; do
        [ -f "$work/served/apt/dists/stable/$signature" ] || fail "the repository has no $signature"
    done
    touch "$work/served/changed/dists/stable/InRelease"
    sed -i '0,/^Label: hello-world$/s//Label: hello-world!/' "$work/served/changed/dists/stable/InRelease"
    apt_=(env APT_CONFIG="$client/apt.conf" apt-get -o APT::Sandbox::User="$(id -un)")
    # sources FOLDER: the README's stanza, for the repository in FOLDER.
    sources() {
        sed -n "/^    cat >\/etc\/apt\/sources.list.d\/hello-world.sources <<'END'$/,/^    END$/p" \
            "$tests/../README.md" | sed -e '1d' -e '$d' -e 's/^    //' \
            -e "s|<url>|file:$1|" -e "s|/usr/share/keyrings/hello-world-archive-keyring.gpg|$keyring|" \
            >"$client/sources/hello-world.sources"
        grep -q '^Signed-By: /' "$client/sources/hello-world.sources" ||
            fail "the README has no .sources stanza with Signed-By"
    }
    sources "$work/served/apt"
    if "${apt_[@]}" update >"$work/apt.log" 2>&1 && ! grep -q '^[WE]:' "$work/apt.log" &&
        (cd "$client/downloads" && "${apt_[@]}" download hello-world) >>"$work/apt.log" 2>&1; then
        cmp -s "$client/downloads/$native" "$out/$native" ||
            fail "apt fetched another $native than the release's"
    else
        cat "$work/apt.log" >&2
        fail "apt could not read the repository"
    fi
    # An older hello-world (the release's, repacked as version 0.1) in the
    # root; apt-get upgrade, as root there, installs the release's.
    dpkg-deb --raw-extract "$out/$native" "$work/old-deb"
    sed -i 's/^Version: .*/Version: 0.1/' "$work/old-deb/DEBIAN/control"
    dpkg-deb --root-owner-group --build "$work/old-deb" "$work/old.deb" >/dev/null
    # apt-get as root of the dpkg root, with none of this machine's dpkg
    # configuration.
    apt_root=(own_dpkg env APT_CONFIG="$client/apt.conf" apt-get -o APT::Sandbox::User=root
        --yes)
    if own_dpkg dpkg --root="$root" --log=/dev/null --install "$work/old.deb" \
        >>"$work/apt.log" 2>&1 && "${apt_root[@]}" upgrade >>"$work/apt.log" 2>&1; then
        upgraded=$(dpkg-query --admindir="$root/var/lib/dpkg" --show --showformat='${Version}' \
            hello-world)
        wanted=${native#hello-world_}
        [ "$upgraded" = "${wanted%%_*}" ] ||
            fail "apt-get upgrade left hello-world $upgraded"
        runs "apt-get upgrade: /usr/bin/hello-world" "$root/usr/bin/hello-world"
        "${apt_root[@]}" purge hello-world >>"$work/apt.log" 2>&1 ||
            fail "apt-get could not purge it"
        left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
        [ -z "$left" ] || fail "apt-get purge left files behind: $left"
    else
        cat "$work/apt.log" >&2
        fail "apt-get could not upgrade hello-world 0.1 from the repository"
    fi
    rm -rf "$client/lists" && mkdir -p "$client/lists/partial"
    sources "$work/served/changed"
    ! "${apt_[@]}" update >"$work/apt.log" 2>&1 || fail "apt reads a changed InRelease"
    # A .deb with a byte changed in the pool: its checksum in Packages,
    # which InRelease signs, no longer holds.
    cp -a "$work/served/apt" "$work/served/pool-changed"
    change_byte "$work/served/pool-changed/pool/main/$native"
    rm -rf "$client/lists" "$client/downloads"
    mkdir -p "$client/lists/partial" "$client/downloads"
    sources "$work/served/pool-changed"
    "${apt_[@]}" update >"$work/apt.log" 2>&1 || fail "apt could not read the repository"
    ! (cd "$client/downloads" && "${apt_[@]}" download hello-world) >>"$work/apt.log" 2>&1 ||
        fail "apt fetches a .deb whose bytes Packages does not give"
fi

pacman_repo_() {
    local pacman=("${as_root[@]}" pacman --config "$work/pacman-repo.conf" --root "$root"
        --dbpath "$root/var/lib/pacman" --gpgdir "$work/pacman-keys"
        --cachedir "$root/var/cache/pacman" --logfile /dev/null --noconfirm)
    case $1 in
    install) mkdir -p "$root/var/lib/pacman" && "${pacman[@]}" --sync --refresh hello-world ;;
    upgrade) "${pacman[@]}" --sync --refresh --sysupgrade ;;
    verify) "${pacman[@]}" -Qkk hello-world ;;
    remove) "${pacman[@]}" --remove hello-world && rm -rf "$root/var/cache" ;;
    esac
}
# readme_stanza FOLDER: the pacman.conf for $arch with the README's
# [hello-world] stanza, for the repository in FOLDER.
readme_stanza() {
    printf '%s\n' "[options]" "Architecture = $arch"
    sed -n "/^    cat >>\/etc\/pacman.conf <<'END'$/,/^    END$/p" "$tests/../README.md" |
        sed -e '1d' -e '$d' -e 's/^    //' -e "s|<url>|file://$1|"
}
if [ -f "$out/SHA256SUMS.asc" ]; then
    tar -xf "$out"/hello-world-*-pacman.tar -C "$(mkdir -p "$work/served-pacman" &&
        echo "$work/served-pacman")"
    cp -a "$work/served-pacman/pacman" "$work/served-pacman/changed"
    for db in "$work"/served-pacman/changed/*/hello-world.db.tar.zst; do
        printf x >>"$db"
    done
fi

# pacman installs a signed release only with each package's .sig good,
# from a keyring of its own that trusts the release's key.
signatures=Never
mkdir -p "$work/pacman-keys"
if [ -f "$out/SHA256SUMS.asc" ]; then
    signatures=Required
    {
        # pacman-key refuses any user but root: as another, root of a user
        # namespace of its own.
        pacman_key=("${as_root[@]}" pacman-key --gpgdir "$work/pacman-keys")
        "${pacman_key[@]}" --init &&
            "${pacman_key[@]}" --add "$out/hello-world-release-key.asc" &&
            "${pacman_key[@]}" --lsign-key "$(key_of "$keyring" | sed -n 1p)"
    } >"$work/pacman-key.log" 2>&1 || {
        cat "$work/pacman-key.log" >&2
        fail "pacman-key could not take the release's key"
    }
fi
for package in "$out"/hello-world-*.pkg.tar.zst; do
    name=$(basename "$package")
    echo "::: $name"
    arch=${name%.pkg.tar.zst}
    arch=${arch##*-}
    root=$work/pacman-$arch
    printf '%s\n' "[options]" "Architecture = $arch" "SigLevel = $signatures" \
        "LocalFileSigLevel = $signatures" >"$work/pacman.conf"
    cycle "$name" "$root" var/lib/pacman pacman_
    if [ "$signatures" = Required ]; then
        # From the repository, added as the README says; and not from a
        # copy whose database was changed.
        rm -rf "$root"
        readme_stanza "$work/served-pacman/pacman" >"$work/pacman-repo.conf"
        cycle "$name" "$root" var/lib/pacman pacman_repo_
        rm -rf "$root"
        readme_stanza "$work/served-pacman/changed" >"$work/pacman-repo.conf"
        ! pacman_repo_ install >"$work/pacman.log" 2>&1 ||
            fail "pacman installs from a repository whose database was changed"
        rm -rf "$root"
        # The same package beside another file's signature: refused.
        mkdir -p "$work/forged" "$root"
        cp "$package" "$work/forged/"
        cp "$out/SHA256SUMS.asc" "$work/forged/$name.sig"
        ! package=$work/forged/$name pacman_ install >"$work/pacman.log" 2>&1 ||
            fail "pacman installs $name beside another file's signature"
        rm -rf "$work/forged" "$root"
        if [ "$arch" = "$(uname -m)" ]; then
            # pacman -Syu from the repository upgrades an older hello-world,
            # installed as a file, to the release's.
            mkdir -p "$work/old-pkg/usr/bin"
            printf '#!/bin/sh\necho 0.1\n' >"$work/old-pkg/usr/bin/hello-world"
            chmod 0755 "$work/old-pkg/usr/bin/hello-world"
            printf '%s\n' "pkgname = hello-world" "pkgbase = hello-world" "pkgver = 0.1-1" \
                "pkgdesc = An older hello-world, to upgrade from" "arch = $arch" "size = 20" \
                >"$work/old-pkg/.PKGINFO"
            (cd "$work/old-pkg" && bsdtar --zstd --uid 0 --gid 0 -cf "$work/old.pkg.tar.zst" \
                .PKGINFO usr)
            # The older package is unsigned: pacman.conf takes it as it is.
            printf '%s\n' "[options]" "Architecture = $arch" "SigLevel = Never" \
                "LocalFileSigLevel = Never" >"$work/pacman.conf"
            readme_stanza "$work/served-pacman/pacman" >"$work/pacman-repo.conf"
            if package=$work/old.pkg.tar.zst pacman_ install >"$work/pacman.log" 2>&1 &&
                pacman_repo_ upgrade >>"$work/pacman.log" 2>&1; then
                runs "pacman -Syu: /usr/bin/hello-world" "$root/usr/bin/hello-world"
            else
                cat "$work/pacman.log" >&2
                fail "pacman could not upgrade hello-world 0.1 from the repository"
            fi
            rm -rf "$work/old-pkg" "$root"
        fi
    fi
done

for archive in "$out"/hello-world-*-linux-*.tar.gz "$out"/hello-world-*-wasi.tar.gz; do
    name=$(basename "$archive" .tar.gz)
    echo "::: $name.tar.gz"
    extract "$archive" "$work/$name"
    [ "$(ls "$work/$name")" = "$name" ] || fail "$name.tar.gz: not one folder $name: $(ls "$work/$name")"
    top=$work/$name/$name
    doc=share/doc/hello-world
    program=bin/hello-world
    [ "${name%-wasi}" = "$name" ] || program=bin/hello-world.wasm
    for file in $program share/man/man1/hello-world.1 $doc/README.md $doc/NEWS.md \
        $doc/LICENSE $doc/THIRD-PARTY-NOTICES; do
        [ -f "$top/$file" ] || fail "$name.tar.gz: no $file"
    done
    read -r -a run <<<"$(emulator "$name.tar.gz")"
    greets "$name.tar.gz: $program" '\n' "${run[@]}" "$top/$program"
done

for archive in "$out"/hello-world-*-windows-*.zip; do
    name=$(basename "$archive" .zip)
    echo "::: $name.zip"
    extract "$archive" "$work/$name"
    for file in hello-world.exe README.md NEWS.md LICENSE THIRD-PARTY-NOTICES; do
        [ -f "$work/$name/$name/$file" ] || fail "$name.zip: no $name/$file"
    done
    export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    # Its output is kept: a failed set-up must say why.
    wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || {
        cat "$work/wineboot.log" >&2
        fail "$name.zip: wineboot failed"
    }
    # Its Wine launcher: wine64 for a 64-bit program.
    read -r -a run <<<"$(emulator "$name.zip")"
    greets "$name.zip: hello-world.exe" '\r\n' "${run[@]}" "$work/$name/$name/hello-world.exe"
    wineserver -k 2>/dev/null || true
done

echo "::: SBOMs"
# The validator at the versions in its lock file (.ci/setup installs it; a
# fresh clone, as tests/reproducible.sh makes, gets it here).
[ -d "$tests/sbom/node_modules" ] ||
    npm ci --prefix "$tests/sbom" --omit=optional --no-audit --no-fund --loglevel=error >/dev/null
node "$tests/sbom/validate.mjs" "$out"/*.cdx.json || fail "an SBOM is not valid CycloneDX 1.5"
for sbom in "$out"/*.cdx.json; do
    artifact=${sbom%.cdx.json}
    [ -d "$work/contents/$(basename "$artifact")" ] ||
        extract "$artifact" "$work/contents/$(basename "$artifact")"
done
python3 "$tests/sbom_test.py" "$out" "$work/contents" "$4" || fail "the SBOMs or notices"

version=$(find "$out" -maxdepth 1 -regex '.*/hello-world-[0-9.]*\.tar\.gz' -printf '%f\n')
version=${version%.tar.gz}
echo "::: $version.tar.gz builds"
tar -xzf "$out/$version.tar.gz" -C "$work"
if cmake -S "$work/$version" -B "$work/source-build" -DBUILD_TESTING=OFF >"$work/source.log" 2>&1 &&
    cmake --build "$work/source-build" >>"$work/source.log" 2>&1; then
    greets "$version.tar.gz: the program built from it" '\n' "$work/source-build/hello-world"
else
    cat "$work/source.log" >&2
    fail "$version.tar.gz does not build"
fi

echo "::: $version-oci.tar"
python3 "$tests/oci_test.py" "$out" "${version#hello-world-}" "$3" || fail "the container image"

echo "::: the README's lists"
python3 "$tests/readme_lists_test.py" "$out" "${version#hello-world-}" "$3" ||
    fail "the README's lists"

if [ "$failed" -ne 0 ]; then
    echo "the release in $out fails its checks" >&2
    exit 1
fi
echo "the release in $out passes its checks"
