# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables, after the
# signatures: the provenance.
#
#   hello-world-<version>.intoto.jsonl   what built each file from what: a
#                                         DSSE envelope of an in-toto
#                                         statement with the SLSA
#                                         provenance v1 predicate
#                                         (packaging/provenance.py),
#                                         signed where the release is
#
# Its subjects are every other file of the release, SHA256SUMS and the
# .buildinfo files among them; its resolved dependencies the commit and
# every Debian package a build used, with its version, the cross
# toolchains and the C libraries linked included. What a build machine
# has installed differs from one to the next, so, as the .buildinfo files,
# it is not in SHA256SUMS. The signature is an OpenPGP one, binary, over
# DSSE's pre-authentication encoding of the statement, dated as the
# others.
provenance=$out/hello-world-$version.intoto.jsonl
echo "::: $(basename "$provenance")"
builds=()
for preset in $presets; do
    builds+=("$preset=$src/build/$preset")
done
for arch in "${architectures[@]}"; do
    builds+=("deb-$arch=$(ls -d "$work/deb-$arch"/hello-world/obj-*)")
done
python3 "$repo/packaging/provenance.py" statement "$out" "$work/statement.json" \
    --commit "$commit" --time "$SOURCE_DATE_EPOCH" "${builds[@]}"
if [ -n "$sign" ]; then
    python3 "$repo/packaging/provenance.py" pae "$work/statement.json" "$work/statement.pae"
    "$sign" --detach-sign --output "$work/statement.sig" "$work/statement.pae"
    python3 "$repo/packaging/provenance.py" envelope "$work/statement.json" "$signing_key" \
        "$work/statement.sig" "$provenance"
else
    python3 "$repo/packaging/provenance.py" envelope "$work/statement.json" - - "$provenance"
fi
