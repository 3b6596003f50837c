#!/bin/sh
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Starts or stops the Wine session that the Windows tests run in: a private
# prefix ($WINEPREFIX, set by CTest) and one Wine server for the whole run.
# Wine prints its own messages and leaves helper processes behind while it
# sets a prefix up; doing that here, once, keeps them out of what each test
# judges, and a user's own Wine setup is never touched.
set -eu
case "${1-}" in
start)
    wineserver -k 2>/dev/null || true # left over from an interrupted run
    wineserver -w
    mkdir -p "$WINEPREFIX"
    # Outlives its clients by 60 s, so that one interrupted run cleans up.
    wineserver -p60 </dev/null >/dev/null 2>&1
    # Wine's helpers inherit these descriptors and outlive this script, so
    # they must not be CTest's.
    if ! wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1; then
        cat "$WINEPREFIX.log" >&2
        exit 1
    fi
    ;;
stop)
    wineserver -k 2>/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
