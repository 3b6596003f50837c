# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables, after every other
# kind: the checksums, and the key and signatures where the release is
# signed.
#
#   SHA256SUMS                            over every other file but the
#                                         .buildinfo files
#   hello-world-release-key.asc, hello-world-archive-keyring.gpg
#                                         the public key, armored and as a
#                                         keyring (for apt's Signed-By)
#   SHA256SUMS.asc                        its signature

# The public key, for gpg and for apt's Signed-By.
if [ -n "$sign" ]; then
    gpg --batch --armor --export "$signing_key" >"$out/hello-world-release-key.asc"
    gpg --batch --export "$signing_key" >"$out/hello-world-archive-keyring.gpg"
fi

(cd "$out" && find . -maxdepth 1 -type f ! -name '*.buildinfo' -printf '%f\n' | sort |
    xargs sha256sum) >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$out/"
[ -z "$sign" ] || "$sign" --armor --detach-sign --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
