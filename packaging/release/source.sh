# shellcheck shell=bash disable=SC2034,SC2154 # the variables release.sh and its kinds share
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Sourced by packaging/release.sh, with its variables: the source.
#
#   hello-world-<version>.tar.gz          the program's source, with
#                                         packaging/source-record, from
#                                         which it makes the same release

# The program's source, which the source RPM holds too.
echo "::: sources"
python3 "$repo/packaging/source.py" archive "$record" "$src" "hello-world-$version/" \
    "$out/hello-world-$version.tar.gz"
