#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a release's SBOMs:
#
#     tests/release/sboms.sh OUTDIR EMULATORS PLATFORMS SOURCES
#
# every SBOM passes the strict CycloneDX 1.5 validator (and its purls and
# licence expressions parse, tests/sbom/validate.mjs), and
# tests/sbom_test.py checks it against its artifact: the hashes, the
# shared libraries the executable asks for, the notices, and that no
# program links glibc statically. SOURCES gives the sources whose licence
# texts the notices cite.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
needs 4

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
python3 "$tests/sbom_test.py" "$out" "$work/contents" "$sources" || fail "the SBOMs or notices"
exit "$failed"
