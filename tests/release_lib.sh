# shellcheck shell=bash disable=SC2034 # what it sets is for the checks that source it
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# What the release checks share, sourced by tests/release_test.sh and by
# each kind's check beside it, after "set -euo pipefail". It sets $tests
# (this folder), $work (a folder of the check's own, gone when it ends,
# with any gpg-agent or web server started for it) and $failed, which
# fail sets.

# dpkg runs ldconfig and start-stop-daemon from sbin, which a user's PATH
# (Debian's default is /usr/local/bin:/usr/bin:/bin) may leave out.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
# The Python helpers import each other: no bytecode beside them, which
# would leave the source tree unclean.
export PYTHONDONTWRITEBYTECODE=1
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
    printf 'Hello, World!%b' "$eol" >"$work/expected"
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
# change_byte FILE: FILE with one byte, 100 from its end, changed in place.
change_byte() {
    printf x | dd of="$1" bs=1 seek=$(($(stat -c %s "$1") - 100)) conv=notrunc status=none
}
# serve DIR: a web server on localhost for DIR, as a mirror serves a
# repository to its users; its address is in $served.
serve() {
    local log=$work/server-$RANDOM.log
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$log" 2>&1 &
    servers+=($!)
    for _ in $(seq 100); do
        served=$(sed -n 's|^Serving HTTP on [0-9.]* port \([0-9]*\) .*|http://127.0.0.1:\1|p' "$log")
        [ -z "$served" ] || return 0
        sleep 0.1
    done
    cat "$log" >&2
    echo "the web server for $1 did not start" >&2
    exit 1
}
# Installing into a root of files owned by root: a user other than root
# does it in a user namespace of its own, as root there.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
