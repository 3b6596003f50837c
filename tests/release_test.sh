#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release that packaging/release.sh wrote into OUTDIR:
#
#     tests/release_test.sh OUTDIR EMULATORS PLATFORMS SOURCES
#
# by running the check of each kind of release file in tests/release/,
# each with a work folder of its own, all at once, and printing what each
# said in turn; tests/release/lib.sh says what the arguments hold, and
# each check's header what it checks. Any one of them runs alone, on a
# finished release, with the arguments it names.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 OUTDIR EMULATORS PLATFORMS SOURCES" >&2
    exit 2
fi
checks=$(cd "$(dirname "$0")/release" && pwd)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
kinds=(signatures archives debs source rpms arch keyrings apt-repository rpm-repository
    pacman-repository publish image image-signatures sboms provenance readme-lists)
declare -A pids
for kind in "${kinds[@]}"; do
    "$checks/$kind.sh" "$@" >"$log/$kind" 2>&1 </dev/null &
    pids[$kind]=$!
done
failed=()
for kind in "${kinds[@]}"; do
    status=0
    wait "${pids[$kind]}" || status=$?
    echo "::: checks of $kind"
    cat "$log/$kind"
    [ "$status" -eq 0 ] || failed+=("$kind")
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "the release in $1 fails the checks of: ${failed[*]}" >&2
    exit 1
fi
echo "the release in $1 passes its checks"
