#!/bin/bash
# Checks a release that packaging/release.sh wrote into OUTDIR:
#
#     tests/release_test.sh OUTDIR
#
# - SHA256SUMS matches every file;
# - lintian finds no error and no warning in any .deb;
# - the native .deb installs into a throwaway root (dpkg --root with an
#   empty database), where hello prints its line and man finds its page,
#   and purging it leaves no file behind;
# - each .tar.gz holds one folder with bin/hello, the manual page, README.md
#   and LICENSE, and its bin/hello prints the line (under qemu-user when it
#   is for another processor);
# - the .zip holds hello.exe, README.md and LICENSE in one folder, and
#   hello.exe writes its 15 bytes under Wine.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL $*" >&2
    failed=1
}
# greets WHAT EOL COMMAND...: COMMAND writes exactly the greeting line and
# nothing else, and exits 0.
greets() {
    local what=$1 eol=$2 status=0
    shift 2
    "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    printf "Hello, World!$eol" >"$work/expected"
    if [ "$status" -ne 0 ] || ! cmp -s "$work/expected" "$work/out" || [ -s "$work/err" ]; then
        fail "$what: status $status, output $(od -An -c "$work/out" | tr -s ' '), error $(head -c 200 "$work/err")"
    fi
}

echo "::: checksums"
(cd "$out" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS"

echo "::: lintian"
for deb in "$out"/*.deb; do
    lintian --fail-on error,warning --info "$deb" || fail "lintian: $(basename "$deb")"
done

native=$out/$(cd "$out" && ls hello_*_"$(dpkg --print-architecture)".deb)
echo "::: $(basename "$native") in a throwaway root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg=(dpkg --root="$root" --log=/dev/null)
[ "$(id -u)" -eq 0 ] || dpkg+=(--force-not-root)
"${dpkg[@]}" --install "$native" >/dev/null
greets "installed hello" '\n' "$root/usr/bin/hello"
page=$(man --manpath="$root/usr/share/man" -w hello 2>/dev/null) || true
[ "$page" = "$root/usr/share/man/man1/hello.1.gz" ] || fail "man found '$page' for hello"
"${dpkg[@]}" --purge hello >/dev/null
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$left" ] || fail "purge left files behind: $left"

for archive in "$out"/*.tar.gz; do
    name=$(basename "$archive" .tar.gz)
    echo "::: $name.tar.gz"
    mkdir "$work/$name"
    tar -xzf "$archive" -C "$work/$name"
    [ "$(ls "$work/$name")" = "$name" ] || fail "$name.tar.gz: not one folder $name: $(ls "$work/$name")"
    top=$work/$name/$name
    for file in bin/hello share/man/man1/hello.1 share/doc/hello/README.md share/doc/hello/LICENSE; do
        [ -f "$top/$file" ] || fail "$name.tar.gz: no $file"
    done
    case $name in
    *-x86_64) run=() ;;
    *-aarch64) run=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
    *-i686) run=(qemu-i386 -L /usr/i686-linux-gnu) ;;
    *-armhf) run=(qemu-arm -L /usr/arm-linux-gnueabihf) ;;
    *-s390x) run=(qemu-s390x -L /usr/s390x-linux-gnu) ;;
    *) fail "$name.tar.gz: no way to run it here" && continue ;;
    esac
    greets "$name.tar.gz: bin/hello" '\n' "${run[@]}" "$top/bin/hello"
done

for archive in "$out"/*.zip; do
    name=$(basename "$archive" .zip)
    echo "::: $name.zip"
    mkdir "$work/$name"
    unzip -q "$archive" -d "$work/$name"
    for file in hello.exe README.md LICENSE; do
        [ -f "$work/$name/$name/$file" ] || fail "$name.zip: no $name/$file"
    done
    export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    wineboot --init </dev/null >/dev/null 2>&1
    greets "$name.zip: hello.exe" '\r\n' wine "$work/$name/$name/hello.exe"
    wineserver -k 2>/dev/null || true
done

if [ "$failed" -ne 0 ]; then
    echo "the release in $out fails its checks" >&2
    exit 1
fi
echo "the release in $out passes its checks"
