# shellcheck shell=bash disable=SC2034 # what it sets is for the checks that source it
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# What the checks of each kind of release file share, sourced by each
# after "set -euo pipefail" with the check's own arguments:
#
#     tests/release/KIND.sh OUTDIR [EMULATORS [PLATFORMS [SOURCES]]]
#
# OUTDIR is a release folder (packaging/release.sh). EMULATORS and
# PLATFORMS, which packaging/release.sh writes from the builds'
# release-target.txt, have a line for each archive and package: its file
# name, then the command that runs its program here, if any; and for each
# static archive its platform in the container image. SOURCES has a line
# for each source package the musl runtime was built from: its name and
# the folder of its unpacked source. A kind's check that needs one of them
# says so in its usage. It sets $tests (tests/), $out, $work (a folder of
# the check's own, gone when it ends, with any gpg-agent or web server
# started for it) and $failed, which fail sets; the check ends with
# "exit $failed".

# dpkg runs ldconfig and start-stop-daemon from sbin, which a user's PATH
# (Debian's default is /usr/local/bin:/usr/bin:/bin) may leave out.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
# The Python helpers import each other: no bytecode beside them, which
# would leave the source tree unclean.
export PYTHONDONTWRITEBYTECODE=1
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# needs N: the check takes its first N arguments.
needs() {
    if [ "${#arguments[@]}" -lt "$1" ] || [ "${#arguments[@]}" -gt 4 ]; then
        local usage=("OUTDIR" "EMULATORS" "PLATFORMS" "SOURCES")
        echo "usage: $0 ${usage[*]:0:$1}" >&2
        exit 2
    fi
}
arguments=("$@")
needs 1
out=$(cd "$1" && pwd)
emulators=${2:-}
platforms=${3:-}
sources=${4:-}
work=$(mktemp -d)
servers=()
# At the end: the servers stopped, the agents of every GnuPG home in the
# folder too, and the folder removed.
clean_up() {
    local home
    [ ${#servers[@]} -eq 0 ] || kill "${servers[@]}" 2>/dev/null || true
    find "$work" \( -name 'pubring.*' -o -name trustdb.gpg \) -printf '%h\n' | sort -u |
        while read -r home; do
            gpgconf --homedir "$home" --kill all 2>/dev/null || true
        done
    rm -rf "$work"
}
trap clean_up EXIT
failed=0
fail() {
    echo "FAIL $*" >&2
    failed=1
}
# greets WHAT EOL COMMAND...: COMMAND writes exactly the greeting line and
# nothing else, and exits 0. EOL is \n or \r\n, as printf reads it.
greets() {
    local what=$1 eol=$2 status=0
    shift 2
    "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    printf '%s%b' "$(cat "$tests/greeting")" "$eol" >"$work/expected"
    if [ "$status" -ne 0 ] || ! cmp -s "$work/expected" "$work/out" || [ -s "$work/err" ]; then
        fail "$what: status $status, output $(od -An -c "$work/out" | tr -s ' '), error $(head -c 200 "$work/err")"
    fi
}
# runs WHAT PROGRAM [EMULATOR...]: the program prints the line, and with
# /dev/full as its standard output reports it and exits 1.
runs() {
    local what=$1 program=$2 status=0
    shift 2
    greets "$what" '\n' "$@" "$program"
    "$@" "$program" >/dev/full 2>"$work/err" </dev/null || status=$?
    if [ "$status" -ne 1 ] || ! grep -q '^hello-world: write error: ' "$work/err"; then
        fail "$what on /dev/full: status $status, error $(head -c 200 "$work/err")"
    fi
}
# change_byte FILE: FILE with one byte, 100 from its end, changed in place
# (to the next value: writing a fixed one leaves a byte that was already
# it as it was).
change_byte() {
    local at byte
    at=$(($(stat -c %s "$1") - 100))
    byte=$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')
    # shellcheck disable=SC2059 # the format is the byte, as an octal escape
    printf "\\$(printf '%03o' $(((byte + 1) % 256)))" |
        dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}
# started LOG TEXT: a server started in the background has written TEXT
# into LOG within 10 s; else its log is shown, and the status is 1.
started() {
    for _ in $(seq 100); do
        ! grep -q "$2" "$1" || return 0
        sleep 0.1
    done
    cat "$1" >&2
    return 1
}
# serve DIR [PORT]: a web server on localhost for DIR, as a mirror serves
# a repository to its users, on PORT (else any free one); its address is
# in $served.
serve() {
    local log=$work/server-$RANDOM.log
    python3 -u -m http.server "${2:-0}" --bind 127.0.0.1 --directory "$1" >"$log" 2>&1 &
    servers+=($!)
    started "$log" '^Serving HTTP' || { echo "the web server for $1 did not start" >&2 && exit 1; }
    served=$(sed -n 's|^Serving HTTP on [0-9.]* port \([0-9]*\) .*|http://127.0.0.1:\1|p' "$log")
}
# Installing into a root of files owned by root: a user other than root
# does it in a user namespace of its own, as root there.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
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
# key_of FILE: the fingerprints of the keys FILE holds.
key_of() {
    mkdir -p "$work/gpg-home" && chmod 700 "$work/gpg-home"
    gpg --homedir "$work/gpg-home" --batch --with-colons --show-keys "$1" |
        awk -F: '$1 == "fpr" { print $10 }'
}
# emulator FILE: the command that runs FILE's program here, from EMULATORS
# (none: it runs as it is).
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
# manager. rpm_ and pacman_ install $package.
rpm_() {
    local rpm=("${as_root[@]}" rpm --root "$root" --dbpath /var/lib/rpm)
    case $1 in
    install) "${rpm[@]}" --initdb && "${rpm[@]}" --install --ignorearch "${package:?}" ;;
    verify) "${rpm[@]}" --verify hello-world ;;
    remove) "${rpm[@]}" --erase hello-world ;;
    esac
}
pacman_() {
    local pacman=("${as_root[@]}" pacman --config "$work/pacman.conf" --root "$root"
        --dbpath "$root/var/lib/pacman" --gpgdir "$work/pacman-keys" --logfile /dev/null
        --noconfirm)
    case $1 in
    install) mkdir -p "$root/var/lib/pacman" && "${pacman[@]}" --upgrade "${package:?}" ;;
    verify) "${pacman[@]}" -Qkk hello-world ;;
    remove) "${pacman[@]}" --remove hello-world ;;
    esac
}
# pacman_keyring KEY: pacman's keyring of the check's own, in
# $work/pacman-keys, trusting the key in the file KEY.
pacman_keyring() {
    # pacman-key refuses any user but root: as another, root of a user
    # namespace of its own.
    local pacman_key=("${as_root[@]}" pacman-key --gpgdir "$work/pacman-keys")
    local key=$1
    mkdir -p "$work/pacman-keys"
    {
        "${pacman_key[@]}" --init && "${pacman_key[@]}" --add "$key" &&
            "${pacman_key[@]}" --lsign-key "$(key_of "$key" | sed -n 1p)"
    } >"$work/pacman-key.log" 2>&1 || {
        cat "$work/pacman-key.log" >&2
        fail "pacman-key could not take the key of $key"
    }
}
# apt_client: an apt-get with a configuration of its own (read through
# APT_CONFIG, so that none of this machine's apt.conf.d, hooks included,
# applies), its state and a dpkg root of its own ($client, $root), run as
# ${apt_[@]}; sources FOLDER points it at the repository in FOLDER with
# INSTALL.md's stanza, the release's keyring in place of the installed one.
apt_client() {
    # A copy: apt takes a Signed-By path with a space for fingerprints.
    keyring=$work/hello-world-archive-keyring.gpg
    cp "$out/hello-world-archive-keyring.gpg" "$keyring"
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
    apt_=(env APT_CONFIG="$client/apt.conf" apt-get -o APT::Sandbox::User="$(id -un)")
}
# apt_fetches DEB WHAT: apt-get update reads the repository that sources
# named without a warning or an error, and downloads the release's DEB
# from it; WHAT names the repository in a failure.
apt_fetches() {
    if "${apt_[@]}" update >"$work/apt.log" 2>&1 && ! grep -q '^[WE]:' "$work/apt.log" &&
        (cd "$client/downloads" && "${apt_[@]}" download hello-world) >>"$work/apt.log" 2>&1; then
        cmp -s "$client/downloads/$1" "$out/$1" || fail "apt fetched another $1 than the release's"
    else
        cat "$work/apt.log" >&2
        fail "apt could not read $2"
    fi
}
# sources FOLDER: INSTALL.md's stanza, for the repository in FOLDER.
sources() {
    sed -n "/^    cat >\/etc\/apt\/sources.list.d\/hello-world.sources <<'END'$/,/^    END$/p" \
        "$tests/../INSTALL.md" | sed -e '1d' -e '$d' -e 's/^    //' \
        -e "s|<url>|file:$1|" -e "s|/usr/share/keyrings/hello-world-archive-keyring.gpg|$keyring|" \
        >"$client/sources/hello-world.sources"
    grep -q '^Signed-By: /' "$client/sources/hello-world.sources" ||
        fail "INSTALL.md has no .sources stanza with Signed-By"
}
