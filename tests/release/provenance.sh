#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's provenance:
#
#     tests/release/provenance.sh OUTDIR
#
# tests/provenance_test.py verifies its signature with the release's
# keyring, recomputes every subject against the release's files, and looks
# for the source commit and every toolchain file's compiler among what it
# says the builds used; and a copy of the release with a file changed after
# signing fails it.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"

echo "::: the provenance"
python3 "$tests/provenance_test.py" "$out" || fail "the provenance"
# An artifact changed after the provenance was signed.
mkdir -p "$work/changed"
cp -a "$out"/. "$work/changed/"
change_byte "$(find "$work/changed" -maxdepth 1 -name 'hello-world-*-linux-x86_64.tar.gz')"
! python3 "$tests/provenance_test.py" "$work/changed" >"$work/changed.log" 2>&1 ||
    fail "the provenance holds for a release with an archive changed after signing"
exit "$failed"
