#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's .debs:
#
#     tests/release/debs.sh OUTDIR EMULATORS
#
# - lintian, with every tag shown (-I -E --pedantic), finds nothing in any
#   .deb, the keyring package's too, that is not overridden with its
#   reason;
# - the native .deb asks for the shared C library (Debian Policy 10.1),
#   installs into a throwaway root (dpkg --root with an empty database),
#   where hello-world prints its line and man finds its page, and purging
#   it leaves no file behind;
# - every .deb's program prints the line, and on /dev/full reports and
#   exits 1, under its emulator with its architecture's libc6.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 2

echo "::: lintian"
for deb in "$out"/hello-world_*.deb "$out"/hello-world-apt-source_*.deb; do
    lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$deb" ||
        fail "lintian: $(basename "$deb")"
done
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
for deb in "$out"/hello-world_*.deb; do
    name=$(basename "$deb")
    echo "::: $name runs"
    extract "$deb" "$work/$name"
    read -r -a run <<<"$(emulator "$name")"
    runs "$name: /usr/bin/hello-world" "$work/$name/usr/bin/hello-world" "${run[@]}"
done
exit "$failed"
