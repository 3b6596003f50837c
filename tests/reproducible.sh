#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Builds the current commit twice and checks that both builds give the same
# bytes: the Linux executables, the Windows one, what the installs stage,
# and the whole release (packaging/release.sh).
#
#     tests/reproducible.sh [COMMIT]
#
# The two builds differ in all that must not matter: the source (a git
# clone of the commit, and the first one's source tarball, unpacked where
# there is no git), its path, the umask, the time zone, the locale (and
# gettext's LANGUAGE), the time of the build and, run as root, the user and
# PATH.
# The first takes the musl runtime that HELLO_MUSL_RUNTIME names, if any
# (packaging/release.sh); the second always builds its own. Prints each
# artifact's sha256; on a difference, says which file differs and, where
# diffoscope is installed, how.
set -euo pipefail
# The Python helpers import each other: no bytecode beside them, which
# would leave the source tree unclean.
export PYTHONDONTWRITEBYTECODE=1

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

artifacts=(
    build/default/hello-world
    build/dynamic/hello-world
    build/windows-x86/hello-world.exe
    stage/linux/usr/bin/hello-world
    stage/linux/usr/share/man/man1/hello-world.1
    stage/windows/hello-world.exe
    release/SHA256SUMS
)
# What SHA256SUMS names, compared one by one when the sums differ.
release_files() {
    cut -d' ' -f3 "$work/a/release/SHA256SUMS" | sed 's|^|release/|'
}

# build DIR: build the shipped presets in the source tree DIR, stage their
# installs under DIR/stage and make a release in DIR/release.
build() {
    local dir=$1
    for preset in default dynamic windows-x86; do
        cmake -S "$dir" --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$dir/build/$preset" >/dev/null
    done
    DESTDIR="$dir/stage/linux" cmake --install "$dir/build/default" --prefix /usr --strip >/dev/null
    cmake --install "$dir/build/windows-x86" --prefix "$dir/stage/windows" --strip >/dev/null
    "$dir/packaging/release.sh" "$dir/release" >"$dir/release.log" 2>&1 || {
        cat "$dir/release.log" >&2
        return 1
    }
}

# The first build's source: a clone of the commit, and its source tarball,
# as the release writes it, for the second.
git clone --quiet --no-checkout "file://$repo" "$work/a"
git -C "$work/a" fetch --quiet origin "$commit"
git -C "$work/a" checkout --quiet "$commit"
version=$(sed -n 's/^project(hello-world VERSION \([^ ]*\) .*/\1/p' "$work/a/CMakeLists.txt")
source_tarball=$work/hello-world-$version.tar.gz
python3 "$work/a/packaging/source.py" record "$work/a" "$work/source-record"
python3 "$work/a/packaging/source.py" archive "$work/source-record" "$work/a" \
    "hello-world-$version/" "$source_tarball"
chmod 644 "$source_tarball"
# Both sign with the same key, where one is given: the second build's user
# must read it.
if [ -n "${HELLO_SIGNING_KEY:-}" ]; then
    install -m 644 "$HELLO_SIGNING_KEY" "$work/signing-key.asc"
    export HELLO_SIGNING_KEY=$work/signing-key.asc
    if [ -n "${HELLO_RELEASE_KEYS:-}" ]; then
        cp -r "$HELLO_RELEASE_KEYS" "$work/release-keys"
        chmod -R go+rX "$work/release-keys"
        export HELLO_RELEASE_KEYS=$work/release-keys
    fi
fi

# Both at once, to halve the time, the second a second later at least, so
# that anything stamped with the time shows. Run as root, the second runs
# as another user (nobody), with Debian's default PATH for a user: the
# release and its checks need no root and nothing from sbin, and the
# builder's name and rights leave no mark.
as_user=()
mkdir -p "$work/one/two/three/b"
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    mkdir "$work/home"
    chown -R nobody:nogroup "$work/one/two/three" "$work/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home"
        PATH=/usr/local/bin:/usr/bin:/bin)
fi
export -f build
(umask 022 && TZ=UTC LC_ALL=C build "$work/a") &
first=$!
sleep 1
# shellcheck disable=SC2016 # the inner bash expands them
(cd "$work" && umask 077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 LANG=fr_FR.UTF-8 LANGUAGE=fr:de \
    HELLO_MUSL_RUNTIME='' "${as_user[@]}" bash -c 'set -euo pipefail &&
        tar -xzf "$2" --strip-components=1 -C "$1" && build "$1"' \
    build "$work/one/two/three/b" "$source_tarball") &
second=$!
failed=0
wait "$first" || failed=1
wait "$second" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "a build of $commit failed" >&2
    exit 1
fi
# The second release was built from the first's source tarball.
if ! cmp -s "$source_tarball" "$work/a/release/hello-world-$version.tar.gz"; then
    echo "the release's source tarball is not the one the second build was made from" >&2
    exit 1
fi

status=0
if [ -n "${HELLO_SIGNING_KEY:-}" ]; then
    artifacts+=(release/SHA256SUMS.asc)
fi
if ! cmp -s "$work/a/release/SHA256SUMS" "$work/one/two/three/b/release/SHA256SUMS"; then
    mapfile -t -O "${#artifacts[@]}" artifacts < <(release_files)
fi
for artifact in "${artifacts[@]}"; do
    first=$work/a/$artifact
    second=$work/one/two/three/b/$artifact
    if cmp -s "$first" "$second"; then
        echo "same      $(sha256sum "$first" | cut -d' ' -f1)  $artifact"
    else
        status=1
        echo "DIFFERENT $artifact"
        if command -v diffoscope >/dev/null; then
            diffoscope "$first" "$second" || true
        fi
    fi
done
if [ "$status" -ne 0 ]; then
    echo "the two builds of $commit differ" >&2
fi
exit "$status"
