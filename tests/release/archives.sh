#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's archives:
#
#     tests/release/archives.sh OUTDIR EMULATORS
#
# - each .tar.gz holds one folder with bin/hello-world (.wasm for WASI),
#   the manual page, README.md, NEWS.md, LICENSE, THIRD-PARTY-NOTICES and
#   licenses/, and its program prints the line (under its emulator:
#   qemu-user for another processor, Node for WASI);
# - each .zip holds hello-world.exe and the same documents in one folder,
#   and hello-world.exe writes its 15 bytes under Wine.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 2

for archive in "$out"/hello-world-*-linux-*.tar.gz "$out"/hello-world-*-wasi.tar.gz; do
    name=$(basename "$archive" .tar.gz)
    echo "::: $name.tar.gz"
    extract "$archive" "$work/$name" || { fail "$name.tar.gz does not unpack" && continue; }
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
    extract "$archive" "$work/$name" || { fail "$name.zip does not unpack" && continue; }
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
    # Its server and helpers gone before the prefix is removed: -k asks,
    # -w waits.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
done
exit "$failed"
